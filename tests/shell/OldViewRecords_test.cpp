#include "ShellFixture.h"

#include "core/objects/CtrlChanVTGenList.h"
#include "platform/viewutil/OrderedView.h"
#include "shell/ReservedViewManager.h"
#include "shell/ShellSlots.h"

#include <functional>

using shelltest::ScriptedModals;
using shelltest::ShellTest;

namespace {

constexpr int Ok = MessageBoxResult::Ok;

// What goes into the "extra" place of a version 1 or 2 record.
enum class Extra { None, NewText, SystemReference, SelfReference };

struct OldRecord
{
    long version = 4;
    int managers = 28; // the first managers of the live view root written into the record
    Extra extra = Extra::None;
    Text face = Text(u"Arial");
    int size = 12;
    std::array<int, 4> attributes{700, 1, 0, 0};
    long charSet = 128; // written by version 4 only
};

// Stored under the view root's class name (it declares no class of its own), it
// writes the record of an older version: the view utility library's part holding
// the given managers and the toolbar selection, then the fields that version has.
class OldViewsWriter : public CorvantaViews
{
public:
    OldViewsWriter(CorvantaViews& source, System* system, OldRecord record)
        : source_(source), system_(system), record_(std::move(record))
    {
    }

    void putTo(VArchiver& a) override
    {
        ViewManager::putTo(a);
        a.putLong(1);
        a.putLong(record_.managers);
        for (int i = 0; i < record_.managers; ++i)
            a.putObject(source_.viewModelAt(i), 1);
        const auto& toolbar = source_.getToolbarSelection();
        a.putLong(static_cast<long>(toolbar.size()));
        for (int index : toolbar)
            a.putLong(index);

        a.putLong(record_.version);
        a.putObject(system_);
        if (record_.version == 1 || record_.version == 2) {
            Text marker(u"an old view object");
            switch (record_.extra) {
            case Extra::None: a.putObject(nullptr); break;
            case Extra::NewText: a.putObject(&marker, 1); break;
            case Extra::SystemReference: a.putObject(system_); break;
            case Extra::SelfReference: a.putObject(this); break;
            }
        }
        a.putString(record_.face.str());
        a.putLong(record_.size);
        for (int v : record_.attributes)
            a.putLong(v);
        if (record_.version >= 4)
            a.putLong(record_.charSet);
    }

private:
    CorvantaViews& source_;
    System* system_;
    OldRecord record_;
};

struct ReadBack
{
    std::unique_ptr<VObject> system;
    std::unique_ptr<VObject> views;
    std::unique_ptr<VObject> trailer;
    bool ok = false;
    CorvantaViews* root() const { return cvCast<CorvantaViews>(views.get()); }
};

// A stream as a configuration file holds it (the System, then the view root), with
// a text after the view root to show that the stream stays in step.
std::string writeStream(CorvantaViews& live, System* system, const OldRecord& record)
{
    VArchiver out;
    out.openBufferForWrite();
    out.putObject(system, 1);
    OldViewsWriter writer(live, system, record);
    out.putObject(&writer, 1);
    Text trailer(u"after the views");
    out.putObject(&trailer, 1);
    return out.buffer();
}

ReadBack readStream(const std::string& bytes)
{
    ReadBack r;
    VArchiver in;
    if (!in.openBufferForRead(bytes))
        return r;
    r.system.reset(in.getObject());
    r.views.reset(in.getObject());
    r.trailer.reset(in.getObject());
    r.ok = in.ok();
    return r;
}

class OldViewRecords : public ShellTest
{
protected:
    // Read without an application: no windows are built.
    ReadBack read(const OldRecord& record)
    {
        const std::string bytes = writeStream(*views(), system(), record);
        ApplicationViewManager::setAppClass(nullptr);
        ReadBack r = readStream(bytes);
        ApplicationViewManager::setAppClass(app.get());
        return r;
    }
};

} // namespace

struct VersionCase
{
    const char* name;
    OldRecord record;
    int charSet; // of the view font read
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class OldViewVersions : public OldViewRecords, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(OldViewVersions, ReadIntoTheFixedPlacesWithTheirFont)
{
    const VersionCase& c = GetParam();
    ReadBack r = read(c.record);
    ASSERT_TRUE(r.ok);
    CorvantaViews* root = r.root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getSystem(), r.system.get());
    ASSERT_EQ(root->getNumViewManagers(), 28);
    for (int i = 0; i < 28; ++i) {
        ViewManager* m = root->viewModelAt(i);
        ASSERT_NE(m, nullptr) << i;
        EXPECT_STREQ(m->iam()->name(), views()->viewModelAt(i)->iam()->name()) << i;
        EXPECT_EQ(m->getAppViewManager(), root) << i;
        EXPECT_NE(m->getViewFont(), nullptr) << i;
    }
    // The late places hold their window's manager, or keep the place while the program
    // has none yet.
    for (int i : {ShellSlots::LPStiff, ShellSlots::CtrlModeEdit, ShellSlots::CompensatorAdjust}) {
        ViewManager* late = root->viewModelAt(i);
        ASSERT_NE(late, nullptr) << i;
        if (auto* reserved = cvCast<ReservedViewManager>(late)) {
            EXPECT_EQ(reserved->getSlot(), i);
        }
        else {
            EXPECT_STREQ(late->iam()->name(), ShellSlots::slot(i).className) << i;
        }
    }
    EXPECT_EQ(root->getToolbarSelection(), views()->getToolbarSelection());

