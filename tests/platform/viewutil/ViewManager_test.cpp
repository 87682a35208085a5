/*
 * Drives window managers through the life of their windows: built on show, closed or refused,
 * destroyed, rebuilt, and reached from menu, key and toolbar. TestEditor supplies the overrides
 * the base class calls back into, and its plain int members let a test steer the answers and count
 * the builds. Its list and choice belong to the manager rather than the window, so a selection
 * outlives a close. Other tests write state through a VArchiver and read it into a fresh object,
 * in places altering the bytes between. The rest check the row layout of OrderedView and the
 * windowless DialogModel.
 */
#include "platform/parameters/GenList.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/TextParm.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/CVToolBar.h"
#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/CvPicButton.h"
#include "platform/viewutil/DialogModel.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/ScriptedModalDriver.h"
#include "platform/winkit/VArchiver.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include <tuple>
#include <cstring>

namespace {

void flushDeletes()
{
    // In Qt, processEvents() by itself can leave deleteLater() requests pending when no event loop
    // is running, so they are delivered explicitly first, for all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A window manager as the editors make them: a selector over a list, rows built
// when the window is built, rebuilt after it closed.
class TestEditor : public ViewManager
{
public:
    TestEditor(ApplicationViewManager* views = nullptr) : ViewManager(views)
    {
        setCaption(Text(u"Edit Things"));
        setBitmapNames(Text(u"CV_METER1_BMP"), Text(u"CV_METER2_BMP"), Text(u"CV_METER3_BMP"), Text(u"CV_METER3_BMP"));
        list.addItem(Text(u"First"), nullptr);
        list.addItem(Text(u"Second"), nullptr);
        choice.setList(&list);
    }
    // The window has to go here, while list and choice still exist: the group in row 0 follows
    // choice, and the members are gone by the time the base destructor runs.
    ~TestEditor() override { destroyWindow(); }

    int createWindow() override
    {
        // The pointer is not kept: the window registers itself with the manager it is given, and
        // buildContents() fetches it back with getWindow(). The contents must therefore come after
        // this line.
        new OrderedView(this, getFrame());
        initWindowParms();
        build = 1;
        buildContents();
        return 1;
    }
    void buildContents()
    {
        // One build per window: createWindow() raises the flag just before the call, and it is
        // lowered below, so a second call on the same window would add no duplicate rows.
        if (!build)
            return;
        build = 0;
        ++builds;
        // The cast is unchecked. It holds because createWindow() makes an OrderedView, and a
        // window must exist when this runs.
        auto* view = static_cast<OrderedView*>(getWindow());
        view->insertControlAt(new CtrlGroupBox(&choice, VFrame::fromSize(200, 30), view), 0, 0);
        view->insertControlAt(new CtrlContainer(VFrame::fromSize(200, 40), view), 1, 0);
    }
    int viewClosed() override
    {
        // Raised again so that the next window gets its rows; the base class then does its own
        // part of the closing.
        build = 1;
        return ViewManager::viewClosed();
    }
    // 0 refuses a close from the window frame, 1 lets it through.
    int closeRequest() override { return allowClose; }
    int isViewValid() override { return valid; }

    // Declared before choice, so destroyed after it: choice holds a pointer to this list.
    GenList list;
    OneOfList choice;
    int build = 1;
    // Tells a window that was merely raised from one that was built again.
    int builds = 0;
    int allowClose = 1;
    int valid = 1;
};

} // namespace

TEST(ViewManager, WindowIsBuiltOnFirstShowAndRebuiltAfterClosing)
{
    TestEditor m;
    EXPECT_EQ(m.getWindow(), nullptr);
    ASSERT_EQ(m.showWindow(), 1);
    auto* view = dynamic_cast<OrderedView*>(m.getWindow());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->title(), Text(u"Edit Things"));
    EXPECT_EQ(view->getNumRows(), 2);
    EXPECT_EQ(m.builds, 1);

    // Showing again raises the same window without building anything.
    m.showWindow();
    EXPECT_EQ(m.getWindow(), view);
    EXPECT_EQ(m.builds, 1);

