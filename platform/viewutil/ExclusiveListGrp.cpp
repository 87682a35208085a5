/*
 * Shows a choice as radio buttons that follow its names, selection and lock. No button is made
 * until createListButtons has stored the area and direction; after that choiceChanged compares
 * buttons and choice, rebuilds them when count or names differ, and sets marks and enabling. A
 * click goes through press to the choice, and choiceChanged then shows what the choice settled on.
 */
#include "platform/viewutil/ExclusiveListGrp.h"

#include "platform/parameters/MStatus.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/ViewsErrorManager.h"

#include <QPointer>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

CV_REGISTER(ExclusiveListGrp, CtrlGroupBox)

ExclusiveListGrp::ExclusiveListGrp() : ExclusiveListGrp(nullptr, Text(), VFrame(), nullptr) {}

ExclusiveListGrp::ExclusiveListGrp(OneOfList* choice, int titleId, const VFrame& frame, QWidget* parent)
    : ExclusiveListGrp(choice, Text::resource(titleId), frame, parent)
{
}

ExclusiveListGrp::ExclusiveListGrp(OneOfList* choice, const Text& title, const VFrame& frame, QWidget* parent)
    : CtrlGroupBox(title, frame, parent), choice_([this] { choiceChanged(); })
{
    choice_.bind(choice);
}

// buttons_ is declared after choice_ and would be destroyed before it, so the binding is released
// while the vector its callback reads still exists.
ExclusiveListGrp::~ExclusiveListGrp() { choice_.release(); }

OneOfList* ExclusiveListGrp::getChoice() const { return choice_.as<OneOfList>(); }

QRadioButton* ExclusiveListGrp::buttonAt(int index) const
{
    return index >= 0 && index < getNumButtons() ? buttons_[static_cast<size_t>(index)] : nullptr;
}

void ExclusiveListGrp::setup(OneOfList* choice) { choice_.bind(choice); }

void ExclusiveListGrp::createListButtons(double x, double y, double width, double height, int oneLine)
{
    area_[0] = x;
    area_[1] = y;
    area_[2] = width;
    area_[3] = height;
    oneLine_ = oneLine;
    created_ = true;
    // The rebuild is forced here: a new area or direction leaves the names as they were, and
    // choiceChanged alone would keep the old buttons.
    rebuildButtons();
    choiceChanged();
}

void ExclusiveListGrp::rebuildButtons()
{
    for (QRadioButton* b : buttons_)
        delete b->parentWidget(); // the VWindow holding it
    buttons_.clear();
    OneOfList* c = getChoice();
    if (!c || !created_)
        return;
    const int n = c->getCount();
    for (int i = 0; i < n; ++i) {
        // The area is shared out equally. With the default area and 4 items one under the other,
        // each is 0.6 / 4 = 0.15 high and item 2 starts at 0.3 + 2 * 0.15 = 0.6. An empty list
        // never gets here, so n is not zero.
        const double w = oneLine_ ? area_[2] / n : area_[2];
        const double h = oneLine_ ? area_[3] : area_[3] / n;
        const double bx = oneLine_ ? area_[0] + i * w : area_[0];
        const double by = oneLine_ ? area_[1] : area_[1] + i * h;
        auto* holder = new VWindow(VFrame::fractions(bx, by, w, h), this);
        auto* b = new QRadioButton(QString::fromStdU16String(c->getItemNameAt(i).str()), holder);
        // The marks follow the choice, not Qt's own exclusion. A click on the marked button
        // therefore unmarks it, until press puts the mark back through choiceChanged.
        b->setAutoExclusive(false);
        auto* fill = new QVBoxLayout(holder);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(b);
        holder->show();
        QObject::connect(b, &QRadioButton::clicked, this, [this, i] { press(i); });
        buttons_.push_back(b);
    }
    placeChildren();
}

void ExclusiveListGrp::choiceChanged()
{
    OneOfList* c = getChoice();
    bool same = c && c->getCount() == getNumButtons();
    for (int i = 0; same && i < getNumButtons(); ++i)
        same = buttons_[static_cast<size_t>(i)]->text() == QString::fromStdU16String(c->getItemNameAt(i).str());
    if (!same)
        rebuildButtons();
    for (int i = 0; i < getNumButtons(); ++i) {
        QRadioButton* b = buttons_[static_cast<size_t>(i)];
        const QSignalBlocker block(b);
        b->setChecked(c && c->getSelectedIndex() == i);
        b->setEnabled(c && !c->isLocked());
    }
}

int ExclusiveListGrp::press(int index)
{
    OneOfList* c = getChoice();
    if (!c || c->isLocked() || index < 0 || index >= c->getCount())
        return 0;
    MStatus status;
    // Selecting may set off changes that delete this group; the result is then returned without
    // touching a member.
    QPointer<ExclusiveListGrp> self(this);
    const int taken = c->setSelectedIndex(index, &status);
    if (!self)
        return taken;
    // This runs after a refusal too, to take back the mark the click itself has set.
    choiceChanged();
    if (!taken && !status.isOk())
        ViewsErrorManager::displayWinModal(this, status);
    return taken;
}
