#pragma once
// SpanMeanMeter: meter kind 3, "Span/Mean": the peak/valley pair of one input signal
// shown as its span and its mean.

#include "displays/PeakValleyMeter.h"

class SpanMeanMeter : public PeakValleyMeter
{
    CV_CLASS(SpanMeanMeter)
public:
    SpanMeanMeter();
    SpanMeanMeter(System* owner, short meterNumber);
    ~SpanMeanMeter() override;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    void showPair(float high, float low) override;
};
