#pragma once
// ShuntCalView: the "Shunt Cal" dialog of a DC-conditioned input: the reading of
// the last shunt calibration and the reading that the sensor record expects for
// the current range and the chosen shunt polarity, both in volts, read-only, with
// one "Ok" button. It changes nothing. The values are taken when the dialog is
// made and again when a new calibration brings the held dialog forward.

#include "platform/parameters/Number.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/VerifyModalDialog.h"

class DCInput;
class StrTextBox;
class TextBxView;

class ShuntCalView : public VerifyModalDialog
{
    CV_CLASS(ShuntCalView)
public:
    ShuntCalView();
    ShuntCalView(const VFont* font, DCInput* input, QWidget* owner, int x, int y);
    ShuntCalView(DCInput* input, QWidget* owner, int x, int y);
    ~ShuntCalView() override;

    // Reads the input's stored reading and its reference again.
    void takeReadings();

    const Number& reading() const { return reading_; }
    const Number& reference() const { return reference_; }
    TextBxView* readingBox() const { return readingBox_; }
    TextBxView* referenceBox() const { return referenceBox_; }

    void placeChildren() override;

protected:
    int applyChanges(MStatus* status) override;

private:
    void build();

    ObjectRef<DCInput> input_;
    Number reading_;
    Number reference_;
    StrTextBox* valueLabel_ = nullptr;
    StrTextBox* referenceLabel_ = nullptr;
    TextBxView* readingBox_ = nullptr;
    TextBxView* referenceBox_ = nullptr;
    StrTextBox* readingUnit_ = nullptr;
    StrTextBox* referenceUnit_ = nullptr;
};
