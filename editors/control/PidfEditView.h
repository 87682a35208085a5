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
};
