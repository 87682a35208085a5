/*
 * Builds small windows from controls bound to parameters, works them through WindowProbe as an
 * operator would, and reads the result back from the parameters rather than from the controls.
 * Channel holds the parameters and ChannelGroup lays out the controls that show them, so an edit
 * travels from probe to control to parameter. One test saves pictures instead, and the last two
 * give the geometry check layouts with a known fault beside sound ones. Parameters are declared
 * ahead of the windows using them, because C++ destroys locals in reverse order and the controls
 * hold pointers to them.
 */
#include "platform/parameters/GenList.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/Range.h"
#include "platform/parameters/TextParm.h"
#include "platform/parameters/Trigger.h"
#include "platform/parameters/TwoState.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/CVToolBar.h"
#include "platform/viewutil/CheckBoxView.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/CvPicButton.h"
#include "platform/viewutil/NumberScrollBar.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/PictureBook.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/TextEntry.h"
#include "platform/viewutil/TrigButton.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/viewutil/VerifyModalDialog.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "platform/viewutil/WindowProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The parameters of a channel, as a model object holds them.
struct Channel
{
    // The members exist before this body runs, in declaration order. mode is given the address of
    // modes, so modes must stay declared above it: it is then built earlier and destroyed later.
    Channel()
    {
        modes.addItem(Text(u"Displacement"), nullptr);
        modes.addItem(Text(u"Force"), nullptr);
        mode.setList(&modes);
        gain.setup(2.0f, range);
        gain.setUnit(Text(u"mm/V"));
    }
    // This text is both the first entry's value and the group's title, so renaming the channel
    // changes what byLabel finds the group under.
    TextParm name{Text(u"Channel 1")};
    GenList modes;
    OneOfList mode;
    Range range{0.0f, 10.0f};
    Number gain;
    TwoState apc{Text(u"Off"), Text(u"On")};
    Trigger zero;
};

// A group of the kind the editors build: labels left, controls right.
class ChannelGroup : public CtrlGroupBox
{
public:
    // A caption and its control share the same top and height, which makes them a row: captions
    // span 0.03 to 0.33 of the width and controls start at 0.35. In the gain row the entry ends at
    // 0.65 and the text box takes 0.67 to 0.95. Keep such gaps when adding a control, since the
    // main window's geometry check runs over this group too.
    ChannelGroup(Channel& c, QWidget* parent) : CtrlGroupBox(&c.name, VFrame::fromSize(260, 96), parent)
    {
        new StrTextBox(Text(u"Name:"), VFrame::fractions(0.03, 0.14, 0.3, 0.14), this);
        new VfyEditLineView(&c.name, VFrame::fractions(0.35, 0.14, 0.6, 0.14), this);
        new StrTextBox(Text(u"Current Mode:"), VFrame::fractions(0.03, 0.32, 0.3, 0.14), this);
        new ChoiceBox(&c.mode, VFrame::fractions(0.35, 0.32, 0.6, 0.14), this);
        new StrTextBox(Text(u"Gain:"), VFrame::fractions(0.03, 0.50, 0.3, 0.14), this);
        new VfyEditLineView(&c.gain, VFrame::fractions(0.35, 0.50, 0.3, 0.14), this);
        new TextBxView(&c.gain, 1, VFrame::fractions(0.67, 0.50, 0.28, 0.14), this);
        // The third control bound to gain, after the entry and the text box; a lookup by that
        // parameter therefore has several candidates.
        new NumberScrollBar(&c.gain, VFrame::fractions(0.35, 0.67, 0.6, 0.1), this);
        new CheckBoxView(&c.apc, Text(u"APC"), VFrame::fractions(0.03, 0.82, 0.3, 0.14), this);
        new TrigButton(&c.zero, Text(u"&Zero"), VFrame::fractions(0.67, 0.82, 0.28, 0.14), this);
    }
};

} // namespace

