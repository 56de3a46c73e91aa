#include "quavern/ui/test/box_watcher.h"

#include <algorithm>

#include "tests/support/gui_driver.h"

namespace quavern::ui::test {

BoxWatcher::BoxWatcher() : thread_([this] { Run(); }) {}

BoxWatcher::~BoxWatcher() {
    stop_ = true;
    thread_.join();
}

std::vector<SeenBox> BoxWatcher::Boxes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return boxes_;
}

void BoxWatcher::Run() {
    while (!stop_) {
        for (HWND box : testsupport::TopWindows(GetCurrentProcessId(), "#32770")) {
            // Only message boxes carry their text in static 0xFFFF.
            if (GetDlgItem(box, 0xFFFF) == nullptr) continue;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (std::find(answered_.begin(), answered_.end(), box) != answered_.end()) continue;
                answered_.push_back(box);
                boxes_.push_back({testsupport::WindowText(box), testsupport::MessageBoxText(box),
                                  GetWindow(box, GW_OWNER)});
            }
            // Outside the lock: answering waits for the box to go, and its owner may ask for Boxes().
            testsupport::AnswerDialog(box, IDOK);
        }
        Sleep(10);
    }
}

void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace quavern::ui::test
