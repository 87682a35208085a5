// The help table against the program: every help number a window or dialog uses has a
// topic, the topic of a window is the one titled as the window, and F1 in each window
// and the Help button of a dialog open it; the captions a window's topic quotes are the
// window's; F1 ends a search.
#include "ShellFixture.h"

#include "control/ControlChannel.h"
#include "control/PIDF.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "editors/control/AutoTuneInitView.h"
#include "editors/control/AutoTuneProgressView.h"
#include "editors/control/AutoTuneResultView.h"
#include "editors/signals/AdjDCCondView.h"
#include "editors/signals/InChanCondDefView.h"
#include "editors/signals/InChanExtDefView.h"
#include "editors/signals/SignalAdjust.h"
#include "editors/signals/SignalEdit.h"

#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/CvPicButton.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TrigButton.h"
#include "platform/viewutil/WindowProbe.h"
#include "tests/shell/EveryKind.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/signals/ConfigurationSlots.h"

#include "platform/viewutil/DialogModel.h"
#include "platform/viewutil/HelpTable.h"
#include "platform/viewutil/HelpWindow.h"
#include "platform/viewutil/VButton.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/VerifyModalDialog.h"
#include "shell/DebugDialog.h"
#include "shell/ShellSlots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>

#include <functional>
#include <set>

using shelltest::ScriptedModals;
using shelltest::ShellTest;

namespace {
QString qs(const Text& t) { return QString::fromStdU16String(t.str()); }
QString titleOf(const QString& page)
{
    for (const HelpTable::Topic& topic : HelpTable::cv().topics())
        if (topic.page == page)
            return topic.title;
    return {};
}
} // namespace

TEST_F(ShellTest, EveryHelpNumberOfTheWindowsAndDialogsHasItsTopic)
{
    const HelpTable& table = HelpTable::cv();
    EXPECT_FALSE(table.pageOf(views()->getHelpId()).isEmpty()) << "the main window";
    ASSERT_EQ(views()->getNumViewManagers(), ShellSlots::Count);
    for (int index = 0; index < views()->getNumViewManagers(); ++index) {
        ViewManager* m = views()->viewModelAt(index);
        const QString page = table.pageOf(m->getHelpId());
        ASSERT_FALSE(page.isEmpty()) << m->iam()->name() << " (help number " << m->getHelpId() << ")";
        // The window's topic is the one titled as the window.
        EXPECT_EQ(titleOf(page), qs(m->getCaption())) << m->iam()->name();
    }
    // The dialogs the windows open; each dialog's own test holds that it carries its
    // number, and here its topic is the one titled as the dialog.
    struct Dialog { int number; int caption; };
    for (const Dialog& d : {Dialog{306, 3422}, Dialog{307, 3428}, Dialog{408, 3444}, Dialog{419, 7471},
                            Dialog{420, 7480}, Dialog{421, 7500}, Dialog{327, 2150}, Dialog{111, 2080}}) {
        const QString page = table.pageOf(d.number);
        ASSERT_FALSE(page.isEmpty()) << d.number;
        EXPECT_EQ(titleOf(page), qs(Text::resource(d.caption))) << d.number;
    }
}

TEST_F(ShellTest, F1InEachWindowOpensItsTopic)
{
    const HelpTable& table = HelpTable::cv();
    std::vector<std::pair<QWidget*, int>> windows{{views()->getWindow(), views()->getHelpId()}};
    for (int index = 0; index < views()->getNumViewManagers(); ++index) {
        ViewManager* m = views()->viewModelAt(index);
        if (cvCast<DialogModel>(m))
            continue; // a dialog or an operation: no window of its own
        // A window with nothing to show in a new configuration does not open.
        if (m->showWindow() != 1 || !m->getWindow())
            continue;
        windows.emplace_back(m->getWindow(), m->getHelpId());
    }
    ASSERT_GE(windows.size(), 10u);
    for (auto [window, number] : windows) {
        HelpWindow::showContents();
        // Pressed wherever the keyboard is in the window: its deepest first control.
        QWidget* at = window;
        while (!at->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
            at = at->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).front();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(at, &press);
        ASSERT_NE(HelpWindow::current(), nullptr);
        EXPECT_EQ(HelpWindow::current()->currentPage(), table.pageOf(number)) << window->windowTitle().toStdString();
    }
}

