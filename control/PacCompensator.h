#pragma once
// PacCompensator: compensator number 3 of a channel, the phase/amplitude compensator.
// Adds a limit to the convergence rate and, on the real controller, downloads the
// channel's normalisation table from pac.db in the profile's data-base folder when it
// is set up and after it is read. Starts disabled; on a 910 processor board it cannot
// be enabled.

#include "control/CompensatorValues.h"

#include <string>

class PacCompensator : public CompensatorValues
{
    CV_CLASS(PacCompensator)
public:
    // For reading an archive.
    PacCompensator();
    PacCompensator(System* owner, ControlChannel* channel, short compNumber);
    PacCompensator(int, System* owner, ControlChannel* channel, short compNumber);
    ~PacCompensator() override;

    QWidget* makeView(QWidget* parent, int kind) override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    // The records of the base, then type 2, the limit and the normalisation table.
    void resendRecords() override;

    // The set callback of the limit: 1391 when the controller refuses it.
    int limitCB(float value, MStatus* status);
    // Type 2 and the limit to the controller.
    void sendDefinition();
    // The channel's table from pac.db to the controller (real controller only): a reset,
    // then every pair whose first value is not 0. Nothing is sent when the profile has
    // no data-base folder, the file is missing or malformed (the last is written to the
    // message log, naming the line). 1 when the table was sent.
    int loadNormalisationTable();
    void download();
    float getLimit() const { return limitValue; }

    SubRangeNumber limit;
    SubRange limitSubRange;

private:
    void init(bool newObject);
    void mapLimitCB();
    template <class Writer> void writeReport(Writer& writer);

    float limitValue = 100.0f;
};
