/*
 * Holds controls as a group and, for the titled kind, draws a QGroupBox around them. That box is
 * not the controls' parent but a child of the same window, lying behind them. Its contents
 * rectangle gives the area the controls are placed in, so placeChildren must size the box before
 * the base class places anything. A bound title comes in through titleChanged and setGroupTitle,
 * which places the controls again.
 */
#include "platform/viewutil/CtrlContainer.h"

#include "platform/parameters/OneOfList.h"
#include "platform/parameters/TextParm.h"

#include <QGroupBox>

CV_REGISTER(CtrlContainer, VWindow)
CV_REGISTER(CtrlGroupBox, CtrlContainer)

CtrlContainer::CtrlContainer() : CtrlContainer(VFrame(), nullptr) {}

CtrlContainer::CtrlContainer(const VFrame& frame, QWidget* parent, int) : VWindow(parent)
{
    // A group is no stop of its own for Tab: its title takes no focus, its controls do.
    setFocusPolicy(Qt::NoFocus);
    if (!frame.isEmpty())
        setFrame(frame);
}

CtrlContainer::~CtrlContainer() = default;

void CtrlContainer::setContainerFont(const VFont* font) { setViewFont(font); }

// Takes the next widget in Qt's focus chain and gives it the focus only if it lies inside this
// container. In a container without children the chain leads outside, and the focus stays where it
// is.
void CtrlContainer::givenFocus()
{
    if (QWidget* next = nextInFocusChain(); next && isAncestorOf(next))
        next->setFocus(Qt::TabFocusReason);
}

void CtrlContainer::focusInEvent(QFocusEvent* event)
{
    VWindow::focusInEvent(event);
    givenFocus();
}

CtrlGroupBox::CtrlGroupBox() : CtrlGroupBox(Text(), VFrame(), nullptr) {}

CtrlGroupBox::CtrlGroupBox(int titleId, const VFrame& frame, QWidget* parent)
    : CtrlGroupBox(Text::resource(titleId), frame, parent)
{
}

CtrlGroupBox::CtrlGroupBox(const Text& title, const VFrame& frame, QWidget* parent)
    : CtrlContainer(frame, parent), title_([this] { titleChanged(); })
{
    // The box has to exist before the title is set, because setGroupTitle uses box_ without
    // checking it.
    makeBox();
    setGroupTitle(title);
}

CtrlGroupBox::CtrlGroupBox(TextParm* title, const VFrame& frame, QWidget* parent)
    : CtrlGroupBox(Text(), frame, parent)
{
    setupTitle(title);
}

CtrlGroupBox::CtrlGroupBox(OneOfList* title, const VFrame& frame, QWidget* parent)
    : CtrlGroupBox(Text(), frame, parent)
{
    setupTitle(title);
}

CtrlGroupBox::~CtrlGroupBox() = default;

void CtrlGroupBox::makeBox()
{
    box_ = new QGroupBox(this);
    // The box fills the whole window, so it goes to the bottom of the stack to keep it from
    // covering the controls.
    box_->lower();
    box_->setGeometry(rect());
}

void CtrlGroupBox::setGroupTitle(const Text& title)
{
    const QString text = QString::fromStdU16String(title.str());
    if (box_->title() == text)
        return;
    // A title takes a line above the frame, none takes none: the controls follow.
    box_->setTitle(text);
    placeChildren();
}

Text CtrlGroupBox::groupTitle() const { return Text(box_->title().toStdU16String()); }

void CtrlGroupBox::setupTitle(TextParm* title) { title_.bind(title); }

void CtrlGroupBox::setupTitle(OneOfList* title) { title_.bind(title); }

void CtrlGroupBox::titleChanged()
{
    if (auto* t = title_.as<TextParm>())
        setGroupTitle(t->gets());
    else if (auto* c = title_.as<OneOfList>())
        setGroupTitle(c->getSelectedName());
}

void CtrlGroupBox::placeChildren()
{
    if (box_)
        box_->setGeometry(rect());
    CtrlContainer::placeChildren();
}

QSize CtrlGroupBox::childAreaSize() const
{
    // Before makeBox has run, the whole window counts as the area. In a window smaller than the
    // box's margins the contents size can turn negative; expandedTo raises it to zero, so -4 by 10
    // becomes 0 by 10.
    return box_ ? box_->contentsRect().size().expandedTo(QSize(0, 0)) : size();
}

QPoint CtrlGroupBox::childAreaOrigin() const { return box_ ? box_->contentsRect().topLeft() : QPoint(0, 0); }
