/*
 * Walks the widget tree under one window to find controls, works them by calling their own methods
 * or sending Qt events, and measures how they are laid out. The searches share one helper that
 * lists the VWindows of a tree, and one rule for what stands beside what on a line. The window
 * pointer is the only state and is never written here, so results are gathered afresh on each call
 * and reflect the tree at that moment. Pictures and layout checks first let the window settle,
 * because geometry read while a window manager is still answering may be an intermediate one.
 */
#include "platform/viewutil/WindowProbe.h"

#include "platform/viewutil/CheckBoxView.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/LabelRoom.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextEntry.h"
#include "platform/viewutil/TrigButton.h"
#include "platform/viewutil/VButton.h"
#include "platform/viewutil/VfyEditLineView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QThread>
#include <QWindow>

#include <limits>
#include <optional>

namespace {
// Puts `top` itself first when it is a VWindow, then its descendants at every depth. `top` must
// not be null: the callers test window_ before they call.
std::vector<VWindow*> windowsIn(QWidget* top)
{
    std::vector<VWindow*> out;
    if (auto* w = dynamic_cast<VWindow*>(top))
        out.push_back(w);
    for (QWidget* child : top->findChildren<QWidget*>())
        if (auto* w = dynamic_cast<VWindow*>(child))
            out.push_back(w);
    return out;
}

// The text a control carries itself. Kinds not listed give an empty text, a StrTextBox among them:
// byLabel treats its text as a caption for a neighbour instead.
Text ownLabel(VWindow* w)
{
    if (auto* b = dynamic_cast<VButton*>(w))
        return b->label();
    if (auto* t = dynamic_cast<TrigButton*>(w))
        return t->getButtonText();
    if (auto* c = dynamic_cast<CheckBoxView*>(w))
        return Text(c->checkBox()->text().toStdU16String());
    if (auto* g = dynamic_cast<CtrlGroupBox*>(w))
        return g->groupTitle();
    return Text();
}

// How far `right` stands right of `left` when the two stand on one line; none when
// they do not.
std::optional<int> distanceOnLine(const QRect& left, const QRect& right)
{
    // QRect::right() is left + width - 1, so widgets that touch have dx 1. A label at x 10, 50
    // wide, ends at 59: a control at 64 gives 5, one at 57 gives -2 and still counts, one at 56
    // gives -3 and does not. Vertically the centres may differ by half the taller height, 12
    // pixels for heights 20 and 24.
    const int dy = std::abs(right.center().y() - left.center().y());
    const int dx = right.left() - left.right();
    if (dx < -2 || dy > std::max(left.height(), right.height()) / 2)
        return std::nullopt;
    return dx;
}

// Labels match without their & mnemonics.
bool sameLabel(const Text& a, const Text& b)
{
    // Drops every ampersand, doubled ones too, so "A && B" and "A & B" compare equal.
    // withoutMnemonics below keeps a doubled one as a single character, since it measures what is
    // drawn.
    auto strip = [](const Text& t) {
        std::u16string s;
        for (char16_t c : t.str())
            if (c != u'&')
                s += c;
        return s;
    };
    return strip(a) == strip(b);
}
} // namespace

std::vector<VWindow*> WindowProbe::byClass(const VClass& cls) const
{
    // Without a window the result is empty, which all() and byParameter pass on as nothing found.
    std::vector<VWindow*> out;
    if (!window_)
        return out;
    for (VWindow* w : windowsIn(window_))
        if (w->isA(&cls))
            out.push_back(w);
    return out;
}

VControl* WindowProbe::byParameter(const Parameter* parameter) const
{
    // A null parameter is turned away first; otherwise it would match any control whose
    // getParameter() is null.
    if (!parameter)
        return nullptr;
    for (VControl* c : all<VControl>())
        if (c->getParameter() == parameter)
            return c;
    return nullptr;
}

