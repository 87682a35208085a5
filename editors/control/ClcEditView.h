#pragma once
// ClcEditView: the "CLC Mode Definition" group: command source, feedback and the
// limit channel of a CLC mode (locked by the mode unless the command source is Pod).

#include "editors/control/ModeDefinitionView.h"

class CLC;

class ClcEditView : public ModeDefinitionView
{
    CV_CLASS(ClcEditView)
public:
    ClcEditView();
    ClcEditView(CLC* mode, QWidget* parent, int width, int height);
    ~ClcEditView() override;

    // Kept over File > Open: shows `model`, a CLC mode.
    bool rebind(VObject* model) override;
};
