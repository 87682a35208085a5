// Files changed by hand or by a tool, their checksum made to fit again, opened into a
// program that holds a configuration of every object kind: a reference to an object
// of another kind, to the reader's own marker texts, to another owner, a new object
// where only a reference belongs, a damaged slot field, a removed record. Each is
// refused with the configuration on screen left as it was, or loads a configuration
// that saves, prints, reads back equal and is released cleanly.

#include "tests/shell/HostileFixture.h"
#include "tests/support/SweepParts.h"

// The sweeps over every place of a kind, too long for one test, each run in parts side
// by side: together the parts open every shape once.
class HostileReferencesSweep : public HostileReferences, public ::testing::WithParamInterface<SweepPart>
{
};
INSTANTIATE_TEST_SUITE_P(Sweep, HostileReferencesSweep, ::testing::ValuesIn(SweepPart::all(10)),
                         SweepPart::Name());

// Before: each file opened without a message, and File > Save or Print Preview then
// used a freed object (the reader's marker texts, a list holding another input's
// text) or took a text for a signal or a channel.
TEST_F(HostileReferences, AListItemOfAnotherKindIsAFormatError)
{
    populateAll();
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    const int constants = p.listNamed(u"Calculated Constant User List");
    const int actions = p.listNamed(u"Action Valid List");
    const int calc = p.nth("CalculatedInput");
    const int signalRefs = p.child(calc, "GenList");
    const int loadName = p.child(p.nth("DCInput"), "Text");
    const int analogOut = p.listNamed(u"Analog Output Signals List");
    const int channelValid = p.listNamed(u"Control Channel Valid List");
    const std::vector<Shape> shapes = {
        {"the constant user list's first item names object 0",
         p.s.withValue(p.item(constants, 'R').start, 0)},
        {"the valid-action list's first item names object 0", p.s.withValue(p.item(actions, 'R').start, 0)},
        {"a valid-action list item names an input's name text",
         p.s.withValue(p.item(actions, 'R').start, static_cast<std::uint32_t>(loadName))},
        {"a calculated input's signal item names object 0", p.s.withValue(p.item(signalRefs, 'R').start, 0)},
        {"a calculated input's signal item names another input's name text",
         p.s.withValue(p.item(signalRefs, 'R').start, static_cast<std::uint32_t>(loadName))},
        {"the analog output list's order collection is object 0",
         p.replacedItem(analogOut, p.childItem(analogOut, "VOrdCollect"), ArchiveSurgery::reference(0))},
        {"the channel valid list's order collection is object 0",
         p.replacedItem(channelValid, p.childItem(channelValid, "VOrdCollect"), ArchiveSurgery::reference(0))},
    };
    expectFormatErrors(shapes, original);
}

// Before: each loaded, and releasing the configuration (the next File > Open) used a
// freed object: the mode followed the other channel, the card the other input, the
// drive the other channel, and each went on pointing at it.
TEST_F(HostileReferences, AnObjectNamingAnotherOwnerThanTheOneHoldingItIsAFormatError)
{
    populateAll();
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    const int one = p.nth("ControllerCtrlChan", 0);
    const int two = p.nth("ControllerCtrlChan", 1);
    const int modeOfTwo = p.nth("PIDF", 0, two);
    const int driveOfTwo = p.nth("Driver375", 0, two);
    const int dcInput = p.nth("DCInput");
    const int card = p.nth("DCConditioner", 0, dcInput);
    const int otherInput = p.nth("ACInput");
    const auto renamed = [&](int record, int from, int to) {
        return p.s.withValue(p.item(record, 'R', from).start, static_cast<std::uint32_t>(to));
    };
    const std::vector<Shape> shapes = {
        {"a mode of channel 2 names channel 1", renamed(modeOfTwo, two, one)},
        {"a conditioner names another input", renamed(card, dcInput, otherInput)},
        {"the 375 drive of channel 2 names channel 1", renamed(driveOfTwo, two, one)},
    };
    expectFormatErrors(shapes, original);
}

// Before: a Hold slot's or the channel valid list's damaged field loaded with "parts
// of it could not be read and were reset", the save failed and the program then
// crashed. Every integer field of both records in turn: refused, or loaded whole.
TEST_F(HostileReferences, ADamagedIntegerOfAnActionSlotOrAValidListLoadsWholeOrIsRefused)
{
    populateAll();
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    int holdSlot = -1;
    for (int i = 0; holdSlot < 0 && i < static_cast<int>(p.s.records().size()); ++i)
        if (p.className(i) == "SystemAction" && p.s.items(i).size() && p.nth("ActionHold") > i &&
            p.holds(i, p.nth("ActionHold")))
            holdSlot = i;
    ASSERT_GE(holdSlot, 0) << "the Hold action is written inside its slot";
    for (int record : {holdSlot, p.listNamed(u"Control Channel Valid List")}) {
        for (const auto& item : p.s.items(record)) {
            if (item.tag != 'L')
                continue;
            for (std::uint32_t value : {item.value + 1, item.value ^ 0x80000000u}) {
                const std::string what = p.className(record) + " item at " + std::to_string(item.start) + " = " +
                                         std::to_string(static_cast<std::int32_t>(value));
                openHostile(ArchiveSurgery::resealed(p.s.withValue(item.start, value)), original, what);
                if (HasFailure())
                    return;
            }
        }
    }
}

// Before: refusing the file released the channels before the inputs that still
// pointed at them.
TEST_F(HostileReferences, AModeWithoutItsNameRecordIsRefusedAndTheRefusalReleasesCleanly)
{
    populateAll();
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    for (const char* kind : {"PIDF", "CASC", "CLC"}) {
        const int mode = p.nth(kind);
        const std::string damaged = p.s.removed(p.child(mode, "Text"));
        openHostile(ArchiveSurgery::resealed(damaged), original, std::string("the name of the ") + kind + " mode removed");
    }
}

