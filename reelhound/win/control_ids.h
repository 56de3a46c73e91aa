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
    cmdPathsNote,
    cmdCAll,
    cmdCNone,
    cmdCInvert,
    cmdCSel,
    cmdClearList,
    lvwStreams,
    optUser,
    optFull,
    chkBlackBg,
    chkAnimation,
    cmdClearAnimation,
    picAni,
    cmdCredits,
    txtLog,
    chkScrollCon,
    cmdClearLog,
    prgJob,
    cmdBrowsePath,
    cmdOpenFolder,
    lblImage,
    chkMovies,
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

// The timer that steps the animation panel.
inline constexpr unsigned kAnimationTimer = 1;
inline constexpr unsigned kAnimationTimerInterval = 25;

}  // namespace rhwin