VWindow* WindowProbe::byLabel(const Text& label) const
{
    if (!window_)
        return nullptr;
    // Two passes over one list: a control's own text wins over a caption beside it, wherever the
    // two stand in the list. StrTextBoxes are left out of the first pass so that the caption
    // itself is not returned as the control.
    const std::vector<VWindow*> windows = windowsIn(window_);
    for (VWindow* w : windows)
        if (!dynamic_cast<StrTextBox*>(w) && sameLabel(ownLabel(w), label))
            return w;
    for (VWindow* w : windows) {
        auto* l = dynamic_cast<StrTextBox*>(w);
        if (!l || !sameLabel(l->getText(), label))
            continue;
        // Both rectangles are mapped into window_, so their distances are in one coordinate
        // system.
        const QRect lr(l->mapTo(window_, QPoint(0, 0)), l->size());
        VWindow* best = nullptr;
        int bestDistance = std::numeric_limits<int>::max();
        for (VWindow* c : windows) {
            if (!dynamic_cast<VControl*>(c) && !dynamic_cast<VButton*>(c))
                continue;
            // Only controls with the same parent as the label qualify, so a label in one group
            // never names a control in the next one.
            if (c->parentWidget() != l->parentWidget())
                continue;
            const QRect cr(c->mapTo(window_, QPoint(0, 0)), c->size());
            const std::optional<int> dx = distanceOnLine(lr, cr);
            // Visibility must match, not be true: a label on a hidden page still finds its hidden
            // control, but a visible label does not pick a hidden one. The strict comparison keeps
            // the earlier control when two are equally near.
            if (dx && *dx < bestDistance && c->isVisible() == l->isVisible()) {
                bestDistance = *dx;
                best = c;
            }
        }
        // A label with no control on its line does not end the search; a later label with the same
        // text may have one.
        if (best)
            return best;
    }
    return nullptr;
}

Text WindowProbe::labelOf(VWindow* control) const
{
    // `control` must be window_ or stand inside it, as QWidget::mapTo needs an ancestor to map to.
    // Unlike byLabel, the search below takes visible labels only.
    if (!window_ || !control)
        return Text();
    // The nearest label left of it on its line, in its parent.
    const QRect cr(control->mapTo(window_, QPoint(0, 0)), control->size());
    StrTextBox* best = nullptr;
    int bestDistance = std::numeric_limits<int>::max();
    for (VWindow* w : windowsIn(window_)) {
        auto* l = dynamic_cast<StrTextBox*>(w);
        if (!l || l->parentWidget() != control->parentWidget() || !l->isVisible())
            continue;
        const QRect lr(l->mapTo(window_, QPoint(0, 0)), l->size());
        const std::optional<int> dx = distanceOnLine(lr, cr);
        if (dx && *dx < bestDistance) {
            bestDistance = *dx;
            best = l;
        }
    }
    if (best)
        return best->getText();
    // Else the title of the group it stands in.
    for (QWidget* p = control->parentWidget(); p && p != window_->parentWidget(); p = p->parentWidget())
        if (auto* g = dynamic_cast<CtrlGroupBox*>(p); g && !g->groupTitle().isEmpty())
            return g->groupTitle();
    return Text();
}

bool WindowProbe::type(VWindow* control, const Text& text) const
{
    // Replaces the whole content instead of sending keys, then commits, and the commit's result is
    // the answer. A refused commit returns false without the former text being put back here. A
    // null control fails both casts and gives false.
    if (auto* entry = dynamic_cast<TextEntry*>(control)) {
        if (!entry->isEnabled() || entry->editor()->isReadOnly())
            return false;
        entry->editor()->setPlainText(QString::fromStdU16String(text.str()));
        return entry->commit() != 0;
    }
    auto* line = dynamic_cast<VfyEditLineView*>(control);
    if (!line || !line->isEnabled() || line->lineEdit()->isReadOnly())
        return false;
    // QLineEdit::setText does not run the validator and emits textChanged but not textEdited, so
    // code that listens only for textEdited does not see this change.
    line->lineEdit()->setText(QString::fromStdU16String(text.str()));
    return line->commit() != 0;
}