    // The group follows the name of the choice's selection.
    auto* group = dynamic_cast<CtrlGroupBox*>(view->controlAt(0, 0));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->groupTitle(), Text(u"First"));
    m.choice.setSelectedIndex(1);
    EXPECT_EQ(group->groupTitle(), Text(u"Second"));

    // Closed from the window frame: the manager forgets the window; the selection stays.
    EXPECT_TRUE(view->close());
    // Completes any deletion the close has deferred. The old view pointer is not to be used from
    // here until it is fetched again below.
    flushDeletes();
    EXPECT_EQ(m.getWindow(), nullptr);
    EXPECT_EQ(m.build, 1);
    m.showWindow();
    view = dynamic_cast<OrderedView*>(m.getWindow());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(m.builds, 2);
    EXPECT_EQ(view->getNumRows(), 2);
    // The new group starts with the title of index 1, because it reads the same choice object that
    // the closed window's group followed.
    EXPECT_EQ(static_cast<CtrlGroupBox*>(view->controlAt(0, 0))->groupTitle(), Text(u"Second"));
    EXPECT_EQ(m.choice.getSelectedIndex(), 1);
}

TEST(ViewManager, RefusedCloseKeepsTheWindowAndDeletedChoiceLeavesTheTitle)
{
    auto m = std::make_unique<TestEditor>();
    m->showWindow();
    VWindow* w = m->getWindow();
    m->allowClose = 0;
    EXPECT_FALSE(w->close());
    EXPECT_EQ(m->getWindow(), w);
    // Allowed again, so that the refusal further down can come from the greyed close item alone.
    m->allowClose = 1;

    // The greyed close item refuses a close from the window frame, whatever the manager says.
    ASSERT_TRUE(w->isVisible());
    w->enableCloseItem(false);
    // Changing window flags in Qt can hide a shown widget, hence the visibility checks after both
    // greying and restoring the item.
    EXPECT_TRUE(w->isVisible()) << "a greyed close item leaves the window on the screen";
    EXPECT_FALSE(w->close());
    EXPECT_EQ(m->getWindow(), w);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
    w->enableCloseItem(true);
    EXPECT_TRUE(w->isCloseItemEnabled());
    EXPECT_TRUE(w->isVisible());

    // The choice a group follows is deleted under it: the group lets go and keeps its title.
    auto* view = static_cast<OrderedView*>(w);
    // On the heap so that it can be deleted while both the group and the list of names live on.
    auto* choice = new OneOfList;
    GenList names;
    names.addItem(Text(u"Alpha"), nullptr);
    choice->setList(&names);
    auto* group = new CtrlGroupBox(choice, VFrame::fromSize(100, 20), view);
    view->insertControlAt(group, 2, 0);
    EXPECT_EQ(group->groupTitle(), Text(u"Alpha"));
    delete choice;
    EXPECT_EQ(group->groupTitle(), Text(u"Alpha"));
    // A rename in the surviving list must not reach the group either, now that the choice between
    // them is gone.
    names.renameItemAt(0, Text(u"Beta"));
    EXPECT_EQ(group->groupTitle(), Text(u"Alpha"));

    m.reset(); // destroys the window with its rows
}

TEST(ViewManager, MenuItemButtonAndValidity)
{
    ApplicationViewManager views;
    auto* m = new TestEditor(&views);
    views.addViewManager(m);
    VMenuItem item(Text(u"&Things"));
    m->connectToMenuItem(&item);
    item.trigger();
    ASSERT_NE(m->getWindow(), nullptr);
    m->destroyWindow();
    EXPECT_EQ(m->getWindow(), nullptr);

    m->valid = 0;
    // The manager asks isViewValid() here and passes the answer to the connected menu item.
    m->setValidity();
    EXPECT_FALSE(item.isEnabled());
    m->valid = 1;
    m->setValidity();
    EXPECT_TRUE(item.isEnabled());

    // Key accelerator: Ctrl+U style key code.
    m->connectToKeyAccel(0x2055);
    EXPECT_TRUE(views.pressKeyCode(0x2055));
    EXPECT_NE(m->getWindow(), nullptr);
    // This code differs from the connected one in its low byte, and no manager takes it.
    EXPECT_FALSE(views.pressKeyCode(0x2046));
    m->destroyWindow();
}

