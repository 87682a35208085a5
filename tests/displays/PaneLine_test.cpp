// The pane lines of a configuration: the header and blank lines a new configuration
// makes, editing a line's text within the pane's width, and the lines kept through
// saving and reading the configuration.

#include "core/objects/MutexGenList.h"
#include "core/objects/ValidFullGenList.h"
#include "core/system/System.h"
#include "displays/PaneLine.h"
#include "platform/winkit/VArchiver.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/NewConfigurationTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class PaneLineTest : public NewConfigurationTest
{
protected:
    PaneLine* line(int i) const { return cvCast<PaneLine>(system->paneLinesList->getItemAt(i)); }

    static std::string pane(PaneLine* l)
    {
        Text out(u"unset");
        EXPECT_EQ(l->getPaneLine(out), 1);
        return out.toUtf8();
    }
};

} // namespace

TEST_F(PaneLineTest, NewConfigurationHasTheHeaderAndBlankLines)
{
    ASSERT_EQ(system->paneLinesList->getCount(), 7);
    struct Expected
    {
        const char* name;
        const char* text;
    } expected[] = {
        {"Input Signal Header", "INPUT SIGNALS     CURRENT VALUE"},
        {"Control Channel Header", "CONTROLLERS    CURRENT MODE POD MODE"},
        {"Blank 1", ""}, {"Blank 2", ""}, {"Blank 3", ""}, {"Blank 4", ""}, {"Blank 5", ""},
    };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(expected[i].name);
        PaneLine* l = line(i);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->getName().toUtf8(), expected[i].name);
        EXPECT_EQ(l->getTag().toUtf8(), expected[i].name);
        EXPECT_EQ(pane(l), expected[i].text);
        EXPECT_EQ(l->isDefined(), 1);
        // Every line can be put on a pane.
        EXPECT_GE(system->paneDisplayList->getIndexOfItem(l), 0);
    }
}

TEST_F(PaneLineTest, LineTextMustFitThePane)
{
    PaneLine* l = line(2);
    int followed = 0;
    struct Follower
    {
        int* count;
        int changed(PaneLine&, MStatus*) { return ++*count; }
    } follower{&followed};
    l->conTextChangeCB(Callback2Ptr<int, PaneLine&, MStatus*>(&follower, &Follower::changed));

    const Text fits(std::u16string(40, u'x'));
    MStatus status;
    EXPECT_EQ(l->textParm.puts(fits, &status), 1);
    EXPECT_EQ(pane(l), std::string(40, 'x'));
    EXPECT_EQ(followed, 1);

    const Text tooLong(std::u16string(41, u'y'));
    EXPECT_EQ(l->textParm.puts(tooLong, &status), 0);
    EXPECT_EQ(status.getNumber(), 1314);
    EXPECT_EQ(pane(l), std::string(40, 'x'));
    EXPECT_EQ(l->textParm.gets(), fits);
    EXPECT_EQ(followed, 1);
    l->disconTextChangeCB(Callback2Ptr<int, PaneLine&, MStatus*>(&follower, &Follower::changed));
}

TEST_F(PaneLineTest, LinesKeepTheirTextsThroughTheConfigurationFile)
{
    MStatus status;
    ASSERT_EQ(line(3)->textParm.puts(Text(u"--- STATION A ---"), &status), 1);
    std::unique_ptr<System> back = writtenAndRead(*system);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->paneLinesList->getCount(), 7);
    for (int i = 0; i < 7; ++i) {
        auto* mine = line(i);
        auto* theirs = cvCast<PaneLine>(back->paneLinesList->getItemAt(i));
        ASSERT_NE(theirs, nullptr);
        EXPECT_TRUE(mine->isEqual(theirs)) << mine->getName().toUtf8();
        EXPECT_EQ(pane(theirs), pane(mine));
    }
    // The read line edits like a new one: its text handler is bound again.
    auto* read = cvCast<PaneLine>(back->paneLinesList->getItemAt(3));
    EXPECT_EQ(read->textParm.puts(Text(std::u16string(41, u'z')), &status), 0);
    EXPECT_EQ(status.getNumber(), 1314);
}

TEST_F(PaneLineTest, UnknownRecordVersionIsRefusedByName)
{
    // A record of a later version: the version first, then the base record.
    struct FutureLine : PaneLine
    {
        using PaneLine::PaneLine;
        void putTo(VArchiver& archiver) override
        {
            archiver.putLong(9);
            KRMValidObject::putTo(archiver);
            archiver.putObject(&name_);
        }
    } future(0, system.get(), Text(u"Future"), nullptr);
    // As in a file, the System the line refers to comes before it.
    VArchiver out;
    out.openBufferForWrite();
    out.putObject(system.get());
    out.putObject(&future);
    ASSERT_TRUE(out.ok());

    ScriptedOperator op;
    op.expect(MessageAnswer::Ok, u"Invalid version of object PaneLine.");
    VArchiver in;
    ASSERT_TRUE(in.openBufferForRead(out.buffer()));
    std::unique_ptr<System> readSystem(cvCast<System>(in.getObject()));
    ASSERT_NE(readSystem, nullptr);
    if (VObject* object = in.getObject())
        object->deleteSelf();
    EXPECT_EQ(op.pending(), 0u);
}
