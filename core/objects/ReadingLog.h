#pragma once
// ReadingLog: puts the readings a poll takes into the Numbers that show them. A
// reading is shown as it is; should a Number refuse it all the same, the refusal is
// not dropped: the first one of a run of refusals goes to the controller's message
// log (source "CV"), naming the reading and the reason, and the next accepted
// reading ends the run.

#include "platform/parameters/Text.h"

class Number;

class ReadingLog
{
public:
    // Sets `number` to `value`; false when it refused the value. `what` names the
    // reading in the log line (the object's name and, where it has more than one
    // reading, which).
    bool show(Number& number, float value, const Text& what);
    // True while a run of refusals is in progress (its first one logged).
    bool isRefusing() const { return refusing_; }

private:
    bool refusing_ = false;
};
