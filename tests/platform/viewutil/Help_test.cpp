// The help system: the help table and its shipped topics (every link and picture
// resolves, no page is left out of the contents), the help window (topics by help
// number, back and forward, search over the text) and F1 and the Help button, which
// open the topic of the window they are pressed in.
#include "platform/viewutil/HelpTable.h"
#include "platform/viewutil/HelpWindow.h"
#include "platform/viewutil/VButton.h"
#include "platform/viewutil/VerifyModalDialog.h"
#include "platform/viewutil/ViewManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QUrl>

#include <gtest/gtest.h>

#include <set>

namespace {

const HelpTable& table() { return HelpTable::cv(); }

// A null window is only recorded as a failure here, and the test runs on, so a caller that uses
// the result asserts it again.
HelpWindow* openedAt(int number)
{
    HelpWindow* w = HelpWindow::showTopic(number);
    EXPECT_NE(w, nullptr);
    return w;
}

// sendEvent delivers at once, so the help has already reacted when this returns. A widget that
// ignores the key lets Qt offer it to its parent.
void pressF1(QWidget* at)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(at, &press);
}

} // namespace

TEST(HelpTopics, EveryLinkAndPictureOfEveryTopicResolves)
{
    ASSERT_FALSE(table().topics().empty());
    EXPECT_EQ(table().contentsPage(), QStringLiteral("contents.html"));
    // Capture 1 is the text between the double quotes: href = "a.html#b" yields a.html#b. A
    // reference in single quotes would go unchecked.
    static const QRegularExpression reference(QStringLiteral("(?:href|src)\\s*=\\s*\"([^\"]*)\""));
    int checked = 0;
    for (const HelpTable::Topic& topic : table().topics()) {
        const QString text = table().pageText(topic.page);
        ASSERT_FALSE(text.isEmpty()) << topic.page.toStdString() << " is not shipped";
        EXPECT_NE(topic.title, topic.page) << topic.page.toStdString() << " has no title";
        for (auto it = reference.globalMatch(text); it.hasNext();) {
            const QString target = it.next().captured(1);
            const QUrl url(target);
            // Pages refer to each other by bare file name, so a scheme such as https marks a link
            // that leads out of the help.
            EXPECT_TRUE(url.scheme().isEmpty()) << topic.page.toStdString() << " leaves the help: " << target.toStdString();
            const QString file = url.path();
            const QString fragment = url.fragment();
            // A link such as #limits has a fragment but no path and means a place on the topic's
            // own page.
            const QString path = file.isEmpty() ? topic.page : file;
            // The folder and the path are joined as they are, so folder() has to end in a slash.
            EXPECT_TRUE(QFile::exists(table().folder() + path))
                << topic.page.toStdString() << " refers to " << target.toStdString() << ", which is not there";
            if (!fragment.isEmpty()) {
                EXPECT_TRUE(table().pageText(path).contains(QStringLiteral("id=\"%1\"").arg(fragment)))
                    << topic.page.toStdString() << " refers to " << target.toStdString() << ", a place not on that page";
            }
            ++checked;
        }
    }
    // Guards the pattern itself: if it matched nothing, the loop above would pass without checking
    // a single link.
    EXPECT_GT(checked, 0);
}

TEST(HelpTopics, EveryShippedPageIsInTheContentsAndEveryPictureIsUsed)
{
    std::set<QString> listed;
    // insert reports false in second when the page is already in the set, which is how a duplicate
    // shows up.
    for (const HelpTable::Topic& topic : table().topics())
        EXPECT_TRUE(listed.insert(topic.page).second) << topic.page.toStdString() << " is listed twice";
    QString allText;
    for (const QString& page : QDir(table().folder()).entryList({QStringLiteral("*.html")}, QDir::Files)) {
        EXPECT_TRUE(listed.count(page)) << page.toStdString() << " is shipped but no line of the table names it";
        // The text comes from the files in the folder, not from the table's topics, so a picture
        // used on an unlisted page still counts as used.
        allText += table().pageText(page);
    }
    for (const QString& picture : QDir(table().folder() + QStringLiteral("pictures")).entryList(QDir::Files))
        EXPECT_TRUE(allText.contains(QStringLiteral("pictures/") + picture))
            << picture.toStdString() << " is shipped but no topic shows it";
}

TEST(HelpTopics, TheTableMapsNumbersToPagesInItsOrder)
{
    const HelpTable t(QStringLiteral("# comment line\ncontents.html\n\nedit-meters.html 323 # meters\n"
                                     "auto-tune-start.html  419  420\n"),
                      QStringLiteral(":/help/"));
    // Five lines leave three topics: the comment line and the blank one give none. contents.html
    // counts although it has no number, and the last line gives two numbers to one page.
    ASSERT_EQ(t.topics().size(), 3u);
    EXPECT_EQ(t.contentsPage(), QStringLiteral("contents.html"));
    EXPECT_EQ(t.topics()[1].title, QStringLiteral("Edit Meters"));
    struct Case { int number; const char* page; };
    // 324 is next to a mapped number but has no page of its own, so there is no nearest match. A
    // number without a page gives an empty string.
    for (const Case& c : {Case{323, "edit-meters.html"}, Case{419, "auto-tune-start.html"},
                          Case{420, "auto-tune-start.html"}, Case{324, ""}, Case{0, ""}})
        EXPECT_EQ(t.pageOf(c.number), QString::fromLatin1(c.page)) << c.number;
}