// Before: each object was made and never released (the leak checker of the sanitizer
// build names them): a place that only names an object stored elsewhere now takes
// nothing in full, and a place that holds a list of one class makes nothing else.
TEST_F(HostileReferences, AnObjectWrittenInFullWhereOnlyAReferenceBelongsIsNotMade)
{
    populateAll();
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    const int one = p.nth("ControllerCtrlChan", 0);
    const int validModes = p.child(one, "ValidGenList");
    const int pidf = p.nth("PIDF", 0, one);
    // The mode's reference to the System's list of its command sources.
    ArchiveSurgery::Item listReference;
    for (const auto& item : p.s.items(pidf))
        if (item.tag == 'R' && item.value < p.s.records().size() &&
            p.className(static_cast<int>(item.value)).find("List") != std::string::npos)
            listReference = item;
    ASSERT_EQ(listReference.tag, 'R');
    const int slot = p.nth("SystemAction");
    const int system = p.nth("System");
    // The channel's reference to its current mode (its None mode, written in full first).
    ArchiveSurgery::Item currentMode;
    for (const auto& item : p.s.items(one))
        if (currentMode.tag == 0 && item.tag == 'R' && item.value < p.s.records().size() &&
            p.className(static_cast<int>(item.value)) == "ControlMode")
            currentMode = item;
    ASSERT_EQ(currentMode.tag, 'R');
    // The objects a valid list follows, and the list a valve drive's slot keeps.
    const int watched = p.child(p.listNamed(u"Control Channel Valid List"), "VOrdCollect");
    const int drive = p.nth("Driver375");
    ArchiveSurgery::Item driveList;
    for (const auto& item : p.s.items(drive))
        if (item.record >= 0 && driveList.tag == 0 && VClass::find(p.className(item.record)) &&
            VClass::find(p.className(item.record))->isA("GenList"))
            driveList = item;
    ASSERT_NE(driveList.tag, 0) << "the drive's slot keeps a list";
    // A mode's list of the external signals it offers (its own list, naming them).
    const int externals = p.child(pidf, "MutexGenList");
    // A window that names the System; the channel's list of compensators and of the
    // valid ones.
    const int window = p.nth("FileOpenViewManager");
    const auto lastChild = [&](int holder, const std::string& cls) {
        int last = -1;
        for (const auto& item : p.s.items(holder))
            if (item.record >= 0 && p.className(item.record) == cls)
                last = item.record;
        return last;
    };
    const int compensators = lastChild(one, "MutexGenList");
    const int validCompensators = lastChild(one, "ValidGenList");
    ASSERT_NE(compensators, p.child(one, "MutexGenList")) << "the mode slots come first";
    const std::vector<Shape> shapes = {
        {"a constant slot made in a mode's list of external signals",
         p.replacedItem(externals, p.item(externals, 'R'), p.s.emptyObject("SystemCalculatedConstant"))},
        {"a channel's compensators and its valid compensators swapped",
         p.s.swapped(std::min(compensators, validCompensators), std::max(compensators, validCompensators))},
        {"a text made in the objects a valid list follows",
         p.replacedItem(watched, p.item(watched, 'R'), p.s.emptyObject("Text"))},
        {"a text made where a valve drive's slot keeps its list", p.replacedItem(drive, driveList, p.s.emptyObject("Text"))},
        {"a valid list made where a channel keeps its command signal",
         p.replacedItem(one, p.childItem(one, "SgcSignal"), p.s.emptyObject("NonCLCValidGenList"))},
        {"a mode made where a channel names its current mode",
         p.replacedItem(one, currentMode, p.s.emptyObject("PIDF"))},
        {"a channel slot made inside a channel's valid list",
         p.replacedItem(validModes, p.item(validModes, 'R'), p.s.emptyObject("SystemControlChannel"))},
        {"a choice made where a mode names its input list",
         p.replacedItem(pidf, listReference, p.s.emptyObject("OneOfList"))},
        {"a System made where an action slot names its owner",
         p.replacedItem(slot, p.item(slot, 'R', system), p.s.emptyObject("System"))},
    };
    expectFormatErrors(shapes, original);
    // The windows of a file are read after its model: damaged, they are reset and the
    // configuration loads (with its one box).
    EXPECT_TRUE(openHostile(
        ArchiveSurgery::resealed(p.replacedItem(window, p.item(window, 'R', system), p.s.emptyObject("Text"))), original,
        "a text made where a window names the System"));
}

// Every list the System record holds: its first item naming object 0 (the file's
// header), naming an object of another kind (an input's name text), or standing twice
// (its count mended); the same for the order collection a valid list keeps. Before,
// several loaded without a word and were used after they were freed at File > Save,
// File > Exit or the next File > Open.
TEST_F(HostileReferences, EveryListOfTheSystemRefusesAnItemThatIsNoneOfAnotherKindOrTwice)
{
    populateAll();
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    const int system = p.nth("System");
    const auto foreign = static_cast<std::uint32_t>(p.child(p.nth("DCInput"), "Text"));
    // The same stream with `count` (an 'L' item of record `holder`) one higher and
    // the bytes [from, to) of that record written again right after themselves.
    const auto twice = [&](int holder, const ArchiveSurgery::Item& count, std::size_t from, std::size_t to) {
        const ArchiveSurgery counted(p.s.withValue(count.start, count.value + 1));
        return counted.replaced(holder, to, to, p.s.bytes().substr(from, to - from));
    };
    const auto endOf = [&](const ArchiveSurgery::Item& it) {
        return it.record >= 0 ? p.s.records()[static_cast<std::size_t>(it.record)].end : it.start + 5;
    };
    std::vector<Shape> shapes;
    int lists = 0;
    for (const auto& member : p.s.items(system)) {
        if (member.record < 0 || p.className(member.record).find("List") == std::string::npos)
            continue;
        const int list = member.record;
        const std::vector<ArchiveSurgery::Item> items = p.s.items(list);
        // version, the parameter's version, name, description and lock, case, count, then
        // each item's name and object.
        if (items.size() < 9 || items[6].tag != 'L' || items[6].value == 0 || items[7].tag != 'S')
            continue;
        ++lists;
        const std::string name = Text(p.stringAt(items[2].start)).toUtf8();
        const ArchiveSurgery::Item& first = items[8];
        if (first.tag == 'R') {
            shapes.push_back({name + ": its first item names object 0", p.s.withValue(first.start, 0)});
            shapes.push_back({name + ": its first item names a text", p.s.withValue(first.start, foreign)});
        }
        shapes.push_back({name + ": its first item twice", twice(list, items[6], items[7].start, endOf(first))});
        for (const auto& part : items) {
            if (part.record < 0 || p.className(part.record) != "VOrdCollect")
                continue;
            const std::vector<ArchiveSurgery::Item> order = p.s.items(part.record);
            if (order.size() < 3 || order[2].tag != 'R')
                continue;
            shapes.push_back({name + ": its order collection names object 0", p.s.withValue(order[2].start, 0)});
            shapes.push_back({name + ": its order collection names a text", p.s.withValue(order[2].start, foreign)});
            shapes.push_back({name + ": its order collection names an object twice",
                              twice(part.record, order[1], order[2].start, order[2].start + 5)});
        }
    }
    EXPECT_GE(lists, 20) << "every list of the System, each holding an item";
    expectFormatErrors(shapes, original);
}

