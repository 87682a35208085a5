// Where windows open: a window reopens where the operator left it (its frame's top
// left, title bar included, and its client area's size), in this run and after the
// configuration was saved and read again; only a window with no place of its own
// opens clear of the others.

#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/WindowProbe.h"
#include "platform/winkit/VArchiver.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// A window manager whose window opens at the same frame as every other's.
class PlacedEditor : public ViewManager
{
    CV_CLASS(PlacedEditor)
public:
    PlacedEditor() { setFrame(VFrame(40, 40, 200, 100)); }
    ~PlacedEditor() override { destroyWindow(); }
    int createWindow() override
    {
        new OrderedView(this, getFrame());
        initWindowParms();
        return 1;
    }
};

class PlacedViews : public ApplicationViewManager
{
    CV_CLASS(PlacedViews)
public:
    int createWindow() override
    {
        new OrderedAppView(this, VFrame(200, 200, 200, 100));
        initWindowParms();
        return 1;
    }
};

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Where the window's frame stands, as the window system has it once the window
// manager (if any) has done what was asked.
QPoint frameAt(const ViewManager* m)
{
    if (!m->getWindow())
        return QPoint(-99999, -99999);
    WindowProbe(m->getWindow()).settle();
    return m->getWindow()->frameGeometry().topLeft();
}

// Places are kept in dialog units: a window opens again within a part of one of
// where it stood.
testing::AssertionResult standsAt(const QPoint& at, const QPoint& stood)
{
    if (std::abs(at.x() - stood.x()) <= 2 && std::abs(at.y() - stood.y()) <= 2)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "at " << at.x() << ", " << at.y() << " for " << stood.x() << ", "
                                       << stood.y();
}

} // namespace

CV_REGISTER(PlacedEditor, ViewManager)
CV_REGISTER(PlacedViews, ApplicationViewManager)

TEST(WindowPlaces, OnlyAWindowWithoutAPlaceOfItsOwnOpensClearOfTheOthers)
{
    PlacedViews views;
    auto* first = new PlacedEditor;
    auto* second = new PlacedEditor;
    views.addViewManager(first);
    views.addViewManager(second);
    ASSERT_EQ(views.showWindow(), 1);
    ASSERT_EQ(first->showWindow(), 1);
    ASSERT_EQ(second->showWindow(), 1);
    // Both want the same frame: the second, which has no place yet, opens beside.
    EXPECT_NE(frameAt(second), frameAt(first));

    // The operator puts the second window exactly over the first and closes it: it
    // opens again there, over the first.
    const QPoint over = frameAt(first);
    second->getWindow()->move(over);
    ASSERT_EQ(frameAt(second), over);
    ASSERT_EQ(second->closeWindow(), 1);
    flushDeletes();
    ASSERT_EQ(second->getWindow(), nullptr);
    ASSERT_EQ(second->showWindow(), 1);
    EXPECT_TRUE(standsAt(frameAt(second), over));
    views.closeViews();
}

// A window without a place of its own opens clear of the main window's menus and
// toolbar: beside it when the screen has room there, else below it; on the screen.
TEST(WindowPlaces, AWindowWithoutAPlaceOpensBesideOrBelowTheMainWindow)
{
    struct Case { const char* what; int width; bool beside; };
    for (const Case& c : {Case{"narrow", 100, true}, Case{"wide", 2000, false}}) {
        PlacedViews views;
        auto* editor = new PlacedEditor;
        editor->setFrame(VFrame(40, 40, c.width, 60));
        views.addViewManager(editor);
        ASSERT_EQ(views.showWindow(), 1);
        QWidget* main = views.getWindow();
        main->move(main->screen()->availableGeometry().topLeft());
        WindowProbe(main).settle();
        ASSERT_EQ(editor->showWindow(), 1);
        QWidget* window = editor->getWindow();
        WindowProbe(window).settle();
        const QRect mainFrame = main->frameGeometry();
        const QRect frame = window->frameGeometry();
        const QRect screen = window->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(frame)) << c.what;
        if (c.beside) {
            EXPECT_GE(frame.left(), mainFrame.right()) << c.what;
            EXPECT_NEAR(frame.top(), mainFrame.top(), 2) << c.what;
        } else {
            // Too wide for beside: below, unless the screen leaves no room there either;
            // the main window's menu bar and toolbar stay uncovered all the same.
            EXPECT_GT(frame.top(), mainFrame.top() + main->height() / 2) << c.what;
        }
        views.closeViews();
    }
}

