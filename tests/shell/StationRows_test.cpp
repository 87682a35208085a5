#include "ShellFixture.h"

#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/HydSM.h"
#include "core/objects/KRMValidObject.h"
#include "core/objects/ManifoldControlChannel.h"
#include "platform/controller/krm.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/TwoState.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "shell/HydState.h"
#include "shell/StationView.h"

#include <QComboBox>

#include <memory>
#include <vector>

using shelltest::ShellTest;

namespace {

// A control channel as the station rows see it: its name, the current mode (its
// modes and the None mode), the APC state and the next pod mode, which the channel
// stores when it is chosen.
class StandInChannel : public KRMValidObject
{
public:
    StandInChannel(System* owner, const Text& name) : KRMValidObject(owner, &name), apc(Text(u"Off"), Text(u"On"))
    {
        // Positions count from 0 and the tests select by them: index 2 is Force in this list, but
        // Strain in podModes below.
        for (const char16_t* m : {u"None", u"Displacement", u"Force"})
            modes.addItem(Text(m), nullptr);
        currentMode.setList(&modes);
        for (const char16_t* m : {u"Displacement", u"Force", u"Strain"})
            podModes.addItem(Text(m), nullptr);
        nextMode.setList(&podModes);
        nextMode.setSelectCB(this, &StandInChannel::nextModeChosen);
    }
    ~StandInChannel() override
    {
        setDeletingFlag();
        // The callback points at this object and writes podMode, which is declared after nextMode
        // and so is destroyed before it. Clearing it here keeps a late selection from reaching a
        // member that is gone.
        nextMode.clearSelectCB();
    }

    // Stores the name of the chosen item in podMode, so that a test can tell the channel's
    // callback ran and not just that the selection moved. It returns 1, the value the tests expect
    // from a choice that was taken.
    int nextModeChosen(ListItem& item, MStatus*)
    {
        podMode = item.getName();
        return 1;
    }

    // The two lists are declared before the OneOfList members that refer to them, so they are
    // built first and destroyed last.
    GenList modes;
    GenList podModes;
    OneOfList currentMode;
    TwoState apc;
    OneOfList nextMode;
    Text podMode;
};

// A channel of type Controller: it has a hydraulic service manifold.
class StandInController : public StandInChannel, public ManifoldControlChannel
{
public:
    // Both bases are complete before the manifold is made, so HydSM gets a channel pointer it can
    // use. The manifold member itself is set only when the HydSM constructor has returned, so
    // getHydSM() must not be called from inside it.
    StandInController(System* owner, const Text& name)
        : StandInChannel(owner, name), manifold(std::make_unique<HydSM>(owner, this))
    {
    }
    // The flag is set here as well as in the base, because the manifold is destroyed after this
    // body and before the base destructor's body runs.
    ~StandInController() override { setDeletingFlag(); }
    HydSM* getHydSM() const override { return manifold.get(); }

