// A file's objects connect nothing until the whole file is accepted: while it is read
// they neither join the System's state lists nor bind controller events, nor follow
// one another (a list its items, a user what it uses), so a file refused at its very
// end (its last section marker, or the model footer after a System read whole) is
// released from what the read made without reaching any other object, and the
// configuration on screen gains no connection. A file that is accepted makes every
// link its objects asked for.

#include "core/system/SlotHolder.h"
#include "core/system/SystemDispatch.h"
#include "tests/shell/HostileFixture.h"

#include <memory>

namespace {

// The callbacks a System's objects and handlers hold on it: its state lists and every
// controller event of its dispatcher.
struct Links
{
    int states = 0;
    int events = 0;
};

Links linksOf(const System& s)
{
    Links l;
    l.states = s.runStateCallbacks.getCount() + s.hpsStateCallbacks.getCount() +
               s.hydraulicsOnCallbacks.getCount() + s.testsRunningCallbacks.getCount();
    if (s.dispatch)
        for (int id = 0; id < SystemDispatch::kEventCount; ++id)
            l.events += s.dispatch->getEventCallbackCount(id);
    return l;
}

// The name-change callbacks of the slots of a configuration and the objects they
// hold: each one another object (a list, a user) gave it.
int nameLinksOf(const System& s)
{
    int n = 0;
    for (const MutexGenList* list : {s.constantHardwareList, s.inputHardwareList, s.channelHardwareList,
                                     s.actionHardwareList, s.outputHardwareList, s.meterHardwareList})
        for (int i = 0; list && i < list->getCount(); ++i)
            if (auto* slot = dynamic_cast<SlotHolder*>(list->getItemAt(i))) {
                n += dynamic_cast<KRMSysObject*>(slot)->nameChangeCallbackCount();
                if (const KRMSysObject* held = slot->getHeldObject())
                    n += held->nameChangeCallbackCount();
            }
    return n;
}

class RefusedLinks : public HostileReferences
{
protected:
    void SetUp() override
    {
        HostileReferences::SetUp();
        ASSERT_EQ(EveryKind::populate(*system()), "");
        original = savedFile();
    }

    // The file with the first text `text` changed in its first letter (same length, so
    // the file's structure stays), the checksum made to fit again.
    std::string withTextChanged(const std::u16string& text) const
    {
        const Places places(original);
        for (int i = 0; i < static_cast<int>(places.s.records().size()); ++i)
            for (const auto& it : places.s.items(i))
                if (it.tag == 'S' && places.stringAt(it.start) == text) {
                    std::string bytes = places.s.bytes();
                    bytes[it.start + 5] = 'X';
                    return ArchiveSurgery::resealed(bytes);
                }
        ADD_FAILURE() << "no text " << Text(text).toUtf8();
        return {};
    }

    // Reads `bytes` as the application object does up to the model footer, with the
    // stream holding the links. Gives the System read (none when refused at once) and
    // whether the footer followed.
    std::unique_ptr<System> readModel(const std::string& bytes, VArchiver& in, bool& footer)
    {
        // The memory stream reads the file's items without its checksum.
        EXPECT_TRUE(in.openBufferForRead(bytes));
        Text header;
        in.getObject(&header);
        EXPECT_EQ(header, Text(u"Corvanta 2.0 Model Class Header"));
        EXPECT_TRUE(in.holdLinks());
        std::unique_ptr<System> read(in.getObjectAs<System>());
        Text footerText;
        footer = read && read->getErrorStatus(nullptr) && in.getObject(&footerText) &&
                 footerText == Text(u"Corvanta 2.0 Model Class Footer");
        return read;
    }

    std::string original;
};

struct Damage
{
    const char16_t* text;
    const char* what;
    bool systemReadWhole; // the System's own record is whole: the footer refuses it
};

const Damage kDamages[] = {
    {u"done writing data", "the System's last section marker", false},
    {u"Corvanta 2.0 Model Class Footer", "the model footer", true},
};

} // namespace

