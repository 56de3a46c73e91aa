// Extract Checked as movies in a build without FFmpeg's libraries: nothing is copied, and the
// user is told why.

#include "reelhound/win/movie_extraction.h"

namespace rhwin {

void ExtractCheckedMovies(reelhound::ReelhoundSession&, WindowHost& host) {
    host.ShowMessage("This build cannot write movies (.mkv): it was made without FFmpeg's libraries.", "",
                     reelhound::MessageButtons::Ok, reelhound::MessageIcon::Error);
}

}  // namespace rhwin
