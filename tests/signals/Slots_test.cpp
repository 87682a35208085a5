// Input-signal slot holders and calculation constants.

#include "signals/CalculatedConstant.h"
#include "signals/InputSignal.h"
#include "signals/SystemCalculatedConstant.h"
#include "signals/SystemInputSignal.h"
#include "platform/controller/krm.h"
#include "tests/signals/SignalsFixture.h"

#include "core/objects/SysGenList.h"

#include <vector>

namespace {

// Checks what an input slot offers and holds, and how a calculation constant keeps its value, unit
// and name. Each test builds its slots and constants on the fixture's System, changes them through
// their lists, numbers and name parameters, and then looks at the held object, the status and the
// journal of controller calls. Archive tests pass a holder through roundTrip(), which writes the
// System ahead of it. Two local helpers take part in the replacement test: one object that refuses
// deletion and one that records replacement callbacks. Anything built on a System has to be gone
// before start() replaces that System.
std::vector<std::u16string> offered(SystemInputSignal& slot)
{
    std::vector<std::u16string> names;
    for (int i = 0; i < slot.getTypeList().getCount(); ++i)
        names.push_back(slot.getTypeList().getItemNameAt(i).str());
    return names;
}

// A user that refuses the deletion of what it uses.
class Refuser : public KRMSysObject
{
    CV_CLASS(Refuser)
public:
    Refuser() = default;
    explicit Refuser(System* owner) : KRMSysObject(owner, nullptr) {}
    // Refuses every time: it reports status 1285 and returns 0, so a signal with this user
    // attached cannot be replaced.
    int canDelete(MStatus* status) override
    {
        MStatus::handleIt(MStatus(1285), status);
        return 0;
    }
};

// Records the signal each replacement hands over, and whether the old one was still there.
struct ReplacedSpy
{
    int onReplaced(InputSignal* signal)
    {
        seen.push_back(signal);
        // Reads the old signal's name during the callback, so the old signal must still be alive
        // then. A matching name also shows that the new signal had already been given it. Without
        // an oldSignal the result is false.
        oldStillHeldElsewhere = oldSignal && oldSignal->getName() == signal->getName();
        return 1;
    }
    std::vector<InputSignal*> seen;
    InputSignal* oldSignal = nullptr;
    bool oldStillHeldElsewhere = false;
};

} // namespace

CV_REGISTER(Refuser, KRMSysObject)

TEST_F(SignalsTest, TypeListPerSlotRunModeAndCard)
{
    using V = std::vector<std::u16string>;
    struct Case
    {
        int mode;
        // Counted from 1.
        short slot;
        // Used only for slots up to 14; the value in the other rows has no effect.
        int card;
        // Compared in list order, so a reordered list fails as well as a wrong one.
        V types;
    };
    const Case cases[] = {
        {KRMObject::TotalSim, 3, 0, V{u"None", u"AC Conditioner", u"DC Conditioner"}},
        {KRMObject::ControllerDefSim, 9, 0, V{u"None", u"AC Conditioner", u"DC Conditioner", u"External"}},
        {KRMObject::RealController, 3, Firmware::SlotDC, V{u"None", u"DC Conditioner"}},
        {KRMObject::RealController, 4, Firmware::SlotAC, V{u"None", u"AC Conditioner"}},
        {KRMObject::RealController, 9, Firmware::SlotEmpty, V{u"None", u"External"}},
        {KRMObject::RealController, 20, Firmware::SlotEmpty, V{u"None", u"External"}},
        {KRMObject::RealController, 31, Firmware::SlotEmpty, V{u"None", u"Calculation"}},
        {KRMObject::TotalSim, 38, 0, V{u"None", u"Calculation"}},
    };
    for (const Case& c : cases) {
        // Comes before the slot is built, because it destroys the previous System. The slot of the
        // previous round is already gone, as it lives inside the loop body.
        start(c.mode);
        // Slot 3 sets element 2, while slots 20, 31 and 38 leave the card table alone.
        if (c.slot <= 14)
            system->firmware->slotKinds[static_cast<size_t>(c.slot - 1)] = c.card;
        SystemInputSignal slot(system.get(), 0, c.slot, nullptr, nullptr, nullptr);
        EXPECT_EQ(offered(slot), c.types) << "mode " << c.mode << " slot " << c.slot;
        EXPECT_EQ(slot.getTypeList().getSelectedName(), Text(u"None"));
        // Even with "None" selected the slot holds a signal, and that signal carries the slot
        // number.
        ASSERT_NE(slot.getHeldSignal(), nullptr);
        EXPECT_EQ(slot.getHeldSignal()->index, c.slot);
        EXPECT_EQ(slot.getHeldObject(), slot.getHeldSignal());
    }
}