TEST(HelpWindowTest, OpensTopicsByNumberAndGoesBackAndForward)
{
    HelpWindow* w = openedAt(323);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->currentPage(), table().pageOf(323));
    EXPECT_TRUE(w->browser()->toPlainText().contains(QStringLiteral("Edit Meters")));
    // A number without a topic opens the contents; the one window serves every call.
    EXPECT_EQ(openedAt(98765), w);
    EXPECT_EQ(w->currentPage(), table().contentsPage());
    // The history is now the page of 323, the contents, the page of 415. Two steps back end on
    // 323, and two forward pass the contents and end on 415.
    openedAt(415);
    w->back();
    EXPECT_EQ(w->currentPage(), table().contentsPage());
    w->back();
    EXPECT_EQ(w->currentPage(), table().pageOf(323));
    w->forward();
    w->forward();
    EXPECT_EQ(w->currentPage(), table().pageOf(415));
    // A link of the page is followed in the window.
    w->openPage(QStringLiteral("contents.html"));
    // The source is set on the browser itself, not through openPage, so currentPage has to follow
    // the browser's own navigation too.
    w->browser()->setSource(QUrl(QStringLiteral("first-steps.html")));
    EXPECT_EQ(w->currentPage(), QStringLiteral("first-steps.html"));
    EXPECT_FALSE(w->browser()->document()->isEmpty());
}

TEST(HelpWindowTest, SearchFindsTheTopicsHoldingEveryWord)
{
    HelpWindow* w = openedAt(100);
    ASSERT_TRUE(w);
    // Each page found holds every word, whatever its case; a page without one is not found.
    struct Case { const char* words; const char* mustFind; const char* mustNotFind; };
    // The second case mixes case and takes two words, so its page must hold both, while the page
    // to be left out lacks at least one.
    for (const Case& c : {Case{"shunt", "shunt-calibration.html", "display-scope.html"},
                          Case{"SHUNT reference", "shunt-calibration.html", "adjust-drive.html"},
                          Case{"dither", "adjust-drive.html", "edit-meters.html"}}) {
        const QStringList found = w->search(QString::fromLatin1(c.words));
        EXPECT_TRUE(found.contains(QString::fromLatin1(c.mustFind))) << c.words;
        EXPECT_FALSE(found.contains(QString::fromLatin1(c.mustNotFind))) << c.words;
        // Tests each hit against the page text itself. This catches a wrong hit but not a missing
        // one; only mustFind covers that.
        for (const QString& page : found)
            for (const QString& word : QString::fromLatin1(c.words).split(QLatin1Char(' ')))
                EXPECT_TRUE(table().pageText(page).contains(word, Qt::CaseInsensitive)) << page.toStdString();
    }
    // One word that has hits and one that has none give nothing together: the words are joined by
    // "and", not "or".
    EXPECT_TRUE(w->search(QStringLiteral("shunt xylophone")).isEmpty());
    // An empty search leaves no topic out.
    EXPECT_EQ(w->search(QString()).size(), static_cast<qsizetype>(table().topics().size()));
}

namespace {
class NumberedDialog : public VerifyModalDialog
{
public:
    explicit NumberedDialog(QWidget* parent) : VerifyModalDialog(10, 10, 120, 60, parent) {}
};
} // namespace

TEST(HelpWindowTest, F1AndTheHelpButtonOpenTheTopicOfTheWindowTheyArePressedIn)
{
    HelpWindow::installHelpKey();
    ViewManager manager;
    manager.setHelpId(415);
    // entry, dialog and bare are Qt children of this window, directly or not, and are deleted
    // along with it.
    auto* window = new VWindow;
    manager.setWindow(window);
    auto* entry = new QLineEdit(window);
    auto* dialog = new NumberedDialog(window);
    dialog->setHelpId(306);
    auto* inDialog = new QLineEdit(dialog);
    auto* bare = new VWindow(window); // a control with no number of its own

    struct Case { QWidget* at; int number; };
    // entry and bare have no number, so the search goes outward to the manager's 415. From
    // inDialog it stops at the dialog's 306, although the dialog is itself a child of the numbered
    // window.
    for (const Case& c : {Case{entry, 415}, Case{bare, 415}, Case{inDialog, 306}, Case{dialog, 306}}) {
        EXPECT_EQ(HelpWindow::helpNumberAt(c.at), c.number);
        // Back to the contents before each press: neighbouring cases expect the same page, so a
        // press that did nothing would otherwise pass on the page left by the one before.
        HelpWindow::showContents();
        pressF1(c.at);
        ASSERT_TRUE(HelpWindow::current());
        EXPECT_EQ(HelpWindow::current()->currentPage(), table().pageOf(c.number)) << c.number;
    }
    QWidget loose;
    EXPECT_EQ(HelpWindow::helpNumberAt(&loose), 0);

    // The last case left the page of 306 open, so it has to be left before the button can prove
    // that it opens it.
    HelpWindow::showContents();
    dialog->helpButton()->press();
    EXPECT_EQ(HelpWindow::current()->currentPage(), table().pageOf(306));
    // The buttons read as the string table has them.
    EXPECT_EQ(dialog->okButton()->button()->text(), QStringLiteral("Ok"));
    EXPECT_EQ(dialog->cancelButton()->button()->text(), QStringLiteral("Cancel"));
    manager.destroyWindow();
}
