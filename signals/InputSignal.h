#pragma once
// InputSignal: one input channel of the controller: a hardware input on a card slot
// (1-14), an extended hardware input (15 up to the System's hardware-input count) or
// a calculated input (numbered after the hardware inputs). Used by itself it is the
// input of type "None" that every input slot holds until a type is chosen. It defines
// the input on the controller, computes its controller channel, holds its label,
// type, full scale, current reading and limit detector, writes its pane line, and
// builds its sub-views through the view factory.

#include "core/objects/PolledInputSignal.h"
#include "core/objects/ReadingLog.h"
#include "core/system/SlotObject.h"
#include "platform/parameters/NamedTrigger.h"
#include "platform/parameters/Number.h"
#include "signals/Signal.h"

class InputLimitDetector;
class QWidget;

class InputSignal : public Signal, public SlotObject, public PolledInputSignal
{
    CV_CLASS(InputSignal)
public:
    // Sub-view kinds.
    enum : int { ViewDefinition = 0, ViewAdjust = 1, ViewPanel = 2, ViewDetector = 3, ViewAccel = 4 };
    // Largest magnitude of a reading that is shown; beyond it the reading shows 0.0.
    static constexpr float kMaxReading = 3.4e30f;

    InputSignal();
    InputSignal(System* owner, short index, const Text* name, const Text* dimension, const Text* label);
    InputSignal(int, System* owner, short index, const Text* name, const Text* dimension, const Text* label);
    ~InputSignal() override;

    // The sub-view of the given kind inside the parent window; none here.
    virtual QWidget* makeView(QWidget* parent, int kind);
    // The hardware-input count grew from 14 to 30: a calculated input moves up by 16.
    virtual int shiftInputNumber(MStatus* status);

    int dimensionChanged() override;
    void nameChanged() override;
    int isNameUsed(const Text& name, MStatus* status) override;
    KRMSysObject* getNoneObject() override;
    int getErrorStatus(MStatus* out) override;
    int getPaneLine(Text& line) override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    // SlotObject; the controller channel also serves the input-signal poll.
    short getSlotNumber() const override { return index; }
    short getControllerChannel() const override { return channel; }
    long isConcreteObject() const override { return concrete_; }
    Text getLabelText() const override { return label; }
    Text getDimensionName() const override { return dimensionName; }
    long getKindCode() const override { return typeCode; }

    void setDefaultName();
    void sendDefinition();
    int setLabel(ListItem& item, MStatus* status);
    // The poll's reading (PolledInputSignal).
    int setCurrentValue(float value) override;
    void clearLimitDetector() { limitDetector = nullptr; }
    void setLimitDetector(KRMSysObject* detector) { limitDetector = detector; }
    // The limit detector's limit operations, or none while the input has no detector.
    InputLimitDetector* getLimits() const;
    // Sets both detector limits (the result is not used by the inputs); nothing
    // without a detector.
    void setDetectorLimits(float upper, float lower);
    // Both limit actions back to the default action; nothing without a detector.
    void selectDetectorDefaultActions();

    long sourceDefined = 0;
    Text label;
    Text typeName;
    long typeCode = 0;
    float fullScaleMax = 1.0f;
    float fullScaleMin = -1.0f;
    Number valueNumber;
    float currentValue = 0.0f;
    Range displayRange;
    // The input's limit detector (owned), or none.
    KRMSysObject* limitDetector = nullptr; // owned
    NamedTrigger nameTrigger;

protected:
    void initDefaults();
    void init(const Text* name, const Text* label);
    // The one place where an input with a controller channel gets its limit detector.
    // The detector kind belongs to the detector subsystem; until it is there, none.
    virtual KRMSysObject* createLimitDetector();
    // The view of that class from the view factory.
    QWidget* viewOf(const char* viewClass, QWidget* parent, int width, int height);
    // The type code and its name (strings 3000..: None, AC, DC, External, Calculation).
    void setType(long code);

private:
    ReadingLog readingLog_;
};