TEST_F(SignalsTest, TypeChangeReplacesTheSignalAfterTellingTheFollowers)
{
    const Text force(u"Force");
    SystemInputSignal slot(system.get(), 0, 5, nullptr, &force, nullptr);
    InputSignal* old = slot.getHeldSignal();
    Text name(u"Load");
    ASSERT_EQ(old->getNameParm().puts(name), 1);
    // Set so that the check below can tell what carries over: name, dimension and index do, the
    // label does not.
    old->label = u"LD";

    ReplacedSpy spy;
    spy.oldSignal = old;
    slot.conSignalReplacedCB(SystemInputSignal::SignalReplacedCB(&spy, &ReplacedSpy::onReplaced));
    EXPECT_EQ(slot.getTypeList().setSelectedName(u"DC Conditioner"), 1);
    InputSignal* now = slot.getHeldSignal();
    ASSERT_EQ(spy.seen.size(), 1u);
    EXPECT_EQ(spy.seen[0], now);
    EXPECT_TRUE(spy.oldStillHeldElsewhere);
    EXPECT_EQ(now->getName(), name);
    EXPECT_EQ(now->dimensionName, force);
    EXPECT_TRUE(now->label.isEmpty());
    EXPECT_EQ(now->index, 5);

    // A user that refuses the deletion keeps the signal and the controller untouched.
    Refuser user(system.get());
    // The use is entered on both sides, and both are undone before user goes out of scope, which
    // happens before slot does.
    now->addUser(&user);
    user.addUse(now);
    // Emptied here so that any call found afterwards comes from the refused change.
    krm_test::clearJournal();
    MStatus status;
    ListItem none(u"None", nullptr);
    EXPECT_EQ(slot.typeChangedCB(none, &status), 0);
    EXPECT_EQ(slot.getHeldSignal(), now);
    // Still one entry: followers are not told about a change that was refused.
    EXPECT_EQ(spy.seen.size(), 1u);
    EXPECT_TRUE(krm_test::calls().empty());
    user.removeUse(now);
    now->removeUser(&user);
    // The spy is declared after the slot and dies first, so its callback is taken off while both
    // exist.
    slot.disconSignalReplacedCB(SystemInputSignal::SignalReplacedCB(&spy, &ReplacedSpy::onReplaced));
}

TEST_F(SignalsTest, TypeNumbersByName)
{
    EXPECT_EQ(SystemInputSignal::typeNumberOf(u"None"), 0);
    EXPECT_EQ(SystemInputSignal::typeNumberOf(u"External"), 3);
    EXPECT_EQ(SystemInputSignal::typeNumberOf(u"Time"), 5);
    // An unknown name gives 0, the same as "None", so 0 alone does not show that the name was
    // recognised.
    EXPECT_EQ(SystemInputSignal::typeNumberOf(u"Nonsense"), 0);
}

TEST_F(SignalsTest, SlotRecordRoundTrips)
{
    const Text force(u"Force");
    SystemInputSignal slot(system.get(), 0, 12, nullptr, &force, nullptr);
    // read() copies the hardware counts to the restored System before it reads the slot.
    auto back = roundTrip(&slot);
    ASSERT_TRUE(back);
    ASSERT_NE(back->getHeldSignal(), nullptr);
    EXPECT_TRUE(back->isEqual(&slot));
    EXPECT_EQ(back->getHeldSignal()->index, 12);
    EXPECT_EQ(offered(*back.get()), offered(slot));
    // The rebuilt type list answers picks again.
    EXPECT_EQ(back->getTypeList().setSelectedName(u"External"), 1);
    EXPECT_EQ(back->getHeldSignal()->index, 12);
}

