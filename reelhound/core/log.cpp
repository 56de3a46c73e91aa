/*
 * Builds the text of log lines and hands it to the sinks. A job calls LogPrint, which stamps the
 * message with the session's clock and separators and passes the line to session.log; that sink
 * may be a LogFile, or a TeeLogSink that forwards to two others. LogError takes the same path and
 * also keeps the message in session.jobError, which the jobs clear at their start and copy into
 * their result at the end.
 */
#include "reelhound/core/log.h"

#include <cmath>
#include <cstdio>

#include "reelhound/core/session.h"

namespace reelhound {

namespace {

std::string TwoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

}  // namespace

std::string TimeStamp(Clock& clock, const NumberFormat& format, const std::string& message) {
    TimeOfDay t = clock.LocalTimeOfDay();
    std::string line;
    line.reserve(16 + message.size());
    line.append("[").append(TwoDigits(t.hour)).append(format.timeSeparator).append(TwoDigits(t.minute));
    line.append(format.timeSeparator).append(TwoDigits(t.second)).append("] ").append(message);
    return line;
}

std::string FormatFixed2(double value, const NumberFormat& format) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string result = text;
    // A small negative such as -0.004 prints as "-0.00". The test must run before the separator is
    // replaced, or "-0,00" would slip past it.
    if (result == "-0.00") result = "0.00";
    for (char& c : result) {
        if (c == '.') c = format.decimalSeparator;
    }
    return result;
}

std::string FormatByteSize(int64_t bytes, const NumberFormat& format) {
    double x = static_cast<double>(bytes);
    // Each limit is tested before rounding: 1536 bytes give "1.50 KBytes", but 1048575 bytes are
    // still under 1024 KBytes and print as "1024.00 KBytes".
    if (x < 1024) return std::to_string(bytes) + " Bytes";
    x /= 1024;
    if (x < 1024) return FormatFixed2(x, format) + " KBytes";
    x /= 1024;
    if (x < 1024) return FormatFixed2(x, format) + " MBytes";
    // 1024 GBytes and more stay in GBytes: the callers never get there.
    x /= 1024;
    return FormatFixed2(x, format) + " GBytes";
}

bool LogFile::Open(const std::string& path) {
    failed_ = false;
    return file_.Open(path, platform::OpenMode::CreateWrite);
}

void LogFile::WriteLine(const std::string& stampedLine) {
    if (failed_ || !file_.IsOpen()) return;
    std::string line = stampedLine + "\r\n";
    if (!file_.Write(line.data(), line.size())) failed_ = true;
}

bool LogFile::Close() {
    if (!file_.IsOpen()) return !failed_;
    bool closed = file_.Close();
    if (!closed) failed_ = true;
    // False also when the close itself went well but an earlier line could not be written.
    return !failed_;
}

void TeeLogSink::WriteLine(const std::string& stampedLine) {
    first_.WriteLine(stampedLine);
    if (second_ != nullptr) second_->WriteLine(stampedLine);
}

void LogPrint(ReelhoundSession& session, const std::string& message) {
    session.log.WriteLine(TimeStamp(session.clock, session.numberFormat, message));
}

void LogError(ReelhoundSession& session, const std::string& message) {
    LogPrint(session, message);
    // The first error of a job stays; later ones are logged but do not replace it.
    if (session.jobError.empty()) session.jobError = message;
}

}  // namespace reelhound