// Before: the refusal released the fixed actions the slots read in the wrong place
// still held, and the program died in the refusal.
TEST_F(HostileReferences, TheActionListAndTheValidActionListSwappedAreRefused)
{
    populateAll();
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    const int hardware = p.listNamed(u"Action Hardware List");
    const int valid = p.listNamed(u"Action Valid List");
    expectFormatErrors({{"the action lists swapped", p.s.swapped(std::min(hardware, valid), std::max(hardware, valid))}},
                       original);
}

// Before: each loaded, and File > Save or the release used a freed object: a mode's
// dependency naming the file's header (a marker the reader lets go), a CLC mode's
// signal list naming a list of the System (freed twice), a calculated input's
// reference list naming object 0. An action slot refused for a damaged version left
// its fixed action to be released while the channels pointed at it.
TEST_F(HostileReferences, AMadeOrNamedObjectOfAModeOrACalculationThatIsNotItsOwnIsRefused)
{
    populateAll();
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    const int pidf = p.nth("PIDF");
    const int clc = p.nth("CLC");
    const int calc = p.nth("CalculatedInput");
    const int validInputs = p.listNamed(u"Input Signal Valid List");
    // A mode's dependencies: the GenList it holds directly, its first item a reference.
    const int dependencies = p.child(pidf, "GenList");
    // The first action slot holds the first fixed action; its base record's version
    // follows its own.
    const int slot = p.nth("SystemAction");
    const auto slotItems = p.s.items(slot);
    ASSERT_GE(slotItems.size(), 2u);
    ASSERT_EQ(slotItems[1].tag, 'L');
    const std::vector<Shape> shapes = {
        {"a PIDF mode's dependency names object 0", p.s.withValue(p.item(dependencies, 'R').start, 0)},
        {"a CLC mode's signal list is the input valid list",
         p.replacedItem(clc, p.childItem(clc, "MutexGenList"), ArchiveSurgery::reference(static_cast<std::uint32_t>(validInputs)))},
        {"a calculated input's signal list is object 0",
         p.replacedItem(calc, p.childItem(calc, "GenList"), ArchiveSurgery::reference(0))},
        {"the first action slot's version damaged", p.s.withValue(slotItems[1].start, 0x4000001u)},
    };
    expectFormatErrors(shapes, original);
}

// Before: the file loaded, and its release (the next File > Open) read the channel
// after it was freed: the hold's entry named channel 1 and its None mode while the
// valid channel list held no channel 1, so nothing told the hold that the channel went,
// and the hold, released after the channels, looked at the channel to tell its None
// mode from a mode of its own.
TEST_F(HostileReferences, AnActionNamingAChannelOutsideTheValidListIsReleasedSafely)
{
    populateAll();
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    const int hold = p.nth("ActionHold");
    ASSERT_GE(hold, 0);
    // The hold's entry for channel 1: the channel, then its mode (the PIDF).
    const std::vector<ArchiveSurgery::Item> holdItems = p.s.items(hold);
    std::size_t at = 0;
    while (at + 1 < holdItems.size() &&
           !(holdItems[at].tag == 'R' && p.className(static_cast<int>(holdItems[at].value)).find("Chan") != std::string::npos &&
             holdItems[at + 1].tag == 'R'))
        ++at;
    ASSERT_LT(at + 1, holdItems.size()) << "the hold names channel 1 and a mode";
    const auto channel = static_cast<int>(holdItems[at].value);
    const int noneMode = p.nth("ControlMode", 0, channel);
    ASSERT_GE(noneMode, 0);
    const std::string toNone = p.s.withValue(holdItems[at + 1].start, static_cast<std::uint32_t>(noneMode));

    // Channel 1 taken out of the valid channel list: its item, its place in the order
    // collection and both counts.
    const ArchiveSurgery a(toNone);
    const int list = p.listNamed(u"Control Channel Valid List");
    const std::vector<ArchiveSurgery::Item> items = a.items(list);
    ASSERT_GE(items.size(), 9u);
    ASSERT_EQ(items[6].tag, 'L');
    ASSERT_EQ(items[8].tag, 'R');
    ASSERT_EQ(static_cast<int>(items[8].value), channel) << "channel 1 comes first in the valid list";
    const int order = p.child(list, "VOrdCollect");
    const std::vector<ArchiveSurgery::Item> orderItems = a.items(order);
    std::size_t ref = 2;
    while (ref < orderItems.size() && !(orderItems[ref].tag == 'R' && static_cast<int>(orderItems[ref].value) == channel))
        ++ref;
    ASSERT_LT(ref, orderItems.size());
    const ArchiveSurgery counted(
        ArchiveSurgery(a.withValue(items[6].start, items[6].value - 1)).withValue(orderItems[1].start, orderItems[1].value - 1));
    const ArchiveSurgery unordered(counted.replaced(order, orderItems[ref].start, orderItems[ref].start + 5, std::string()));
    const std::string shape = unordered.replaced(list, items[7].start, items[8].start + 5, std::string());

    // Loaded or refused, the configuration that held it is released without touching
    // a freed object (the sanitizer build reports any read), and the program goes on.
    const std::string bytes = ArchiveSurgery::resealed(shape);
    writeSeed("a hold naming a channel the valid list does not hold", bytes);
    openHostile(bytes, original, "a hold naming a channel the valid list does not hold");
    MStatus status;
    EXPECT_EQ(open(writeFile("again.cvc", original), status), 1) << status.displayText().toUtf8();
}

