#include "platform/parameters/Callback.h"
#include "platform/parameters/CallbackList.h"
#include "platform/parameters/GenList.h"
#include "platform/parameters/ListItem.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/TextParm.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/ViewManager.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <memory>

#include <gtest/gtest.h>

// A window manager that follows the object held by the selected slot holder: the
// window's own definition group is rebound to the object, and the object's class
// supplies the last row. The holders replace their object when their type changes.

namespace {

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class Gadget;

// The definition sub-view a gadget's class supplies: one read-only field bound to
// the gadget's setting.
class GadgetView : public CtrlGroupBox
{
public:
    GadgetView(Gadget* gadget, VWindow* parent);
    Gadget* model;
    TextBxView* setting;
};

// A model object held by a slot holder. `kind` stands for its class.
class Gadget : public Parameter
{
public:
    Gadget(int k, const Text& labelText, const Text& settingText) : kind(k), label(labelText), setting(settingText)
    {
        ++alive;
    }
    ~Gadget() override { --alive; }

    VWindow* makeView(VWindow* parent) { return kind == 0 ? nullptr : new GadgetView(this, parent); }

    int kind;
    TextParm label;
    TextParm setting;
    static inline int alive = 0;
};

GadgetView::GadgetView(Gadget* gadget, VWindow* parent)
    : CtrlGroupBox(Text(u"Gadget"), VFrame::fromSize(290, 40), parent), model(gadget),
      setting(new TextBxView(&gadget->setting, VFrame::fromSize(200, 12), this))
{
}

// A slot holder: owns one gadget; a change of type makes a gadget of the new kind,
// tells the followers about the new one and only then deletes the old one.
class Holder : public Parameter
{
public:
    using ReplacedCB = Callback1Ptr<int, Gadget*>;

    Holder(int kind, const Text& label, const Text& setting) : gadget_(new Gadget(kind, label, setting)) {}
    ~Holder() override { delete gadget_; }

    Gadget* getObject() const { return gadget_; }
    void setType(int kind, const Text& label, const Text& setting)
    {
        if (kind == gadget_->kind)
            return;
        Gadget* old = gadget_;
        gadget_ = new Gadget(kind, label, setting);
        replaced_.fire(gadget_);
        delete old;
    }
    void conReplacedCB(const ReplacedCB& cb) { replaced_.add(cb); }
    void disconReplacedCB(const ReplacedCB& cb) { replaced_.disconnect(cb); }
    int followers() const { return replaced_.getCount(); }

private:
    Gadget* gadget_;
    CallbackList<Gadget*> replaced_;
};

// The window's own definition group, rebound to whichever gadget is selected.
class DefinitionGroup : public CtrlGroupBox
{
public:
    explicit DefinitionGroup(VWindow* parent)
        : CtrlGroupBox(Text(u"Definition"), VFrame::fromSize(290, 58), parent),
          label(new TextBxView(VFrame::fromSize(200, 12), this))
    {
    }
    void bindModel(Gadget* gadget)
    {
        model = gadget;
        label->setupText(gadget ? &gadget->label : nullptr);
    }
    Gadget* model = nullptr;
    TextBxView* label;
};

class GadgetEditor : public ViewManager
{
public:
    static constexpr int kFixedRows = 2; // selector, definition group

    explicit GadgetEditor(GenList* holders)
    {
        setCaption(Text(u"Edit Gadgets"));
        choice.setSelectCB(this, &GadgetEditor::holderSelectedCB);
        choice.setList(holders);
    }
    ~GadgetEditor() override
    {
        destroyWindow();
        choice.clearSelectCB();
        if (holder)
            holder->disconReplacedCB(replacedCB());
    }

    int createWindow() override
    {
        new OrderedAppView(this, getFrame());
        initWindowParms();
        build = 1;
        buildContents();
        getWindow()->setEnabled(true);
        return 1;
    }
    int viewClosed() override
    {
        build = 1;
        return ViewManager::viewClosed();
    }

    OrderedAppView* view() const { return static_cast<OrderedAppView*>(getWindow()); }

    void buildContents()
    {
        if (!build)
            return;
        build = 0;
        ++builds;
        selector = new ChoiceBox(&choice, VFrame::fromSize(290, 24), view());
        view()->insertControlAt(selector, 0, 0);
        definition = new DefinitionGroup(view());
        view()->insertControlAt(definition, 1, 0);
        refreshViews();
    }

