#pragma once
// TimeSignal: the System's single "Time" signal, input number 0; defined from the start.

#include "signals/InputSignal.h"

class TimeSignal : public InputSignal
{
    CV_CLASS(TimeSignal)
public:
    TimeSignal();
    explicit TimeSignal(System* owner);
    TimeSignal(int, System* owner);
    ~TimeSignal() override;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    void setTimeName();
    void initTime();
};