// Every reference an object keeps to another one (an output, detector, mode, meter,
// pane or scope entry to its signal, a detector or an action to its channel, mode or
// action, a calculation to what it names, a bus to its card) pointed at an object of
// the same kind that the list offering it does not hold (an input without a type, a
// channel's own None mode) or that goes earlier in the release (a channel's command
// signal, the other channel's mode). Refused, or loaded and released without reading
// a freed object (the sanitizer build reports any such read) and without changing
// the release of a healthy configuration.
TEST_P(HostileReferencesSweep, EveryReferenceToAnObjectOutsideItsListIsReleasedSafely)
{
    ASSERT_EQ(EveryKind::populate(*system()), "");
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    const int records = static_cast<int>(p.s.records().size());
    const auto classOf = [&](int i) { return VClass::find(p.className(i)); };
    // The kinds an object names another by, and the objects of each kind that a
    // reference may be turned to: the first two of every class of that kind (the
    // second channel's, the second input's).
    const std::vector<std::string> kinds = {"Signal", "ControlChannel", "ControlMode", "Action", "HardwareSlot"};
    std::map<std::string, std::vector<int>> candidates;
    for (const std::string& kind : kinds) {
        std::map<std::string, int> seen;
        for (int i = 0; i < records; ++i)
            if (const VClass* c = classOf(i); c && c->isA(kind) && ++seen[p.className(i)] <= 2)
                candidates[kind].push_back(i);
    }
    // Each place once: the referring class (with its holder's, for a list an object
    // keeps of what it names) and the place of the item in its record.
    std::set<std::pair<std::string, std::size_t>> places;
    std::vector<Shape> shapes;
    for (int i = 0; i < records; ++i) {
        const VClass* referrer = classOf(i);
        const int holder = p.s.records()[static_cast<std::size_t>(i)].parent;
        const VClass* holderClass = holder >= 0 ? classOf(holder) : nullptr;
        const bool kept = referrer && referrer->isA("GenList") && holderClass && holderClass->isA("KRMSysObject") &&
                          p.className(holder) != "System";
        if (!referrer || !(referrer->isA("KRMSysObject") || kept))
            continue;
        const std::string where = kept ? p.className(holder) + "'s " + p.className(i) : p.className(i);
        const std::vector<ArchiveSurgery::Item> items = p.s.items(i);
        for (std::size_t k = 0; k < items.size(); ++k) {
            const ArchiveSurgery::Item& it = items[k];
            if (it.tag != 'R' || it.value == 0 || it.value >= static_cast<std::uint32_t>(records))
                continue;
            const VClass* named = classOf(static_cast<int>(it.value));
            for (const std::string& kind : kinds) {
                if (!named || !named->isA(kind) || !places.insert({where, k}).second)
                    continue;
                for (int to : candidates[kind])
                    if (to != static_cast<int>(it.value) && !p.holds(to, i) && to != i)
                        shapes.push_back({where + " item " + std::to_string(k) + " naming a " +
                                              p.className(static_cast<int>(it.value)) + " names a " + p.className(to) +
                                              " (" + std::to_string(to) + ")",
                                          p.s.withValue(it.start, static_cast<std::uint32_t>(to))});
            }
        }
    }
    EXPECT_GE(places.size(), 12u) << "a place of every kind of reference";
    ASSERT_GT(GetParam().share(shapes.size()), 0u);
    for (std::size_t n = 0; n < shapes.size(); ++n) {
        if (!GetParam().takes(n))
            continue;
        openHostile(ArchiveSurgery::resealed(shapes[n].bytes), original, shapes[n].what);
        if (HasFailure())
            return;
    }
}

// A count read from the file is checked before anything is read or allocated for it:
// one that the bytes left in its record cannot hold, or one above what its owner can
// hold, is a format error. Before, a watched set of forty million entries (a 200 MB
// file) was read whole before it was checked.
TEST_F(HostileReferences, ACountBeyondTheBytesLeftOrWhatItsOwnerHoldsIsAFormatError)
{
    populateAll();
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    constexpr std::uint32_t fortyMillion = 40000000;
    const int channelValid = p.listNamed(u"Control Channel Valid List");
    const auto watched = p.s.items(p.child(channelValid, "VOrdCollect"));
    ASSERT_GE(watched.size(), 3u);
    ASSERT_EQ(watched[1].tag, 'L');
    ASSERT_EQ(watched[2].tag, 'R');
    const auto listItems = p.s.items(channelValid);
    ASSERT_GE(listItems.size(), 7u);
    ASSERT_EQ(listItems[6].tag, 'L');
    // A card's ranges: a count of six, then a date and a word (ten bytes) for each.
    const int card = p.nth("ACConditioner");
    const auto cardItems = p.s.items(card);
    std::size_t ranges = 0;
    while (ranges + 12 < cardItems.size() &&
           !(cardItems[ranges].tag == 'L' && cardItems[ranges].value == 6 && cardItems[ranges + 12].tag == 'L'))
        ++ranges;
    ASSERT_LT(ranges + 12, cardItems.size());
    const std::size_t cardLeft = p.s.records()[static_cast<std::size_t>(card)].end - (cardItems[ranges].start + 5);
    // A name whose length says two thousand million characters.
    const int name = p.child(p.nth("DCInput"), "Text");
    ArchiveSurgery::Item nameString;
    for (const auto& it : p.s.items(name))
        if (it.tag == 'S' && nameString.tag == 0)
            nameString = it;
    ASSERT_EQ(nameString.tag, 'S');
    const std::vector<Shape> shapes = {
        {"a watched set of forty million entries", p.s.withValue(watched[1].start, fortyMillion)},
        {"a list of forty million items", p.s.withValue(listItems[6].start, fortyMillion)},
        {"a card with more ranges than the bytes left in its record hold",
         p.s.withValue(cardItems[ranges].start, static_cast<std::uint32_t>(cardLeft / 10 + 1))},
        {"a name of two thousand million characters", p.s.withValue(nameString.start, 0x7FFFFFFFu)},
    };
    expectFormatErrors(shapes, original);
}

