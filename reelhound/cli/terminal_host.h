#pragma once
// The job events and log sink of the command line: the log goes to standard output, messages and
// the progress line to standard error, Ctrl-C to KeepRunning.

#include <csignal>
#include <string>

#include "reelhound/core/job_events.h"
#include "reelhound/core/log_sink.h"
#include "reelhound/core/session.h"

namespace reelhound::cli {

class TerminalHost : public JobEvents {
public:
    void Attach(ReelhoundSession* session) { session_ = session; }

    void SetCaption(const std::string& text) override;
    void SetBusy(bool busy) override;
    void Yield() override;
    MessageAnswer ShowMessage(const std::string& text, const std::string& title, MessageButtons buttons,
                              MessageIcon icon) override;

    bool MessageShown() const { return messageShown_; }

private:
    ReelhoundSession* session_ = nullptr;
    bool messageShown_ = false;
    bool captionShown_ = false;
};

// Standard output.
class TerminalLog : public LogSink {
public:
    void WriteLine(const std::string& stampedLine) override;
};

// Set by the Ctrl-C handler, read at each yield.
extern volatile std::sig_atomic_t stopRequested;
void InstallStopHandler();

}  // namespace reelhound::cli
