#pragma once
// PeakValleyCompensator: compensator number 2 of a channel, which corrects the peaks
// and valleys of a cyclic command at its convergence rate. Starts disabled; a
// controller channel keeps it enabled.

#include "control/CompensatorValues.h"

class PeakValleyCompensator : public CompensatorValues
{
    CV_CLASS(PeakValleyCompensator)
public:
    // For reading an archive.
    PeakValleyCompensator();
    PeakValleyCompensator(System* owner, ControlChannel* channel, short compNumber);
    PeakValleyCompensator(int, System* owner, ControlChannel* channel, short compNumber);

    QWidget* makeView(QWidget* parent, int kind) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    void resendRecords() override;

private:
    void init();
    // Type 1, then the name.
    void sendOwnDefinition();
};