// The window records only name the configuration's objects. Every reference they hold
// (to the System, a slot, a signal, a channel, a mode, a meter) in turn replaced by an
// object written in full: a text, a meter, a signal, a System. Before, such an object
// was made and nobody released it (the slot and signal an editor names again through
// its choice, the System a meter names as its owner). Now the window records are reset
// or the file is refused, and nothing is left behind (the leak checker of the
// sanitizer build).
TEST_P(HostileReferencesSweep, AnObjectWrittenInFullInAWindowRecordIsNotMade)
{
    ASSERT_EQ(EveryKind::populate(*system()), "");
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    const int records = static_cast<int>(p.s.records().size());
    const int views = p.nth("CorvantaViews");
    ASSERT_GE(views, 0);
    const std::vector<std::string> madeInstead = {"Text", "PeakValleyMeter", "DCInput", "System"};
    std::set<std::string> referrers;
    std::size_t shapes = 0; // this part opens the shapes it takes of them
    int tried = 0;
    for (int i = views; i < records; ++i) {
        if (i != views && !p.holds(views, i))
            continue;
        for (const auto& it : p.s.items(i)) {
            if (it.tag != 'R' || it.value == 0 || it.value >= static_cast<std::uint32_t>(views))
                continue;
            // One place of each window class naming each class of object.
            if (!referrers.insert(p.className(i) + " " + p.className(static_cast<int>(it.value))).second)
                continue;
            for (const std::string& cls : madeInstead) {
                if (!GetParam().takes(shapes++))
                    continue;
                const std::string what = p.className(i) + " naming a " + p.className(static_cast<int>(it.value)) +
                                         ": a " + cls + " in full";
                const std::string bytes = ArchiveSurgery::resealed(p.replacedItem(i, it, p.s.emptyObject(cls)));
                if ((p.className(i) == "SignalEdit" || p.className(i) == "CtrlModeEdit") &&
                    (cls == "Text" || cls == "PeakValleyMeter"))
                    writeSeed(what, bytes);
                openHostile(bytes, original, what);
                ++tried;
                if (HasFailure())
                    return;
            }
        }
    }
    EXPECT_GE(referrers.size(), 10u) << "the editors, adjusters and displays name the System and its objects";
    EXPECT_GT(tried, 0) << "this part opened shapes of the sweep";
}

// A control channel's record only names the System's interlock action (stored before
// the channels): an object written in full at that place is a format error and is not
// made (it was made and leaked, the file loading as if nothing were amiss).
TEST_F(HostileReferences, AnObjectWrittenInFullWhereAChannelNamesTheInterlockActionIsRefused)
{
    ASSERT_EQ(EveryKind::populate(*system()), "");
    ASSERT_NE(system()->fixedAction3, nullptr);
    const std::string interlock = system()->fixedAction3->iam()->name();
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    int tried = 0;
    for (int i = 0; i < static_cast<int>(p.s.records().size()); ++i) {
        if (p.className(i) != "ControllerCtrlChan")
            continue;
        for (const auto& it : p.s.items(i)) {
            if (it.tag != 'R' || it.value == 0 || p.className(static_cast<int>(it.value)) != interlock)
                continue;
            for (const std::string& cls : {std::string("Text"), std::string("SgcSignal"), interlock}) {
                const std::string what = "channel record " + std::to_string(i) + ": a " + cls + " in full";
                EXPECT_FALSE(
                    openHostile(ArchiveSurgery::resealed(p.replacedItem(i, it, p.s.emptyObject(cls))), original, what))
                    << what;
                ++tried;
                if (HasFailure())
                    return;
            }
        }
    }
    EXPECT_GT(tried, 0) << "every channel names the interlock action";
}

// A scope's record holds its channel list and then the list of its defined channels,
// which only names channels of the first. A list of another class written in full at
// either place, with channels of its own, is a format error and is not made (it was
// made and dropped, and the channels it brought along were left behind).
TEST_F(HostileReferences, AScopeListOfAnotherClassWithChannelsInFullIsRefused)
{
    ASSERT_EQ(EveryKind::populate(*system()), "");
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    int tried = 0;
    for (int i = 0; i < static_cast<int>(p.s.records().size()); ++i) {
        if (p.className(i) != "CvScope")
            continue;
        const auto items = p.s.items(i);
        for (std::size_t k = 0; k + 1 < items.size(); ++k) {
            const auto& channels = items[k];
            const auto& defined = items[k + 1];
            if (channels.record < 0 || defined.record < 0 || p.className(channels.record) != "MutexGenList" ||
                p.className(defined.record) != "ValidGenList")
                continue;
            const auto& from = p.s.records()[static_cast<std::size_t>(channels.record)];
            const auto& to = p.s.records()[static_cast<std::size_t>(defined.record)];
            ASSERT_GT(p.s.items(channels.record).size(), 0u);
            // The channel list, channels and all, written again where the defined list stands.
            const std::string bytes = ArchiveSurgery::resealed(
                p.s.replaced(i, to.start, to.end, original.substr(from.start, from.end - from.start)));
            const std::string what = "scope record " + std::to_string(i) +
                                     ": its channel list in full where the defined channels stand";
            EXPECT_FALSE(openHostile(bytes, original, what)) << what;
            writeSeed(what, bytes);
            ++tried;
            if (HasFailure())
                return;
        }
    }
    EXPECT_GT(tried, 0) << "the configuration holds a scope with its two lists";
}

