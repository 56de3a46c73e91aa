#include "reelhound/cli/terminal_host.h"

#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#define REELHOUND_ISATTY _isatty
#define REELHOUND_FILENO _fileno
#else
#include <unistd.h>
#define REELHOUND_ISATTY isatty
#define REELHOUND_FILENO fileno
#endif

namespace reelhound::cli {

volatile std::sig_atomic_t stopRequested = 0;

namespace {

extern "C" void OnStopSignal(int) { stopRequested = 1; }

bool ErrorTerminal() { return REELHOUND_ISATTY(REELHOUND_FILENO(stderr)) != 0; }

}  // namespace

void InstallStopHandler() { std::signal(SIGINT, OnStopSignal); }

void TerminalHost::SetCaption(const std::string& text) {
    // The progress line is only for a person watching: it overwrites itself on a terminal.
    if (!ErrorTerminal()) return;
    std::fprintf(stderr, "\r%s\x1b[K", text.c_str());
    std::fflush(stderr);
    captionShown_ = true;
}

void TerminalHost::SetBusy(bool busy) {
    if (!busy && captionShown_) {
        std::fprintf(stderr, "\r\x1b[K");
        std::fflush(stderr);
        captionShown_ = false;
    }
}

void TerminalHost::Yield() {
    if (stopRequested != 0 && session_ != nullptr) session_->KeepRunning = false;
}

MessageAnswer TerminalHost::ShowMessage(const std::string& text, const std::string& title, MessageButtons buttons,
                                        MessageIcon) {
    // The only question a job asks is whether to create a missing destination folder: yes.
    if (buttons == MessageButtons::YesNo) return MessageAnswer::Yes;
    messageShown_ = true;
    std::cout.flush();
    std::cerr << "reelhound-cli: " << title << ": " << text << "\n";
    return MessageAnswer::Ok;
}

void TerminalLog::WriteLine(const std::string& stampedLine) { std::cout << stampedLine << "\n"; }

}  // namespace reelhound::cli