TEST_F(SignalsTest, ConstantsDefaultsAndValues)
{
    SystemCalculatedConstant holder(system.get(), 3, nullptr, 0.0f, nullptr);
    CalculatedConstant* c = holder.getConstant();
    ASSERT_NE(c, nullptr);
    // Filed in the System's constant list, which the System's own record writes; the
    // holder's record here stands alone.
    ASSERT_EQ(system->constantUserList->getIndexOfItem(c) >= 0, true);
    // write() archives the System first, so a constant still in this list would go out with the
    // System's record instead of the holder's.
    system->constantUserList->unwatchObject(c);
    system->constantUserList->removeItem(c);
    EXPECT_EQ(holder.getHeldObject(), c);
    EXPECT_EQ(c->getName(), Text(u"Constant 3"));
    EXPECT_EQ(c->getTag(), Text(u"Constant::Constant 3"));
    EXPECT_FLOAT_EQ(c->value, 0.0f);
    EXPECT_FALSE(c->dimId.isNone());
    EXPECT_EQ(c->unitFollowsTable, 1);
    EXPECT_FALSE(c->unitSymbol.isEmpty());

    MStatus status;
    EXPECT_EQ(c->valueNumber.setValue(1.0e20f, &status), 1);
    EXPECT_EQ(c->valueNumber.setValue(-1.0e20f, &status), 1);
    // Both limits, 1.0e20 and -1.0e20, are accepted. 2.0e20 is refused, so the value stays at the
    // last accepted one, -1.0e20.
    EXPECT_EQ(c->valueNumber.setValue(2.0e20f, &status), 0);
    EXPECT_FLOAT_EQ(c->value, -1.0e20f);

    {
        auto back = roundTrip(&holder);
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->isEqual(&holder));
        EXPECT_NE(back->getConstant(), c);
    }
    // A picked unit is kept in the file; reading follows the table again where it
    // names a unit for the dimension, as a signal does.
    const int other = c->unitList.getSelectedIndex() == 0 ? 1 : 0;
    if (c->unitList.getCount() > 1) {
        EXPECT_EQ(c->unitList.setSelectedIndex(other), 1);
        EXPECT_EQ(c->unitFollowsTable, 0);
        auto back = roundTrip(&holder);
        ASSERT_TRUE(back);
        ASSERT_NE(back->getConstant(), nullptr);
        EXPECT_EQ(back->getConstant()->unitSymbol, c->unitSymbol);
        EXPECT_EQ(back->getConstant()->unitList.getSelectedName(), c->unitSymbol);
        EXPECT_EQ(back->getConstant()->unitFollowsTable, 1);
    }
}

TEST_F(SignalsTest, ConstantsOnTheController)
{
    MStatus status;
    start(KRMObject::RealController);
    {
    // The inner block ends this constant's life before the next start() destroys its System.
    // Construction alone sends the value and the name, one call each.
    CalculatedConstant c(0, system.get(), 4, nullptr, 2.5f, nullptr);
    EXPECT_EQ(krm_test::calls("AioSetConstant"), (std::vector<std::string>{"AioSetConstant(4, 2.5)"}));
    EXPECT_EQ(krm_test::calls("CdSetCalcConstNameW").size(), 1u);

    // A refused value keeps the previous one.
    krm_test::injectStatus("AioSetConstant", 1500);
    EXPECT_EQ(c.valueNumber.setValue(7.0f, &status), 0);
    // The caller sees 1090, not the 1500 injected into the controller call.
    EXPECT_EQ(status.getNumber(), 1090);
    EXPECT_FLOAT_EQ(c.value, 2.5f);

    // The controller changed the value: it is shown and not sent back.
    int16_t word = 0;
    // Plays the controller's own change. The call is journaled too, so the journal is cleared
    // before checking that the handler sends nothing.
    AioSetConstant(4, 9.0f, &word);
    krm_test::clearJournal();
    // The argument is 226 plus the constant's number, here 230. The handler takes over 9.0 in
    // place of 2.5.
    EXPECT_EQ(c.valueChangedEventCB(226 + 4), 1);
    EXPECT_FLOAT_EQ(c.valueNumber.getShownValue(), 9.0f);
    EXPECT_FLOAT_EQ(c.value, 9.0f);
    EXPECT_TRUE(krm_test::calls("AioSetConstant").empty());
    }

    // A refused rename names the input that holds the name.
    start(KRMObject::TotalSim);
    CalculatedConstant a(0, system.get(), 1, nullptr, 0.0f, nullptr);
    Text time(u"Time");
    EXPECT_EQ(a.getNameParm().puts(time, &status), 0);
    EXPECT_EQ(status.getNumber(), 1046);
}
