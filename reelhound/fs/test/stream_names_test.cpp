#include "reelhound/fs/stream_names.h"

#include <gtest/gtest.h>

namespace reelhound::fs {
namespace {

TEST(StreamNames, SafeFileNames) {
    struct Case {
        std::string name;
        std::string safe;
    } cases[] = {
        {"OPENING.PSS", "OPENING.PSS"},
        {"Intro Movie.pss", "Intro Movie.pss"},
        {"..", "__"},
        {".", "_"},
        {"..?UP", "_._UP"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"x\ny\x7f", "x_y_"},
        {"caf\xc3\xa9", "caf__"},
        {"name. ", "name__"},
        {"", "_"},
        {"CON", "_CON"},
        {"nul.pss", "_nul.pss"},
        {"COM1.DAT", "_COM1.DAT"},
        {"COM10.DAT", "COM10.DAT"},
        {"CONSOLE.PSS", "CONSOLE.PSS"},
        {std::string(300, 'A'), std::string(160, 'A')},
    };
    for (const Case& c : cases) EXPECT_EQ(SafeFileName(c.name), c.safe) << c.name;
}

// Files by hand: the names decide, the extents only place the rows.
Volume SampleVolume() {
    Volume v;
    v.ok = true;
    v.directories = {"", "MOVIE", "MOVIE2", "X/Y_Z", "X_Y/Z"};
    auto add = [&](const std::string& name, size_t directory, uint32_t sector, uint32_t length) {
        FileEntry f;
        f.name = name;
        f.directory = directory;
        f.extents.push_back({sector, length});
        f.size = length;
        v.files.push_back(f);
    };
    add("OPENING.PSS", 1, 100, 100000);   // 0
    add("opening.pss", 2, 200, 100000);   // 1: the same name to Windows
    add("TWO.DAT", 0, 300, 200000);       // 2
    add("SOLO.PSS", 0, 400, 5000);        // 3
    add("N", 3, 500, 5000);               // 4: X/Y_Z/N
    add("N", 4, 600, 5000);               // 5: X_Y/Z/N, the same when joined by '_'
    add("..", 0, 700, 5000);              // 6
    add("stream_900_0", 0, 800, 5000);    // 7: the default name of an outside row
    return v;
}

TEST(StreamNames, NamesAfterFilesWithoutCollisions) {
    Volume v = SampleVolume();
    std::vector<StreamPlace> rows = {
        {"r1", 100, 0},      {"r2", 200, 0},    {"r3", 300, 1000},  {"r4", 310, 10},   {"r5", 400, 0},
        {"r6", 500, 0},      {"r7", 600, 0},    {"r8", 700, 0},     {"r9", 900, 0},    {"r10", 800, 0},
        {"r11", 400, 2048},  // an offset past the sector: not named
    };
    auto names = NameStreamsAfterFiles(v, rows, "", "stream");
    std::map<std::string, std::string> expected = {
        {"r1", "MOVIE_OPENING.PSS.mpg"},
        {"r2", "MOVIE2_opening.pss.mpg"},
        {"r3", "TWO.DAT_1000.mpg"},
        {"r4", "TWO.DAT_" + std::to_string(10 * 2048 + 10) + ".mpg"},
        {"r5", "SOLO.PSS.mpg"},
        {"r6", "X_Y_Z_N.mpg"},
        {"r7", "X_Y_Z_N_600_0.mpg"},
        {"r8", "__.mpg"},
        {"r10", "stream_900_0_800_0.mpg"},
    };
    EXPECT_EQ(names, expected);

    // A typed prefix goes in front; the default names of outside rows use it too.
    names = NameStreamsAfterFiles(v, {{"a", 400, 0}, {"b", 800, 0}, {"c", 900, 0}}, "mine", "mine");
    EXPECT_EQ(names, (std::map<std::string, std::string>{{"a", "mine_SOLO.PSS.mpg"}, {"b", "mine_stream_900_0.mpg"}}));
}

}  // namespace
}  // namespace reelhound::fs
