#pragma once
// What a disc job reads from and writes to its window. The Windows program implements it with its
// controls; the command line implements it on a terminal; tests implement it with a fake.

#include <string>

namespace reelhound {

enum class MessageIcon { None, Error, Question, Information };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

class JobHost {
public:
    virtual ~JobHost() = default;

    virtual std::string FirstSectorText() = 0;          // txtFSect
    virtual std::string LastSectorText() = 0;           // txtLSect
    virtual void SetLastSectorText(const std::string& text) = 0;
    virtual std::string DestinationPathText() = 0;      // txtEPath
    virtual bool DetectSectorsChecked() = 0;            // chkDetectSectors
    virtual bool FullSectorsSelected() = 0;             // optFull (2352-byte sectors) rather than optUser

    virtual void SetCaption(const std::string& text) = 0;
    // Busy disables the controls that start jobs and enables Stop; not busy does the reverse.
    virtual void SetBusy(bool busy) = 0;
    // Called once per sector: the window handles its pending events (Stop clears KeepRunning here).
    virtual void Yield() = 0;
    // A message box; the job waits for the answer. The title is always given by the caller.
    virtual MessageAnswer ShowMessage(const std::string& text, const std::string& title,
                                      MessageButtons buttons, MessageIcon icon) = 0;
};

}  // namespace reelhound