// The help window's contents show every topic's name whole ("Recovering from a trip",
// "Fault Status Window"), in the font of the program's windows, at 8 and 16 points.
TEST_F(ShellTest, TheHelpContentsShowEveryTopicsNameWhole)
{
    for (int points : {8, 16}) {
        const VFont font(views()->viewFont()->faceName(), points);
        views()->setViewFont(&font);
        QCoreApplication::processEvents();
        HelpWindow* help = HelpWindow::showContents(views()->getWindow());
        ASSERT_NE(help, nullptr);
        WindowProbe(help).settle();
        const QListWidget* list = help->topicList();
        EXPECT_EQ(list->font().pointSize(), points);
        EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
        const int room = list->viewport()->width();
        for (int i = 0; i < list->count(); ++i)
            EXPECT_LE(list->sizeHintForIndex(list->model()->index(i, 0)).width(), room)
                << list->item(i)->text().toStdString() << " cut at " << points << " points";
        EXPECT_TRUE(help->screen()->availableGeometry().contains(help->frameGeometry())) << points << " points";
        help->close();
    }
}

TEST_F(ShellTest, TheHelpButtonOfADialogOpensItsTopic)
{
    ViewManager* debug = views()->viewModelAt(ShellSlots::Debug);
    ScriptedModals modals;
    modals.runDialog([](ModalRequest& r) {
        auto* dialog = dynamic_cast<DebugDialog*>(r.dialog);
        ASSERT_NE(dialog, nullptr);
        HelpWindow::showContents();
        dialog->helpButton()->press();
        ASSERT_NE(HelpWindow::current(), nullptr);
        EXPECT_EQ(HelpWindow::current()->currentPage(), QStringLiteral("debug-options.html"));
        dialog->cancel();
    });
    debug->showWindow();
}

namespace {

// A caption as a page and a window show it: without mnemonics, one space between words.
QString plainCaption(QString text)
{
    text.remove(QLatin1Char('&'));
    return text.simplified();
}

// Every caption the window shows now: labels, group titles, buttons, check boxes, its
// menus, its toolbar's tips and its title; hidden twins included.
void collectCaptions(QWidget* window, std::set<QString>& captions)
{
    auto add = [&](const QString& text) {
        if (!text.trimmed().isEmpty())
            captions.insert(plainCaption(text));
    };
    add(window->windowTitle());
    std::vector<QWidget*> widgets{window};
    for (QWidget* child : window->findChildren<QWidget*>())
        widgets.push_back(child);
    for (QWidget* w : widgets) {
        if (auto* label = dynamic_cast<StrTextBox*>(w))
            add(qs(label->getText()));
        if (auto* group = dynamic_cast<CtrlGroupBox*>(w))
            add(qs(group->groupTitle()));
        if (auto* button = dynamic_cast<CvPicButton*>(w))
            add(qs(button->getTip()));
        if (auto* button = dynamic_cast<VButton*>(w))
            add(qs(button->label()));
        if (auto* trigger = dynamic_cast<TrigButton*>(w))
            add(qs(trigger->getButtonText()));
        if (auto* label = qobject_cast<QLabel*>(w))
            add(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            add(button->text());
        if (auto* box = qobject_cast<QGroupBox*>(w))
            add(box->title());
        if (auto* menu = qobject_cast<QMenu*>(w)) {
            add(menu->title());
            for (QAction* action : menu->actions())
                add(action->text());
        }
    }
}

// The captions of the window over every object its selector bars offer: each entry of
// the first bar, and with each of them, each entry of the second.
std::set<QString> captionsOverSelections(QWidget* window)
{
    std::set<QString> captions;
    collectCaptions(window, captions);
    const auto barAt = [&](std::size_t n) -> SelectorBar* {
        const std::vector<SelectorBar*> bars = WindowProbe(window).all<SelectorBar>();
        return n < bars.size() ? bars[n] : nullptr;
    };
    const auto entries = [](SelectorBar* bar) {
        QStringList out;
        for (int i = 0; bar && i < bar->choiceBox()->comboBox()->count(); ++i)
            out << bar->choiceBox()->comboBox()->itemText(i);
        return out;
    };
    for (const QString& first : entries(barAt(0))) {
        if (!barAt(0) || !WindowProbe(window).pick(barAt(0)->choiceBox(), Text(first.toStdU16String())))
            continue;
        QCoreApplication::processEvents();
        collectCaptions(window, captions);
        for (const QString& second : entries(barAt(1))) {
            if (!barAt(1) || !WindowProbe(window).pick(barAt(1)->choiceBox(), Text(second.toStdU16String())))
                continue;
            QCoreApplication::processEvents();
            collectCaptions(window, captions);
        }
    }
    return captions;
}

// The texts a page quotes as captions: every "..." outside <em>, which marks the texts
// of the program's messages. A caption of another window, or one its window shows only
// on other hardware or in another state, is named in bold on the page, not quoted.
QStringList quotedCaptions(const QString& page)
{
    QString text = HelpTable::cv().pageText(page);
    text.remove(QRegularExpression(QStringLiteral("<em>.*?</em>"), QRegularExpression::DotMatchesEverythingOption));
    text.remove(QRegularExpression(QStringLiteral("<head>.*?</head>"), QRegularExpression::DotMatchesEverythingOption));
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">")).replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    QStringList quoted;
    static const QRegularExpression quote(QStringLiteral("\"([^\"]+)\""));
    for (auto it = quote.globalMatch(text); it.hasNext();)
        quoted << plainCaption(it.next().captured(1));
    return quoted;
}