    std::unique_ptr<HydSM> manifold;
};

// One control of a row as the layout checks see it. A value box is noted without its text, so one
// expected table serves whatever the boxes show; boxText() checks the values.
struct Place
{
    Text text; // a label's text; empty for a value box
    VFrame frame;
};

// The row's windows in the order made.
std::vector<VWindow*> windowsOf(StationView* row)
{
    // Qt lists children in the order they were added, as long as none is raised or lowered.
    // Searching direct children only keeps out widgets nested inside a control, such as the combo
    // box of a ChoiceBox.
    std::vector<VWindow*> out;
    for (QWidget* child : row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (auto* w = dynamic_cast<VWindow*>(child))
            out.push_back(w);
    return out;
}

// The row's controls in the order made, with their places.
std::vector<Place> placesOf(StationView* row)
{
    std::vector<Place> out;
    for (VWindow* w : windowsOf(row)) {
        // Labels are tested first, so a StrTextBox is never taken for a value box. Windows of
        // other kinds are passed over.
        if (auto* label = cvCast<StrTextBox>(w))
            out.push_back({label->getText(), w->frame()});
        else if (cvCast<TextBxView>(w) || cvCast<ChoiceBox>(w))
            out.push_back({Text(), w->frame()});
    }
    return out;
}

Text boxText(StationView* row, int index)
{
    int n = 0;
    for (VWindow* w : windowsOf(row))
        if (auto* box = cvCast<TextBxView>(w))
            if (n++ == index)
                return box->getText();
    return Text(u"<none>");
}

class StationRows : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The source is set before a test defines a channel, so the rows made by define() can use
        // it. It belongs to the StationView class and not to one row, which is why TearDown takes
        // it out again. A channel that is no StandInChannel gets default Parms.
        StationView::setParmSource([](KRMValidObject* c) {
            StationView::Parms p;
            if (auto* s = dynamic_cast<StandInChannel*>(c)) {
                p.currentMode = &s->currentMode;
                p.apcState = &s->apc;
                p.nextMode = &s->nextMode;
            }
            return p;
        });
    }
    void TearDown() override
    {
        // The rows go with the view root before the channels they show, and the
        // channels before their System.
        System* owner = system();
        delete views();
        // The application keeps its System, with null given in place of the views just deleted.
        app->adopt(owner, nullptr);
        channels.clear();
        StationView::setParmSource(nullptr);
        ShellTest::TearDown();
    }

    // Makes a channel of type C, registers it and then defines it, which is what brings its row.
    // The fixture keeps ownership; the returned pointer holds until the channel is erased from
    // channels or TearDown clears them.
    template <class C> C* define(const char16_t* name)
    {
        auto channel = std::make_unique<C>(system(), Text(name));
        C* c = channel.get();
        channels.push_back(std::move(channel));
        system()->registerControlChannel(c);
        c->setDefined(1);
        return c;
    }

    OrderedAppView* main() const { return views()->getMainWindow(); }
    // Null when the control at that row is no StationView. Ask again after a change to the channel
    // list, since the rows may have been rebuilt.
    StationView* row(int i) const { return cvCast<StationView>(main()->controlAt(i, 0)); }
    // Starts at row 1 to pass over the hydraulic state. A row of another kind gives a marker text,
    // so the comparison shows where it stands.
    std::vector<Text> titles() const
    {
        std::vector<Text> out;
        for (int i = 1; i < main()->getNumRows(); ++i)
            out.push_back(row(i) ? row(i)->groupTitle() : Text(u"<not a station row>"));
        return out;
    }

    // Kept in the order of define(). Undefining and defining again moves a row but not its entry
    // here, so an index here can differ from the row order.
    std::vector<std::unique_ptr<StandInChannel>> channels;
};

// Read as left, top, width and height, neighbours lie 0.005 apart: the label ends at 0.01 + 0.26 =
// 0.27 and the box starts at 0.275; the box ends at 0.43 and the next label starts at 0.435.
const VFrame kHydLabel = VFrame::fractions(0.01, 0.30, 0.26, 0.29);
const VFrame kHydBox = VFrame::fractions(0.275, 0.30, 0.155, 0.29);
// Listed in the order the row makes them, because expectPlaces() compares entry by entry. The
// first two take the right part of the upper line, which leaves its left part to the hydraulics
// pair.
const std::vector<Place> kSixPlaces = {
    {Text(u"Current Mode:"), VFrame::fractions(0.435, 0.30, 0.26, 0.29)},
    {Text(), VFrame::fractions(0.70, 0.30, 0.29, 0.29)},
    {Text(u"APC State:"), VFrame::fractions(0.01, 0.625, 0.26, 0.29)},
    {Text(), VFrame::fractions(0.275, 0.625, 0.155, 0.29)},
    {Text(u"Next APC Mode:"), VFrame::fractions(0.435, 0.625, 0.26, 0.29)},
    {Text(), VFrame::fractions(0.70, 0.625, 0.29, 0.29)},
};

