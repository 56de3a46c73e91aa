#include "reelhound/cli/movies_handoff.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "platform/system.h"
#include "reelhound/cli/cli_text.h"

namespace reelhound::cli {

int HandMoviesOver(char** argv) {
    // Beside this program (a build folder), else where an install puts it; never looked up on
    // PATH, so no other program of that name runs in its place.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        std::cerr << kProgram << kMoviesProgramFailed << platform::SystemErrorText(static_cast<uint32_t>(error.value()))
                  << "\n";
        return 1;
    }
    const std::filesystem::path folder = self.parent_path();
    int lastError = ENOENT;
    for (const std::filesystem::path& program :
         {folder / kMoviesProgram, folder / REELHOUND_MOVIES_INSTALLED_DIR / kMoviesProgram}) {
        ::execv(program.c_str(), argv);
        lastError = errno;
        if (lastError != ENOENT) break;
    }
    std::cerr << kProgram << kMoviesProgramFailed << platform::SystemErrorText(static_cast<uint32_t>(lastError)) << "\n";
    return 1;
}

}  // namespace reelhound::cli
