#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "quavern/cli/cli_run.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // PCM on standard output must not gain CR bytes
    bool terminal = _isatty(_fileno(stderr)) != 0;
#else
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe becomes a write error with a message
    bool terminal = isatty(fileno(stderr)) != 0;
#endif
    return quavern::RunCli(args, stdout, stderr, terminal);
}
