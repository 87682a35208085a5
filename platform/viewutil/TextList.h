#pragma once
// TextList: a read-only list of the item names of a GenList, following the
// list's changes.

#include "platform/viewutil/VControl.h"

class GenList;
class QListWidget;

class TextList : public VControl
{
    CV_CLASS(TextList)
public:
    TextList();
    TextList(GenList* list, const VFrame& frame, QWidget* parent, int style = 0);
    ~TextList() override;

    void setup(GenList* list);
    // Follows the list's contents too (see setup).
    void rebindParameter(Parameter* parameter) override;
    QListWidget* listWidget() const;
    std::vector<Text> shownNames() const;

    void refresh() override;

private:
    int listChangedCB(GenList& list, MStatus* status);
    GenList* followed_ = nullptr;
};