TEST(WindowProbe, FindsTypesPicksAndClicks)
{
    Channel c;
    int zeroed = 0;
    struct Counter
    {
        int* n;
        int fired(Trigger&, MStatus*) { return ++*n; }
    } counter{&zeroed};
    // The trigger calls back through a pointer to counter, which counts into zeroed; both must
    // live as long as the trigger can fire.
    c.zero.conTrigFireCB(&counter, &Counter::fired);

    OrderedView window(nullptr, VFrame(10, 10, 280, 120));
    window.insertControlAt(new ChannelGroup(c, &window), 0, 0);
    window.show();
    WindowProbe probe(&window);

    EXPECT_EQ(probe.all<ChoiceBox>().size(), 1u);
    EXPECT_EQ(probe.all<VfyEditLineView>().size(), 2u);
    // Identity is compared, not type: a lookup has to return the very widget that the search by
    // type found.
    EXPECT_EQ(probe.byParameter(&c.mode), probe.all<ChoiceBox>().front());
    EXPECT_EQ(probe.byLabel(Text(u"Current Mode:")), probe.all<ChoiceBox>().front());
    // Three controls show gain, and both lookups are expected to settle on the same one.
    EXPECT_EQ(probe.byLabel(Text(u"Gain:")), probe.byParameter(&c.gain));
    EXPECT_EQ(probe.byLabel(Text(u"Nothing:")), nullptr);
    // A group is found by its title as well. The cast gives null both for no match and for a
    // widget of another type, so either fails here.
    EXPECT_NE(dynamic_cast<CtrlGroupBox*>(probe.byLabel(Text(u"Channel 1"))), nullptr);

    EXPECT_TRUE(probe.type(probe.byLabel(Text(u"Name:")), Text(u"Actuator")));
    EXPECT_EQ(c.name.gets(), Text(u"Actuator"));
    // The title follows the parameter just typed into, though the probe never touched the group
    // box itself.
    EXPECT_EQ(static_cast<CtrlGroupBox*>(probe.all<CtrlGroupBox>().front())->groupTitle(), Text(u"Actuator"));
    EXPECT_TRUE(probe.pick(probe.byLabel(Text(u"Current Mode:")), Text(u"Force")));
    EXPECT_EQ(c.mode.getSelectedName(), Text(u"Force"));
    // "Velocity" is not among the two items of the list, so the pick has to report failure instead
    // of choosing something near.
    EXPECT_FALSE(probe.pick(probe.byLabel(Text(u"Current Mode:")), Text(u"Velocity")));
    EXPECT_TRUE(probe.click(probe.byLabel(Text(u"APC"))));
    EXPECT_EQ(c.apc.getState(), 1);
    // The button was made with "&Zero"; the lookup takes the label without its mnemonic mark.
    EXPECT_TRUE(probe.click(probe.byLabel(Text(u"Zero"))));
    EXPECT_EQ(zeroed, 1);
    // Locking comes after the successful click, so the refusal below can only stem from the lock.
    c.zero.lock(1);
    EXPECT_FALSE(probe.click(probe.byLabel(Text(u"Zero"))));

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("window.png"));
    ASSERT_TRUE(probe.savePng(png));
    QImage image(png);
    EXPECT_FALSE(image.isNull());
    // The picture is in device pixels: a window of 400 x 200 at a ratio of 2 is saved as 800 x
    // 400.
    EXPECT_EQ(image.size(), window.size() * window.devicePixelRatio());
}

