#pragma once
// PidfEditView: the "PIDF Mode Definition" group: command source, feedback and the external
// source of a PIDF mode.

#include "editors/control/ModeDefinitionView.h"

class PIDF;

class PidfEditView : public ModeDefinitionView
{
    CV_CLASS(PidfEditView)
public:
    PidfEditView();
    PidfEditView(PIDF* mode, QWidget* parent, int width, int height);
    ~PidfEditView() override;

    // Kept over File > Open: shows `model`, a PIDF mode.
    bool rebind(VObject* model) override;
};
