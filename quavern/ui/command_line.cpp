/*
 * Turns a command line into the steps a user would take in the main window. The text is split into
 * items first; options gather in a request and at most two paths are kept, so options may stand
 * before, between or after the paths. Only then is the input loaded, the options committed through
 * the window's own fields, and a button click queued to play or convert. A false result at any
 * step stops the sequence, leaving what was already applied in place.
 */
#include "quavern/ui/command_line.h"

#include <windows.h>

#include <utility>

#include "media/ascii.h"
#include "quavern/ui/field_text.h"
#include "quavern/ui/help_dialog.h"
#include "quavern/ui/main_window.h"
#include "quavern/ui/ui_strings.h"

namespace quavern::ui {

namespace {

// Only a backslash separates folders here: "C:\in\a.vag" gives "a.vag", and a path ending in a
// backslash gives an empty title.
std::string AfterLastBackslash(const std::string& path) {
    const size_t cut = path.find_last_of('\\');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Returns false so that ParseCommandLine can report the error and leave in one statement.
bool Invalid(const MainWindow& main) {
    MessageBoxA(main.window, kErrInvalidOption, kErrorCaption, MB_OK | MB_ICONERROR);
    return false;
}

// The folder part of the given text followed by the name the file system reports, so that
// letter case follows the file system and a wild card picks its first match.
enum class Lookup { Found, Missing, TooLong };
// "C:\in\*.vag" whose first match is "A.VAG" gives "C:\in\A.VAG". The length limit applies to this
// rebuilt path, which can be longer than the text given.
Lookup LookUpInput(const std::string& given, std::string& path) {
    WIN32_FIND_DATAA found {};
    HANDLE search = FindFirstFileA(given.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return Lookup::Missing;
    FindClose(search);
    const size_t cut = given.find_last_of('\\');
    // The find data holds a bare name without its folder, so the folder is put back from the given
    // text.
    path = (cut == std::string::npos ? std::string() : given.substr(0, cut + 1)) + found.cFileName;
    return path.size() > kMaxCommandPath ? Lookup::TooLong : Lookup::Found;
}

// Shows the value in the field and commits it as Tab would: parse, range check, validator and
// the window's reaction.
bool CommitValue(HWND field, uint32_t value) {
    ManagedControl* record = RecordOf(field);
    if (record == nullptr) return false;
    // The text must be in the base the field is parsed in, or the commit would read another
    // number: 512 goes into a hex field as 200.
    const FieldBase base = (record->Flags & CF_HEX) ? FieldBase::Hex : FieldBase::Decimal;
    SetWindowTextA(field, FormatFieldValue(value, base).c_str());
    return CommitControl(*record);
}

void SelectOutputFormat(MainWindow& main, AudioFormatId format) {
    HWND list = main.c.cboOutputFormat;
    main.player.output.format = format;
    const LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // Entries are matched by the format id stored with them, so their order in the list does
        // not matter.
        if (SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == format) {
            SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            break;
        }
    }
    // CB_SETCURSEL does not notify the parent window, so the notification is sent by hand.
    // SendMessageA returns only once the window has handled it.
    SendMessageA(main.window, WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

bool ApplyInputOptions(MainWindow& main, const CommandLineRequest& r) {
    AudioStreamDesc& in = main.player.input;
    // Only raw input takes these values from the user. For other formats the options are passed
    // over without an error.
    if (in.format != FMT_RAW_PCM && in.format != FMT_RAW_ADPCM) return true;
    const MainControls& c = main.c;
    if (r.inputFrequency.given) {
        in.frequency = static_cast<int32_t>(r.inputFrequency.value);
        if (!CommitValue(c.txtInputFreq, r.inputFrequency.value)) return false;
    }
    if (r.inputChannels.given) {
        in.channels = static_cast<uint16_t>(r.inputChannels.value);
        if (!CommitValue(c.txtInputChannels, r.inputChannels.value)) return false;
    }
    if (r.inputInterleave.given) {
        in.interleave = r.inputInterleave.value;
        if (!CommitValue(c.txtInputInterleave, r.inputInterleave.value)) return false;
    }
    if (r.inputHeaderSkip.given) {
        in.headerSkip = r.inputHeaderSkip.value;  // the high half becomes 0
        if (!CommitValue(c.txtInputHSkip, r.inputHeaderSkip.value)) return false;
    }
    return true;
}

bool ApplyOutputOptions(MainWindow& main, const CommandLineRequest& r) {
    AudioStreamDesc& out = main.player.output;
    const MainControls& c = main.c;
    // The type goes first, so that the window has finished reacting to the new format before the
    // values below are put in.
    if (r.outputType.given) SelectOutputFormat(main, static_cast<AudioFormatId>(r.outputType.value));
    if (r.outputFrequency.given) {
        out.frequency = static_cast<int32_t>(r.outputFrequency.value);
        if (!CommitValue(c.txtOutputFreq, r.outputFrequency.value)) return false;
    }
    if (r.outputChannels.given) {
        out.channels = static_cast<uint16_t>(r.outputChannels.value);
        if (!CommitValue(c.txtOutputChannels, r.outputChannels.value)) return false;
    }
    if (r.outputInterleave.given) {
        out.interleave = r.outputInterleave.value;
        if (!CommitValue(c.txtOutputInterleave, r.outputInterleave.value)) return false;
    }
    return true;
}

}  // namespace

// Takes one item from pos and moves pos past it, so repeated calls reach End. The text -X "a
// b.vag"out.wav gives the option "x", then the names "a b.vag" and "out.wav".
CommandLineItem NextCommandLineItem(std::string_view text, size_t& pos) {
    while (pos < text.size() && text[pos] == ' ') ++pos;  // only spaces separate items
    if (pos >= text.size()) return {CommandLineItem::End, {}};
    const char first = text[pos];
    if (first == '/' || first == '-') {
        const size_t start = pos + 1;
        size_t end = start;
        while (end < text.size() && text[end] != ' ') ++end;
        pos = end;
        // The limit counts the characters after the slash or dash. Quotes have no meaning inside
        // an option, which runs to the next space.
        if (end - start > kMaxOptionToken) return {CommandLineItem::Invalid, {}};
        std::string token(text.substr(start, end - start));
        token = media::LowerAscii(std::move(token));
        return {CommandLineItem::Option, std::move(token)};
    }
    if (first == '"') {
        const size_t close = text.find('"', pos + 1);
        if (close == std::string_view::npos) {
            pos = text.size();
            return {CommandLineItem::Invalid, {}};
        }
        std::string quoted(text.substr(pos + 1, close - pos - 1));
        pos = close + 1;  // the next item may follow directly
        if (quoted.size() > kMaxCommandPath) return {CommandLineItem::Invalid, {}};
        return {CommandLineItem::Quoted, std::move(quoted)};
    }
    // A name without quotes, as Windows passes one that holds no space: up to the next space.
    size_t end = pos;
    while (end < text.size() && text[end] != ' ' && text[end] != '"') ++end;
    std::string word(text.substr(pos, end - pos));
    pos = end;
    // Only spaces separate items: a tab or another control character makes no name.
    for (const char c : word) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and names
        // with accented letters would be refused.
        if (static_cast<unsigned char>(c) < 0x20) return {CommandLineItem::Invalid, {}};
    }
    if (word.size() > kMaxCommandPath) return {CommandLineItem::Invalid, {}};
    return {CommandLineItem::Quoted, std::move(word)};
}

// Returns true when there is no path or when a click has been queued, and false once help was
// shown or a step failed. The input is looked up while the items are still being read, so a
// missing file is reported before a bad option that follows it.
bool ParseCommandLine(MainWindow& main, const char* commandLine) {
    const std::string_view text = commandLine != nullptr ? commandLine : "";
    CommandLineRequest request;
    std::string inputPath, outputPath;
    int quotedCount = 0;
    size_t pos = 0;
    for (;;) {
        CommandLineItem item = NextCommandLineItem(text, pos);
        if (item.kind == CommandLineItem::End) break;
        if (item.kind == CommandLineItem::Invalid) return Invalid(main);
        if (item.kind == CommandLineItem::Option) {
            const OptionResult result = ApplyOptionToken(item.text, request);
            if (result == OptionResult::Invalid) return Invalid(main);
            if (result == OptionResult::Help) {
                ShowCommandLineHelp(main.window);
                return false;
            }
            continue;
        }
        if (quotedCount == 0) {
            const Lookup lookup = LookUpInput(item.text, inputPath);
            if (lookup == Lookup::TooLong) return Invalid(main);
            if (lookup == Lookup::Missing) {
                MessageBoxA(main.window, kErrInputNotFound, kErrorCaption, MB_OK | MB_ICONERROR);
                return false;
            }
        } else if (quotedCount == 1) {
            // Kept as typed and not looked up, since the output need not exist yet.
            outputPath = item.text;
        } else {
            return Invalid(main);
        }
        ++quotedCount;
    }

    // Without a path, options are checked but have no effect.
    if (quotedCount == 0) return true;
    // Loading comes before the input options, which test the format of the loaded input.
    if (!LoadInputFile(main, inputPath, AfterLastBackslash(inputPath))) return false;
    if (!ApplyInputOptions(main, request)) return false;
    if (quotedCount == 2) {
        main.outputNameFollowsFormat = false;
        SetOutputFile(main, outputPath, AfterLastBackslash(outputPath));
        if (!ApplyOutputOptions(main, request)) return false;
        main.ExitAfterConversion = true;
        // Posted, not sent: the click waits in the message queue until after this function
        // returns, by which time ExitAfterConversion is set.
        PostMessageA(main.c.cmdProcess, BM_CLICK, 0, 0);
    } else {
        // With an input alone the file is played, and any output options are left unused.
        PostMessageA(main.c.cmdPlay, BM_CLICK, 0, 0);
    }
    return true;
}

}  // namespace quavern::ui
