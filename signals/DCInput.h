#pragma once
// DCInput: the input of a hardware input whose card is a DC transducer conditioner
// (input type 2). It owns its DCConditioner, offers the DC sensors of the sensor
// database, builds the input's sub-views, and runs the shunt calibration with the
// chosen shunt polarity, giving the reference reading to compare it with. Zeroing
// and the sensor assignment are those of every conditioned input.

#include "signals/CondInputSignal.h"

class DCConditioner;

class DCInput : public CondInputSignal
{
    CV_CLASS(DCInput)
public:
    // Shunt polarities.
    enum : long { ShuntPositive = 1, ShuntNegative = 2 };

    DCInput();
    DCInput(System* owner, short index, const Text* name, const Text* dimension, const Text* label,
            float fullScale, float offset, long polarity);
    // For a kind built on this one: the same steps without the registration with the System.
    DCInput(int, System* owner, short index, const Text* name, const Text* dimension, const Text* label,
            float fullScale, float offset, long polarity);
    ~DCInput() override;

    OneOfList* getSensorList() override;
    QWidget* makeView(QWidget* parent, int kind) override;
    // After the record is read: the card (a new one when the file held none) gets
    // the sensor again.
    void restoreAfterLoad();

    int onShuntPolarityChosen(ListItem& item, MStatus* status);
    // The fire callback of the "Shunt Cal" trigger.
    int onShuntCalFired(Trigger& trigger, MStatus* status);
    // The reading a good shunt calibration of the current range gives.
    float getShuntCalReference() const;
    DCConditioner* getDCConditioner() const;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    TwoState shuntPolarityChoice;
    Trigger shuntCalTrigger;
    long shuntPolarity = ShuntPositive;
    float lastShuntReading = 0.0f;

private:
    void initKind();
    void initNewKind();
    void connectCallbacks();
    void disconnectCallbacks();
    bool callbacksConnected_ = false;
};
