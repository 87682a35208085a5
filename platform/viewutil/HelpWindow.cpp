#include "platform/viewutil/HelpWindow.h"

#include "platform/parameters/Text.h"
#include "platform/viewutil/ApplicationClass.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/HelpTable.h"
#include "platform/viewutil/VerifyModalDialog.h"
#include "platform/viewutil/ViewManager.h"
#include "platform/viewutil/VWindow.h"
#include "platform/viewutil/WindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace {
QString qs(const Text& text) { return QString::fromStdU16String(text.str()); }
QString str(int number) { return qs(Text::resource(number)); }

QPointer<HelpWindow>& theWindow()
{
    static QPointer<HelpWindow> window;
    return window;
}

// The program's main window, none while there is none.
QWidget* programWindow()
{
    const ApplicationClass* application = ApplicationViewManager::getAppClass();
    const ApplicationViewManager* views = application ? application->getViews() : nullptr;
    return views ? views->getWindow() : nullptr;
}

// F1 anywhere in the application: the topic of the window it was pressed in.
class HelpKey : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        // The help window's own F1 keeps its page.
        if (dynamic_cast<HelpWindow*>(widget->window()))
            return true;
        // A window beside the program that names its page (the station's panel) opens
        // that page, in the font of the program's windows.
        for (const QWidget* w = widget; w; w = w->parentWidget())
            if (const QString page = w->property(HelpWindow::kPageProperty).toString(); !page.isEmpty()) {
                HelpWindow::showPage(page, programWindow());
                return true;
            }
        HelpWindow::showTopic(HelpWindow::helpNumberAt(widget), widget->window());
        return true;
    }
};
} // namespace

HelpWindow::HelpWindow(const HelpTable& table, QWidget* parent) : QWidget(parent, Qt::Window), table_(table)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(str(2533));
    auto* contents = new QPushButton(str(2534), this);
    backButton_ = new QPushButton(str(2535), this);
    forwardButton_ = new QPushButton(str(2536), this);
    auto* searchLabel = new QLabel(str(2537), this);
    searchLine_ = new QLineEdit(this);
    searchLine_->setClearButtonEnabled(true);
    searchLabel->setBuddy(searchLine_);
    found_ = new QLabel(this);

    auto* bar = new QHBoxLayout;
    bar->addWidget(contents);
    bar->addWidget(backButton_);
    bar->addWidget(forwardButton_);
    bar->addSpacing(12);
    bar->addWidget(searchLabel);
    bar->addWidget(searchLine_, 1);
    bar->addWidget(found_);
    // The count keeps a little room from the window's edge.
    bar->addSpacing(4);

    list_ = new QListWidget(this);
    // The topics' names whole: none is cut short.
    list_->setTextElideMode(Qt::ElideNone);
    browser_ = new QTextBrowser(this);
    browser_->setSearchPaths({table_.folder()});
    browser_->setOpenExternalLinks(false);
    split_ = new QSplitter(Qt::Horizontal, this);
    split_->addWidget(list_);
    split_->addWidget(browser_);
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(split_, 1);

    connect(contents, &QPushButton::clicked, this, [this] { showContentsPage(); });
    connect(backButton_, &QPushButton::clicked, this, [this] { back(); });
    connect(forwardButton_, &QPushButton::clicked, this, [this] { forward(); });
    connect(browser_, &QTextBrowser::backwardAvailable, backButton_, &QPushButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forwardButton_, &QPushButton::setEnabled);
    connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) { sourceChanged(url); });
    connect(searchLine_, &QLineEdit::returnPressed, this, [this] { search(searchLine_->text()); });
    connect(searchLine_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            search(text);
    });
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { listItemOpened(item); });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { listItemOpened(item); });
    backButton_->setEnabled(false);
    forwardButton_->setEnabled(false);
    found_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fitHitCount();
    fillList({});

    // Half the screen's width at its right edge, most of its height, whole on the
    // screen with its title bar.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(std::min(area.width(), std::max(640, area.width() / 2)),
               std::min(area.height() - 60, std::max(480, area.height() * 3 / 4)));
        // At the screen's right edge, else at its bottom left when a window kept clear
        // (the station's panel) stands there.
        const QSize outer = size().grownBy(WindowPlacement::decorationOf(this));
        QPoint at(std::max(area.left(), area.right() + 1 - outer.width()), area.top());
        const QRect kept = WindowPlacement::keptClearFrame();
        if (!kept.isEmpty() && QRect(at, outer).intersects(kept))
            at = QPoint(area.left(), std::max(area.top(), area.bottom() + 1 - outer.height()));
        move(at);
    } else {
        resize(720, 560);
    }
    fitTopicList();
}

void HelpWindow::fitTopicList()
{
    // The contents as wide as their longest name, a third of the window at least; the
    // window grows, on its screen, where the page would be left narrower than that.
    const int names = list_->sizeHintForColumn(0) + 2 * list_->frameWidth() +
                      list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
    list_->setMinimumWidth(names);
    const int page = std::max(names, width() / 3);
    if (width() < names + page) {
        resize(names + page + split_->handleWidth(), height());
        VWindow::keepOnScreen(this);
    }
    const int contents = std::max(names, width() / 3);
    split_->setSizes({contents, std::max(1, width() - contents)});
}

