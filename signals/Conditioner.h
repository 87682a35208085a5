#pragma once
// Conditioner: the conditioner card of a conditioned input on the controller. It
// allocates the card for the input's A/D channel, downloads a transducer's set-up from
// the sensor database (one card range per sensor range, at most six), selects the
// current range, sets the A/D polarity and range scale, releases the sensor, and as a
// hardware slot routes one of its readout points to an analog bus. The download
// belongs to the card kinds (AC, DC).

#include "core/objects/HardwareSlot.h"
#include "platform/controller/ControllerHandle.h"

#include <array>
#include <cstdint>
#include <vector>

class CondInputSignal;

class Conditioner : public HardwareSlot
{
    CV_CLASS(Conditioner)
public:
    static constexpr int kRanges = 6;
    static constexpr std::size_t kRecordSize = 2864;

    Conditioner();
    Conditioner(System* owner, CondInputSignal* input, short slot);
    Conditioner(int, System* owner, CondInputSignal* input, short slot);
    ~Conditioner() override;
    void releaseLinks() override;

    // Downloads the sensor's ranges into the card; the card kinds do it.
    virtual int downloadSensor(const Text& dimension, const Text& sensor, MStatus* status);

    void allocate();
    int setInputCurrentRange(short range, MStatus* status);
    int unassignSensor();
    void setADPolarity(long polarity, int16_t* status);
    void setADRangeScale(float fullScale, float offset, int16_t* status);

    int validateAnalogSignal(short code, MStatus* status) override;
    int detachAnalogBus(MStatus* status) override;
    // After reading: routes the readout again when the bus was in use.
    void updateReadout();

    int isEqual(const VObject* other) const override;
    // The card's own settings equal (the same kind, slot and range calibrations),
    // whoever owns it.
    int isSameCard(const Conditioner& other) const;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    int16_t getHandle() const { return condHandle; }
    CondInputSignal* getOwnerInput() const { return ownerInput; }

    // The allocated card; closed with the card object, unless the configuration has
    // handed the controller over.
    CondHandle condHandle;
    CondInputSignal* ownerInput = nullptr; // owner
    std::array<long, kRanges> rangeCalDates{};
    std::array<long, kRanges> rangeCalWords{};

protected:
    // The download shared by the card kinds: `cardType` 1 AC, 2 DC. The kind sends
    // one range's settings after the range was added, selected and its interlock
    // lifted; `interlockFrom` is the step of sendRange from which a failure leaves
    // the card with interlock 1.
    int runDownload(const Text& dimension, const Text& sensor, int16_t cardType, MStatus* status);
    // Sends the settings of card range `range` (1-based) from the sensor record; the
    // number of the failing step (1-based) in *failedStep, 0 when all went through.
    virtual void sendRange(const std::vector<unsigned char>& record, int16_t range, int* failedStep);
    // One step of sendRange: nothing after a failed step; else the call is made and
    // `step` becomes the failing step when the status is not ok. Counts the step.
    template <class Call> void sendStep(int& step, int* failedStep, Call&& call)
    {
        if (!*failedStep) {
            call();
            if (!isStatusOk())
                *failedStep = step;
        }
        ++step;
    }
    // Steps 6 to 12 of a range, the card settings every kind sends (clears
    // *failedStep first); returns the number of the next step.
    int sendCommonRange(const std::vector<unsigned char>& record, int* failedStep);
    // The first step of sendRange whose failure sets interlock 1.
    virtual int interlockFromStep() const { return 6; }
    // Keeps what the kind stores of a downloaded range (index 0..5).
    virtual void keepRange(const std::vector<unsigned char>& record, int index);
    // Builds the readout choice from strings first..last.
    void buildReadoutChoice(int first, int last);

private:
    int ownerRenamed(KRMSysObject& owner, MStatus* status);
    void followOwner();
    void unfollowOwner();
    void takeOwnerName();
};