TEST(ViewManager, WindowStateRecordRoundTrips)
{
    TestEditor a;
    a.setFrame(VFrame(30, 40, 250, 120));
    a.showWindow();
    // Position and size now differ from the frame set above, so the record has to come from the
    // live window.
    a.getWindow()->move(123, 77);
    a.getWindow()->resize(400, 300);
    const ViewManager::WindowState written = a.windowState();
    EXPECT_EQ(written.open, 1);

    VArchiver out;
    out.openBufferForWrite();
    a.putTo(out);
    const std::string bytes = out.buffer();
    out.close();

    TestEditor b;
    VArchiver in;
    ASSERT_TRUE(in.openBufferForRead(bytes));
    b.getFrom(in);
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(b.windowState().frame, written.frame);
    EXPECT_EQ(b.windowState().open, 0) << "no window until it is shown";
    // The record says the window was open: restoring the display opens it where it
    // was, showing its rows.
    ViewManager::WindowState s = b.windowState();
    // Set by hand, since windowState() reports whether a window exists now, and b has none yet.
    s.open = 1;
    b.setWindowState(s);
    b.restoreDisplay();
    ASSERT_NE(b.getWindow(), nullptr);
    EXPECT_NEAR(b.getWindow()->x(), 123, 4);
    EXPECT_NEAR(b.getWindow()->y(), 77, 4);
    if (auto* rows = dynamic_cast<OrderedView*>(b.getWindow()); rows && rows->getNumRows() > 0) {
        // The size comes from the rows, not from the 400 x 300 that was written.
        EXPECT_EQ(rows->size(), rows->fittedSize());
    }
}

// A toolbar entry of the record that names no manager (below 0, or past the last) is
// not taken, and is kept for the reader to tell; the entries that name one are taken.
TEST(ApplicationViewManager, ToolbarEntriesThatNameNoManagerAreKeptToBeTold)
{
    ApplicationViewManager written;
    written.addViewManager(new DialogModel(&written));
    written.addViewManager(new DialogModel(&written));
    written.setToolbarSelection({1, 0});
    VArchiver out;
    out.openBufferForWrite();
    written.putTo(out);
    std::string bytes = out.buffer();
    out.close();
    // The selection is the record's last items: a count and the entries.
    auto entryAt = [&](std::size_t fromEnd) { return bytes.size() - 5 * fromEnd; };
    // Each item takes 5 bytes, a tag 'L' and a four-byte value. With two entries, the first starts
    // 10 bytes from the end and the second 5.
    ASSERT_EQ(bytes[entryAt(2)], 'L');
    ASSERT_EQ(bytes[entryAt(1)], 'L');
    // With two managers the valid indexes are 0 and 1, so 2 is the first one past the end.
    const std::int32_t minusOne = -1, past = 2;
    // The + 1 steps over the tag. The selection {1, 0} becomes {-1, 2} while the count and the
    // record's length stay right.
    std::memcpy(&bytes[entryAt(2) + 1], &minusOne, 4);
    std::memcpy(&bytes[entryAt(1) + 1], &past, 4);
    written.setToolbarSelection({1});
    VArchiver keep;
    keep.openBufferForWrite();
    written.putTo(keep);
    const std::string good = keep.buffer();
    keep.close();

    for (const auto& [record, refused, taken] :
         {std::tuple{bytes, std::vector<long>{-1, 2}, std::vector<int>{}},
          std::tuple{good, std::vector<long>{}, std::vector<int>{1}}}) {
        ApplicationViewManager read;
        VArchiver in;
        ASSERT_TRUE(in.openBufferForRead(record));
        read.getFrom(in);
        EXPECT_TRUE(in.ok());
        // Nothing was added to this object: both managers come out of the record, even when its
        // toolbar entries are refused.
        EXPECT_EQ(read.getNumViewManagers(), 2);
        EXPECT_EQ(read.refusedToolbarEntries(), refused);
        EXPECT_EQ(read.getToolbarSelection(), taken);
    }
}

TEST(ViewManager, RefusedRecordVersionIsReported)
{
    VArchiver out;
    out.openBufferForWrite();
    out.putLong(99);
    const std::string bytes = out.buffer();
    out.close();

    ScriptedModalDriver modals;
    ScopedModalDriver scope(modals);
    modals.setFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
    // Queued before the read, because the message comes up inside getFrom(). Any other dialog goes
    // to the failure handler.
    modals.answerMessage(MessageBoxResult::Ok, Text(u"Invalid version of object ViewManager."));
    TestEditor m;
    const VFrame before = m.getFrame();
    VArchiver in;
    ASSERT_TRUE(in.openBufferForRead(bytes));
    m.getFrom(in);
    EXPECT_EQ(m.getFrame(), before);
}

