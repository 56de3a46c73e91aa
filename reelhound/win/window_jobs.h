#pragma once
// The window's four job buttons: the boxes are read into a request by the window's rules, the
// engine runs it, and its events fill the stream list and the last-sector box. Portable, so the
// engine's tests drive the buttons natively.

#include <cstdint>
#include <string>

#include "reelhound/core/job_events.h"
#include "reelhound/core/job_requests.h"
#include "reelhound/core/job_results.h"
#include "reelhound/core/session.h"
#include "reelhound/fs/iso9660.h"

namespace rhwin {

// The answers of the window's "Replace the existing file?" box.
enum class ReplaceChoice { Yes, No, YesToAll };

// What the job buttons read from and write to the window, beside the events of the running job.
class WindowHost : public reelhound::JobEvents {
public:
    virtual ReplaceChoice AskReplace(const std::string& path) = 0;
    virtual std::string FirstSectorText() = 0;  // txtFSect
    virtual std::string LastSectorText() = 0;   // txtLSect
    virtual void SetLastSectorText(const std::string& text) = 0;
    virtual std::string DestinationPathText() = 0;  // txtEPath
    virtual bool DetectSectorsChecked() = 0;        // chkDetectSectors
    virtual bool FullSectorsSelected() = 0;         // optFull (2352-byte sectors) rather than optUser
    // An extraction put at least one whole file into folder (with its separator).
    virtual void FilesSaved(const std::string& /*folder*/) {}
    // Whether rows are named after the disc's files (read through the session's plugin before a
    // search and after an import): the window's list has a Name column; hosts without one read nothing.
    virtual bool ShowsFileNames() { return false; }
    // Around the reading of the disc's files for the Name column: those reads are not the job's, so
    // a failed one (the reader looks for a second layer past the end) is not reported as the job's.
    virtual void ReadingDiscFiles(bool /*reading*/) {}
};

// The events of a job started from the window: passed on to the window, with found streams added
// to (or refreshed in) the session's list and a settled last sector written into its box.
class WindowJobEvents : public reelhound::JobEvents {
public:
    WindowJobEvents(reelhound::ReelhoundSession& session, WindowHost& host) : session_(session), host_(host) {}
    void SetCaption(const std::string& text) override { host_.SetCaption(text); }
    void Progress(double percentage) override { host_.Progress(percentage); }
    void SetBusy(bool busy) override { host_.SetBusy(busy); }
    void Yield() override { host_.Yield(); }
    reelhound::MessageAnswer ShowMessage(const std::string& text, const std::string& title,
                                         reelhound::MessageButtons buttons, reelhound::MessageIcon icon) override {
        return host_.ShowMessage(text, title, buttons, icon);
    }
    void StreamFound(int32_t sector, int32_t offset) override;
    void StreamLengthKnown(int64_t length) override;
    void LastSectorSettled(int32_t sector) override { host_.SetLastSectorText(std::to_string(sector)); }
    // An extraction of the list takes row index in its turn only while the row is still checked;
    // a cleared list ends the walk.
    reelhound::StreamTurn TurnOf(size_t index) override;
    // Asks before each existing file; after "Yes to all" the rest of the job replaces unasked.
    bool MayReplace(const std::string& path) override;
    // The search's disc is open: its files are read once, and the rows found are named after them.
    void DiscOpened() override;

private:
    reelhound::ReelhoundSession& session_;
    WindowHost& host_;
    reelhound::RowId currentRow_ = reelhound::kNoRow;
    bool replaceAll_ = false;
    reelhound::fs::Volume files_;
};

// The sector boxes by the window's rules: the first is the number at the start of its text, the
// last a strict whole number, or the volume size when Detect Sectors is checked.
reelhound::SectorBounds BoundsFromBoxes(WindowHost& host);

// The box the window shows when an extraction told its outcome and files failed (empty: none).
std::string FailureBoxText(const reelhound::ExtractResult& result);

// The disc's files for the Name column (opened, read, closed), when the host shows names.
reelhound::fs::Volume ReadDiscFiles(reelhound::ReelhoundSession& session, WindowHost& host);
// After an import: the rows named after the files of the plugin's disc when it can be read, else
// left without names.
void NameListRows(reelhound::ReelhoundSession& session, WindowHost& host);

// The buttons. Start Searching runs method 1, or method 2 with the alternative checked.
void SearchStreamsMethod1(reelhound::ReelhoundSession& session, WindowHost& host);
void SearchStreamsMethod2(reelhound::ReelhoundSession& session, WindowHost& host);
void ExtractCheckedStreams(reelhound::ReelhoundSession& session, WindowHost& host);
void ExtractSectorRange(reelhound::ReelhoundSession& session, WindowHost& host);

}  // namespace rhwin