    void refreshViews()
    {
        OrderedAppView* w = view();
        if (!w)
            return;
        ++refreshes;
        definition->bindModel(object);
        if (w->getNumRows() > kFixedRows)
            delete w->removeControlAt(w->getNumRows() - 1, 0);
        if (object)
            if (VWindow* sub = object->makeView(w))
                w->insertControlAt(sub, kFixedRows, 0);
        w->setMaxSize();
    }

    int holderSelectedCB(ListItem& item, MStatus*)
    {
        if (holder)
            holder->disconReplacedCB(replacedCB());
        holder = dynamic_cast<Holder*>(item.getObject());
        objectReplacedCB(holder ? holder->getObject() : nullptr);
        if (holder)
            holder->conReplacedCB(replacedCB());
        return 1;
    }
    int objectReplacedCB(Gadget* gadget)
    {
        object = gadget;
        refreshViews();
        return 1;
    }
    Holder::ReplacedCB replacedCB() { return Holder::ReplacedCB(this, &GadgetEditor::objectReplacedCB); }

    // The model row, none when the selected gadget supplies no sub-view.
    GadgetView* subView() const
    {
        return view() && view()->getNumRows() > kFixedRows
                   ? dynamic_cast<GadgetView*>(view()->controlAt(kFixedRows, 0))
                   : nullptr;
    }

    OneOfList choice;
    Holder* holder = nullptr;
    Gadget* object = nullptr;
    int build = 1;
    int builds = 0;
    int refreshes = 0;
    ChoiceBox* selector = nullptr;
    DefinitionGroup* definition = nullptr;
};

// Two holders in a list, as the configuration keeps them.
struct Holders
{
    Holders()
    {
        list.addItem(Text(u"Channel 1"), &first);
        list.addItem(Text(u"Channel 2"), &second);
    }
    Holder first{1, Text(u"first"), Text(u"1.5 mm")};
    Holder second{1, Text(u"second"), Text(u"2.5 mm")};
    GenList list;
};

} // namespace

TEST(ManagerPattern, WindowIsBuiltOnFirstShowAndReopeningRebuildsRowsAndKeepsSelection)
{
    Holders h;
    GadgetEditor m(&h.list);
    // The first holder is selected before any window exists.
    EXPECT_EQ(m.holder, &h.first);
    EXPECT_EQ(m.object, h.first.getObject());
    EXPECT_EQ(h.first.followers(), 1);
    EXPECT_EQ(m.getWindow(), nullptr);
    EXPECT_EQ(m.refreshes, 0);

    ASSERT_EQ(m.showWindow(), 1);
    ASSERT_NE(m.view(), nullptr);
    EXPECT_EQ(m.builds, 1);
    EXPECT_EQ(m.view()->getNumRows(), 3);
    EXPECT_EQ(m.definition->label->getText(), Text(u"first"));
    ASSERT_NE(m.subView(), nullptr);
    EXPECT_EQ(m.subView()->model, h.first.getObject());

    // The operator picks the second holder.
    ASSERT_EQ(m.selector->choose(1), 1);
    EXPECT_EQ(m.holder, &h.second);
    EXPECT_EQ(m.view()->getNumRows(), 3);
    EXPECT_EQ(m.view()->getNumControls(2), 1) << "the old sub-view made room for the new one";
    EXPECT_EQ(m.definition->label->getText(), Text(u"second"));
    EXPECT_EQ(m.subView()->setting->getText(), Text(u"2.5 mm"));

    // Showing the open window again builds nothing.
    m.showWindow();
    EXPECT_EQ(m.builds, 1);

    QPointer<VWindow> closed = m.getWindow();
    EXPECT_TRUE(m.getWindow()->close());
    flushDeletes();
    EXPECT_EQ(m.getWindow(), nullptr);
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(m.build, 1);

    // While closed the manager still follows its holder, without a window to refresh.
    const int refreshes = m.refreshes;
    h.second.setType(2, Text(u"second v2"), Text(u"9 mm"));
    EXPECT_EQ(m.object, h.second.getObject());
    EXPECT_EQ(m.refreshes, refreshes);

    ASSERT_EQ(m.showWindow(), 1);
    EXPECT_EQ(m.builds, 2);
    EXPECT_EQ(m.view()->getNumRows(), 3) << "one model row, not one per showing";
    EXPECT_EQ(m.view()->getNumControls(2), 1);
    EXPECT_EQ(m.choice.getSelectedIndex(), 1);
    EXPECT_EQ(m.selector->comboBox()->currentIndex(), 1);
    EXPECT_EQ(m.definition->label->getText(), Text(u"second v2"));
    ASSERT_NE(m.subView(), nullptr);
    EXPECT_EQ(m.subView()->model, h.second.getObject());
    EXPECT_EQ(m.subView()->setting->getText(), Text(u"9 mm"));
}

