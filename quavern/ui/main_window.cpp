/*
 * Builds and drives the main window: the window procedure finds the state stored at creation and
 * passes commands, timer ticks, dropped files and committed fields to handlers. What they share is
 * the player's input and output descriptors, which are changed first and then shown in the
 * controls. Loading a file or choosing a stream ends in ApplyInputState, which derives the output
 * and goes on to OnOutputFormat through a selection message. Process! asks before replacing a
 * file, converts under a temporary name and reports the result; in a batch run the window is
 * destroyed instead and the outcome becomes the exit code.
 */
#include "quavern/ui/main_window.h"

#include <commdlg.h>
#include <shellapi.h>
#include <mmsystem.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/path_text.h"
#include "platform/system.h"
#include "quavern/engine/convert_file.h"
#include "quavern/engine/temporary_output.h"
#include "quavern/engine/field_rules.h"
#include "quavern/formats/detection.h"
#include "quavern/formats/format_table.h"
#include "quavern/ui/input_state.h"
#include "quavern/ui/progress_window.h"
#include "quavern/ui/screen_scale.h"
#include "quavern/ui/text_fit.h"
#include "quavern/ui/ui_strings.h"
#include "quavern/ui/window_class.h"

namespace quavern::ui {

namespace {

// Null until OnCreate has stored the pointer; the window procedure hands messages that arrive
// before that to the default handler.
MainWindow* StateOf(HWND window) { return reinterpret_cast<MainWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA)); }

void Enable(HWND control, bool on) { EnableWindow(control, on ? TRUE : FALSE); }

// Switches a label, field and unit off (disabled, the field's text cleared) or on.
void SetTrio(HWND label, HWND field, HWND unit, bool on) {
    Enable(label, on);
    Enable(field, on);
    Enable(unit, on);
    // Only the shown text goes; the descriptor keeps its number, so the field can be filled again
    // when the trio is switched back on.
    if (!on) SetWindowTextA(field, "");
}

void ApplyFieldState(HWND label, HWND field, HWND unit, FieldState state) {
    SetTrio(label, field, unit, state != FieldState::Off);
    // The lock of a field that is off is left alone, since a disabled field takes no input anyway.
    if (state != FieldState::Off) SetControlLocked(field, state == FieldState::Locked);
}

void ApplyLockChange(HWND field, LockChange change) {
    if (change != LockChange::Keep) SetControlLocked(field, change == LockChange::Lock);
}

// Finds an entry by the format id stored with it, because a list holds only the formats offered
// for its side and positions need not equal ids. Without a match the selection stays as it was.
void SelectByItemData(HWND list, LRESULT data) {
    const LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        if (SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == data) {
            SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    }
}

// CB_SETCURSEL does not notify the parent, so a selection made by the program sends the
// notification itself. SendMessageA returns only after OnCommand has run the list's handler.
void SendSelectionChange(MainWindow& state, HWND list) {
    SendMessageA(state.window, WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

void FillFormatLists(MainWindow& state) {
    for (int id = 0; FormatTable[id].displayName != nullptr; ++id) {
        const FormatRow& info = FormatTable[id];
        for (auto [offered, list] : {std::pair {info.input, state.c.cboInputFormat},
                                     std::pair {info.output, state.c.cboOutputFormat}}) {
            if (!offered) continue;
            const LRESULT index = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(info.displayName));
            // The id is attached at the index the list returned, so it stays with its entry
            // wherever the list placed it.
            SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(index), id);
        }
    }
}

