// The channel and mode selectors offer each slot under the name the operator gave its
// object: a channel or mode renamed in its editor shows under its new name in every
// selector bar over it at once, also after its type changed (a new object in the
// slot).
#include "control/ControlChannel.h"
#include "control/SystemControlChannel.h"
#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "editors/control/CtrlChanEdit.h"
#include "editors/control/CtrlModeEdit.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/WindowProbe.h"
#include "shell/ShellSlots.h"
#include "tests/shell/ProgramFixture.h"

#include <QComboBox>

namespace {

// What the bar titled `title` of `window` offers, in order, and what it shows.
struct BarView
{
    QStringList entries;
    QString shown;
};

BarView barOf(QWidget* window, const char16_t* title)
{
    for (SelectorBar* bar : WindowProbe(window).all<SelectorBar>())
        if (bar->titleBox() && bar->titleBox()->getText() == Text(title)) {
            QComboBox* box = bar->choiceBox()->comboBox();
            BarView view;
            for (int i = 0; i < box->count(); ++i)
                view.entries << box->itemText(i);
            view.shown = box->currentText();
            return view;
        }
    ADD_FAILURE() << "no bar titled " << Text(title).toUtf8();
    return {};
}

class SelectorNames : public ProgramTest
{
protected:
    QWidget* open(int slot)
    {
        ViewManager* m = views()->viewModelAt(slot);
        EXPECT_EQ(m->showWindow(), 1);
        QCoreApplication::processEvents();
        return m->getWindow();
    }
    // Types `name` into the edit line labelled `label` of `window`, as the operator does.
    static void rename(QWidget* window, const char16_t* label, const char16_t* name)
    {
        WindowProbe probe(window);
        VWindow* line = probe.byLabel(Text(label));
        ASSERT_NE(line, nullptr) << Text(label).toUtf8();
        ASSERT_TRUE(probe.type(line, Text(name))) << Text(label).toUtf8();
        QCoreApplication::processEvents();
    }
    static void pick(QWidget* window, const char16_t* label, const char16_t* item)
    {
        WindowProbe probe(window);
        VWindow* box = probe.byLabel(Text(label));
        ASSERT_NE(box, nullptr) << Text(label).toUtf8();
        ASSERT_TRUE(probe.pick(box, Text(item))) << Text(item).toUtf8();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(SelectorNames, ARenamedChannelOrModeShowsUnderItsNewNameInEveryBar)
{
    QWidget* channels = open(ShellSlots::CtrlChanEdit);
    QWidget* modes = open(ShellSlots::CtrlModeEdit);
    ASSERT_NE(channels, nullptr);
    ASSERT_NE(modes, nullptr);
    // Each channel under its default name at first: "Control Channel 1", ...
    QStringList names;
    for (int i = 0; i < system()->channelHardwareList->getCount(); ++i)
        names << QStringLiteral("Control Channel %1").arg(i + 1);
    ASSERT_GE(names.size(), 2);
    EXPECT_EQ(barOf(channels, u"Control Channel Selection").entries, names);

    // The first channel renamed in its editor: both windows' channel bars follow.
    rename(channels, u"Channel Name:", u"Axial");
    names.front() = "Axial";
    EXPECT_EQ(barOf(channels, u"Control Channel Selection").entries, names);
    EXPECT_EQ(barOf(channels, u"Control Channel Selection").shown, "Axial");
    EXPECT_EQ(barOf(modes, u"Control Channel Selection").entries, names);
    EXPECT_EQ(barOf(modes, u"Control Channel Selection").shown, "Axial");

    // Its first mode renamed: the mode bar follows and keeps it selected.
    const QStringList before = barOf(modes, u"Control Mode Selection").entries;
    ASSERT_GE(before.size(), 2);
    EXPECT_EQ(before.front(), "Control Mode 1");
    rename(modes, u"Mode Name:", u"Force Loop");
    QStringList expected = before;
    expected.front() = "Force Loop";
    EXPECT_EQ(barOf(modes, u"Control Mode Selection").entries, expected);
    EXPECT_EQ(barOf(modes, u"Control Mode Selection").shown, "Force Loop");

    // A type change puts a new mode in the slot, under the same name; renaming it
    // again shows too.
    pick(modes, u"Mode Type:", u"PIDF");
    EXPECT_EQ(barOf(modes, u"Control Mode Selection").shown, "Force Loop");
    rename(modes, u"Mode Name:", u"Force");
    expected.front() = "Force";
    EXPECT_EQ(barOf(modes, u"Control Mode Selection").entries, expected);

    // The same for a channel whose type changed.
    auto* slot = cvCast<SystemControlChannel>(system()->channelHardwareList->getItemAt(0));
    ASSERT_NE(slot, nullptr);
    const ControlChannel* first = slot->getHeldChannel();
    const Text otherType =
        slot->getTypeChoice().getItemNameAt(slot->getTypeChoice().getSelectedIndex() == 0 ? 1 : 0);
    pick(channels, u"Channel Type:", otherType.gets());
    ASSERT_NE(slot->getHeldChannel(), first) << "the type change put a new channel in the slot";
    EXPECT_EQ(barOf(channels, u"Control Channel Selection").shown, "Axial");
    rename(channels, u"Channel Name:", u"Torsion");
    names.front() = "Torsion";
    EXPECT_EQ(barOf(channels, u"Control Channel Selection").entries, names);
    EXPECT_EQ(barOf(modes, u"Control Channel Selection").entries, names);

    // The second channel picked in the bar by its name, renamed: the first keeps its name.
    pick(channels, u"Control Channel Selection", u"Control Channel 2");
    rename(channels, u"Channel Name:", u"Pressure");
    names[1] = "Pressure";
    EXPECT_EQ(barOf(channels, u"Control Channel Selection").entries, names);
    EXPECT_EQ(barOf(channels, u"Control Channel Selection").shown, "Pressure");
}
