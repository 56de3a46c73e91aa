// The main window's controls as data: name, kind, text, parent, position, binding, range,
// validator, error caption and tooltip, in creation (and tab) order.

#include <iterator>

#include "quavern/engine/field_rules.h"
#include "quavern/ui/main_window.h"
#include "quavern/ui/ui_strings.h"

namespace quavern::ui {

namespace {

// Describes the main window's controls as a constant table and builds the real controls from it.
// CreateMainControls walks kRows from top to bottom, turns each row into a ControlSpec and stores
// the new handle in the MainControls member the row names, where later rows look up their parent.
// BoundFor ties a row to a field of the player's input or output descriptor, and ValidatorFor
// supplies the check that needs more than a fixed range. Both hand out pointers into the window's
// state, so that state has to outlive the controls.
enum class Bind {
    None, InPath, InFreq, InSamples, InChannels, InInterleave, InHSkip,
    OutPath, OutFreq, OutSamples, OutChannels, OutInterleave,
};
// The checks that work on a whole descriptor, not on one number alone. The same value serves the
// input and the output field; the validator tells them apart by window handle.
enum class Check { None, Channels, Interleave };

using Slot = HWND MainControls::*;
using K = ControlKind;

// One control. kRows fills the members by position, so inserting or reordering a member here
// shifts the meaning of the values in the table. Members from bind onwards have defaults and can
// be left off the end of a row, but not skipped: cboInputStream spells out Bind::None, 0, 0,
// Check::None and nullptr just to reach its tooltip.
struct Row {
    // Says which handle member of MainControls receives the control; being a pointer to member, it
    // needs no MainWindow to exist when the table is built.
    Slot slot;
    const char* name;
    K kind;
    const char* text;
    Slot parent;  // nullptr: the main window
    // Relative to the parent, so moving a group moves its contents. txtInputFreq at 72, 19 lies in
    // frmInputParam at 8, 88, itself in frmInput at 8, 8: offsets that add up to 88, 115 from the
    // main window.
    int x, y, w, h;
    uint32_t flags;
    Bind bind = Bind::None;
    // Filled from the field's rule in rows that carry kRange. The hexadecimal fields leave both at
    // 0 and omit that flag.
    uint32_t min = 0, max = 0;
    Check check = Check::None;
    // Error caption, set for the number fields and null for the other rows.
    const char* caption = nullptr;
    const char* tipTitle = nullptr;
    const char* tipText = nullptr;
};

// Yields a row's first two values from one word, so handle member and name can't drift apart:
// S(cmdPlay) becomes &MainControls::cmdPlay, "cmdPlay".
#define S(name) &MainControls::name, #name
// Group membership is separate from the parent: cmdStop and txtTimer sit inside frmInput but carry
// neither flag.
constexpr uint32_t kIn = CF_INPUT_GROUP, kOut = CF_OUTPUT_GROUP;
constexpr uint32_t kDec = CF_DECIMAL, kHex = CF_HEX, kShort = CF_SHORT, kRange = CF_RANGE;

// A parent's row must come before those of its children, because its handle is read from
// MainControls while the table is being walked. The underlined letters O, P, S, A, T, R and X are
// all different; a new button needs a free one to keep its Alt key unambiguous.
const Row kRows[] = {
    // Input group
    {S(frmInput), K::Group, "Input audio file", nullptr, 8, 8, 597, 169, kIn},
    {S(txtInputFile), K::Path, "", &MainControls::frmInput, 8, 16, 497, 17, kIn, Bind::InPath},
    {S(cmdInputFile), K::ButtonTab, "&Open", &MainControls::frmInput, 512, 13, 77, 25, kIn},
    {S(cmdPlay), K::ButtonTab, "&Play", &MainControls::frmInput, 512, 43, 77, 25, kIn},
    {S(cmdStop), K::ButtonTab, "&Stop", &MainControls::frmInput, 512, 73, 77, 25, 0},
    {S(txtTimer), K::Timer, "00:00", &MainControls::frmInput, 512, 103, 77, 17, 0},
    // The input's duration and size, centred under the buttons; a long one takes two lines.
    {S(lblInputInfo), K::Note, "", &MainControls::frmInput, 508, 125, 85, 30, kIn},
    {S(frmInputFormat), K::Group, "File Format", &MainControls::frmInput, 8, 40, 497, 41, kIn},
    {S(cboInputFormat), K::List, "", &MainControls::frmInputFormat, 8, 15, 481, 125, kIn},
    {S(frmInputParam), K::Group, "File Parameters", &MainControls::frmInput, 8, 88, 497, 73, kIn},
    {S(lblInputFreq), K::LabelRight, "Frequency:", &MainControls::frmInputParam, 8, 22, 57, 17, kIn},
    {S(txtInputFreq), K::Edit, "", &MainControls::frmInputParam, 72, 19, 49, 19, kIn | kDec | kRange, Bind::InFreq,
     kInputFreqRule.min, kInputFreqRule.max, Check::None, kInputFreqRule.errorCaption, "Frequency", kTipFreqIn},
    {S(lblInputFreqHz), K::LabelLeft, "Hz", &MainControls::frmInputParam, 128, 22, 17, 17, kIn},
    {S(lblInputSamples), K::LabelRight, "Samples:", &MainControls::frmInputParam, 183, 22, 57, 17, kIn},
    {S(txtInputSamples), K::Edit, "", &MainControls::frmInputParam, 247, 19, 25, 19, kIn | kDec | kShort | kRange,
     Bind::InSamples, kInputSamplesRule.min, kInputSamplesRule.max, Check::None, kInputSamplesRule.errorCaption,
     "Samples", kTipSamples},
    {S(lblInputSamplesBits), K::LabelLeft, "bits", &MainControls::frmInputParam, 279, 22, 17, 17, kIn},
    {S(lblInputChannels), K::LabelRight, "Channels:", &MainControls::frmInputParam, 358, 22, 57, 17, kIn},
    {S(txtInputChannels), K::Edit, "", &MainControls::frmInputParam, 422, 19, 25, 19, kIn | kDec | kShort | kRange,
     Bind::InChannels, kInputChannelsRule.min, kInputChannelsRule.max, Check::Channels,
     kInputChannelsRule.errorCaption, "Channels", kTipChannelsIn},
    {S(lblInputChannelsInfo), K::LabelLeft, "", &MainControls::frmInputParam, 449, 22, 41, 17, kIn},
    {S(lblInputInterleave), K::LabelRight, "Interleave:", &MainControls::frmInputParam, 8, 46, 57, 17, kIn},
    {S(txtInputInterleave), K::Edit, "", &MainControls::frmInputParam, 72, 43, 70, 19, kIn | kHex,
     Bind::InInterleave, 0, 0, Check::Interleave, kInputInterleaveRule.errorCaption, "Interleave", kTipInterleave},
    {S(lblInputInterleaveBytes), K::LabelLeft, "Bytes", &MainControls::frmInputParam, 149, 46, 33, 17, kIn},
    {S(lblInputHSkip), K::LabelRight, "Offset:", &MainControls::frmInputParam, 175, 46, 65, 17, kIn},
    {S(txtInputHSkip), K::Edit, "", &MainControls::frmInputParam, 247, 43, 70, 19, kIn | kHex, Bind::InHSkip, 0, 0,
     Check::None, kInputHSkipRule.errorCaption, "Offset", kTipHSkip},
    {S(lblInputHSkipBytes), K::LabelLeft, "Bytes", &MainControls::frmInputParam, 324, 46, 33, 17, kIn},
    {S(lblInputStream), K::LabelRight, "Stream:", &MainControls::frmInputParam, 374, 46, 41, 17, kIn},
    {S(cboInputStream), K::List, "", &MainControls::frmInputParam, 422, 43, 41, 125, kIn, Bind::None, 0, 0,
     Check::None, nullptr, "Stream", kTipStream},

    // Output group
    {S(frmOutput), K::Group, "Output audio file", nullptr, 8, 184, 597, 169, kOut},
    {S(txtOutputFile), K::PathEdit, "", &MainControls::frmOutput, 8, 16, 497, 17, kOut, Bind::OutPath},
    {S(cmdOutputFile), K::ButtonTab, "Save &As", &MainControls::frmOutput, 512, 13, 77, 25, kOut},
    {S(frmOutputFormat), K::Group, "File Format", &MainControls::frmOutput, 8, 40, 497, 41, kOut},
    {S(cboOutputFormat), K::List, "", &MainControls::frmOutputFormat, 8, 15, 481, 125, kOut},
    {S(frmOutputParam), K::Group, "File Parameters", &MainControls::frmOutput, 8, 88, 497, 73, kOut},
    {S(lblOutputFreq), K::LabelRight, "Frequency:", &MainControls::frmOutputParam, 8, 22, 57, 17, kOut},
    {S(txtOutputFreq), K::Edit, "", &MainControls::frmOutputParam, 72, 19, 49, 19, kOut | kDec | kRange,
     Bind::OutFreq, kOutputFreqRule.min, kOutputFreqRule.max, Check::None, kOutputFreqRule.errorCaption,
     "Frequency", kTipFreqOut},
    {S(lblOutputFreqHz), K::LabelLeft, "Hz", &MainControls::frmOutputParam, 128, 22, 17, 17, kOut},
    {S(lblOutputSamples), K::LabelRight, "Samples:", &MainControls::frmOutputParam, 183, 22, 57, 17, kOut},
    {S(txtOutputSamples), K::Edit, "", &MainControls::frmOutputParam, 247, 19, 25, 19,
     kOut | kDec | kShort | kRange, Bind::OutSamples, kOutputSamplesRule.min, kOutputSamplesRule.max, Check::None,
     kOutputSamplesRule.errorCaption, "Samples", kTipSamples},
    {S(lblOutputSamplesBits), K::LabelLeft, "bits", &MainControls::frmOutputParam, 279, 22, 17, 17, kOut},
    {S(lblOutputChannels), K::LabelRight, "Channels:", &MainControls::frmOutputParam, 358, 22, 57, 17, kOut},
    {S(txtOutputChannels), K::Edit, "", &MainControls::frmOutputParam, 422, 19, 25, 19,
     kOut | kDec | kShort | kRange, Bind::OutChannels, kOutputChannelsRule.min, kOutputChannelsRule.max,
     Check::Channels, kOutputChannelsRule.errorCaption, "Channels", kTipChannelsOut},
    {S(lblOutputChannelsInfo), K::LabelLeft, "", &MainControls::frmOutputParam, 449, 22, 41, 17, kOut},
    {S(lblOutputInterleave), K::LabelRight, "Interleave:", &MainControls::frmOutputParam, 8, 46, 57, 17, kOut},
    {S(txtOutputInterleave), K::Edit, "", &MainControls::frmOutputParam, 72, 43, 70, 19, kOut | kHex,
     Bind::OutInterleave, 0, 0, Check::Interleave, kOutputInterleaveRule.errorCaption, "Interleave",
     kTipInterleave},
    {S(lblOutputInterleaveBytes), K::LabelLeft, "Bytes", &MainControls::frmOutputParam, 149, 46, 33, 17, kOut},

    // Bottom row
    {S(cmdOptions), K::ButtonTab, "Op&tions", nullptr, 8, 363, 77, 25, 0},
    {S(cmdProcess), K::ButtonTab, "P&rocess!", nullptr, 444, 363, 77, 25, 0},
    {S(cmdExit), K::ButtonTab, "E&xit", nullptr, 528, 363, 77, 25, CF_NO_VALIDATE},
};
#undef S

Bound BoundFor(Bind bind, PlayerState& player) {
    AudioStreamDesc& in = player.input;
    AudioStreamDesc& out = player.output;
    switch (bind) {
        case Bind::None: return {};
        case Bind::InPath: return {BoundKind::Text, &in.path};
        case Bind::InFreq: return {BoundKind::Number, &in.frequency};
        case Bind::InSamples: return {BoundKind::Number, &in.bitsPerSample};
        case Bind::InChannels: return {BoundKind::Number, &in.channels};
        case Bind::InInterleave: return {BoundKind::Number, &in.interleave};
        // The field edits the low 32 bits of the 64-bit offset (little-endian: its first 4 bytes).
        case Bind::InHSkip: return {BoundKind::Number, &in.headerSkip};
        case Bind::OutPath: return {BoundKind::Text, &out.path};
        case Bind::OutFreq: return {BoundKind::Number, &out.frequency};
        case Bind::OutSamples: return {BoundKind::Number, &out.bitsPerSample};
        case Bind::OutChannels: return {BoundKind::Number, &out.channels};
        case Bind::OutInterleave: return {BoundKind::Number, &out.interleave};
    }
    // Each enumerator returns above, so this is reached only by a value outside the enum. A new
    // Bind without a case would end here and leave its control unbound.
    return {};
}

// Builds the check for one row before that row's control exists. The lambdas therefore read the
// handle from the state when they are called, by which time it has been stored.
Validator ValidatorFor(Check check, MainWindow& state) {
    // The lambdas copy this pointer, so the MainWindow must stay at the same address for as long
    // as a field can be validated.
    MainWindow* s = &state;
    switch (check) {
        case Check::None: return {};
        case Check::Channels:
            return [s](HWND field) {
                // Any handle other than the input field's selects the output descriptor, so a
                // third field using this check would need its own branch.
                return ValidateChannels(field == s->c.txtInputChannels ? s->player.input : s->player.output,
                                        s->services);
            };
        case Check::Interleave:
            return [s](HWND field) {
                return ValidateInterleave(field == s->c.txtInputInterleave ? s->player.input : s->player.output,
                                          s->services);
            };
    }
    return {};
}

}  // namespace

// Needs state.window and state.font set beforehand. It stops at the first failure, leaving the
// controls made so far in the state and the later handles null.
bool CreateMainControls(MainWindow& state) {
    for (const Row& row : kRows) {
        const KindStyle kind = StyleOfKind(row.kind);
        // Also filled by position, in ControlSpec's order, which differs from Row's: the caption
        // comes second and the style values surround the class name and text.
        const ControlSpec plan {row.name, row.caption, kind.exStyle, kind.className, row.text, kind.style,
                                row.x, row.y, row.w, row.h, row.flags, row.min, row.max,
                                BoundFor(row.bind, state.player), ValidatorFor(row.check, state), row.tipTitle,
                                row.tipText};
        // A null parent member means a top-level row such as frmInput. Otherwise the handle stored
        // by an earlier pass is used; a parent listed too late would still be null here.
        HWND parent = row.parent ? state.c.*(row.parent) : state.window;
        HWND control = CreateManagedControl(state.controls, plan, parent, state.font);
        if (control == nullptr) return false;
        // Stored at once, since the next row may already name this control as its parent, as
        // cboInputFormat does with frmInputFormat.
        state.c.*(row.slot) = control;
    }
    return true;
}

}  // namespace quavern::ui
