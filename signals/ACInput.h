#pragma once
// ACInput: the input of a hardware input whose card is an AC transducer conditioner
// (input type 1). It owns its ACConditioner, offers the AC sensors of the sensor
// database and builds the input's sub-views; zeroing and the sensor assignment are
// those of every conditioned input.

#include "signals/CondInputSignal.h"

class ACInput : public CondInputSignal
{
    CV_CLASS(ACInput)
public:
    ACInput();
    ACInput(System* owner, short index, const Text* name, const Text* dimension, const Text* label,
            float fullScale, float offset, long polarity);
    // For a kind built on this one: the same steps without the registration with the System.
    ACInput(int, System* owner, short index, const Text* name, const Text* dimension, const Text* label,
            float fullScale, float offset, long polarity);
    ~ACInput() override;

    OneOfList* getSensorList() override;
    QWidget* makeView(QWidget* parent, int kind) override;
    // After the record is read: the card (a new one when the file held none) gets
    // the sensor again.
    void restoreAfterLoad();

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    void initKind();
    void initNewKind();
};