class HelpCaptions : public ProgramTest
{
};

} // namespace

// The help keeps in step with the windows: every caption a window's topic quotes is one
// that window shows, over the objects of a configuration of every kind.
TEST_F(HelpCaptions, EveryCaptionAWindowsTopicQuotesIsInThatWindow)
{
    ASSERT_EQ(EveryKind::populate(*system()), "");
    QCoreApplication::processEvents();
    const HelpTable& table = HelpTable::cv();
    std::vector<std::pair<QWidget*, int>> windows{{views()->getWindow(), views()->getHelpId()}};
    for (int index = 0; index < views()->getNumViewManagers(); ++index) {
        ViewManager* m = views()->viewModelAt(index);
        if (cvCast<DialogModel>(m) || m->showWindow() != 1 || !m->getWindow())
            continue;
        windows.emplace_back(m->getWindow(), m->getHelpId());
    }
    ASSERT_GE(windows.size(), 20u);
    int checked = 0;
    for (auto [window, number] : windows) {
        const QString page = table.pageOf(number);
        SCOPED_TRACE(page.toStdString());
        const QStringList quoted = quotedCaptions(page);
        if (quoted.isEmpty())
            continue;
        const std::set<QString> captions = captionsOverSelections(window);
        for (const QString& caption : quoted) {
            EXPECT_TRUE(captions.count(caption)) << "\"" << caption.toStdString() << "\" is not in \""
                                                 << window->windowTitle().toStdString() << "\"";
            ++checked;
        }
    }
    EXPECT_GT(checked, 50);
}

