#pragma once
// The job host and log sink of the command line: option values stand in for the window's boxes,
// the log goes to standard output, messages to standard error, Ctrl-C to KeepRunning.

#include <csignal>
#include <string>

#include "reelhound/core/job_host.h"
#include "reelhound/core/log_sink.h"
#include "reelhound/core/session.h"

namespace reelhound::cli {

struct HostValues {
    std::string firstSector = "0";
    std::string lastSector = "0";
    bool detectSectors = true;
    bool fullSectors = false;
    std::string destination;
};

class TerminalHost : public JobHost {
public:
    explicit TerminalHost(HostValues values) : values_(std::move(values)) {}
    void Attach(ReelhoundSession* session) { session_ = session; }

    std::string FirstSectorText() override { return values_.firstSector; }
    std::string LastSectorText() override { return values_.lastSector; }
    void SetLastSectorText(const std::string& text) override { values_.lastSector = text; }
    std::string DestinationPathText() override { return values_.destination; }
    bool DetectSectorsChecked() override { return values_.detectSectors; }
    bool FullSectorsSelected() override { return values_.fullSectors; }
    void SetCaption(const std::string& text) override;
    void SetBusy(bool busy) override;
    void Yield() override;
    MessageAnswer ShowMessage(const std::string& text, const std::string& title, MessageButtons buttons,
                              MessageIcon icon) override;

    bool MessageShown() const { return messageShown_; }

private:
    HostValues values_;
    ReelhoundSession* session_ = nullptr;
    bool messageShown_ = false;
    bool captionShown_ = false;
};

// Standard output; notes whether any line reported an error.
class TerminalLog : public LogSink {
public:
    void WriteLine(const std::string& stampedLine) override;
    bool ErrorLogged() const { return errorLogged_; }
    const std::string& FirstError() const { return firstError_; }

private:
    bool errorLogged_ = false;
    std::string firstError_;
};

// Set by the Ctrl-C handler, read at each yield.
extern volatile std::sig_atomic_t stopRequested;
void InstallStopHandler();

}  // namespace reelhound::cli