bool WindowProbe::activate() const
{
    if (!window_)
        return false;
    QWidget* top = window_->window();
    top->show();
    top->raise();
    top->activateWindow();
    // One pass of the event loop only: a window manager that grants activation later still gives
    // false here.
    QCoreApplication::processEvents();
    return top->isActiveWindow();
}

void WindowProbe::pressKey(int key, Qt::KeyboardModifiers modifiers, QWidget* at) const
{
    QWidget* target = at ? at : QApplication::focusWidget();
    if (!target)
        return;
    // The event carries no text, so it suits keys such as Tab, Return or the arrows; a letter key
    // sent this way inserts nothing in a line edit. Use type() for content.
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    // The press may move the focus, as Tab does, and a real keyboard's release then goes to the
    // newly focused widget. This holds for a press sent to `at` too.
    if (QApplication::focusWidget())
        target = QApplication::focusWidget();
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
}

void WindowProbe::turnWheel(QWidget* control, int notches) const
{
    if (!control)
        return;
    // The innermost widget under the pointer gets it, as from the window system.
    const QPoint middle = control->rect().center();
    QWidget* target = control->childAt(middle);
    if (!target)
        target = control;
    // The position must be in the receiving widget's own coordinates. Qt counts 120 units for one
    // wheel step, so notches = -2 sends -240.
    const QPointF at = target->mapFrom(control, middle);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

QWidget* WindowProbe::focused() const
{
    QWidget* focus = QApplication::focusWidget();
    // Judged against the top-level window, so focus beside window_ in the same top-level counts.
    // Focus on the top-level itself gives none, as a widget is not its own ancestor.
    return focus && window_ && window_->window()->isAncestorOf(focus) ? focus : nullptr;
}

bool WindowProbe::pick(VWindow* control, const Text& itemName) const
{
    auto* box = dynamic_cast<ChoiceBox*>(control);
    if (!box || !box->comboBox()->isEnabled())
        return false;
    // findText matches the whole text and its case by default and returns the first of several
    // equal items, or -1.
    const int index = box->comboBox()->findText(QString::fromStdU16String(itemName.str()));
    if (index < 0)
        return false;
    return box->choose(index) != 0;
}

bool WindowProbe::click(VWindow* control) const
{
    // Calls the control's own press or click instead of sending mouse events, so a control that is
    // hidden or covered can be clicked too; only being disabled stops it.
    if (!control || !control->isEnabled())
        return false;
    if (auto* b = dynamic_cast<VButton*>(control)) {
        b->press();
        return true;
    }
    if (auto* t = dynamic_cast<TrigButton*>(control))
        return t->press() != 0;
    if (auto* c = dynamic_cast<CheckBoxView*>(control)) {
        // The inner check box can be disabled while the view around it is enabled, so both are
        // tested.
        if (!c->checkBox()->isEnabled())
            return false;
        c->click();
        return true;
    }
    return false;
}

void WindowProbe::settle() const
{
    QApplication::processEvents();
    if (!window_ || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    QWidget* top = window_->window();
    // A hidden window is never exposed and would use up the whole time limit below.
    if (!top->isVisible())
        return;
    // The window manager answers in its own time: the window has settled once it is
    // exposed and a few round trips with the window system in a row bring it no
    // other geometry. Bounded, so that a window the manager never maps cannot hang.
    constexpr int kQuietRounds = 3;
    constexpr int kLimitMs = 3000;
    QElapsedTimer clock;
    clock.start();
    QRect last;
    int quiet = 0;
    // The first round compares with an empty rectangle and so does not count: with an unchanging
    // geometry the counts run 0, 1, 2, 3 and the loop ends after four rounds, at least 20 ms. Any
    // change or loss of exposure starts the count again. Reaching the limit is not reported to the
    // caller.
    while (quiet < kQuietRounds && clock.elapsed() < kLimitMs) {
        QThread::msleep(5);
        QGuiApplication::sync();
        QApplication::processEvents();
        const QWindow* handle = top->windowHandle();
        // The frame's geometry, not the client area's, so that the arrival of the decoration
        // counts as a change as well.
        const QRect now = top->frameGeometry();
        const bool exposed = handle && handle->isExposed();
        quiet = exposed && now == last ? quiet + 1 : 0;
        last = now;
    }
}

bool WindowProbe::savePng(const QString& path) const
{
    if (!window_)
        return false;
    // Showing comes before settle(), which returns at once for a hidden window. The window stays
    // shown afterwards.
    if (!window_->isVisible())
        window_->show();
    settle();
    // grab() renders the widget and its children, so the window manager's title bar is not in the
    // picture. The format is PNG whatever the path's extension.
    return window_->grab().save(path, "PNG");
}

namespace {
// Names a widget in a problem line: its class, then its text in quotes if it has one, as in
// QPushButton "OK". Mnemonic ampersands are left in.
QString describe(const QWidget* w)
{
    QString name;
    if (const auto* v = dynamic_cast<const VWindow*>(w))
        name = QString::fromLatin1(v->iam()->name());
    else
        name = QString::fromLatin1(w->metaObject()->className());
    QString text;
    if (const auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    else if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (const auto* g = qobject_cast<const QGroupBox*>(w))
        text = g->title();
    if (!text.isEmpty())
        name += QStringLiteral(" \"") + text + QStringLiteral("\"");
    return name;
}

QString withoutMnemonics(QString text)
{
    // Doubled ampersands are parked on a control character while the single ones are removed:
    // "Save && &Exit" becomes "Save & Exit". Removing the single ones first would delete the
    // literal one as well.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// The width the widget's text needs on one line, 0 when it has none to fit.
int textWidth(const QWidget* w)
{
    const QFontMetrics fm(w->font());
    // The longest line decides, as text with line breaks is drawn on several lines.
    auto widest = [&](const QString& text) {
        int out = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            out = std::max(out, fm.horizontalAdvance(line));
        return out;
    };
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        // A wrapping label has no one-line width to demand, and rich text holds markup that would
        // be measured as if it were shown.
        if (l->wordWrap() || l->text().isEmpty() || l->textFormat() == Qt::RichText)
            return 0;
        return LabelRoom::width(*l, l->text());
    }
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
        if (b->text().isEmpty())
            return 0;
        int extra = 6;
        // A check box or radio button needs room for its indicator and the gap after it instead of
        // the fixed 6 pixels: with an indicator of 13, a gap of 6 and a text of 40, it needs 59.
        if (b->inherits("QCheckBox") || b->inherits("QRadioButton"))
            extra = b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
                    b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
        return widest(withoutMnemonics(b->text())) + extra;
    }
    if (const auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title().isEmpty() ? 0 : widest(withoutMnemonics(g->title())) + 12;
    return 0;
}

// Whether the layout checks judge this widget at all; it has nothing to do with a check box's
// state. Scroll bars, viewports and other helpers of Qt's are passed over.
bool checked(const QWidget* w)
{
    return dynamic_cast<const VWindow*>(w) || qobject_cast<const QLabel*>(w) ||
           qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QGroupBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w);
}

// The height the widget's text needs to show whole (its font's line height, with
// the frame and margins of the widget kind), 0 when it shows no text to fit.
int textHeight(const QWidget* w)
{
    const QFontMetrics fm(w->font());
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().isEmpty() || l->wordWrap() || l->textFormat() == Qt::RichText)
            return 0;
        // The number of lines is the line breaks plus one.
        return LabelRoom::height(*l, static_cast<int>(l->text().count(QLatin1Char('\n'))) + 1);
    }
    // An entry or choice: its line of text inside the frame the style draws.
    const int frame = 2 * w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text().isEmpty() && e->placeholderText().isEmpty() ? 0 : fm.height() + (e->hasFrame() ? frame : 0);
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText().isEmpty() ? 0 : fm.height() + frame;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text().isEmpty() ? 0 : fm.height();
    return 0;
}

// A text may lose a pixel above and below unseen: the line height holds room
// over the tallest glyphs.
constexpr int kTextHeightSlack = 2;

// The scroll area whose scrolled contents hold `w` (the contents themselves
// included), none when it stands in no scroll area of the window.
const QScrollArea* scrolledIn(const QWidget* w, const QWidget* top)
{
    // Finds the innermost such area. A widget that belongs to the area but not to its contents,
    // such as a corner widget, does not count as scrolled, and the walk goes on outwards.
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (const auto* area = qobject_cast<const QScrollArea*>(p);
            area && area->widget() && (area->widget() == w || area->widget()->isAncestorOf(w)))
            return area;
    return nullptr;
}

// Whether the operator can scroll every part of the area's contents into view: where
// the contents are larger than the view, a scroll bar shows that reaches them.
bool scrollsToAll(const QScrollArea* area)
{
    // The area must have a contents widget; the caller tests that first. Contents 500 high in a
    // view of 300 need a scroll maximum of at least 200. The policy is tested as well because a
    // bar that is switched off can still have a range.
    const QSize contents = area->widget()->size();
    const QSize view = area->viewport()->size();
    const QScrollBar* across = area->horizontalScrollBar();
    const QScrollBar* down = area->verticalScrollBar();
    return (contents.width() <= view.width() || (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
                                                 across->maximum() >= contents.width() - view.width())) &&
           (contents.height() <= view.height() || (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
                                                   down->maximum() >= contents.height() - view.height()));
}
} // namespace