// A calculated input follows the signals and constants its equation names only while it
// is defined: a file that says it is not, yet lists references, must not leave it
// holding objects it does not follow (they are released before it, and it read them
// as it went). Such a file loads with the input holding no references, saves, and
// reads back equal; its release is safe.
TEST_F(HostileReferences, AnUndefinedCalculatedInputListingReferencesHoldsNone)
{
    ASSERT_EQ(EveryKind::populate(*system()), "");
    const std::string original = savedFile();
    // The shape: every calculated input of the file said not defined, its lists kept.
    int shaped = 0;
    for (int i = 0; i < system()->inputHardwareList->getCount(); ++i)
        if (auto* slot = cvCast<SystemInputSignal>(system()->inputHardwareList->getItemAt(i)))
            if (auto* calculated = cvCast<CalculatedInput>(slot->getHeldSignal()); calculated && calculated->sourceDefined) {
                calculated->sourceDefined = 0;
                ++shaped;
            }
    ASSERT_GT(shaped, 0) << "the configuration holds a calculated input";
    const std::string bytes = savedFile();
    MStatus status;
    ASSERT_EQ(open(writeFile("original.cvc", original), status), 1);
    EXPECT_TRUE(openHostile(bytes, original, "calculated inputs not defined, with their references"));
    writeSeed("calculated inputs not defined, with their references", bytes);
}

// A two-signal mode's list of second signals is the mode's own, but the signals it
// offers are stored elsewhere and only named in it: a signal written in full there is a
// format error and is not made (it was made, and nobody released it).
TEST_F(HostileReferences, ASignalWrittenInFullInAModesSecondSignalListIsRefused)
{
    ASSERT_EQ(EveryKind::populate(*system()), "");
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    int tried = 0;
    for (int i = 0; i < static_cast<int>(p.s.records().size()); ++i) {
        if (p.className(i) != "CLC" && p.className(i) != "CASC")
            continue;
        for (const auto& list : p.s.items(i)) {
            if (list.record < 0 || p.className(list.record) != "MutexGenList")
                continue;
            for (const auto& it : p.s.items(list.record)) {
                if (it.tag != 'R' || it.value == 0 || p.className(static_cast<int>(it.value)).find("Input") == std::string::npos)
                    continue;
                // The signal the list names, written again in full where it is named.
                const auto& signal = p.s.records()[it.value];
                const std::string bytes = ArchiveSurgery::resealed(p.s.replaced(
                    list.record, it.start, it.start + 5, original.substr(signal.start, signal.end - signal.start)));
                const std::string what = p.className(i) + " record " + std::to_string(i) +
                                         ": a signal in full in its list of second signals";
                if (!expectRefused(bytes, original, what, tried))
                    return;
                break;
            }
        }
    }
    EXPECT_GT(tried, 0) << "the configuration holds a mode with a list of second signals";
}

// A scope's channel list owns its channels and holds nothing else: a signal written in
// full in place of a channel is a format error, and the signal goes with the refused
// file (the list let go of what was not a channel without releasing it).
TEST_F(HostileReferences, ASignalInFullInAScopesChannelListIsRefused)
{
    ASSERT_EQ(EveryKind::populate(*system()), "");
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    int tried = 0;
    for (int i = 0; i < static_cast<int>(p.s.records().size()) && tried == 0; ++i) {
        if (p.className(i) != "CvScope")
            continue;
        for (const auto& list : p.s.items(i)) {
            if (list.record < 0 || p.className(list.record) != "MutexGenList")
                continue;
            int signal = -1;
            for (int k = 0; k < static_cast<int>(p.s.records().size()) && signal < 0; ++k)
                if (p.className(k).find("Input") != std::string::npos && p.s.records()[static_cast<std::size_t>(k)].depth > 0)
                    signal = k;
            ASSERT_GE(signal, 0);
            for (const auto& it : p.s.items(list.record)) {
                if (it.record < 0 || p.className(it.record) != "ScopeChannel")
                    continue;
                // The first channel replaced by a signal written in full.
                const auto& channel = p.s.records()[static_cast<std::size_t>(it.record)];
                const auto& s = p.s.records()[static_cast<std::size_t>(signal)];
                const std::string bytes = ArchiveSurgery::resealed(
                    p.s.replaced(list.record, channel.start, channel.end, original.substr(s.start, s.end - s.start)));
                const std::string what = "scope record " + std::to_string(i) + ": a signal in full in its channel list";
                EXPECT_FALSE(openHostile(bytes, original, what)) << what;
                writeSeed(what, bytes);
                ++tried;
                break;
            }
            break;
        }
    }
    EXPECT_GT(tried, 0) << "the configuration holds a scope with channels";
}

// A valid list only names objects stored before it: an object of the model written in
// full among its items (the event dispatcher, which is no station object) is a format
// error and is not made (it was made, and nobody released it). Every valid list of a
// control channel in turn.
TEST_F(HostileReferences, AModelObjectWrittenInFullInAChannelsValidListIsRefused)
{
    ASSERT_EQ(EveryKind::populate(*system()), "");
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    int tried = 0;
    for (int i = 0; i < static_cast<int>(p.s.records().size()); ++i) {
        if (p.className(i) != "ControllerCtrlChan")
            continue;
        for (const auto& list : p.s.items(i)) {
            if (list.record < 0 || p.className(list.record).find("ValidGenList") == std::string::npos)
                continue;
            for (const auto& it : p.s.items(list.record)) {
                if (it.tag != 'R' || it.value == 0)
                    continue;
                const std::string what = "channel record " + std::to_string(i) + ": the dispatcher in full in its " +
                                         p.className(list.record);
                const std::string bytes =
                    ArchiveSurgery::resealed(p.replacedItem(list.record, it, p.s.emptyObject("SystemDispatch")));
                if (!expectRefused(bytes, original, what, tried))
                    return;
                break;
            }
        }
    }
    EXPECT_GT(tried, 0) << "the configuration holds a channel with a valid list";
}