void expectPlaces(const std::vector<Place>& got, const std::vector<Place>& want)
{
    // The loop indexes got by the size of want, so a difference in size has to stop it. The ASSERT
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].text, want[i].text) << i;
        EXPECT_TRUE(got[i].frame == want[i].frame) << i;
    }
}

} // namespace

TEST_F(StationRows, NoChannelLeavesTheHydraulicStateRowAlone)
{
    ASSERT_EQ(main()->getNumRows(), 1);
    auto* hyd = cvCast<HydState>(main()->controlAt(0, 0));
    ASSERT_NE(hyd, nullptr);
    EXPECT_EQ(hyd->supplyLabel()->getText(), Text(u"HPS Pressure:"));
    EXPECT_EQ(hyd->stateLabel()->getText(), Text(u"Program State:"));
}

TEST_F(StationRows, EachKindOfChannelGetsItsControlsInTheirPlaces)
{
    auto* controller = define<StandInController>(u"Axial");
    define<StandInChannel>(u"Torsion");
    ASSERT_EQ(main()->getNumRows(), 3);
    EXPECT_EQ(titles(), (std::vector<Text>{Text(u"Axial"), Text(u"Torsion")}));

    // A controller channel on a pump frame: the manifold state first, then the six.
    std::vector<Place> withPair = {{Text(u"Hydraulics:"), kHydLabel}, {Text(), kHydBox}};
    // Two places and then six make eight, with the manifold state as box 0.
    withPair.insert(withPair.end(), kSixPlaces.begin(), kSixPlaces.end());
    EXPECT_TRUE(row(1)->hasHydraulicsPair());
    expectPlaces(placesOf(row(1)), withPair);
    EXPECT_EQ(boxText(row(1), 0), Text(u"Off"));
    controller->manifold->getStateChoice().setSelectedIndex(HydSM::StateHigh);
    EXPECT_EQ(boxText(row(1), 0), Text(u"High"));

    // Any other channel: the pair's place stays empty, the six keep theirs.
    EXPECT_FALSE(row(2)->hasHydraulicsPair());
    expectPlaces(placesOf(row(2)), kSixPlaces);

    // The boxes follow the channel's parameters.
    auto* other = channels[1].get();
    other->currentMode.setSelectedIndex(2);
    other->apc.setState(1);
    EXPECT_EQ(boxText(row(2), 0), Text(u"Force"));
    EXPECT_EQ(boxText(row(2), 1), Text(u"On"));
}

TEST_F(StationRows, AServomotorFrameShowsNoHydraulicsPair)
{
    // The profile names the servomotor frame.
    int16_t status = 0;
    ProfWriteStringW(u"Hydraulic_Section", u"Frame_Type", u"918", &status);
    ASSERT_EQ(status, 0);
    // The System already exists, so it must read the profile again. This comes before the channels
    // are defined, so their rows are made with the frame type known.
    system()->readProfileSettings();
    ASSERT_EQ(system()->frameType, 0);
    // This channel has a manifold all the same, so the missing pair below comes from the frame
    // type and not from the kind of channel.
    define<StandInController>(u"Axial");
    define<StandInChannel>(u"Torsion");
    ASSERT_EQ(main()->getNumRows(), 3);
    auto* hyd = cvCast<HydState>(main()->controlAt(0, 0));
    ASSERT_NE(hyd, nullptr);
    EXPECT_EQ(hyd->supplyLabel()->getText(), Text(u"Servomotor:"));
    for (int i : {1, 2}) {
        EXPECT_FALSE(row(i)->hasHydraulicsPair()) << i;
        expectPlaces(placesOf(row(i)), kSixPlaces);
    }
}