std::vector<std::string> WindowProbe::geometryProblems(const QSize& screenSize) const
{
    std::vector<std::string> out;
    // A missing window is itself a problem line, so an empty result always means that the checks
    // ran.
    if (!window_)
        return {"no window"};
    settle();
    auto problem = [&](const QString& text) { out.push_back(text.toStdString()); };
    QWidget* top = window_->window();
    // A default QSize is invalid and selects the screen's available area, or 1024 x 768 when there
    // is no screen. A given size affects only the test for size; the test for position uses the
    // real screen.
    QSize screen = screenSize;
    if (!screen.isValid())
        screen = top->screen() ? top->screen()->availableGeometry().size() : QSize(1024, 768);
    const QRect frame = top->frameGeometry();
    if (frame.width() > screen.width() || frame.height() > screen.height())
        problem(QStringLiteral("window %1 x %2 is larger than the %3 x %4 screen")
                    .arg(frame.width())
                    .arg(frame.height())
                    .arg(screen.width())
                    .arg(screen.height()));
    if (const QScreen* s = top->screen(); s && !s->availableGeometry().contains(frame))
        problem(QStringLiteral("window at %1, %2 (%3 x %4) is not wholly on the screen")
                    .arg(frame.x())
                    .arg(frame.y())
                    .arg(frame.width())
                    .arg(frame.height()));
    const QList<QWidget*> all = top->findChildren<QWidget*>();
    for (QWidget* w : all) {
        // isVisibleTo(top) asks whether the widget would show if `top` did, so the layout can be
        // judged while the window is hidden, and pages not in front are skipped.
        if (w->isWindow() || !w->isVisibleTo(top) || !checked(w))
            continue;
        const QString name = describe(w);
        if (w->width() <= 0 || w->height() <= 0) {
            problem(name + QStringLiteral(" has no size"));
            // Without a size, the tests below would only report the same fault again.
            continue;
        }
        // A control in a window's scrolled contents lies in the contents, which the
        // operator scrolls to.
        const QScrollArea* area = scrolledIn(w, top);
        const QWidget* within = area ? area->widget() : top;
        const QRect inside(w->mapTo(within, QPoint(0, 0)), w->size());
        if (!within->rect().contains(inside)) {
            problem(name + QStringLiteral(" lies outside its window"));
        } else if (QWidget* p = w->parentWidget();
                   p && !p->rect().contains(w->geometry()) && !p->inherits("QScrollArea")) {
            problem(name + QStringLiteral(" lies outside ") + describe(p));
        }
        const int need = textWidth(w);
        if (need > w->width())
            problem(name + QStringLiteral(" is %1 px wide, its text needs %2").arg(w->width()).arg(need));
        const int needHigh = textHeight(w);
        // With a need of 18, a height of 16 passes and 15 is reported. A need of 0 gives -2 and
        // never reports.
        if (needHigh - kTextHeightSlack > w->height())
            problem(name + QStringLiteral(" is %1 px high, its text needs %2").arg(w->height()).arg(needHigh));
    }
    // Scrolled contents larger than their view: the operator scrolls to all of them.
    for (QScrollArea* area : top->findChildren<QScrollArea*>())
        if (area->widget() && area->isVisibleTo(top) && !scrollsToAll(area))
            problem(describe(area) + QStringLiteral(" cannot scroll to all it holds"));
    // Groups: a control in a titled frame stands inside it, clear of its title and
    // frame lines (the group's contents area).
    for (QWidget* w : all) {
        const auto* group = qobject_cast<const QGroupBox*>(w);
        if (!group || !group->isVisibleTo(top) || !w->parentWidget())
            continue;
        QRect inside = group->contentsRect();
        // contentsRect() is in the group's coordinates, while the siblings' geometry is in their
        // parent's. For a group at 10, 20 a contents area starting at 3, 15 moves to 13, 35.
        inside.translate(group->geometry().topLeft());
        const QRect frame = group->geometry();
        for (QObject* o : w->parentWidget()->children()) {
            auto* c = qobject_cast<QWidget*>(o);
            if (!c || c == w || c->isWindow() || !c->isVisibleTo(top) || !checked(c))
                continue;
            const QRect r = c->geometry();
            // A sibling wholly outside the frame belongs elsewhere and passes; one that touches
            // the frame must lie wholly in the contents area.
            if (r.intersects(frame) && !inside.contains(r))
                problem(describe(c) + QStringLiteral(" crosses the title or frame of ") + describe(w));
        }
        // Controls inside the group box itself (a plain group of Qt's).
        for (QObject* o : w->children()) {
            auto* c = qobject_cast<QWidget*>(o);
            if (!c || c->isWindow() || !c->isVisibleTo(top) || !checked(c))
                continue;
            // Here the controls are the group's children, so both rectangles are already in its
            // coordinates.
            if (!group->contentsRect().contains(c->geometry()))
                problem(describe(c) + QStringLiteral(" crosses the title or frame of ") + describe(w));
        }
    }
    // Siblings: framed windows of one parent must not cover one another.
    for (QWidget* parent : all + QList<QWidget*>{top}) {
        std::vector<QWidget*> kids;
        for (QObject* o : parent->children())
            if (auto* v = dynamic_cast<VWindow*>(o); v && !v->isWindow() && v->isVisibleTo(top))
                kids.push_back(v);
        // Starting j after i reports each overlapping pair once. Only VWindows with the same
        // direct parent are compared, and neighbours that merely touch do not intersect.
        for (size_t i = 0; i < kids.size(); ++i)
            for (size_t j = i + 1; j < kids.size(); ++j)
                if (kids[i]->geometry().intersects(kids[j]->geometry()))
                    problem(describe(kids[i]) + QStringLiteral(" overlaps ") + describe(kids[j]));
    }
    return out;
}
