#pragma once
// Control ids of frmMain; the GUI tests find the controls by them.

namespace rhwin {

enum ControlId : int {
    cboPlugins = 1001,
    cmdConfig,
    cmdTest,
    cmdAbout,
    txtFSect,
    txtLSect,
    chkAlternative,
    chkDetectSectors,
    cmdStart,
    cmdStop,
    cmdExtract,
    cmdRange,
    cmdImport,
    cmdExport,
    cmdExit,
    txtEPath,
    Command2,
    cmdCAll,
    cmdCNone,
    cmdCInvert,
    cmdCSel,
    Command3,
    lvwStreams,
    optUser,
    optFull,
    chkBlackBg,
    chkAnimation,
    Command4,
    picAni,
    Command1,
    Text1,
    chkScrollCon,
    cmdClearLog,
    // Frames, labels and decorations
    frmPlugin = 1100,
    frmSearch,
    frmTools,
    frmExtract,
    frmReadMode,
    frmSettings,
    frmAnimation,
    frmAbout,
    frmProcess,
    lblPlugin,
    lblFrom,
    lblTo,
    lblPath,
    lblReadModeNote,
    picLogo,
    linDecoration,
};

// Timer1 of the animation panel.
inline constexpr unsigned kTimer1 = 1;
inline constexpr unsigned kTimer1Interval = 25;

}  // namespace rhwin