TEST_F(StationRows, RenamingDefiningAndRemovingRebuildTheRowsInListOrder)
{
    auto* a = define<StandInChannel>(u"Axial");
    auto* b = define<StandInController>(u"Torsion");
    auto* c = define<StandInChannel>(u"Lateral");
    EXPECT_EQ(titles(), (std::vector<Text>{Text(u"Axial"), Text(u"Torsion"), Text(u"Lateral")}));

    MStatus status;
    ASSERT_EQ(b->getNameParm().puts(Text(u"Twist"), &status), 1);
    EXPECT_EQ(titles(), (std::vector<Text>{Text(u"Axial"), Text(u"Twist"), Text(u"Lateral")}));
    EXPECT_TRUE(row(2)->hasHydraulicsPair());

    a->setDefined(0);
    EXPECT_EQ(titles(), (std::vector<Text>{Text(u"Twist"), Text(u"Lateral")}));
    // Defining again appends the channel instead of restoring its old place: Axial was first of
    // three and is now last.
    a->setDefined(1);
    EXPECT_EQ(titles(), (std::vector<Text>{Text(u"Twist"), Text(u"Lateral"), Text(u"Axial")}));
    EXPECT_EQ(row(3)->getChannel(), a);

    // A channel that goes away takes its row with it.
    channels.erase(channels.begin() + 2); // Lateral
    (void)c;
    EXPECT_EQ(titles(), (std::vector<Text>{Text(u"Twist"), Text(u"Axial")}));
    EXPECT_TRUE(row(1)->hasHydraulicsPair());
}

TEST(StationView, TheTitleFollowsTheChannelsName)
{
    // Neither a System nor a main window is involved here, so the row itself must follow the name.
    // It is declared after the channel it shows and so is destroyed first.
    StandInChannel channel(nullptr, Text(u"Axial"));
    StationView row(&channel, nullptr, 350, 45);
    EXPECT_EQ(row.groupTitle(), Text(u"Axial"));
    MStatus status;
    ASSERT_EQ(channel.getNameParm().puts(Text(u"Axial 2"), &status), 1);
    EXPECT_EQ(row.groupTitle(), Text(u"Axial 2"));
}

TEST_F(StationRows, ChoosingTheNextApcModeSetsTheChannelsChoiceAtOnce)
{
    auto* channel = define<StandInChannel>(u"Axial");
    ChoiceBox* box = row(1)->nextModeBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getChoice(), &channel->nextMode);
    // Index 2 of Displacement, Force, Strain. Only nextModeChosen() fills podMode, so the check on
    // it shows that the choice reached the channel's callback without a further step.
    EXPECT_EQ(box->choose(2), 1);
    EXPECT_EQ(channel->nextMode.getSelectedIndex(), 2);
    EXPECT_EQ(channel->podMode, Text(u"Strain"));
    // The channel's own change shows in the box.
    channel->nextMode.setSelectedIndex(0);
    EXPECT_EQ(row(1)->nextModeBox()->comboBox()->currentIndex(), 0);
}

TEST_F(StationRows, ALockedListKeepsTheMainWindowUpAndRebuildsWhenUnlocked)
{
    define<StandInChannel>(u"Axial");
    GenList* list = system()->channelValidList;
    ASSERT_EQ(views()->getChannelList(), list);
    ASSERT_TRUE(main()->isVisible());

    list->lock();
    // The channel is registered and defined while the list is locked. The rows wait for the
    // unlock, so titles() still gives Axial alone.
    auto* added = define<StandInController>(u"Torsion");
    EXPECT_TRUE(main()->isVisible());
    EXPECT_EQ(titles(), (std::vector<Text>{Text(u"Axial")}));

    list->unlock();
    EXPECT_TRUE(main()->isVisible());
    EXPECT_EQ(titles(), (std::vector<Text>{Text(u"Axial"), Text(u"Torsion")}));
    EXPECT_EQ(row(2)->getChannel(), added);

    // Locking and unlocking with no change in between leaves the rows as they are.
    StationView* before = row(1);
    list->lock();
    EXPECT_EQ(row(1), before);
}
