#pragma once
// The log box txtLog and log.txt: each stamped line is appended to the box (keeping the user's
// selection and view unless the scroll option is on) and written to the file.

#include <windows.h>

#include <functional>
#include <string>

#include "reelhound/core/log.h"
#include "reelhound/core/log_sink.h"

namespace rhwin {

class LogConsole : public reelhound::LogSink {
public:
    // scrollOn is asked anew for every line, as the user may toggle it during a job.
    LogConsole(HWND box, std::function<bool()> scrollOn) : box_(box), scrollOn_(std::move(scrollOn)) {}

    bool OpenFile(const std::string& path) { return file_.Open(path); }
    uint32_t FileError() const { return file_.LastError(); }
    void CloseFile() { file_.Close(); }
    // True once, right after the first failed write to log.txt, so the window can say so.
    bool TakeWriteFailure();

    void WriteLine(const std::string& stampedLine) override;
    void Clear() { SetWindowTextA(box_, ""); }

private:
    void AppendToBox(const std::string& line);

    HWND box_;
    std::function<bool()> scrollOn_;
    reelhound::LogFile file_;
    bool failureReported_ = false;
};

}  // namespace rhwin