LRESULT OnCreate(HWND window, const CREATESTRUCTA& create) {
    auto* state = static_cast<MainWindow*>(create.lpCreateParams);
    // Stored before the controls are created, because they send messages to this window while they
    // are being made and the window procedure needs the state to handle them.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    state->window = window;
    state->services.SetOwner(window);
    CentreWindow(window);
    state->font = WindowFont();
    state->controls = ControlList {};
    // Answering WM_CREATE with -1 makes CreateWindowExA destroy the window and return null.
    if (!CreateMainControls(*state)) return -1;
    const MainControls& c = state->c;
    // The timer shows minutes past 99 in long files.
    FitControlsToText(state->controls, state->font,
                      {{c.lblInputChannelsInfo, kMono}, {c.lblInputChannelsInfo, kStereo},
                       {c.lblOutputChannelsInfo, kMono}, {c.lblOutputChannelsInfo, kStereo}, {c.txtTimer, "999:59"}});
    FillFormatLists(*state);
    for (ManagedControl* record = state->controls.First; record != nullptr; record = record->Next) {
        const HWND w = record->Window;
        // Before a file is loaded only the input file row, its frame, Options and Exit respond;
        // ApplyInputState and SetOutputFile switch on the others as their data arrives.
        Enable(w, w == c.frmInput || w == c.txtInputFile || w == c.cmdInputFile || w == c.cmdOptions ||
                      w == c.cmdExit);
    }
    FocusFirstTabStop(state->controls);
    DragAcceptFiles(window, TRUE);  // a file dropped on the window opens as Open does
    return 0;
}

void OnDropFiles(MainWindow& state, HDROP drop) {
    char path[kMaxPath] = {};
    // Index 0 takes the first file when several are dropped together. The name is copied out
    // before DragFinish frees the drop.
    const bool one = DragQueryFileA(drop, 0, path, sizeof path) > 0;
    DragFinish(drop);
    if (!one) return;
    const std::string dropped = path;
    // The title is the part after the last separator; without one, npos + 1 wraps to 0 and the
    // whole name is taken.
    LoadInputFile(state, dropped, dropped.substr(dropped.find_last_of("\\/") + 1));
}

void OnCommand(MainWindow& state, HWND sender) {
    const MainControls& c = state.c;
    // Only messages from controls carry a window handle; those from menus and accelerators have
    // none and are ignored here.
    if (sender == nullptr) return;
    if (sender == c.cmdExit) {
        // WM_DESTROY is handled inside this call, so the controls are gone when it returns and
        // nothing may use them afterwards.
        DestroyWindow(state.window);
    } else if (sender == c.cmdOptions) {
        OnOptions(state);
    } else if (sender == c.cmdInputFile) {
        OnOpen(state);
    } else if (sender == c.cmdOutputFile) {
        OnSaveAs(state);
    } else if (sender == c.cmdPlay) {
        OnPlay(state);
    } else if (sender == c.cmdStop) {
        OnStop(state);
    } else if (sender == c.cmdProcess) {
        OnProcess(state);
    } else if (sender == c.cboInputFormat) {
        OnInputFormat(state);
    } else if (sender == c.cboInputStream) {
        OnInputStream(state);
    } else if (sender == c.cboOutputFormat) {
        OnOutputFormat(state);
    }
}

}  // namespace

bool RegisterMainWindowClass(HINSTANCE instance) {
    return RegisterQuavernWindowClass(instance, kMainClass, MainWindowProc);
}