// The configuration written with its windows open and read again: each window
// opens with its frame where it stood and its client area as large as it was, even
// a window standing close over another.
TEST(WindowPlaces, SavedWindowsOpenAgainWhereTheyStood)
{
    auto views = std::make_unique<PlacedViews>();
    auto* first = new PlacedEditor;
    auto* second = new PlacedEditor;
    views->addViewManager(first);
    views->addViewManager(second);
    ASSERT_EQ(views->showWindow(), 1);
    ASSERT_EQ(first->showWindow(), 1);
    ASSERT_EQ(second->showWindow(), 1);
    // The operator moves framed windows.
    frameAt(first);
    frameAt(second);
    first->getWindow()->move(310, 140);
    first->getWindow()->resize(420, 260);
    second->getWindow()->move(313, 143);
    QCoreApplication::processEvents();
    struct Stood
    {
        QPoint frame;
        QSize client;
    };
    const Stood stood[] = {{frameAt(first), first->getWindow()->size()},
                           {frameAt(second), second->getWindow()->size()}};
    ASSERT_EQ(stood[0].frame, QPoint(310, 140));

    VArchiver out;
    out.openBufferForWrite();
    out.putObject(views.get());
    ASSERT_TRUE(out.ok());
    const std::string bytes = out.buffer();
    views.reset();
    flushDeletes();

    VArchiver in;
    ASSERT_TRUE(in.openBufferForRead(bytes));
    std::unique_ptr<PlacedViews> back(cvCast<PlacedViews>(in.getObject()));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->getNumViewManagers(), 2);
    ASSERT_EQ(back->showWindow(), 1);
    back->displayViewManagers();
    for (int i = 0; i < 2; ++i) {
        const ViewManager* m = back->viewModelAt(i);
        ASSERT_NE(m->getWindow(), nullptr) << i;
        EXPECT_TRUE(standsAt(frameAt(m), stood[i].frame)) << i;
        EXPECT_NEAR(m->getWindow()->width(), stood[i].client.width(), 2) << i;
        EXPECT_NEAR(m->getWindow()->height(), stood[i].client.height(), 2) << i;
    }
    back->closeViews();
}

// Under a window manager (scripts/screenshots with QT_QPA_PLATFORM=xcb) a window is
// framed only once shown; a window put in place, then made and grown before that,
// still has its frame where it was put, kept wholly on the screen (its title bar
// at the corner, not above it). The offscreen platform frames a window as it makes it.
TEST(ScreenshotsOfPlacedWindows, AFrameStandsWhereItWasPutOnceTheWindowManagerFramedIt)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case
    {
        const char* name;
        QPoint at;
    };
    const Case cases[] = {{"corner", screen.topLeft()},
                          {"inside", screen.topLeft() + QPoint(150, 120)},
                          {"bottom-right", screen.bottomRight() - QPoint(100, 50)}};
    const QByteArray folder = qgetenv("CORVANTA_SCREENSHOTS");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderedView window(nullptr, VFrame(c.at.x(), c.at.y(), 300, 150, VFrame::Pixels));
        window.setWindowTitle(QStringLiteral("Placed"));
        window.winId();
        window.resize(320, 160);
        window.show();
        WindowProbe probe(&window);
        probe.settle();
        const QRect frame = window.frameGeometry();
        const QPoint expected(std::min(c.at.x(), screen.right() + 1 - frame.width()),
                              std::min(c.at.y(), screen.bottom() + 1 - frame.height()));
        EXPECT_EQ(frame.topLeft(), expected);
        EXPECT_EQ(window.size(), QSize(320, 160));
        if (!folder.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(folder));
            EXPECT_TRUE(probe.savePng(QString::fromLocal8Bit(folder) + QStringLiteral("/placed-window-") +
                                      QLatin1String(c.name) + QStringLiteral(".png")));
        }
        for (const std::string& p : probe.geometryProblems())
            ADD_FAILURE() << p;
    }
}
