#include "quavern/ui/error_text.h"

#include <gtest/gtest.h>

namespace quavern::ui {
namespace {

TEST(ErrorText, AppendsTheReasonAfterAnEmptyLine) {
    EXPECT_EQ(ComposeErrorText("Unable to open input file.", "The system cannot find the file specified.\r\n"),
              "Unable to open input file.\n\nReason:\nThe system cannot find the file specified.\r\n");
    EXPECT_EQ(ComposeErrorText("Unable to create main window", ""), "Unable to create main window");
}

TEST(ErrorText, LongTextsAreCutTo255WithAVisibleMark) {
    const std::string message = "Unable to open input file.";
    struct Case {
        size_t reasonLength;
        bool cut;
    } cases[] = {
        {255 - message.size() - 10, false},  // exactly 255 with the separator of 10
        {255 - message.size() - 9, true},    // one more
        {1000, true},
    };
    for (const Case& c : cases) {
        const std::string reason(c.reasonLength, 'r');
        const std::string text = ComposeErrorText(message, reason);
        ASSERT_LE(text.size(), 255u);
        EXPECT_EQ(text.rfind(message + "\n\nReason:\n", 0), 0u);
        if (c.cut) {
            EXPECT_EQ(text.size(), 255u);
            EXPECT_EQ(text.substr(252), "...");
            EXPECT_EQ(text.substr(message.size() + 10, 242 - message.size()),
                      std::string(242 - message.size(), 'r'));
        } else {
            EXPECT_EQ(text, message + "\n\nReason:\n" + reason);
        }
    }
}

TEST(ErrorText, AMessageLongerThanTheLimitIsMarkedToo) {
    const std::string text = ComposeErrorText(std::string(300, 'm'), "reason");
    EXPECT_EQ(text, std::string(252, 'm') + "...");
}

TEST(ErrorText, NoLineBreakIsLeftDanglingBeforeTheMark) {
    // No room for the reason after this message: the message is shown marked, not "Reason:" cut.
    const std::string message(245, 'm');
    EXPECT_EQ(ComposeErrorText(message, "the system's reason"), message + "...");
    // A reason cut just after a line break of its own keeps no empty line before the mark.
    const std::string text = ComposeErrorText("Failed.", std::string(234, 'r') + "\r\n" + std::string(50, 's'));
    EXPECT_EQ(text, "Failed.\n\nReason:\n" + std::string(234, 'r') + "...");
}

}  // namespace
}  // namespace quavern::ui
