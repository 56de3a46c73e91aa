#pragma once
// The window's side of the job buttons for tests: boxes the test fills in, and a session over the
// engine's fakes on which the written buttons are pressed.

#include <string>
#include <vector>

#include "reelhound/core/test/fakes.h"
#include "reelhound/win/window_jobs.h"

namespace reelhound::test {

class FakeHost : public EventsRecorder<rhwin::WindowHost> {
public:
    std::string FirstSectorText() override { return first; }
    std::string LastSectorText() override { return last; }
    void SetLastSectorText(const std::string& text) override { last = text; }
    std::string DestinationPathText() override { return path; }
    bool DetectSectorsChecked() override { return detect; }
    bool FullSectorsSelected() override { return full; }
    void FilesSaved(const std::string& folder) override { savedFolders.push_back(folder); }
    bool ShowsFileNames() override { return fileNames; }
    rhwin::ReplaceChoice AskReplace(const std::string& file) override {
        replaceAsked.push_back(file);
        return replaceAnswers.empty() ? rhwin::ReplaceChoice::Yes : replaceAnswers[replaceAsked.size() - 1];
    }

    std::string first = "0", last = "0", path;
    bool detect = false, full = false;
    bool fileNames = false;  // the list has a Name column
    std::vector<std::string> replaceAsked;
    std::vector<rhwin::ReplaceChoice> replaceAnswers;  // one per question, when given
    std::vector<std::string> savedFolders;              // one per extraction that wrote files
};

// A session over the fakes with a plugin initialised, and the window's boxes.
struct WindowRig {
    explicit WindowRig(uint32_t sectors = 64, uint8_t fill = 0x55) : cdvd(sectors, fill) {
        session.PluginInitialized = true;
    }
    FakeCdvd cdvd;
    FakeHost host;
    CaptureLog log;
    FakeClock clock;
    ReelhoundSession session{cdvd, log, clock};
};

// The window's job buttons, as the tests press them.
using rhwin::ExtractCheckedStreams;
using rhwin::ExtractSectorRange;
using rhwin::SearchStreamsMethod1;
using rhwin::SearchStreamsMethod2;
using WindowJob = void (*)(ReelhoundSession&, rhwin::WindowHost&);

// The last sector as a window job settles it from the boxes.
inline bool DetermineLastSectorFromBoxes(WindowRig& rig) {
    rhwin::WindowJobEvents events(rig.session, rig.host);
    return DetermineLastSector(rig.session, rhwin::BoundsFromBoxes(rig.host), events);
}

}  // namespace reelhound::test
