#pragma once
// CondInputSignal: the base of the inputs that sit on a transducer-conditioner card
// (AC and DC inputs). It adds the zero offset (percent of full scale) with its lock,
// the controller's auto zero, the conditioner card that the kind creates, the
// sensor's calibration information, the sensor assignment shared by both card kinds
// (download to the card, range list, current range, release), the check after loading
// that the stored sensor still matches the database, and the pane's "Auto Zero" soft
// key. A conditioned input's A/D polarity and range scale are set on its card.

#include "platform/parameters/SubRangeNumber.h"
#include "platform/parameters/Trigger.h"
#include "signals/SensorInputSignal.h"
#include "signals/SensorRecord.h"

#include <memory>
#include <vector>

class Conditioner;
struct KrmList;

class CondInputSignal : public SensorInputSignal
{
    CV_CLASS(CondInputSignal)
public:
    CondInputSignal();
    CondInputSignal(System* owner, short index, const Text* name, const Text* dimension, const Text* label,
                    float fullScale, float offset, long polarity);
    CondInputSignal(int, System* owner, short index, const Text* name, const Text* dimension,
                    const Text* label, float fullScale, float offset, long polarity);
    ~CondInputSignal() override;
    void releaseLinks() override;

    // Zeroing.
    int onLockChoice(ListItem* item, MStatus* status);
    int setZeroOffset(float percent, MStatus* status);
    int onOffsetEvent();
    int autoZero(Trigger& trigger, MStatus* status);
    void sendZeroOffset();

    void getCalibrationInfo(const Text& sensor, Text& out, MStatus* status) override;
    int assignSensor(const Text& sensor, MStatus* status) override;
    int selectRange(ListItem* item, MStatus* status) override;
    int readCurrentRange() override { return takeCurrentRange(); }
    int unassignSource(MStatus* status) override;

    // The check after loading.
    int getErrorStatus(MStatus* out) override;
    int hasPaneAction() override { return 1; }
    int getPaneActionLabel(Text& label) override;
    int doPaneAction(Text& message) override;

    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    Conditioner* getConditioner() const { return conditioner; }

    TwoState zeroLock;
    long zeroLocked = 0;
    SubRangeNumber zeroOffsetNumber;
    float zeroOffset = 0.0f;
    SubRange zeroSubRange;
    Range zeroRange;
    Trigger autoZeroTrigger;
    // The input's card (owned); made by the kind, or read with the record.
    Conditioner* conditioner = nullptr; // owned

    // Text fields of a conditioned sensor's range record.
    using RecordText = SensorRecord::TextField;
    static constexpr RecordText kUnitField{284, 70}, kModelField{598, 21}, kSerialField{640, 32};
    // A text field of a sensor record, ending at its terminator or at the end of its field.
    static Text recordText(const std::vector<unsigned char>& record, RecordText field)
    {
        return SensorRecord::textAt(record, field);
    }

protected:
    void showRange(short number) override;
    // The A/D polarity and range scale go to the conditioner card.
    bool sendADPolarity(long polarity) override;
    bool sendADScale(float fullScale, float offset) override;
    // The input type code (the kind's) to the controller.
    void sendInputType();
    // After the record is read: the card gets its sensor and current range again.
    void restoreAfterLoad();
    // The steps of a new input of a kind with cards of class `Card`: its type code to
    // the controller, then a new card, which gets the A/D settings the input was made with.
    template <class Card> void startWithCard()
    {
        sendInputType();
        replaceConditioner(new Card(owner_, this, index));
        MStatus ignored;
        setScaleAndPolarity(adFullScale, adOffset, polarity, &ignored);
    }
    // After the record of a kind with cards of class `Card` is read: a new card when the
    // file held none of that class, then the card gets the sensor again.
    template <class Card> void restoreWithCard()
    {
        if (!cvCast<Card>(conditioner))
            replaceConditioner(new Card(owner_, this, index));
        restoreAfterLoad();
    }
    // Makes `card` the input's card; the one held before is deleted.
    void replaceConditioner(Conditioner* card);
    // Builds the sensor choice from the database's sensor names of the input's card
    // kind (the list is freed here): the sensors of the other inputs of this kind
    // left out, "Sensor Calibration" last, the assigned sensor chosen.
    OneOfList* installSensorList(KrmList* names);

private:
    void initCondition();
    void initNew();
    void connectCallbacks();
    void disconnectCallbacks();
    int offsetEventCB(int eventId);
    int rangePickedCB(ListItem& item, MStatus* status);
    // Shows a zero offset in the number without sending it.
    void showZeroOffset(float percent);
    // The range items of a sensor, one per readable range record, as many as the card
    // holds, each with a Number of the range's full scale; `unit` gets the unit of the
    // last record read.
    // `unit` takes the unit the records name in the signal's dimension (none when they
    // name no unit of it); `unitText` the text they name it by.
    std::unique_ptr<GenList> buildRangeItems(const Text& sensor, KrmList* ranges, UnitId* unit,
                                             Text* unitText = nullptr);
    // Refuses a sensor whose records name `unit`, no unit of the signal's dimension.
    int refuseSensorUnit(const Text& sensor, const Text& unit, MStatus* status) const;
    // Rebuilds the range list after loading when the stored current range still
    // matches the database (the file keeps only the sensor and its current range).
    void restoreRanges();
    // Releases the sensor. A release inside a failed assignment keeps the limit actions.
    void releaseSensor(MStatus* status, bool resetActions);
    template <class Sink> void printTo(Sink& sink);

    Number::SetCB* zeroOffsetCB_ = nullptr;
    // The zero offset the configuration file keeps: the last one the operator set, the
    // controller reported or a file held. The offset a simulated auto zero makes up is
    // shown, but no controller measured it: a file read on a controller must not zero
    // the input with it.
    float keptZero_ = 0.0f;
    bool callbacksConnected_ = false;
    // Set while a sensor is being assigned.
    bool assigning_ = false;
};
