#pragma once
// Where reelhound-cli leaves the movies command to reelhound-cli-movies, the same program with
// the movie pipeline and its libraries (see CMakeLists.txt for why).

namespace reelhound::cli {

inline constexpr char kMoviesProgram[] = "reelhound-cli-movies";

// Runs the movies program in this process's place with the same arguments: returns only when it
// cannot, with the reason written to standard error and the exit code to give.
int HandMoviesOver(char** argv);

}  // namespace reelhound::cli