void HelpWindow::fitHitCount()
{
    // Room for the largest count there can be (every topic found), in the font shown,
    // whatever the count is now: the search line gives way, never the count.
    const QString widest = QString::number(table_.topics().size()).fill(QLatin1Char('8'));
    found_->setMinimumWidth(found_->fontMetrics().horizontalAdvance(widest) + 2 * found_->margin() + 2);
    found_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
}

void HelpWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange && split_) {
        fitHitCount();
        fitTopicList();
    }
}

HelpWindow* HelpWindow::current() { return theWindow(); }

HelpWindow* HelpWindow::showTopic(int helpNumber, QWidget* from)
{
    const HelpTable& table = HelpTable::cv();
    const QString page = table.pageOf(helpNumber);
    return showPage(page.isEmpty() ? table.contentsPage() : page, from);
}

HelpWindow* HelpWindow::showPage(const QString& page, QWidget* from)
{
    const HelpTable& table = HelpTable::cv();
    // A modal dialog blocks every window but its own: the help window then stands
    // over the dialog, as a window of it.
    QWidget* modal = QApplication::activeModalWidget();
    QPointer<HelpWindow>& window = theWindow();
    if (!window)
        window = new HelpWindow(table, modal);
    else if (window->parentWidget() != modal) {
        const QRect place = window->geometry();
        window->setParent(modal, Qt::Window);
        window->setGeometry(place);
    }
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    if (from)
        window->setFont(from->window()->font());
    // The topic asked for stands marked in the whole contents: a search made before
    // is over.
    window->clearSearch();
    window->openPage(page);
    window->show();
    // Whole on the screen, title bar included, whatever its size came to.
    VWindow::keepOnScreen(window);
    window->raise();
    window->activateWindow();
    return window;
}

HelpWindow* HelpWindow::showContents(QWidget* from) { return showTopic(0, from); }

void HelpWindow::installHelpKey()
{
    static QPointer<QObject> installed;
    QCoreApplication* app = QCoreApplication::instance();
    if (installed || !app)
        return;
    installed = new HelpKey(app);
    app->installEventFilter(installed);
}

int HelpWindow::helpNumberAt(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        // A dialog's own number, or that of the manager whose window this is.
        if (const auto* dialog = dynamic_cast<const VerifyModalDialog*>(w); dialog && dialog->getHelpId())
            return dialog->getHelpId();
        if (const auto* window = dynamic_cast<const VWindow*>(w); window && window->getManager())
            if (const int number = window->getManager()->getHelpId())
                return number;
    }
    return 0;
}

void HelpWindow::openPage(const QString& page)
{
    searchWords_.clear();
    browser_->setSource(QUrl(QStringLiteral("qrc") + table_.folder() + page));
}

QString HelpWindow::currentPage() const { return browser_->source().fileName(); }

void HelpWindow::showContentsPage() { openPage(table_.contentsPage()); }

void HelpWindow::back() { browser_->backward(); }

void HelpWindow::forward() { browser_->forward(); }

QStringList HelpWindow::search(const QString& words)
{
    const QStringList wanted = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList pages;
    for (const HelpTable::Topic& topic : table_.topics()) {
        QTextDocument doc;
        doc.setHtml(table_.pageText(topic.page));
        const QString text = doc.toPlainText();
        bool all = true;
        for (const QString& word : wanted)
            all = all && text.contains(word, Qt::CaseInsensitive);
        if (all)
            pages << topic.page;
    }
    if (searchLine_->text() != words)
        searchLine_->setText(words);
    searchWords_ = wanted;
    if (wanted.isEmpty()) {
        fillList({});
        found_->clear();
    } else {
        fillList(pages);
        found_->setText(QString::number(pages.size()));
    }
    return pages;
}

void HelpWindow::clearSearch()
{
    searchWords_.clear();
    {
        const QSignalBlocker quiet(searchLine_);
        searchLine_->clear();
    }
    found_->clear();
    fillList({});
    sourceChanged(browser_->source());
}

void HelpWindow::fillList(const QStringList& pages)
{
    list_->clear();
    for (const HelpTable::Topic& topic : table_.topics()) {
        if (!pages.isEmpty() && !pages.contains(topic.page))
            continue;
        if (pages.isEmpty() && !searchWords_.isEmpty())
            continue;
        auto* item = new QListWidgetItem(topic.title, list_);
        item->setData(Qt::UserRole, topic.page);
    }
}

void HelpWindow::listItemOpened(QListWidgetItem* item)
{
    if (!item)
        return;
    const QStringList words = searchWords_;
    browser_->setSource(QUrl(QStringLiteral("qrc") + table_.folder() + item->data(Qt::UserRole).toString()));
    searchWords_ = words;
    // The first place of the first word searched for is marked.
    if (!words.isEmpty()) {
        browser_->moveCursor(QTextCursor::Start);
        browser_->find(words.front());
    }
}

void HelpWindow::sourceChanged(const QUrl& url)
{
    // The topic shown is the one marked in the list; none is marked when the list
    // does not hold it.
    const QString page = url.fileName();
    int row = -1;
    for (int i = 0; i < list_->count() && row < 0; ++i)
        if (list_->item(i)->data(Qt::UserRole).toString() == page)
            row = i;
    const QSignalBlocker quiet(list_);
    list_->setCurrentRow(row);
    if (row < 0)
        list_->clearSelection();
}
