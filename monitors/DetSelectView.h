#pragma once
// DetSelectView: the "Detectors" radio group at the top of the detector display:
// Limits (the input signals' limit detectors) or Control (the channels' detectors).

#include "platform/viewutil/ExclusiveListGrp.h"

class DetSelectView : public ExclusiveListGrp
{
    CV_CLASS(DetSelectView)
public:
    DetSelectView();
    DetSelectView(OneOfList* choice, QWidget* parent, int width, int height);
    ~DetSelectView() override;

    // Follows the choice `model` (a OneOfList) in place of the one it shows.
    bool rebind(VObject* model) override;
};