TEST_F(RefusedLinks, AFileRefusedAtItsEndConnectedNothingWhenItIsReleased)
{
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.what);
        const std::string bytes = withTextChanged(d.text);
        VArchiver in;
        bool footer = false;
        std::unique_ptr<System> read = readModel(bytes, in, footer);
        ASSERT_NE(read, nullptr);
        EXPECT_FALSE(footer);
        EXPECT_EQ(read->getErrorStatus(nullptr) != 0, d.systemReadWhole);
        // Refused: not one of its objects joined a state list or bound an event, and
        // no object of it follows another by name.
        const Links links = linksOf(*read);
        EXPECT_EQ(links.states, 0);
        EXPECT_EQ(links.events, 0);
        EXPECT_EQ(nameLinksOf(*read), 0) << "an object of the refused file followed another";
        EXPECT_GT(in.linksWaiting(), 0u) << "the links its objects asked for waited";
        in.dropLinks();
        read.reset();
        in.close();
    }
}

TEST_F(RefusedLinks, TheSameFileAcceptedMakesEveryLinkItsObjectsAskedFor)
{
    // The links a read of the System alone makes (it accepts them itself once its
    // checks pass), the reference.
    Links alone;
    int nameLinksAlone = 0;
    {
        VArchiver in;
        ASSERT_TRUE(in.openBufferForRead(original));
        Text header;
        in.getObject(&header);
        std::unique_ptr<System> read(in.getObjectAs<System>());
        ASSERT_NE(read, nullptr);
        ASSERT_TRUE(read->getErrorStatus(nullptr));
        EXPECT_EQ(in.linksWaiting(), 0u);
        alone = linksOf(*read);
        nameLinksAlone = nameLinksOf(*read);
        ASSERT_GT(alone.states, 0);
        ASSERT_GT(nameLinksAlone, 0);
        read.reset();
        in.close();
    }
    VArchiver in;
    bool footer = false;
    std::unique_ptr<System> read = readModel(original, in, footer);
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(footer);
    EXPECT_EQ(linksOf(*read).states, 0) << "nothing joined before the file was accepted";
    EXPECT_EQ(nameLinksOf(*read), 0) << "nothing followed another before the file was accepted";
    EXPECT_GT(in.linksWaiting(), 0u);
    read->acceptRead(in);
    EXPECT_EQ(in.linksWaiting(), 0u);
    EXPECT_FALSE(in.holdsLinks());
    // Every object joined once, as it does when the System accepts its own read.
    EXPECT_EQ(linksOf(*read).states, alone.states);
    EXPECT_EQ(linksOf(*read).events, alone.events);
    EXPECT_EQ(nameLinksOf(*read), nameLinksAlone);
    read.reset();
    in.close();
}

// File > Open of a file refused at its end: the configuration on screen stays with the
// connections it had, and the refused objects went without reaching it.
TEST_F(RefusedLinks, FileOpenOfAFileRefusedAtItsEndLeavesTheConfigurationOnScreenAsItWas)
{
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.what);
        System* before = system();
        const Links links = linksOf(*before);
        const int nameLinks = nameLinksOf(*before);
        RecordingOperator op;
        MStatus status;
        EXPECT_NE(open(writeFile("refused.cvc", withTextChanged(d.text)), status), 1);
        EXPECT_FALSE(status.isOk());
        ASSERT_EQ(system(), before);
        EXPECT_EQ(linksOf(*system()).states, links.states);
        EXPECT_EQ(linksOf(*system()).events, links.events);
        EXPECT_EQ(nameLinksOf(*system()), nameLinks);
    }
    // And the file as saved still opens, its objects all joined.
    MStatus status;
    const int states = linksOf(*system()).states;
    ASSERT_EQ(open(writeFile("original.cvc", original), status), 1) << status.displayText().toUtf8();
    EXPECT_EQ(linksOf(*system()).states, states);
}