// The same for the dialogs the windows open: each dialog, opened as the operator opens
// it (the auto-tuning dialogs, which a run on the controller opens, made as its
// tuning window makes them), shows every caption its topic quotes.
TEST_F(HelpCaptions, EveryCaptionADialogsTopicQuotesIsInThatDialog)
{
    ASSERT_EQ(EveryKind::populate(*system()), "");
    QCoreApplication::processEvents();
    System& s = *system();
    InputSignal* load = configslots::input(s, 2);
    ASSERT_NE(load, nullptr);
    auto* pidf = cvCast<PIDF>(cvCast<SystemControlMode>(cvCast<SystemControlChannel>(s.channelHardwareList->getItemAt(0))
                                                            ->getHeldChannel()
                                                            ->modeSlots->getItemAt(0))
                                  ->getHeldMode());
    ASSERT_NE(pidf, nullptr);
    QWidget* main = views()->getWindow();
    // The editor of input slot `number`, open; its window.
    const auto editing = [&](int number) -> QWidget* {
        ViewManager* edit = views()->viewModelAt(ShellSlots::SignalEdit);
        EXPECT_EQ(edit->showWindow(), 1);
        EXPECT_EQ(cvCast<SignalEdit>(edit)->signalChoice().setSelectedObject(configslots::slot(s, number)), 1);
        QCoreApplication::processEvents();
        return edit->getWindow();
    };
    struct Dialog
    {
        int help; // the dialog's help number
        std::function<void()> open; // shows the dialog, which the scripted operator closes
    };
    const Dialog dialogs[] = {
        {111, [&] { views()->viewModelAt(ShellSlots::Debug)->showWindow(); }},
        {327, [&] { views()->viewModelAt(ShellSlots::LPStiff)->showWindow(); }},
        {306,
         [&] {
             const auto groups = WindowProbe(editing(2)).all<InChanCondDefView>();
             ASSERT_FALSE(groups.empty());
             groups.front()->assignButton()->press();
         }},
        {307,
         [&] {
             const auto groups = WindowProbe(editing(7)).all<InChanExtDefView>();
             ASSERT_FALSE(groups.empty());
             groups.front()->temporaryButton()->press();
         }},
        {408,
         [&] {
             auto* adjust = cvCast<SignalAdjust>(views()->viewModelAt(ShellSlots::SignalAdjust));
             ASSERT_EQ(adjust->showWindow(), 1);
             ASSERT_EQ(adjust->signalChoice().setSelectedObject(load), 1);
             QCoreApplication::processEvents();
             const auto groups = WindowProbe(adjust->getWindow()).all<AdjDCCondView>();
             ASSERT_FALSE(groups.empty());
             groups.front()->shuntButton()->press();
         }},
        {419,
         [&] {
             AutoTuneInitView d(views()->getViewFont(), pidf, main, 0, 20);
             d.setHelpId(419);
             d.viewDialog();
         }},
        {420,
         [&] {
             AutoTuneProgressView d(views()->getViewFont(), pidf, main, 0, 20);
             d.setHelpId(420);
             d.viewDialog();
         }},
        {421,
         [&] {
             PIDF::AutoTuneResult record;
             record.gains[PIDF::GainP] = 15.4f;
             AutoTuneResultView d(views()->getViewFont(), pidf, main, record, 0, 20);
             d.setHelpId(421);
             d.viewDialog();
         }},
    };
    const HelpTable& table = HelpTable::cv();
    int checked = 0;
    for (const Dialog& d : dialogs) {
        const QString page = table.pageOf(d.help);
        SCOPED_TRACE(page.toStdString());
        ASSERT_FALSE(page.isEmpty());
        ScriptedModals modals;
        bool shown = false;
        modals.runDialog([&](ModalRequest& r) {
            shown = true;
            auto* dialog = dynamic_cast<VerifyModalDialog*>(r.dialog);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->getHelpId(), d.help);
            std::set<QString> captions;
            collectCaptions(r.dialog, captions);
            for (const QString& caption : quotedCaptions(page)) {
                EXPECT_TRUE(captions.count(caption)) << "\"" << caption.toStdString() << "\" is not in \""
                                                     << r.dialog->windowTitle().toStdString() << "\"";
                ++checked;
            }
            r.endFromOutside();
        });
        d.open();
        EXPECT_TRUE(shown) << "the dialog did not open";
    }
    EXPECT_GT(checked, 15);
}

// F1 ends a search made before: the list is the whole contents again, with the topic
// of the window marked, and no word is searched for any more.
TEST_F(ShellTest, F1AfterASearchMarksItsTopicInTheWholeContents)
{
    HelpWindow* help = HelpWindow::showContents();
    ASSERT_NE(help, nullptr);
    ASSERT_FALSE(help->search(QStringLiteral("shunt")).isEmpty());
    help->topicList()->setCurrentRow(0);
    ASSERT_LT(help->topicList()->count(), static_cast<int>(HelpTable::cv().topics().size()));
    QWidget* main = views()->getWindow();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(main, &press);
    EXPECT_EQ(help->currentPage(), QStringLiteral("main-window.html"));
    EXPECT_TRUE(help->searchLine()->text().isEmpty());
    ASSERT_EQ(help->topicList()->count(), static_cast<int>(HelpTable::cv().topics().size()));
    QListWidgetItem* marked = help->topicList()->currentItem();
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->data(Qt::UserRole).toString(), QStringLiteral("main-window.html"));
    EXPECT_EQ(help->topicList()->selectedItems().size(), 1);
}
