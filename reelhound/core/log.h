#pragma once
// The log line and number formatting of every job.

#include <cstdint>
#include <string>

#include "platform/file.h"
#include "reelhound/core/clock.h"
#include "reelhound/core/log_sink.h"

namespace reelhound {

// The locale's separators; the window fills them from the system, the command line from the C locale.
struct NumberFormat {
    char decimalSeparator = '.';
    std::string timeSeparator = ":";
};

// "[hh:mm:ss] " + message.
std::string TimeStamp(Clock& clock, const NumberFormat& format, const std::string& message);
// Byte count as "#0 Bytes", or "#0.00" KBytes, MBytes, GBytes.
std::string FormatByteSize(int64_t bytes, const NumberFormat& format);
// "#0.00": at least one integer digit, two decimals, no grouping.
std::string FormatFixed2(double value, const NumberFormat& format);

// log.txt or the command line's --log file: stamped lines ending in CR LF. After a failed write
// the file is left alone and Failed() tells the front end.
class LogFile : public LogSink {
public:
    bool Open(const std::string& path);
    void WriteLine(const std::string& stampedLine) override;
    bool Close();
    bool Failed() const { return failed_; }
    uint32_t LastError() const { return file_.LastError(); }

private:
    platform::File file_;
    bool failed_ = false;
};

// Sends each line to several sinks (terminal and file).
class TeeLogSink : public LogSink {
public:
    TeeLogSink(LogSink& first, LogSink* second) : first_(first), second_(second) {}
    void WriteLine(const std::string& stampedLine) override;

private:
    LogSink& first_;
    LogSink* second_;
};

}  // namespace reelhound