HWND CreateMainWindow(HINSTANCE instance, MainWindow& state) {
    // The address of state reaches OnCreate through lpCreateParams and is kept in the window, so
    // state has to outlive the window.
    return CreateWindowExA(0, kMainClass, kMainTitle, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT,
                           CW_USEDEFAULT, ScaleToScreen(613), ScaleToScreen(393), nullptr, nullptr, instance, &state);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Handled ahead of the lookup, since this message is what stores the state pointer.
    if (message == WM_CREATE) return OnCreate(window, *reinterpret_cast<CREATESTRUCTA*>(lParam));
    MainWindow* state = StateOf(window);
    if (state == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case WM_DESTROY:
            DestroyControlList(state->controls);
            // Ends the message loop; -1 reports a failed batch conversion, which OnProcess records
            // before it destroys the window.
            PostQuitMessage(state->conversionFailed ? -1 : 0);
            return 0;
        case WM_COMMAND:
            OnCommand(*state, reinterpret_cast<HWND>(lParam));
            if (!IsWindow(window)) return 0;  // Exit has destroyed the window
            break;
        case WM_SYSCOMMAND:
            if (wParam == SC_CLOSE) {
                DestroyWindow(window);
                return 0;
            }
            break;
        case WM_TIMER:
            OnPlaybackTimer(*state);
            break;
        case WM_DROPFILES:
            OnDropFiles(*state, reinterpret_cast<HDROP>(wParam));
            return 0;
        case MM_WOM_DONE:
            OnWaveOutDone(*state, wParam, lParam);
            break;
        case UM_FIELD_COMMITTED:
            OnFieldCommitted(*state, reinterpret_cast<HWND>(wParam));
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void SetChannelsLabel(HWND label, uint32_t channels) { SetWindowTextA(label, ChannelsLabelText(channels)); }

// Shows the player's input in the controls after a load or a stream change, then lets the output
// follow. The steps build on one another: everything is enabled and unlocked, values are filled
// in, the layout locks or switches off what the format rules out, and the output comes last.
void ApplyInputState(MainWindow& state, bool streamSwitch) {
    const MainControls& c = state.c;
    const AudioStreamDesc& in = state.player.input;
    const StreamList& streams = state.player.streams;
    for (ManagedControl* record = state.controls.First; record != nullptr; record = record->Next) {
        if (!(record->Flags & CF_INPUT_GROUP)) continue;
        // Starts from a common state, so that locks and disabled fields left by the previous file
        // do not carry over to this one.
        Enable(record->Window, true);
        SetControlLocked(record->Window, false);
    }
    SendMessageA(c.cboInputFormat, CB_SETCURSEL, static_cast<WPARAM>(in.format), 0);
    // Filled before the layout is applied: switching a field off clears its text, and showing the
    // value later would bring it back.
    for (HWND field : {c.txtInputFreq, c.txtInputSamples, c.txtInputChannels, c.txtInputInterleave, c.txtInputHSkip}) {
        ShowBoundValue(field);
    }
    SetChannelsLabel(c.lblInputChannelsInfo, in.channels);
    SetWindowTextA(c.lblInputInfo, InputSummaryText(in, platform::FileSizeOf(in.path)).c_str());
    // When the user picks another stream the list already holds the right entries and selection,
    // so it is rebuilt only for a new file.
    if (!streamSwitch) {
        SendMessageA(c.cboInputStream, CB_RESETCONTENT, 0, 0);
        if (streams.count() != 0) {
            for (unsigned i = 0; i < streams.count() && i < kMaxStreams; ++i) {
                const std::string id = StreamIdText(streams.ids[i]);
                SendMessageA(c.cboInputStream, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(id.c_str()));
            }
            SendMessageA(c.cboInputStream, CB_SETCURSEL, streams.selected, 0);
        }
    }
    const InputLayout layout = InputLayoutFor(in.format, in.channels);
    SetControlLocked(c.cboInputFormat, layout.formatLocked);
    SetControlLocked(c.txtInputFreq, layout.frequencyLocked);
    SetControlLocked(c.txtInputSamples, layout.samplesLocked);
    SetControlLocked(c.txtInputChannels, layout.channelsLocked);
    ApplyFieldState(c.lblInputInterleave, c.txtInputInterleave, c.lblInputInterleaveBytes, layout.interleave);
    ApplyFieldState(c.lblInputHSkip, c.txtInputHSkip, c.lblInputHSkipBytes, layout.offset);
    Enable(c.lblInputStream, layout.streamOn);
    Enable(c.cboInputStream, layout.streamOn);

    // The output descriptor is derived first, then its format is selected, and the message runs
    // OnOutputFormat, which brings the output controls up to date from that descriptor.
    DeriveOutputFromInput(in, state.player.output);
    SelectByItemData(c.cboOutputFormat, state.player.output.format);
    SendSelectionChange(state, c.cboOutputFormat);
}

// Takes the format chosen in the list into the output descriptor and refreshes the output
// controls. It runs for the user's choice and also through SendSelectionChange, after a load, a
// stream change or a file name that named another format.
void OnOutputFormat(MainWindow& state) {
    const MainControls& c = state.c;
    const LRESULT index = SendMessageA(c.cboOutputFormat, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return;
    const auto format =
        static_cast<AudioFormatId>(SendMessageA(c.cboOutputFormat, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    AudioStreamDesc& out = state.player.output;
    ApplyOutputFormat(format, state.player.input, out);
    // Path and title are renamed together: on a change to VAG, "song.wav" becomes "song.vag" in
    // both. An unchanged path needs no refresh of the box.
    if (state.outputNameFollowsFormat) {
        const std::string renamed = NameFollowingFormat(out.path, out.format);
        if (renamed != out.path) {
            out.path = renamed;
            out.fileTitle = NameFollowingFormat(out.fileTitle, out.format);
            ShowBoundValue(c.txtOutputFile);
        }
    }
    for (ManagedControl* record = state.controls.First; record != nullptr; record = record->Next) {
        if (!(record->Flags & CF_OUTPUT_GROUP)) continue;
        Enable(record->Window, true);
        // The output's sample count is the one edit box that stays locked; the others open again,
        // whatever an earlier format left.
        if (record->ClassName == "EDIT") SetControlLocked(record->Window, record->Window == c.txtOutputSamples);
    }
    for (HWND field : {c.txtOutputFreq, c.txtOutputSamples, c.txtOutputChannels}) ShowBoundValue(field);
    SetChannelsLabel(c.lblOutputChannelsInfo, out.channels);
    ShowBoundValue(c.txtOutputInterleave);
    // Comes after the values are shown, because switching the trio off clears the field. This
    // applies to WAV and to mono output.
    if (!OutputInterleaveShown(out.format, out.channels)) {
        SetTrio(c.lblOutputInterleave, c.txtOutputInterleave, c.lblOutputInterleaveBytes, false);
    }
}

void OnInputFormat(MainWindow& state) {
    const MainControls& c = state.c;
    AudioStreamDesc& in = state.player.input;
    const LRESULT index = SendMessageA(c.cboInputFormat, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return;
    const auto format =
        static_cast<AudioFormatId>(SendMessageA(c.cboInputFormat, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    if (format == in.format) return;
    // By hand only the two raw formats can be chosen. The list returns to the current format
    // before the message appears, so the refused choice is not left on show.
    if (format != FMT_RAW_PCM && format != FMT_RAW_ADPCM) {
        SendMessageA(c.cboInputFormat, CB_SETCURSEL, static_cast<WPARAM>(in.format), 0);
        MessageBoxA(state.window, kErrOnlyRawFormats, kErrorCaption, MB_OK | MB_ICONERROR);
        return;
    }
    in.format = format;
    // ADPCM data comes in blocks of 16 bytes, and a smaller interleave would split a block between
    // channels: 2 is raised to 16, while 0x800 is kept.
    if (format == FMT_RAW_ADPCM && in.interleave < 0x10) {
        in.interleave = 0x10;
        ShowBoundValue(c.txtInputInterleave);
    }
}

void OnInputStream(MainWindow& state) {
    StreamList& streams = state.player.streams;
    const LRESULT index = SendMessageA(state.c.cboInputStream, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR || index >= streams.count()) return;
    streams.selected = static_cast<uint16_t>(index);
    // The list's descriptor is copied over the input, so edits made to the previous stream's
    // fields are not carried into the new one.
    state.player.input = streams.streams[index];
    ApplyInputState(state, true);
}

namespace {

std::string ControlText(HWND control) {
    // One character more than the length, because GetWindowTextA also writes a terminating zero;
    // the resize below then cuts the text to the characters really copied.
    std::string text(static_cast<size_t>(GetWindowTextLengthA(control)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

void TakeTypedOutputPath(MainWindow& state) {
    const std::string typed = ControlText(state.c.txtOutputFile);
    // An unchanged name ends here, which keeps an agreement to replace the file given in Save As;
    // going on would clear it.
    if (typed == state.player.output.path) return;
    // Without an output name there is nothing to convert into, so Process! goes off until
    // SetOutputFile enables it again.
    if (typed.empty()) {
        state.player.output.path.clear();
        state.player.output.fileTitle.clear();
        Enable(state.c.cmdProcess, false);
        return;
    }
    state.replaceConfirmed.clear();  // a typed name was not agreed to in Save As
    SetOutputFile(state, typed, typed.substr(typed.find_last_of("\\/") + 1));
    // A typed extension chooses the format it names, as in Save As.
    const AudioFormatId named = FormatForName(typed, state.player.output.format);
    if (named != state.player.output.format) {
        SelectByItemData(state.c.cboOutputFormat, named);
        // OnOutputFormat leaves the typed name alone here, since the format was picked to match
        // its extension.
        SendSelectionChange(state, state.c.cboOutputFormat);
    }
}

// Looks at a message before it is dispatched; true means it has been dealt with and must not be
// dispatched again. Messages for windows other than this one and its children are left to the
// caller.
bool HandleMainWindowKey(MainWindow& state, MSG& message) {
    if (state.window == nullptr || !IsWindow(state.window)) return false;
    if (message.hwnd != state.window && !IsChild(state.window, message.hwnd)) return false;
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN && message.hwnd == state.c.txtOutputFile) {
        // The typed name is taken as leaving the box would take it; Process! runs when it may.
        ManagedControl* record = RecordOf(message.hwnd);
        // A name that is refused still uses up the Enter key, but no conversion starts.
        if (record != nullptr && !CommitControl(*record)) return true;
        // Tested after the commit, which may have just enabled the button for a new name or
        // disabled it for an empty one.
        if (IsWindowEnabled(state.c.cmdProcess)) OnProcess(state);
        return true;
    }
    if (message.message == WM_SYSCHAR) {
        // Alt and an underlined letter press that button; IsDialogMessage dispatches the rest.
        IsDialogMessageA(state.window, &message);
        return true;
    }
    return false;
}

// Brings dependent controls into line after a field was committed. The descriptors are read here
// as already holding the new value.
void OnFieldCommitted(MainWindow& state, HWND field) {
    const MainControls& c = state.c;
    AudioStreamDesc& in = state.player.input;
    AudioStreamDesc& out = state.player.output;
    if (field == c.txtInputChannels) {
        SetChannelsLabel(c.lblInputChannelsInfo, in.channels);
        const bool stereo = in.channels != 1;
        SetTrio(c.lblInputInterleave, c.txtInputInterleave, c.lblInputInterleaveBytes, stereo);
        if (stereo) {
            ShowBoundValue(c.txtInputInterleave);
            // SetTrio changes only whether the field is enabled, so its lock is settled
            // separately: raw input opens it, Keep leaves it, and other formats lock it.
            ApplyLockChange(c.txtInputInterleave, InputInterleaveLockAfterChannels(in.format));
        }
    } else if (field == c.txtOutputChannels) {
        SetChannelsLabel(c.lblOutputChannelsInfo, out.channels);
        const bool stereo = out.channels != 1;
        SetTrio(c.lblOutputInterleave, c.txtOutputInterleave, c.lblOutputInterleaveBytes, stereo);
        if (stereo) {
            ShowBoundValue(c.txtOutputInterleave);
            ApplyLockChange(c.txtOutputInterleave, OutputInterleaveLockAfterChannels(out.format));
        }
    } else if (field == c.txtInputHSkip) {
        ApplyHeaderSkip(in, state.services);
    } else if (field == c.txtOutputFile) {
        TakeTypedOutputPath(state);
    }
}

bool LoadInputFile(MainWindow& state, const std::string& path, const std::string& title) {
    PlayerState& player = state.player;
    // Identification writes straight into the player's descriptor and stream list, so copies are
    // kept to put back if the file turns out to hold no audio.
    const AudioStreamDesc before = player.input;
    const StreamList beforeStreams = player.streams;
    if (!IdentifyInputFile(player.input, player.streams, path, title, player.settings, state.services)) return false;
    if (player.input.frequency <= 0 || player.input.channels == 0) {
        // Too short to hold audio (a header cut off): refused by name, the window as it was.
        player.input = before;
        player.streams = beforeStreams;
        const std::string text = std::string(kErrNoAudio) + path;
        MessageBoxA(state.window, text.c_str(), kErrorCaption, MB_OK | MB_ICONERROR);
        return false;
    }
    player.input.path = path;
    player.input.fileTitle = title;
    ShowBoundValue(state.c.txtInputFile);
    // A new file brings its own streams, so the stream list is rebuilt too.
    ApplyInputState(state, false);
    return true;
}

// Path and title are stored before the box is refreshed, and having a name is what allows
// Process!.
void SetOutputFile(MainWindow& state, const std::string& path, const std::string& title) {
    state.player.output.path = path;
    state.player.output.fileTitle = title;
    ShowBoundValue(state.c.txtOutputFile);
    Enable(state.c.cmdProcess, true);
}

void OnOpen(MainWindow& state) {
    char path[kMaxPath] = {};
    char title[kMaxPath] = {};
    OPENFILENAMEA dialog {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = state.window;
    dialog.lpstrFilter = kOpenFilter;
    dialog.nFilterIndex = 2;  // All Files
    dialog.lpstrFile = path;
    dialog.nMaxFile = kMaxPath;
    dialog.lpstrFileTitle = title;
    dialog.nMaxFileTitle = kMaxPath;
    dialog.lpstrTitle = kOpenTitle;
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (GetOpenFileNameA(&dialog)) LoadInputFile(state, path, title);
}

void OnSaveAs(MainWindow& state) {
    char path[kMaxPath] = {};
    char title[kMaxPath] = {};
    const SaveChoice choice = SaveChoiceFor(state.player.output.format);
    // A first name to accept or change: the input's, with the output format's extension.
    const std::string suggested = state.player.output.path.empty()
                                      ? SuggestedOutputName(state.player.input.fileTitle, state.player.output.format)
                                      : state.player.output.path;
    // A name that would not fit with its terminating zero is left out, and the dialog opens with
    // an empty name instead.
    if (suggested.size() < kMaxPath) std::memcpy(path, suggested.c_str(), suggested.size() + 1);
    OPENFILENAMEA dialog {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = state.window;
    dialog.lpstrFilter = kSaveFilter;
    dialog.nFilterIndex = choice.filterIndex;
    // When this is null the dialog adds no extension to a name typed without one.
    dialog.lpstrDefExt = choice.extension;
    dialog.lpstrFile = path;
    dialog.nMaxFile = kMaxPath;
    dialog.lpstrFileTitle = title;
    dialog.nMaxFileTitle = kMaxPath;
    dialog.lpstrTitle = kSaveTitle;
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameA(&dialog)) return;
    // The dialog has asked before an existing file is replaced.
    state.replaceConfirmed = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES ? path : "";
    // The new name has to be in place before the format changes below, because OnOutputFormat may
    // rename whatever path the output holds.
    SetOutputFile(state, path, title);
    // A typed extension chooses the format it names.
    const AudioFormatId typed = FormatForName(path, state.player.output.format);
    if (typed != state.player.output.format) {
        SelectByItemData(state.c.cboOutputFormat, typed);
        SendSelectionChange(state, state.c.cboOutputFormat);
    }
}

namespace {

// Never replaces a file unasked; the command line replaces as written.
bool MayWriteOutput(MainWindow& state) {
    const std::string& path = state.player.output.path;
    // A path agreed to in Save As is not asked about twice; the comparison is exact, so a
    // different spelling of the same file asks again.
    if (state.ExitAfterConversion || path == state.replaceConfirmed) return true;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // With no such file there is nothing to replace, and a directory is no file to ask about; the
    // conversion itself reports what it cannot write.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    const std::string question = std::string(kReplaceQuestion) + "\r\n\r\n" + path;
    return MessageBoxA(state.window, question.c_str(), kMainTitle, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace

namespace {

// Converts into the output's file through a name of its own beside it, renamed once complete: a
// cancel or a failure leaves whatever was there before as it was.
ConversionResult ConvertToOutput(MainWindow& state) {
    const std::string outputPath = state.player.output.path;
    // Checked here on the final name: the engine sees only the file written beside it.
    if (platform::SameFile(state.player.input.path, outputPath)) {
        state.services.ShowError(kErrOutputIsInput);
        return ConversionResult::Failed;
    }
    const std::string partPath = ReserveTemporaryFor(outputPath);
    // The engine writes to the path in the descriptor, so the temporary name stands there during
    // the run and the real one is put back afterwards, whatever the result.
    state.player.output.path = partPath;
    // Only Cancel answers while the conversion runs.
    EnableWindow(state.window, FALSE);
    // Makes OnProcess return at once if it is called again while this conversion is still running.
    state.converting = true;
    ShowCancellableProgress(state.window, kConvertingFile, state.player.input.fileTitle);
    ConversionResult result = RunConversion(state.player, state.services, [] { return ProgressCancelled(); });
    state.converting = false;
    // Enabled before the progress window closes, so that Windows can give the activation back to
    // this window and not to another program's.
    EnableWindow(state.window, TRUE);
    state.services.CloseProgressWindow();
    state.player.output.path = outputPath;
    if (partPath != outputPath) {
        if (result == ConversionResult::Done) {
            platform::MakeWritable(outputPath);  // Windows will not rename over a read-only file
            if (!platform::RenameFile(partPath, outputPath)) {
                // The error code is fetched directly after the failed rename, before another call
                // can change it. Marking the result as failed lets the line below remove the
                // finished temporary file.
                state.services.ShowErrorWithReason(kErrUnableWriteOutput, platform::LastSystemError());
                result = ConversionResult::Failed;
            }
        }
        if (result != ConversionResult::Done) platform::RemoveFile(partPath);
    } else if (result == ConversionResult::Cancelled) {
        // Written in place (a name with no room for the suffix): the part goes, a device stays.
        std::error_code ec;
        // With ec passed, a failing query throws nothing and counts as no regular file, so nothing
        // is removed then.
        if (std::filesystem::is_regular_file(platform::PathOf(outputPath), ec)) platform::RemoveFile(outputPath);
    }
    return result;
}

}  // namespace

void OnProcess(MainWindow& state) {
    // The running conversion is tested first, so a repeated call does not put the replace question
    // on the screen.
    if (state.converting || !MayWriteOutput(state)) return;
    const ConversionResult result = ConvertToOutput(state);
    const bool converted = result == ConversionResult::Done;
    // An agreement covers one run only: pressing Process! again with the same name asks before the
    // new file is replaced.
    state.replaceConfirmed.clear();
    if (state.ExitAfterConversion) {
        // Set before DestroyWindow, because WM_DESTROY is handled inside that call and turns this
        // flag into the exit code. A cancelled batch run counts as failed too.
        state.conversionFailed = !converted;
        DestroyWindow(state.window);
        return;
    }
    // A conversion that was refused or failed has shown its reason, a cancelled one needs none; it
    // is not reported as done.
    if (converted) MessageBoxA(state.window, kConversionComplete, "", MB_OK | MB_ICONINFORMATION);
    else if (result == ConversionResult::Cancelled) SetFocus(state.c.cmdProcess);
}

}  // namespace quavern::ui
