#pragma once
// CondAdjustControls: the controls that the adjust views of the conditioned inputs
// (AC and DC) share, made in a view of either kind: the "Sensor Zero" list (zero
// lock, range button, zero edit line and its read-only twin, scroll bar, unit
// label, "Auto Zero") and the "Sensor" group (live output, unit, range choice).
// The edit line and its twin take turns by the zero value's lock.
//
// The controls follow the input's parameters. When the input announces its
// deletion before the view goes, every binding is dropped at once, so the view
// touches nothing of it afterwards.

#include "platform/parameters/ObjectRef.h"
#include "signals/CondInputSignal.h"

class CondInputSignal;
class CtrlContainer;
class CtrlGroupBox;
class ExclusiveListGrp;
class MStatus;
class NumberChoiceBox;
class Parameter;
class RangeButton;
class NumberScrollBar;
class StrTextBox;
class TextBxView;
class TrigButton;
class VfyEditLineView;

class CondAdjustControls
{
public:
    explicit CondAdjustControls(CondInputSignal* input) : input_(input) {}
    ~CondAdjustControls() { release(); }
    CondAdjustControls(const CondAdjustControls&) = delete;
    CondAdjustControls& operator=(const CondAdjustControls&) = delete;

    // The "Sensor Zero" list in the left half of `view`.
    void buildZero(CtrlContainer* view);
    // The "Sensor" group in the lower right of `view`; then the zero controls
    // follow the lock, and the group and the list are shown.
    void buildSensor(CtrlContainer* view);
    // Takes the callbacks off the input (nothing when it went first).
    void release();
    // The controls made for one input shown for `input` in their place: every
    // control and callback moves to it.
    void rebind(CondInputSignal* input);

    // Setup change of the zero value: the twin while it is locked, else the edit line.
    int zeroChangedCB(Parameter& zero, MStatus* status);
    // Setup change of the input: its deletion drops every binding.
    int inputChangedCB(Parameter& input, MStatus* status);

    CondInputSignal* input() const { return input_; }

    ExclusiveListGrp* zeroList = nullptr;
    RangeButton* rangeButton = nullptr;
    VfyEditLineView* zeroLine = nullptr;
    TextBxView* zeroBox = nullptr;
    NumberScrollBar* zeroBar = nullptr;
    StrTextBox* unitLabel = nullptr;
    TrigButton* autoZeroButton = nullptr;
    StrTextBox* outputLabel = nullptr;
    TextBxView* outputBox = nullptr;
    TextBxView* unitBox = nullptr;
    CtrlGroupBox* sensorGroup = nullptr;
    StrTextBox* rangeLabel = nullptr;
    NumberChoiceBox* rangeChoice = nullptr;

private:
    // The input's zero and deletion followed, the zero's controls shown as its lock
    // has them; with no input, the zero box hidden.
    void connectInput();
    void unbindControls();

    ObjectRef<CondInputSignal> input_;
    bool connected_ = false;
};
