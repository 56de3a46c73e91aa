#pragma once
// Where stamped log lines go: the log box and log.txt in the window, the terminal and a log file
// on the command line. One call per line; the sink adds its own line end.

#include <string>

namespace reelhound {

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void WriteLine(const std::string& stampedLine) = 0;
};

}  // namespace reelhound
