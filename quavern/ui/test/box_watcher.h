#pragma once
// Answers the message boxes this test program shows on its own thread and records them: a modal
// box blocks the thread that shows it, so another thread must read and close it.

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quavern::ui::test {

struct SeenBox {
    std::string caption;
    std::string text;
    HWND owner;
};

class BoxWatcher {
public:
    BoxWatcher();
    ~BoxWatcher();
    BoxWatcher(const BoxWatcher&) = delete;
    BoxWatcher& operator=(const BoxWatcher&) = delete;

    std::vector<SeenBox> Boxes();

private:
    void Run();
    std::atomic<bool> stop_ {false};
    std::mutex mutex_;
    std::vector<SeenBox> boxes_;
    std::vector<HWND> answered_;
    std::thread thread_;
};

// Dispatches the messages waiting for this thread.
void PumpMessages();

}  // namespace quavern::ui::test