    ASSERT_NE(root->viewFont(), nullptr);
    const VFont& font = *root->viewFont();
    EXPECT_EQ(font.faceName(), c.record.face);
    EXPECT_EQ(font.pointSize(), c.record.size);
    EXPECT_EQ(font.attributes(), c.record.attributes);
    EXPECT_EQ(font.charSet(), c.charSet);
    // Every manager has the view font of the record.
    EXPECT_EQ(*root->viewModelAt(ShellSlots::Fault)->getViewFont(), *root->viewFont());
    EXPECT_EQ(*root->viewModelAt(ShellSlots::CompensatorAdjust)->getViewFont(), *root->viewFont());
    auto* trailer = cvCast<Text>(r.trailer.get());
    ASSERT_NE(trailer, nullptr);
    EXPECT_EQ(*trailer, Text(u"after the views"));

    // Written back, the record is of the present version, with the font's own
    // character set, and reads back equal.
    VArchiver out;
    out.openBufferForWrite();
    out.putObject(r.system.get(), 1);
    out.putObject(root, 1);
    ApplicationViewManager::setAppClass(nullptr);
    ReadBack again = readStream(out.buffer());
    ApplicationViewManager::setAppClass(app.get());
    ASSERT_NE(again.root(), nullptr);
    EXPECT_EQ(again.root()->getNumViewManagers(), 28);
    ASSERT_NE(again.root()->viewFont(), nullptr);
    EXPECT_EQ(*again.root()->viewFont(), font);
}

INSTANTIATE_TEST_SUITE_P(
    Shell, OldViewVersions,
    ::testing::Values(
        VersionCase{"Version1", {1, 25, Extra::NewText}, 1},
        VersionCase{"Version1WithoutExtra", {1, 25, Extra::None}, 1},
        VersionCase{"Version2", {2, 28, Extra::NewText}, 1},
        VersionCase{"Version3", {3, 28}, 1},
        VersionCase{"Version4", {4, 28}, 128},
        // A version-1 record that already holds every manager gets none added.
        VersionCase{"Version1AlreadyComplete", {1, 28, Extra::NewText}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The extra object of the oldest records is released after reading, but an object
// the stream had already (the System) belongs elsewhere; the view root itself, still
// being read, is no object a place other than an owner may name.
class OldViewExtra : public OldViewRecords, public ::testing::WithParamInterface<Extra>
{
};

TEST_P(OldViewExtra, OnlyANewExtraObjectIsReleased)
{
    for (long version : {1L, 2L}) {
        OldRecord record;
        record.version = version;
        record.managers = version == 1 ? 25 : 28;
        record.extra = GetParam();
        ReadBack r = read(record);
        if (GetParam() == Extra::SelfReference) {
            // The view root names itself while its own record is still being read: a
            // half-made object anywhere but as an owner is damage, and the file is
            // refused (nothing released twice).
            EXPECT_FALSE(r.ok) << version;
            continue;
        }
        ASSERT_TRUE(r.ok) << version;
        ASSERT_NE(r.root(), nullptr) << version;
        auto* readSystem = cvCast<System>(r.system.get());
        ASSERT_NE(readSystem, nullptr) << version;
        EXPECT_EQ(r.root()->getSystem(), readSystem) << version;
        // Both are whole: the System is still one, the views still hold their managers.
        EXPECT_TRUE(readSystem->isA<System>()) << version;
        EXPECT_EQ(r.root()->getNumViewManagers(), 28) << version;
    }
}

INSTANTIATE_TEST_SUITE_P(Shell, OldViewExtra,
                         ::testing::Values(Extra::NewText, Extra::SystemReference, Extra::SelfReference),
                         [](const auto& info) {
                             switch (info.param) {
                             case Extra::NewText: return std::string("NewText");
                             case Extra::SystemReference: return std::string("SystemReference");
                             case Extra::SelfReference: return std::string("SelfReference");
                             default: return std::string("None");
                             }
                         });

TEST_F(OldViewRecords, UnknownVersionsAreReportedAndTheFontStays)
{
    for (long version : {0L, 5L}) {
        OldRecord record;
        record.version = version;
        ScriptedModals modals;
        modals.answerMessage(Ok, Text(u"Invalid version of object CorvantaViews."));
        ReadBack r = read(record);
        EXPECT_EQ(modals.pendingSteps(), 0u) << version;
        ASSERT_NE(r.root(), nullptr) << version;
        // The managers read before the version stay; the font is the default one.
        EXPECT_EQ(r.root()->getNumViewManagers(), 28) << version;
        ASSERT_NE(r.root()->viewFont(), nullptr);
        EXPECT_EQ(*r.root()->viewFont(), *views()->viewFont()) << version;
        auto* trailer = cvCast<Text>(r.trailer.get());
        ASSERT_NE(trailer, nullptr) << version;
        EXPECT_EQ(*trailer, Text(u"after the views")) << version;
    }
}

TEST_F(OldViewRecords, AVersionOneFileOpensWithEveryMenuAndWindow)
{
    // Read with the application attached, as a file is opened: the main window is
    // built with the managers the reader added.
    OldRecord record;
    record.version = 1;
    record.managers = 25;
    record.extra = Extra::NewText;
    const std::string bytes = writeStream(*views(), system(), record);
    ReadBack r = readStream(bytes);
    ASSERT_TRUE(r.ok);
    CorvantaViews* root = r.root();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->getMainWindow(), nullptr);
    EXPECT_EQ(root->getNumViewManagers(), 28);
    EXPECT_EQ(root->getMainWindow()->getNumRows(), 1);
    EXPECT_EQ(root->getChannelList(), static_cast<GenList*>(cvCast<System>(r.system.get())->channelValidList));
    EXPECT_EQ(root->getMainWindow()->popups().front()->title().toStdU16String(), u"&File");
    // The windows of the file go before its System.
    r.views.reset();
    r.system.reset();
}
