// What the window's progress bar and Open folder button are told by the jobs: the percentage
// each progress line shows, as a number, and the folder an extraction put whole files into.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "reelhound/core/jobs.h"
#include "reelhound/core/test/sector_pattern.h"
#include "reelhound/win/test/window_fakes.h"
#include "tests/support/temp_dir.h"

namespace reelhound::test {
namespace {

struct Rig : WindowRig {
    Rig() : WindowRig(40) {
        cdvd.Put(0, Pattern(0, 40 * 2048));
        host.path = dir.path().string() + kSep;
    }
    testsupport::TempDir dir;
};

std::string Fixed2(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Every progress line of a search or range comes with its percentage as a number: the sector the
// line names times 100 over the last sector the job measures against, the same number the line
// writes. A stream extraction's line measures against the last search's sectors; the number it is
// told is the share of the checked streams' bytes copied so far.
TEST(JobProgress, EachLineIsToldItsPercentage) {
    struct Case {
        const char* name;
        WindowJob job;
        std::string first, last;
        int32_t lastSector;   // set before the job (stream extraction measures against it)
        std::regex line;      // sector number and percentage text
        int32_t measuredAgainst;
    };
    const Case cases[] = {
        {"method 1", SearchStreamsMethod1, "0", "25", 0,
         std::regex(R"(^Searching\.\.\. sector (\d+) of 25 \(([0-9.]+)%\))"), 25},
        {"method 2", SearchStreamsMethod2, "3", "30", 0,
         std::regex(R"(^Searching\.\.\. sector (\d+) of 30 \(([0-9.]+)%\))"), 30},
        {"range", ExtractSectorRange, "4", "12", 0, std::regex(R"(^Extracting sector (\d+)\.\.\. ([0-9.]+)%)"), 12},
        {"streams", ExtractCheckedStreams, "0", "0", 16,
         std::regex(R"(^Extracting\.\.\. Sector (\d+) --- ([0-9.]+)%)"), 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.host.first = c.first;
        rig.host.last = c.last;
        rig.session.LastSector = c.lastSector;
        // Rows reaching past the last sector measured against: the percentage passes 100.
        rig.session.streams.Add("A", "5", "0", std::to_string(4 * 2048));
        rig.session.streams.Add("B", "14", "100", std::to_string(5 * 2048));
        rig.session.streams.CheckAll();
        rig.host.onYield = [&] { rig.clock.now += 1.0; };
        c.job(rig.session, rig.host);
        ASSERT_GE(rig.host.captions.size(), 4u);
        ASSERT_EQ(rig.host.progress.size(), rig.host.captions.size());
        const bool streams = c.job == ExtractCheckedStreams;
        for (size_t i = 0; i < rig.host.captions.size(); ++i) {
            std::smatch match;
            ASSERT_TRUE(std::regex_search(rig.host.captions[i], match, c.line)) << rig.host.captions[i];
            const int sector = std::stoi(match[1].str());  // the next sector to read
            const double linePercentage = sector * 100.0 / c.measuredAgainst;
            EXPECT_EQ(match[2].str(), Fixed2(linePercentage)) << rig.host.captions[i];
            if (!streams) {
                EXPECT_DOUBLE_EQ(rig.host.progress[i], linePercentage) << rig.host.captions[i];
                continue;
            }
            // A: sectors 5-8 whole; B: 5 sectors' worth from byte 100 of sector 14.
            const int a = std::min(sector, 9) - 5;
            const int b = sector <= 14 ? 0 : std::min(5 * 2048, (sector - 14) * 2048 - 100);
            EXPECT_NEAR(rig.host.progress[i], 100.0 * (a * 2048 + b) / (9 * 2048), 1e-9) << rig.host.captions[i];
        }
        if (streams) {
            EXPECT_DOUBLE_EQ(rig.host.progress.back(), 100.0);
        }
    }
}

// Open folder is offered for the folder an extraction put whole files into, and only then.
TEST(FilesSaved, OnlyExtractionsThatWroteFilesTellTheirFolder) {
    struct Case {
        const char* name;
        WindowJob job;
        std::string prefix;   // after the folder in the path box
        bool checked;         // the stream row
        bool stopAtOnce;      // Stop during the first sector
        bool folderOfAFile;   // the folder's name is taken by a file: nothing can be written
        bool told;
    };
    const Case cases[] = {
        {"streams written", ExtractCheckedStreams, "", true, false, false, true},
        {"streams with a prefix", ExtractCheckedStreams, "game", true, false, false, true},
        {"nothing checked", ExtractCheckedStreams, "", false, false, false, false},
        {"streams into a file's name", ExtractCheckedStreams, "", true, false, true, false},
        {"range written", ExtractSectorRange, "part", true, false, false, true},
        {"range stopped", ExtractSectorRange, "", true, true, false, false},
        {"range into a file's name", ExtractSectorRange, "", true, false, true, false},
        {"search", SearchStreamsMethod1, "", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.session.tellOutcome = true;  // as the window runs its jobs
        std::string folder = rig.dir.path().string() + kSep + "out";
        if (c.folderOfAFile) {
            std::ofstream(folder) << "a file";
        } else {
            std::filesystem::create_directory(folder);
        }
        rig.host.path = folder + kSep + c.prefix;
        rig.host.first = "2";
        rig.host.last = "9";
        rig.session.streams.Add("A", "3", "10", "5000");
        rig.session.streams.SetChecked(0, c.checked);
        if (c.stopAtOnce) rig.host.onYield = [&] { rig.session.KeepRunning = false; };
        c.job(rig.session, rig.host);
        if (c.told) {
            EXPECT_EQ(rig.host.savedFolders, std::vector<std::string> {folder + kSep});
            ASSERT_FALSE(std::filesystem::is_empty(folder));
        } else {
            EXPECT_TRUE(rig.host.savedFolders.empty());
        }
    }
}

}  // namespace
}  // namespace reelhound::test
