#pragma once
// frmMain: Reelhound's one window. It owns the session the jobs share, runs the start-up and
// shut-down sequences, keeps the settings, and starts the four jobs from their buttons.

#include <windows.h>
#include <shellapi.h>
// winbase.h still defines the 16-bit Yield() as a macro; the job events have a member of that name.
#undef Yield

#include <memory>
#include <string>
#include <vector>

#include "reelhound/core/session.h"
#include "reelhound/win/animation.h"
#include "reelhound/win/log_console.h"
#include "reelhound/win/message_pump.h"
#include "reelhound/win/plugin_enumeration.h"
#include "reelhound/win/preview_panel.h"
#include "reelhound/win/reader_binding.h"
#include "reelhound/win/settings_store.h"
#include "reelhound/win/stream_list_view.h"
#include "reelhound/win/texts.h"
#include "reelhound/win/window_fit.h"
#include "reelhound/win/window_jobs.h"

namespace rhwin {

inline constexpr char kMainWindowClass[] = "ReelhoundMainWindow";
inline constexpr char kAnimationClass[] = "ReelhoundAnimation";

class MainWindow : public WindowHost {
public:
    MainWindow();
    ~MainWindow() override;

    static bool RegisterClasses(HINSTANCE instance);
    HWND Create(HINSTANCE instance);
    // Exit code for the program: 0 after a normal close, 1 when start-up could not go on.
    int ExitCode() const { return exitCode_; }

    // WindowHost
    std::string FirstSectorText() override;
    std::string LastSectorText() override;
    void SetLastSectorText(const std::string& text) override;
    std::string DestinationPathText() override;
    bool DetectSectorsChecked() override;
    bool FullSectorsSelected() override;
    void SetCaption(const std::string& text) override;
    void Progress(double percentage) override;
    void FilesSaved(const std::string& folder) override;
    bool ShowsFileNames() override { return true; }
    void ReadingDiscFiles(bool reading) override;
    ReplaceChoice AskReplace(const std::string& path) override;
    void SetBusy(bool busy) override;
    void Yield() override;
    reelhound::MessageAnswer ShowMessage(const std::string& text, const std::string& title,
                                         reelhound::MessageButtons buttons,
                                         reelhound::MessageIcon icon) override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK AnimationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    bool OnCreate();
    void CreateControls();
    bool BindPlugins();
    void ApplySettings();
    bool OpenLog();
    void OnCommand(int id, int code);
    // Enter (IDOK) and Esc (IDCANCEL), as the window's keys are handled like a dialog's.
    void OnDialogKey(int id);
    void OnClose();
    void OnDestroy();
    void OnTimer();
    LRESULT OnNotify(const NMHDR& header);
    HBRUSH OnLogColour(HDC dc);

    // A file dropped on the window becomes the image plugin's disc image.
    void OnDropFiles(HDROP drop);
    void SelectPlugin();
    bool ImagePluginBound() const;
    // lblImage: the file name of the image plugin's disc image, empty for other plugins.
    void ShowImageChoice();
    // Browse: a folder chooser whose folder replaces the save path's (its prefix stays).
    void BrowseForFolder();
    // Open folder: the folder the last extraction that wrote files wrote into, in the shell.
    void OpenSavedFolder();
    void PluginTest();
    void RunJob(void (*job)(reelhound::ReelhoundSession&, WindowHost&));
    void ExportList();
    void ImportList();
    void ClearAnimation();
    void ApplyLogColours();
    void StoreCheck(int id, const char* name);
    // Stores a setting; the first refusal of a run is shown to the user.
    void StoreSetting(const char* name, const std::string& value);
    void ShowCredits();
    void ReportLogWriteFailure();
    // The save path is kept with the settings when it changed since it was read or stored.
    void StoreSavePath();

    HWND Item(int id) const { return GetDlgItem(window_, id); }
    bool Checked(int id) const;
    void SetChecked(int id, bool on);
    int Box(const std::string& text, UINT flags, const char* title = nullptr);

    WindowFit fit_;
    HINSTANCE instance_ = nullptr;
    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    HBRUSH blackBrush_ = nullptr;
    std::string folder_;
    int exitCode_ = 0;

    ReaderDll reader_;
    std::unique_ptr<ReaderCdvd> cdvd_;
    reelhound::SystemClock clock_;
    std::unique_ptr<LogConsole> log_;
    std::unique_ptr<reelhound::ReelhoundSession> session_;
    std::unique_ptr<StreamListView> listView_;
    SettingsStore settings_;
    std::vector<PluginEntry> PluginFiles;
    int boundIndex_ = 0;  // entry of PluginFiles bound now

    SectorYield sectorYield_;
    bool jobRunning_ = false;
    bool closePending_ = false;
    bool logOpen_ = false;
    bool settingsWarned_ = false;
    std::string storedPath_ = text::kDefaultPath;
    std::string savedFolder_;  // where the last extraction that wrote files wrote them (full path)
    int64_t jobFailedReads_ = 0;  // the job's count while the disc's files are read
    uint32_t jobFirstFailedSector_ = 0;

    // Animation panel: a picture kept in memory so it survives being covered.
    HWND animation_ = nullptr;
    HDC aniDc_ = nullptr;
    HBITMAP aniBitmap_ = nullptr;
    HGDIOBJ aniOldBitmap_ = nullptr;
    int aniWidth_ = 0, aniHeight_ = 0;
    AnimationLine lines_[2];
    AnimationRandom random_;
    // The selected stream's picture, shown in the animation's place while no job runs.
    std::unique_ptr<PreviewPanel> preview_;
};

}  // namespace rhwin
