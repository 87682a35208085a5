#pragma once
// ExternalInput: the input of a transducer wired to the controller's external-input
// connector, without a conditioner card. Its A/D ranges, scale and polarity go through
// its range-only conditioner. The sensor comes from the external sensor file or is a
// temporary one typed in by the operator (name, full scale, offset, polarity). An
// external input that the controller reports as a load washer offers an auto zero,
// from its display-panel row and as the soft-key action of a pane.

#include "platform/parameters/Number.h"
#include "platform/parameters/Range.h"
#include "platform/parameters/Trigger.h"
#include "platform/parameters/TwoState.h"
#include "signals/SensorInputSignal.h"

#include <vector>

class ExternalRangeOnly;

class ExternalInput : public SensorInputSignal
{
    CV_CLASS(ExternalInput)
public:
    // Ranges the controller keeps per external input.
    static constexpr int kMaxRanges = 6;

    ExternalInput();
    ExternalInput(System* owner, short index, const Text* name, const Text* dimension, const Text* label,
                  float fullScale, float offset, long polarity);
    // Base part of the acceleration-compensated input: the same, but not registered.
    ExternalInput(int, System* owner, short index, const Text* name, const Text* dimension, const Text* label,
                  float fullScale, float offset, long polarity);
    ~ExternalInput() override;

    // Tells the controller that the input is an external one and switches the
    // external input state on.
    void sendInputState();
    int onAutoZeroFired(Trigger& trigger, MStatus* status);
    int isLoadWasher();
    Trigger& getAutoZeroTrigger() { return autoZeroTrigger; }
    int getTempSensor(Text& name, Number& fullScale, Number& offset, TwoState& polarity);
    int defineTempSensor(const Text& name, Number& fullScale, Number& offset, TwoState& polarity,
                         MStatus* status);
    // Sends the input's set-up again after its record was read.
    void restoreAfterLoad();

    void getCalibrationInfo(const Text& sensor, Text& out, MStatus* status) override;
    OneOfList* getSensorList() override;
    int assignSensor(const Text& sensor, MStatus* status) override;
    int assignCalibrationSensor(MStatus* status) override;
    int selectRange(ListItem* item, MStatus* status) override;
    int readCurrentRange() override { return takeCurrentRange(); }
    int unassignSource(MStatus* status) override;
    QWidget* makeView(QWidget* parent, int kind) override;

    // The sensor check after a configuration was read.
    int getErrorStatus(MStatus* out) override;
    int hasPaneAction() override;
    int doPaneAction(Text& message) override;
    int getPaneActionLabel(Text& label) override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    // The connector text of an input number.
    static Text connectorOf(short index);

    long tempSensorDefined = 0;
    Number tempFullScale;
    Number tempOffset;
    Range tempOffsetRange;
    Trigger autoZeroTrigger;
    ExternalRangeOnly* rangeOnly = nullptr; // owned

protected:
    void showRange(short number) override;
    // The A/D polarity and range scale go through the range-only conditioner.
    bool sendADPolarity(long polarity) override;
    bool sendADScale(float fullScale, float offset) override;
    void connectCallbacks();
    void disconnectCallbacks();

private:
    // One range of a sensor as the external sensor file gives it.
    struct SensorRange
    {
        Text name;
        float fullScale = 0.0f;
        float offset = 0.0f;
    };
    struct SensorRanges
    {
        bool found = false;
        std::vector<SensorRange> ranges;
        Text unitName;
    };

    void initFields();
    void initExternal();
    // Releases the sensor; the limit actions go back to the default action only
    // when the operator releases it, not inside a refused assignment.
    void releaseSensor(MStatus* status, bool resetActions);
    // The sensor's readable ranges in file order, at most kMaxRanges of them.
    SensorRanges readSensorRanges(const Text& sensor);
    // The range list's items: one per range, named by the range, holding its magnitude.
    std::unique_ptr<GenList> rangeItemsOf(const SensorRanges& sensor);
    // Shows the polarity without sending it.
    void showPolarity(long code);
    // Full-scale limits, full-scale range and detector limits from a full scale and offset.
    void applyFullScale(float fullScale, float offset);
    // The card offset (volts) of the temporary sensor: its offset, with the shift
    // between the zeros of `unit`, the unit its values were given in, and the storage unit.
    float tempCardOffset(float fullScale, float offset, long polarity, const UnitId& unit) const;
    // The result of an auto zero: 0 done, else the failing controller status.
    int16_t runAutoZero();

    bool quietRangePick_ = false;
    // Set after reading when the sensor file's ranges no longer match the saved
    // current range.
    bool rangesStale_ = false;
    bool externalCallbacks_ = false;
};
