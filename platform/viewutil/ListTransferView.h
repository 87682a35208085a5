#pragma once
// ListTransferView: two lists over a ManyOfList: on the left the items not chosen
// ("available"), on the right the chosen ones in their order ("selected"), with
// buttons that move the marked item across. Each move asks the ManyOfList, which
// the model may refuse. Follows the list and the selection.

#include "platform/viewutil/VControl.h"

class ManyOfList;
class QListWidget;
class QPushButton;

class ListTransferView : public VControl
{
    CV_CLASS(ListTransferView)
public:
    ListTransferView();
    ListTransferView(ManyOfList* choice, const VFrame& frame, QWidget* parent, int style = 0);
    ~ListTransferView() override;

    void setup(ManyOfList* choice);
    void setTitles(const Text& left, const Text& right);
    void setTitles(int leftId, int rightId) { setTitles(Text::resource(leftId), Text::resource(rightId)); }

    QListWidget* availableList() const { return available_; }
    QListWidget* selectedList() const { return selected_; }
    // Moves the available item named `name` to the selection, or back; 1 when taken.
    int addItem(const Text& name);
    int removeItem(const Text& name);

    void refresh() override;
    void placeChildren() override;

private:
    QWidget* panel_;
    QListWidget* available_;
    QListWidget* selected_;
    QPushButton* add_;
    QPushButton* remove_;
    class QLabel* leftTitle_;
    class QLabel* rightTitle_;
};