// Writes pictures of the window layer's windows into the folder named by
// CORVANTA_SCREENSHOTS (scripts/screenshots); without it, into a temporary
// folder, checking only that they are written.
TEST(Screenshots, WindowLayer)
{
    // QTemporaryDir deletes its folder when it goes out of scope, so without the environment
    // variable the pictures last only as long as this test.
    QTemporaryDir temp;
    const QByteArray env = qgetenv("CORVANTA_SCREENSHOTS");
    const QString folder = env.isEmpty() ? temp.path() : QString::fromLocal8Bit(env);
    // mkpath creates missing parent folders too and succeeds when the folder is already there.
    QDir().mkpath(folder);

    Channel c;
    class Main : public ApplicationViewManager
    {
    public:
        // The view managers are added before the window is shown, so rebuildToolbar already has
        // them to work with. The window must exist first, hence its place at the end.
        int createWindow() override
        {
            auto* w = new OrderedAppView(this, VFrame(50, 50, 300, 150));
            auto* file = new VPopupMenu(Text(u"&File"));
            file->addItem(Text(u"&Open..."));
            file->addSeparatorItem();
            file->addItem(Text(u"E&xit"));
            w->addPopup(file);
            w->addPopup(new VPopupMenu(Text(u"&Edit")));
            initWindowParms();
            rebuildToolbar();
            return 1;
        }
    } views;
    for (const QString& stem : PictureBook::stems()) {
        auto* m = new ViewManager(&views);
        const std::u16string s = stem.toStdU16String();
        // Four names come from three pictures: a stem "abc" gives CV_abc1_BMP, CV_abc2_BMP and
        // CV_abc3_BMP, the last one used twice.
        m->setBitmapNames(Text(u"CV_" + s + u"1_BMP"), Text(u"CV_" + s + u"2_BMP"),
                          Text(u"CV_" + s + u"3_BMP"), Text(u"CV_" + s + u"3_BMP"));
        m->setCaption(Text(s));
        views.addViewManager(m);
        // The count already includes the manager just added, so its index is one less: the ninth
        // selects index 8, and from the tenth on none is selected.
        if (views.getNumViewManagers() <= 9)
            views.selectToolbarItem(views.getNumViewManagers() - 1);
    }
    views.setCaption(Text(u"KRM Corvanta"));
    views.showWindow();
    auto* main = views.getMainWindow();
    ASSERT_NE(main, nullptr);
    main->insertControlAt(new ChannelGroup(c, main), 0, 0);
    main->setMaxSize();
    EXPECT_TRUE(WindowProbe(main).savePng(folder + QStringLiteral("/main-window.png")));
    for (const std::string& p : WindowProbe(main).geometryProblems())
        ADD_FAILURE() << "main window: " << p;

    // Every toolbar picture in its three looks.
    const auto stems = PictureBook::stems();
    const int cell = 40;
    // Each stem gets a row 40 high. The width is 3 * 40 + 120 = 240: the name at the left, then
    // pictures at 110, 150 and 190, the last ending at 222. Without stems the height would be 0,
    // which makes a null image, and saving it fails the test.
    QImage sheet(3 * cell + 120, static_cast<int>(stems.size()) * cell, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    {
        // The painter lives in a block of its own so that it has finished with the image before
        // the sheet is saved.
        QPainter p(&sheet);
        for (size_t i = 0; i < stems.size(); ++i) {
            p.drawText(4, static_cast<int>(i) * cell + 24, stems[i]);
            // Looks count from 1, columns from 0, hence look - 1. A picture 32 high starts 4 below
            // its row's top, which centres it in the 40.
            for (int look = 1; look <= 3; ++look)
                p.drawPixmap(110 + (look - 1) * cell, static_cast<int>(i) * cell + 4,
                             PictureBook::pixmap(stems[i], look, 32));
        }
    }
    EXPECT_TRUE(sheet.save(folder + QStringLiteral("/toolbar-pictures.png")));

    class Dialog : public VerifyModalDialog
    {
    public:
        explicit Dialog(Channel& c) : VerifyModalDialog(20, 20, 200, 40)
        {
            setTitle(Text(u"Edit Load Path Stiffness"));
            new StrTextBox(Text(u"Gain:"), VFrame::fractions(0.05, 0.3, 0.3, 0.35), this);
            new VfyEditLineView(&c.gain, VFrame::fractions(0.4, 0.3, 0.5, 0.35), this);
        }
    } dialog(c);
    // Set before the dialog is shown. The test depends on viewDialog returning with the dialog
    // still open, as the picture and the geometry check come after it and cancel ends it.
    dialog.modal(0);
    dialog.viewDialog();
    EXPECT_TRUE(WindowProbe(&dialog).savePng(folder + QStringLiteral("/verify-dialog.png")));
    for (const std::string& p : WindowProbe(&dialog).geometryProblems())
        ADD_FAILURE() << "dialog: " << p;
    dialog.cancel();
}

// A multi-line entry takes typed text as its parameter's new value; a locked one
// takes nothing and keeps what it had.
TEST(WindowProbe, TypesIntoAMultiLineEntryUnlessItsTextIsLocked)
{
    TextParm equation{Text(u"{Load} * 2")};
    OrderedView window(nullptr, VFrame(10, 10, 280, 120));
    auto* entry = new TextEntry(&equation, VFrame::fractions(0.05, 0.1, 0.9, 0.6), &window);
    window.show();
    WindowProbe probe(&window);

    EXPECT_TRUE(probe.type(entry, Text(u"{Load} * {Gain}")));
    EXPECT_EQ(equation.gets(), Text(u"{Load} * {Gain}"));
    equation.lock(1);
    // Lets whatever the lock has queued reach the entry before the probe tries to type.
    QCoreApplication::processEvents();
    EXPECT_FALSE(probe.type(entry, Text(u"{Load}")));
    EXPECT_EQ(equation.gets(), Text(u"{Load} * {Gain}"));
    // The editor is checked besides the parameter: refused text left standing in the entry would
    // show the operator a value that was not taken.
    EXPECT_EQ(entry->editor()->toPlainText(), QStringLiteral("{Load} * {Gain}"));
}

// A framed label keeps half an "x" of indent inside its frame on its aligned side: a
// box as wide as its text and frame alone cuts the text's end, and the check says so;
// one wider by the indent shows it whole. Left, right and centred alike.
TEST(WindowProbe, AFramedLabelNeedsRoomForItsFrameAndIndent)
{
    for (Qt::Alignment align : {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter}) {
        for (int points : {8, 16}) {
            QWidget window;
            window.resize(400, 100);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPointSize(points);
            window.setFont(font);
            auto* label = new QLabel(QStringLiteral("kip"), &window);
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            label->setAlignment(align | Qt::AlignVCenter);
            // Measured from the label, which takes over the window's font, and its margins are
            // read after the frame style is set; taken earlier, either could describe a different
            // label.
            const QFontMetrics fm(label->font());
            const QMargins m = label->contentsMargins();
            const int bare = fm.horizontalAdvance(label->text()) + m.left() + m.right();
            // Integer division rounds down: an "x" 9 wide gives an indent of 4. Centred text has
            // no aligned side, so QLabel gives it none.
            const int indent = align == Qt::AlignHCenter ? 0 : fm.horizontalAdvance(QLatin1Char('x')) / 2;
            label->setGeometry(10, 10, bare + indent, fm.height() + m.top() + m.bottom());
            window.show();
            QCoreApplication::processEvents();
            EXPECT_EQ(WindowProbe(&window).geometryProblems(QSize(1280, 1024)), std::vector<std::string>{})
                << points << " points, alignment " << align.toInt();
            // With no indent there is no width between "text and frame" and "whole" to try, so the
            // centred label is done.
            if (indent == 0)
                continue;
            // One pixel short of enough: with bare 40 and indent 4, 44 passed above and 43 must
            // now be reported as needing 44.
            label->resize(bare + indent - 1, label->height());
            QCoreApplication::processEvents();
            const std::vector<std::string> problems = WindowProbe(&window).geometryProblems(QSize(1280, 1024));
            // Stops the test unless there is exactly one problem, because front() on an empty
            // vector is undefined.
            ASSERT_EQ(problems.size(), 1u) << points << " points, alignment " << align.toInt();
            EXPECT_NE(problems.front().find("its text needs " + std::to_string(bare + indent)), std::string::npos)
                << problems.front();
        }
    }
}

// A window the operator cannot see whole is a problem of the check: one higher or
// wider than the screen, and one whose frame runs off the screen's edge by a few
// pixels (a dialog pushed down by its title bar); one whole on the screen is none.
TEST(WindowProbe, AWindowLargerThanTheScreenOrRunningOffItIsAProblem)
{
    // This window is only measured, to learn the frame's thickness before the cases are laid out.
    QWidget probe;
    probe.show();
    WindowProbe(&probe).settle(); // framed, where a window manager frames it
    const QRect area = probe.screen()->availableGeometry();
    // What the platform puts around a window's client area.
    const QRect outer = probe.frameGeometry(), inner = probe.geometry();
    // QRect's right and bottom are the last pixel inside, but both rectangles count that way, so
    // the differences are exact. An outer top of 50 and an inner top of 72 give a title bar of 22.
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    // Client areas are set in from the area's corner by the frame, so the frame itself starts
    // there. The "higher" client is just as high as the area and is too large only through its
    // frame: 1000 with 22 above and 5 below makes 1027. The "wider" one is a pixel over by itself.
    struct Case
    {
        const char* what;
        QRect client; // where the window's client area stands
        const char* problem; // a part of the problem named; none: no problem
    } cases[] = {
        {"whole on the screen", QRect(area.topLeft() + QPoint(frame.left() + 10, frame.top() + 10), QSize(300, 200)),
         nullptr},
        {"15 pixels off the bottom",
         QRect(QPoint(area.left() + frame.left() + 10, area.bottom() - 200 - frame.bottom() + 15), QSize(300, 200)),
         "is not wholly on the screen"},
        {"higher than the screen", QRect(area.topLeft() + QPoint(frame.left(), frame.top()), QSize(300, area.height())),
         "is larger than the"},
        {"wider than the screen", QRect(area.topLeft() + QPoint(frame.left(), frame.top()), QSize(area.width() + 1, 200)),
         "is larger than the"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.setGeometry(c.client);
        window.show();
        QCoreApplication::processEvents();
        const std::vector<std::string> problems = WindowProbe(&window).geometryProblems(area.size());
        if (!c.problem) {
            EXPECT_EQ(problems, std::vector<std::string>{});
            continue;
        }
        // One matching message is enough here: a window larger than the area cannot lie wholly on
        // it either, so others may come along.
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                                [&](const std::string& p) { return p.find(c.problem) != std::string::npos; }))
            << ::testing::PrintToString(problems);
    }
}
