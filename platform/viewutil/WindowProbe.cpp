#include "platform/viewutil/WindowProbe.h"

#include "platform/viewutil/CheckBoxView.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TrigButton.h"
#include "platform/viewutil/VButton.h"
#include "platform/viewutil/VfyEditLineView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>

#include <limits>

namespace {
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

// Labels match without their & mnemonics.
bool sameLabel(const Text& a, const Text& b)
{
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
    const std::vector<VWindow*> windows = windowsIn(window_);
    for (VWindow* w : windows)
        if (!dynamic_cast<StrTextBox*>(w) && sameLabel(ownLabel(w), label))
            return w;
    for (VWindow* w : windows) {
        auto* l = dynamic_cast<StrTextBox*>(w);
        if (!l || !sameLabel(l->getText(), label))
            continue;
        const QRect lr(l->mapTo(window_, QPoint(0, 0)), l->size());
        VWindow* best = nullptr;
        int bestDistance = std::numeric_limits<int>::max();
        for (VWindow* c : windows) {
            if (!dynamic_cast<VControl*>(c) && !dynamic_cast<VButton*>(c))
                continue;
            if (c->parentWidget() != l->parentWidget())
                continue;
            const QRect cr(c->mapTo(window_, QPoint(0, 0)), c->size());
            const int dy = std::abs(cr.center().y() - lr.center().y());
            const int dx = cr.left() - lr.right();
            if (dx < -2 || dy > std::max(lr.height(), cr.height()) / 2)
                continue;
            if (dx < bestDistance && c->isVisible() == l->isVisible()) {
                bestDistance = dx;
                best = c;
            }
        }
        if (best)
            return best;
    }
    return nullptr;
}

bool WindowProbe::type(VWindow* control, const Text& text) const
{
    auto* line = dynamic_cast<VfyEditLineView*>(control);
    if (!line || !line->isEnabled() || line->lineEdit()->isReadOnly())
        return false;
    line->lineEdit()->setText(QString::fromStdU16String(text.str()));
    return line->commit() != 0;
}

bool WindowProbe::pick(VWindow* control, const Text& itemName) const
{
    auto* box = dynamic_cast<ChoiceBox*>(control);
    if (!box || !box->comboBox()->isEnabled())
        return false;
    const int index = box->comboBox()->findText(QString::fromStdU16String(itemName.str()));
    if (index < 0)
        return false;
    return box->choose(index) != 0;
}

bool WindowProbe::click(VWindow* control) const
{
    if (!control || !control->isEnabled())
        return false;
    if (auto* b = dynamic_cast<VButton*>(control)) {
        b->press();
        return true;
    }
    if (auto* t = dynamic_cast<TrigButton*>(control))
        return t->press() != 0;
    if (auto* c = dynamic_cast<CheckBoxView*>(control)) {
        if (!c->checkBox()->isEnabled())
            return false;
        c->click();
        return true;
    }
    return false;
}

bool WindowProbe::savePng(const QString& path) const
{
    if (!window_)
        return false;
    if (!window_->isVisible())
        window_->show();
    QApplication::processEvents();
    return window_->grab().save(path, "PNG");
}
