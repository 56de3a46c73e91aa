/*
 * Exercises StreamList through its public calls. One test runs the five bulk actions over the same
 * prepared list and over an empty one; the other follows keys and row ids through adding, updating
 * and clearing. FourRows builds the starting state, and Checks reduces a list to its check marks,
 * so expectations compare whole vectors.
 */
#include <gtest/gtest.h>

#include "reelhound/core/stream_list.h"

namespace reelhound {
namespace {

std::vector<bool> Checks(const StreamList& list) {
    std::vector<bool> out;
    for (const StreamRow& row : list.Rows()) out.push_back(row.checked);
    return out;
}

// Row 0 is only selected, row 1 only checked, row 2 both and row 3 neither, so an action that
// confuses selection with check marks gives a different vector.
StreamList FourRows() {
    StreamList list;
    for (int i = 0; i < 4; ++i) list.Add(StreamRowKey(100 + i, i), std::to_string(100 + i), std::to_string(i), "5");
    list.SetChecked(1, true);
    list.SetChecked(2, true);
    list.SetSelected(0, true);
    list.SetSelected(2, true);
    return list;
}

TEST(StreamList, TheFiveButtons) {
    struct Case {
        const char* name;
        void (StreamList::*button)();
        std::vector<bool> after;
    } cases[] = {
        {"Check All", &StreamList::CheckAll, {true, true, true, true}},
        {"None", &StreamList::CheckNone, {false, false, false, false}},
        {"Invert", &StreamList::InvertChecks, {true, false, false, true}},
        {"Selected", &StreamList::CheckSelected, {true, false, true, false}},
        {"Clear List", &StreamList::Clear, {}},
    };
    for (const Case& c : cases) {
        StreamList list = FourRows();
        (list.*c.button)();
        EXPECT_EQ(Checks(list), c.after) << c.name;
        StreamList empty;
        (empty.*c.button)();
        EXPECT_EQ(empty.Count(), 0u) << c.name;
    }
    StreamList twice = FourRows();
    twice.InvertChecks();
    twice.InvertChecks();
    EXPECT_EQ(Checks(twice), (std::vector<bool>{false, true, true, false}));
    StreamList none = FourRows();
    // With nothing selected, CheckSelected must remove the marks of rows 1 and 2 instead of
    // keeping them.
    for (size_t i = 0; i < none.Count(); ++i) none.SetSelected(i, false);
    none.CheckSelected();
    EXPECT_EQ(Checks(none), std::vector<bool>(4, false));
}

TEST(StreamList, KeysAreUniqueAndRowsKeepTheirOrder) {
    StreamList list;
    EXPECT_EQ(StreamRowKey(1234, 56), "S1234_56");
    RowId a = list.Add("S10_0", "10", "0", "Processing...");
    RowId b = list.Add("S10_512", "10", "512", "7");
    EXPECT_NE(a, kNoRow);
    EXPECT_NE(b, kNoRow);
    EXPECT_EQ(list.Add("S10_0", "99", "9", "9"), kNoRow);  // the first key wins
    EXPECT_EQ(list.Row(0).segment, "10");
    // For a key already present, AddOrUpdate returns the existing row's id where Add returns
    // kNoRow.
    EXPECT_EQ(list.AddOrUpdate("S10_0", "10", "0", "Processing..."), a);
    EXPECT_TRUE(list.SetLength(a, "4096"));
    EXPECT_EQ(list.Row(0).length, "4096");
    EXPECT_EQ(list.Row(1).key, "S10_512");
    list.Clear();
    // A search still holding a cleared row updates nothing, and a new row never takes its id.
    EXPECT_FALSE(list.SetLength(a, "1"));
    RowId c = list.Add("S10_0", "10", "0", "1");
    EXPECT_NE(c, a);
    EXPECT_FALSE(list.SetLength(a, "2"));
    EXPECT_EQ(list.Row(0).length, "1");
}

}  // namespace
}  // namespace reelhound
