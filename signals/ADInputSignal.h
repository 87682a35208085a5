#pragma once
// ADInputSignal: the base of every input read through an A/D channel (sensor inputs
// and calculated inputs): the A/D full scale and offset and the polarity, sent to the
// A/D channel, and whether the input is defined on the controller.

#include "platform/parameters/TwoState.h"
#include "signals/InputSignal.h"

class ADInputSignal : public InputSignal
{
    CV_CLASS(ADInputSignal)
public:
    ADInputSignal();
    ADInputSignal(System* owner, short index, const Text* name, const Text* dimension, const Text* label,
                  float fullScale, float offset, long polarity);
    ADInputSignal(int, System* owner, short index, const Text* name, const Text* dimension, const Text* label,
                  float fullScale, float offset, long polarity);
    ~ADInputSignal() override;

    virtual int setPolarity(long polarity, MStatus* status);
    // The controller receives the full scale divided by 10; the model keeps it undivided.
    virtual int setScale(float fullScale, float offset, MStatus* status);

    void setDefined(long defined) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    int setScaleAndPolarity(float fullScale, float offset, long polarity, MStatus* status);
    void readScale();
    long readPolarity();
    long readADSettings();
    int polaritySelectedCB(ListItem& item, MStatus* status);

    float adFullScale = 0.0f;
    float adOffset = 0.0f;
    TwoState polarityChoice;
    long polarity = 0;

protected:
    // Send the A/D polarity and range scale to the controller (called in the real
    // controller only; the status word tells whether they were taken): to the A/D
    // channel here, to the input's card in the kinds that have one. False when there
    // is nothing to send them to.
    virtual bool sendADPolarity(long polarity);
    virtual bool sendADScale(float fullScale, float offset);
    void initPolarityChoice();
    void connectPolarityCB();
    // The constructors' steps after the fields are set.
    void initAD();
};