// The System's slot lists are lists of their own class; a list of a class derived from
// it (the detector list, its detectors written in full) at a slot list's place is a
// format error. The detectors its record made that joined no signal go with it (the
// list was dropped and they were left behind). The detector list at the place of each
// slot list in turn: before the inputs are read, no detector finds its signal.
TEST_F(HostileReferences, TheDetectorListInFullInPlaceOfASlotListIsRefused)
{
    ASSERT_EQ(EveryKind::populate(*system()), "");
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    const int systemRecord = p.nth("System");
    ASSERT_GE(systemRecord, 0);
    int detectors = -1;
    for (const auto& it : p.s.items(systemRecord))
        if (detectors < 0 && it.record >= 0 && p.className(it.record) == "OrdSysGenList")
            for (const auto& item : p.s.items(it.record))
                if (item.record >= 0 && p.className(item.record) == "LimitDetector")
                    detectors = it.record;
    ASSERT_GE(detectors, 0) << "the configuration holds a limit detector";
    const auto& list = p.s.records()[static_cast<std::size_t>(detectors)];
    const std::string detectorList = original.substr(list.start, list.end - list.start);
    int tried = 0;
    for (const auto& it : p.s.items(systemRecord)) {
        if (it.record < 0 || p.className(it.record) != "MutexGenList")
            continue;
        const auto& slotList = p.s.records()[static_cast<std::size_t>(it.record)];
        const std::string what = "System record: the limit detector list in full in place of slot list " +
                                 std::to_string(tried + 1);
        const std::string bytes =
            ArchiveSurgery::resealed(p.s.replaced(systemRecord, slotList.start, slotList.end, detectorList));
        if (!expectRefused(bytes, original, what, tried))
            return;
    }
    EXPECT_GE(tried, 6) << "every slot list of the System was tried";
}

// The detector lists hold the detectors written in full, each held by the signal or
// the channel it joins: a limit detector list takes limit detectors, a channel detector
// list error and underpeak detectors. An item's record tagged as a control channel (a
// channel is reset on the interlock reset, as a detector is on its own), or as a
// detector of the other list's kind, is a format error and is not made. Before: the
// channel was made in the limit detector list, joined it, and nobody released it or
// the lists it made (a leak per open found by the model fuzz target).
TEST_F(HostileReferences, AnItemOfAnotherKindInADetectorListIsRefused)
{
    ASSERT_EQ(EveryKind::populate(*system()), "");
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    const int systemRecord = p.nth("System");
    ASSERT_GE(systemRecord, 0);
    // The detector lists' items whose class tag names a class already in the stream.
    std::map<std::string, int> firstItem; // the detector's class -> its record
    for (const auto& it : p.s.items(systemRecord)) {
        if (it.record < 0 || p.className(it.record) != "OrdSysGenList")
            continue;
        for (const auto& item : p.s.items(it.record))
            if (item.record >= 0 && p.s.bytes()[p.s.records()[static_cast<std::size_t>(item.record)].start] == 'O' &&
                p.className(item.record).find("Detector") != std::string::npos)
                firstItem.emplace(p.className(item.record), item.record);
    }
    ASSERT_TRUE(firstItem.count("LimitDetector")) << "the configuration holds limit detectors";
    ASSERT_TRUE(firstItem.count("ErrorDetector") || firstItem.count("UnderPeakDetector"))
        << "the configuration holds channel detectors";
    std::set<std::string> channelClasses;
    for (const auto& r : p.s.records())
        if (const VClass* cls = VClass::find(r.className); cls && cls->isA(&ControlChannel::classInfo()))
            channelClasses.insert(r.className);
    ASSERT_FALSE(channelClasses.empty());
    int tried = 0;
    for (const auto& [detector, record] : firstItem) {
        std::set<std::string> tags = channelClasses;
        tags.insert(detector == "LimitDetector" ? "ErrorDetector" : "LimitDetector");
        for (const std::string& tag : tags) {
            if (p.s.classNumber(tag) < 0)
                continue;
            const std::string what = detector + " record " + std::to_string(record) + " of a detector list tagged as " + tag;
            const std::string bytes = ArchiveSurgery::resealed(p.s.withValue(
                p.s.records()[static_cast<std::size_t>(record)].start, static_cast<std::uint32_t>(p.s.classNumber(tag))));
            if (!expectRefused(bytes, original, what, tried))
                return;
        }
    }
    EXPECT_GE(tried, 4) << "a channel and the other list's kind tried in both lists";
}

// A channel's segment-generator signals name their channel (the record holding them),
// the mode they follow and the signal that feeds them, all stored before them: a signal
// written in full at any of these places is a format error and is not made (it was
// made, and nobody released it).
TEST_F(HostileReferences, ASignalWrittenInFullWhereAGeneratorSignalNamesItsLinksIsRefused)
{
    ASSERT_EQ(EveryKind::populate(*system()), "");
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    const int input = p.nth("SystemInputSignal");
    ASSERT_GE(input, 0);
    const auto& in = p.s.records()[static_cast<std::size_t>(input)];
    const std::string inputInFull = original.substr(in.start, in.end - in.start);
    std::set<std::string> tried;
    for (int i = 0; i < static_cast<int>(p.s.records().size()) && tried.size() < 3; ++i) {
        if (p.className(i) != "SgcSignal")
            continue;
        // The signal's own links follow the reference to its channel: the mode, then the feedback.
        const auto items = p.s.items(i);
        std::size_t k = 0;
        while (k < items.size() && !(items[k].tag == 'R' && p.className(static_cast<int>(items[k].value)) ==
                                                               "ControllerCtrlChan" && p.holds(static_cast<int>(items[k].value), i)))
            ++k;
        ASSERT_LT(k + 2, items.size()) << "generator signal record " << i << " names its channel";
        const std::pair<std::size_t, const char*> links[] = {{k, "its channel"}, {k + 1, "its mode"}, {k + 2, "its feedback"}};
        for (const auto& [at, link] : links) {
            ASSERT_TRUE(items[at].tag == 'R' || items[at].tag == 'N') << link;
            const std::string what = "generator signal record " + std::to_string(i) + ": an input in full as " + link;
            const std::string bytes = ArchiveSurgery::resealed(p.replacedItem(i, items[at], inputInFull));
            EXPECT_FALSE(openHostile(bytes, original, what)) << what;
            writeSeed(what, bytes);
            tried.insert(link);
            if (HasFailure())
                return;
        }
    }
    EXPECT_EQ(tried.size(), 3u) << "a generator signal naming its channel, its mode and its feedback was found";
}

