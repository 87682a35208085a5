#pragma once
// CascEditView: the "CASC Mode Definition" group: command source, the outer-loop
// feedback and the inner-loop feedback of a CASC mode.

#include "editors/control/ModeDefinitionView.h"

class CASC;

class CascEditView : public ModeDefinitionView
{
    CV_CLASS(CascEditView)
public:
    CascEditView();
    CascEditView(CASC* mode, QWidget* parent, int width, int height);
    ~CascEditView() override;

    // Kept over File > Open: shows `model`, a CASC mode.
    bool rebind(VObject* model) override;
};
