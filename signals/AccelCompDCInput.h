#pragma once
// AccelCompDCInput: a DC conditioned input on one of the channels of the
// acceleration-compensation card. Besides everything a DC input does, it sends the
// channel's compensation gain and polarity to the card (its AccelCompSettings).

#include "signals/AccelCompSettings.h"
#include "signals/DCInput.h"

class AccelCompDCInput : public DCInput
{
    CV_CLASS(AccelCompDCInput)
public:
    AccelCompDCInput();
    AccelCompDCInput(System* owner, short index, const Text* name, const Text* dimension, const Text* label,
                      float fullScale, float offset, long polarity);
    AccelCompDCInput(int, System* owner, short index, const Text* name, const Text* dimension,
                      const Text* label, float fullScale, float offset, long polarity);
    ~AccelCompDCInput() override;

    QWidget* makeView(QWidget* parent, int kind) override;
    int hydraulicsOnChanged(long on) override;
    int getErrorStatus(MStatus* out) override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    // The compensation gain and polarity (`accel.accelGain`, `accel.accelPolarityChoice`
    // are bound by the acceleration-compensation view).
    AccelCompSettings accel;

private:
    void initAccel();
};