TEST(ManagerPattern, ReplacedObjectReplacesTheModelRowAndRebindsTheWindow)
{
    Holders h;
    const int before = Gadget::alive;
    GadgetEditor m(&h.list);
    m.showWindow();
    ASSERT_NE(m.subView(), nullptr);
    QPointer<GadgetView> oldRow = m.subView();
    Gadget* const oldObject = h.first.getObject();
    EXPECT_EQ(m.definition->label->getParameter(), &oldObject->label);

    h.first.setType(2, Text(u"first v2"), Text(u"4 mm"));
    Gadget* const newObject = h.first.getObject();
    ASSERT_NE(newObject, oldObject);
    EXPECT_EQ(Gadget::alive, before) << "the old object is gone";

    EXPECT_TRUE(oldRow.isNull()) << "the old sub-view is deleted with its row";
    EXPECT_EQ(m.object, newObject);
    EXPECT_EQ(m.view()->getNumRows(), 3);
    ASSERT_NE(m.subView(), nullptr);
    EXPECT_EQ(m.subView()->model, newObject);
    EXPECT_EQ(m.subView()->setting->getText(), Text(u"4 mm"));
    EXPECT_EQ(m.definition->model, newObject);
    EXPECT_EQ(m.definition->label->getParameter(), &newObject->label);
    EXPECT_EQ(m.definition->label->getText(), Text(u"first v2"));

    // The bound control follows the new object's parameter from now on.
    newObject->label.puts(Text(u"renamed"));
    EXPECT_EQ(m.definition->label->getText(), Text(u"renamed"));

    // A class without a sub-view leaves the model row empty; the next one fills it again.
    h.first.setType(0, Text(u"bare"), Text());
    EXPECT_EQ(m.view()->getNumRows(), 2);
    EXPECT_EQ(m.subView(), nullptr);
    EXPECT_EQ(m.definition->label->getText(), Text(u"bare"));
    h.first.setType(1, Text(u"again"), Text(u"7 mm"));
    EXPECT_EQ(m.view()->getNumRows(), 3);
    ASSERT_NE(m.subView(), nullptr);
    EXPECT_EQ(m.subView()->model, h.first.getObject());
    EXPECT_EQ(m.subView()->setting->getText(), Text(u"7 mm"));
}

TEST(ManagerPattern, SelectingAnotherHolderDisconnectsFromThePreviousOne)
{
    Holders h;
    auto m = std::make_unique<GadgetEditor>(&h.list);
    m->showWindow();
    ASSERT_EQ(m->selector->choose(1), 1);
    EXPECT_EQ(h.first.followers(), 0);
    EXPECT_EQ(h.second.followers(), 1);

    QPointer<GadgetView> row = m->subView();
    ASSERT_FALSE(row.isNull());
    const int refreshes = m->refreshes;

    // The first holder's replacement no longer reaches the window.
    h.first.setType(2, Text(u"first v2"), Text(u"4 mm"));
    EXPECT_EQ(m->refreshes, refreshes);
    EXPECT_EQ(m->object, h.second.getObject());
    EXPECT_FALSE(row.isNull()) << "the model row stays";
    EXPECT_EQ(m->subView(), row.data());
    EXPECT_EQ(m->definition->label->getText(), Text(u"second"));

    // Picking the first holder again follows its current object, and only that one.
    ASSERT_EQ(m->selector->choose(0), 1);
    EXPECT_EQ(h.first.followers(), 1);
    EXPECT_EQ(h.second.followers(), 0);
    EXPECT_EQ(m->object, h.first.getObject());
    EXPECT_EQ(m->definition->label->getText(), Text(u"first v2"));
    EXPECT_EQ(m->view()->getNumRows(), 3);

    // A manager going away leaves no callback with its holder.
    m.reset();
    EXPECT_EQ(h.first.followers(), 0);
    h.first.setType(1, Text(u"after"), Text(u"1 mm"));
}