TEST(ApplicationViewManager, ToolbarFromSelectionOpensWindows)
{
    class MainManager : public ApplicationViewManager
    {
    public:
        int createWindow() override
        {
            new OrderedAppView(this, VFrame(50, 50, 480, 230));
            initWindowParms();
            // The selection is made before the window exists, so the bar has to be filled once
            // there is a window to hold it.
            rebuildToolbar();
            return 1;
        }
    } views;
    auto* a = new TestEditor(&views);
    auto* b = new TestEditor(&views);
    b->setCaption(Text(u"Other"));
    views.addViewManager(a);
    views.addViewManager(b);
    EXPECT_EQ(views.viewModelAt(1), b);
    EXPECT_EQ(views.viewModelAt(2), nullptr);
    views.selectToolbarItem(1);
    views.selectToolbarItem(0);
    // Selecting 1 a second time neither repeats, removes nor moves it: the order stays that of
    // first selection, {1, 0}.
    views.selectToolbarItem(1);
    EXPECT_EQ(views.getToolbarSelection(), (std::vector<int>{1, 0}));
    views.showWindow();
    ASSERT_NE(views.getMainWindow(), nullptr);
    CVToolBar* bar = views.getMainWindow()->getToolBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->getNumControls(), 2);
    // Button 0 stands for the first selected entry, index 1, which is b with the caption "Other".
    auto* first = dynamic_cast<CvPicButton*>(bar->controlAt(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getTip(), Text(u"Other"));
    EXPECT_EQ(first->getBitmapNames()[0], Text(u"CV_METER1_BMP"));
    first->press();
    EXPECT_NE(b->getWindow(), nullptr);
    EXPECT_EQ(a->getWindow(), nullptr);

    // Validity greys the button, which then does nothing.
    b->destroyWindow();
    b->valid = 0;
    b->setValidity();
    first->press();
    EXPECT_EQ(b->getWindow(), nullptr);

    views.closeViews();
    EXPECT_EQ(a->getWindow(), nullptr);
}

TEST(OrderedView, RowsInsertFindAndRemove)
{
    OrderedView view(nullptr, VFrame(0, 0, 300, 200));
    auto* a = new CtrlContainer(VFrame::fromSize(100, 20), &view);
    auto* b = new CtrlContainer(VFrame::fromSize(50, 40), &view);
    auto* c = new CtrlContainer(VFrame::fromSize(80, 10), &view);
    view.insertControlAt(a, 0, 0);
    view.insertControlAt(b, 0, 1);
    // Row 2 is asked for while just row 0 exists, so an empty row 1 is made in between, giving
    // three rows.
    view.insertControlAt(c, 2, 0);
    EXPECT_EQ(view.getNumRows(), 3);
    EXPECT_EQ(view.getNumControls(0), 2);
    EXPECT_EQ(view.getNumControls(1), 0);
    // The hidden window lays its rows out once they are built, when the program turns.
    QCoreApplication::processEvents();
    // Columns side by side, rows as high as their highest control.
    EXPECT_EQ(b->x(), a->x() + a->width() + 2);
    EXPECT_GE(c->y(), b->y() + b->height());
    int row = -1, col = -1;
    EXPECT_TRUE(view.findControl(c, row, col));
    EXPECT_EQ(row, 2);

    // Inserting in front of a column moves the row's controls right.
    auto* d = new CtrlContainer(VFrame::fromSize(10, 10), &view);
    view.insertControlAt(d, 0, 0);
    EXPECT_EQ(view.controlAt(0, 1), a);

    // Removal detaches the control from its parent and hands it to the caller, who must delete it;
    // here the unique_ptr does.
    std::unique_ptr<VWindow> removed(view.removeControlAt(2, 0));
    EXPECT_EQ(removed.get(), c);
    EXPECT_EQ(removed->parent(), nullptr);
    // Row 2 went with its one control, while the empty row 1 still counts.
    EXPECT_EQ(view.getNumRows(), 2);
    EXPECT_EQ(view.removeControlAt(5, 0), nullptr);

    view.setMaxSize();
    EXPECT_GE(view.width(), view.contentsSize().width());
}

TEST(DialogModel, ShowingRunsTheCommandAndKeepsNoWindow)
{
    class Command : public DialogModel
    {
    public:
        int createWindow() override
        {
            ++runs;
            // Without a guard in showWindow() this call would recurse without end; runs staying at
            // 1 shows that it returns at once.
            showWindow(); // a second press while running starts nothing
            return 0;
        }
        int runs = 0;
    } command;
    // The result is 1 although createWindow() returned 0: running the command counts as shown.
    EXPECT_EQ(command.showWindow(), 1);
    EXPECT_EQ(command.runs, 1);
    EXPECT_EQ(command.getWindow(), nullptr);
}