// A control mode follows the System's list of valid inputs, and names it by reference:
// a file naming another list there (a list that an earlier mode of the channel owns,
// its external sources) is a format error. The mode followed that list, and reached it
// after its owner had released it when the refused file was let go.
TEST_F(HostileReferences, AModeFollowingAListOtherThanTheValidInputsIsRefused)
{
    ASSERT_EQ(EveryKind::populate(*system()), "");
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    int tried = 0;
    int ownedList = -1; // the external source list of the first mode with one
    for (int i = 0; i < static_cast<int>(p.s.records().size()) && tried < 3; ++i) {
        for (const auto& it : p.s.items(i)) {
            if (it.tag != 'R' || it.value == 0 || p.className(static_cast<int>(it.value)) != "InpSigVTGenList" ||
                p.s.records()[it.value].parent == i)
                continue;
            // A mode record naming the valid inputs: the first one gives the list, later
            // ones name it in place of the valid inputs.
            int list = -1;
            for (const auto& child : p.s.items(i))
                if (child.record >= 0 && p.className(child.record) == "MutexGenList")
                    list = child.record;
            if (list < 0)
                break;
            if (ownedList < 0) {
                ownedList = list;
                break;
            }
            const std::string what = p.className(i) + " record " + std::to_string(i) +
                                     ": another mode's list of external sources in place of the valid inputs";
            const std::string bytes = ArchiveSurgery::resealed(p.s.withValue(it.start, static_cast<std::uint32_t>(ownedList)));
            if (!expectRefused(bytes, original, what, tried))
                return;
            break;
        }
    }
    EXPECT_GT(tried, 0) << "the configuration holds two modes naming the valid inputs";
}

// A card's or a valve driver's readout choice is a list of names: an object written in
// full among them is a format error and is not made (it was made, and nobody released
// it).
TEST_F(HostileReferences, AnObjectWrittenInFullInASlotsReadoutChoiceIsRefused)
{
    ASSERT_EQ(EveryKind::populate(*system()), "");
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    std::set<std::string> tried;
    for (int i = 0; i < static_cast<int>(p.s.records().size()); ++i) {
        if (p.className(i) != "GenList" || p.s.records()[static_cast<std::size_t>(i)].parent < 0)
            continue;
        const std::string holder = p.className(p.s.records()[static_cast<std::size_t>(i)].parent);
        if ((holder.find("Conditioner") == std::string::npos && holder.find("Valve") == std::string::npos) ||
            tried.count(holder))
            continue;
        for (const auto& it : p.s.items(i)) {
            if (it.tag != 'N')
                continue;
            const std::string what = holder + " record: a text in full in its readout choice";
            const std::string bytes = ArchiveSurgery::resealed(p.replacedItem(i, it, p.s.emptyObject("Text")));
            EXPECT_FALSE(openHostile(bytes, original, what)) << what;
            if (tried.empty())
                writeSeed(what, bytes);
            tried.insert(holder);
            break;
        }
        if (HasFailure())
            return;
    }
    EXPECT_GE(tried.size(), 2u) << "a card and a valve driver with a readout choice were found";
}

// An output's readout, a meter, a scope channel and a limit detector name the signal
// they show or watch, stored before them: a signal written in full there is a format
// error and is not made (it was made, and nobody released it; the limit detector
// joined it, and each held the other). The first record of each kind naming an input.
TEST_F(HostileReferences, ASignalWrittenInFullWhereAnOutputAMeterAScopeOrALimitNamesItsSignalIsRefused)
{
    ASSERT_EQ(EveryKind::populate(*system()), "");
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    // A signal held by an input slot.
    const int input = p.child(p.nth("SystemInputSignal", 1), "DCInput");
    ASSERT_GE(input, 0);
    const auto& in = p.s.records()[static_cast<std::size_t>(input)];
    const std::string inputInFull = original.substr(in.start, in.end - in.start);
    std::set<std::string> tried;
    for (int i = 0; i < static_cast<int>(p.s.records().size()); ++i) {
        const std::string& cls = p.className(i);
        const bool names = cls == "ScopeChannel" || cls == "LimitDetector" || cls.find("Readout") != std::string::npos ||
                           (cls.find("Meter") != std::string::npos && cls != "SystemMeter" && cls.find("List") == std::string::npos);
        if (!names || tried.count(cls))
            continue;
        for (const auto& it : p.s.items(i)) {
            if (it.tag != 'R' || it.value == 0 || p.className(static_cast<int>(it.value)).find("Input") == std::string::npos ||
                p.className(static_cast<int>(it.value)).find("List") != std::string::npos)
                continue;
            const std::string what = cls + " record " + std::to_string(i) + ": its signal in full";
            const std::string bytes = ArchiveSurgery::resealed(p.replacedItem(i, it, inputInFull));
            expectRefused(bytes, original, what, tried.empty() || cls == "LimitDetector");
            tried.insert(cls);
            break;
        }
        if (HasFailure())
            return;
    }
    EXPECT_GE(tried.size(), 4u) << "records of a readout, a meter, a scope channel and a limit naming an input were found";
    EXPECT_TRUE(tried.count("LimitDetector")) << "a limit detector naming its input was found";
}
