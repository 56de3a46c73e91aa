#pragma once
// Quavern's command line: options that fill the (hidden) main window's fields, a quoted input
// file and an optional quoted output file; with an output file the run is a batch conversion.

#include <cstdint>
#include <string>
#include <string_view>

#include "quavern/engine/command_options.h"
#include "quavern/formats/audio_stream_desc.h"

namespace quavern::ui {

struct MainWindow;

// The texts held for a quoted path and for an option token: longer ones are invalid options.
inline constexpr size_t kMaxCommandPath = kMaxPath - 1;
inline constexpr size_t kMaxOptionToken = 263;

// The option tokens and their values come from the table quavern-cli shares.
using CommandLineRequest = ValueOptions;

// One item of the command line: an option token (lower-cased), the text of a file name (quoted,
// or without quotes up to the next space), something invalid, or the end of the text.
struct CommandLineItem {
    enum Kind { End, Option, Quoted, Invalid } kind = End;
    std::string text;
};
// Reads the item at pos (spaces before it skipped) and moves pos behind it.
CommandLineItem NextCommandLineItem(std::string_view text, size_t& pos);

// Reads the command line into the main window; false ends the program with exit code -1.
bool ParseCommandLine(MainWindow& main, const char* commandLine);

}  // namespace quavern::ui
