#pragma once
// What a running disc job tells whoever started it, and asks of it: the progress line, the busy
// state, a chance to handle pending events (Stop), message boxes, and the rows as they are found.
// The window shows them in its controls, the command line on a terminal, tests record them.

#include <cstddef>
#include <cstdint>
#include <string>

namespace reelhound {

enum class MessageIcon { None, Error, Question, Information };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };
// What an extraction does when a stream's turn comes.
enum class StreamTurn { Copy, Skip, EndWalk };

class JobEvents {
public:
    virtual ~JobEvents() = default;

    // The progress line, at most once a second.
    virtual void SetCaption(const std::string& text) = 0;
    // The percentage that progress line shows, as a number (it may pass 100 when the job runs
    // beyond the last sector it measures against); told just before the line.
    virtual void Progress(double /*percentage*/) {}
    // Busy: a job runs (the window disables what starts jobs and enables Stop); then not busy.
    virtual void SetBusy(bool busy) = 0;
    // Called once per sector: pending events are handled here (Stop clears the session's KeepRunning).
    virtual void Yield() = 0;
    // A message box; the job waits for the answer. The title is always given.
    virtual MessageAnswer ShowMessage(const std::string& text, const std::string& title,
                                      MessageButtons buttons, MessageIcon icon) = 0;

    // A search met a stream's start; its length follows once the end is found (or the search ends).
    virtual void StreamFound(int32_t /*sector*/, int32_t /*offset*/) {}
    virtual void StreamLengthKnown(int64_t /*length*/) {}
    // A search opened the disc and settled its bounds, and reads no sector now: the front end may
    // read sectors of its own (the window reads the disc's files to name the rows).
    virtual void DiscOpened() {}
    // The job settled its last sector (from the volume descriptor, or bounded by the image).
    virtual void LastSectorSettled(int32_t /*sector*/) {}
    // An extraction asks before each requested stream (index into the request) whether it still
    // wants it: the window's list may have been unchecked or cleared meanwhile.
    virtual StreamTurn TurnOf(size_t /*index*/) { return StreamTurn::Copy; }
    // An extraction asks before it replaces an existing file; false keeps that file untouched.
    // The command line replaces as written.
    virtual bool MayReplace(const std::string& /*path*/) { return true; }
};

}  // namespace reelhound
