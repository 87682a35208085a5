#pragma once
// HelpWindow: the program's help, a window of its own with the operator's manual
// shipped with the program (the help table "CV", HelpTable). It shows one topic at a
// time in a text browser, with the contents beside it, Back and Forward, and a search
// over the text of every topic: the list then holds the topics that contain every
// word searched for, and opening one marks the first place found.
//
// One help window serves the whole program. F1 in any window opens it at the topic of
// that window's help number (the window's manager's, a dialog's own); a dialog's Help
// button does the same. Opened from a modal dialog, the help window stands over the
// dialog and takes input while the dialog waits.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class HelpTable;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSplitter;
class QTextBrowser;
class QUrl;

class HelpWindow : public QWidget
{
public:
    explicit HelpWindow(const HelpTable& table, QWidget* parent = nullptr);

    // Opens (or raises) the help window at the topic of `helpNumber`, or at the
    // contents when the table has no topic for it; `from` is the window asking, whose
    // font the help window takes. Answers the help window.
    static HelpWindow* showTopic(int helpNumber, QWidget* from = nullptr);
    static HelpWindow* showContents(QWidget* from = nullptr);
    // The same at `page` of the help folder ("station-panel.html").
    static HelpWindow* showPage(const QString& page, QWidget* from = nullptr);
    // A window that is none of the program's (no manager, no help number) names its
    // page in this property; F1 in it opens that page in the program's font.
    static constexpr const char* kPageProperty = "helpPage";
    // The help window, none before the first call.
    static HelpWindow* current();
    // F1 in any window of the application opens that window's topic (installed once).
    static void installHelpKey();
    // The help number of the window `widget` stands in: the first window or dialog
    // from it outwards that has one; 0 when none has.
    static int helpNumberAt(const QWidget* widget);

    // Shows `page` of the help folder ("edit-meters.html", "units.html#sets").
    void openPage(const QString& page);
    // The page shown, without its folder ("edit-meters.html").
    QString currentPage() const;
    void showContentsPage();
    void back();
    void forward();
    // Searches every topic for all of `words` (case does not matter); the list shows the
    // topics found (every topic again for an empty search). Answers their pages.
    QStringList search(const QString& words);
    // Ends a search: the search line empty and the list the whole contents again.
    void clearSearch();
    QListWidget* topicList() const { return list_; }
    QLineEdit* searchLine() const { return searchLine_; }
    // How many topics the last search found, beside the search line; empty otherwise.
    QLabel* hitCount() const { return found_; }
    QTextBrowser* browser() const { return browser_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    // The contents wide enough for every topic's name.
    void fitTopicList();
    // The hit count wide enough for any count, in the window's font.
    void fitHitCount();
    void fillList(const QStringList& pages);
    void listItemOpened(QListWidgetItem* item);
    void sourceChanged(const QUrl& url);

    const HelpTable& table_;
    QTextBrowser* browser_ = nullptr;
    QListWidget* list_ = nullptr;
    QLineEdit* searchLine_ = nullptr;
    QLabel* found_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QPushButton* forwardButton_ = nullptr;
    QSplitter* split_ = nullptr;
    QStringList searchWords_;
};
