#include "core/system/InitWindow.h"

#include "platform/viewutil/DialogUnits.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

CV_REGISTER(InitWindow, KRMObject)

namespace {
QString toQString(const Text& text)
{
    return QString::fromUtf16(text.gets(), text.length());
}
} // namespace

InitWindow::InitWindow()
{
    clearFields();
}

InitWindow::~InitWindow()
{
    setDeletingFlag();
    if (window_)
        close();
    timer_.reset();
}

void InitWindow::clearFields()
{
    window_ = nullptr;
    timerArmed_ = 0;
}

void InitWindow::setTitle(int stringId, int iconId)
{
    title_ = Text::resource(stringId);
    iconId_ = iconId;
}

namespace {
// The one progress box of the program: made at its first showing and kept, hidden,
// between showings, so that reading a file does not make and destroy a window on the
// screen each time (a configuration read anew has an InitWindow of its own). It goes
// with the application.
struct ProgressBox
{
    QPointer<QWidget> widget;
    QLabel* icon = nullptr;
    QLabel* title = nullptr;
    QLabel* message = nullptr;
    const InitWindow* shownBy = nullptr; // whose showing the box is
};

ProgressBox& sharedBox()
{
    static ProgressBox box;
    return box;
}

ProgressBox& progressBox()
{
    ProgressBox& box = sharedBox();
    if (box.widget)
        return box;
    auto* widget = new QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    widget->setObjectName(QStringLiteral("InitWindow"));
    widget->setWindowTitle(QStringLiteral("KRM Corvanta"));
    widget->setAttribute(Qt::WA_DeleteOnClose, false);
    // In front of every window, without taking the keyboard from the window the
    // operator works in: taken, every widget of that window would be painted anew
    // (its palette follows activation) as the box comes and again as it goes.
    widget->setAttribute(Qt::WA_ShowWithoutActivating);
    // 275 by 62 dialog units: a dialog unit is a quarter of the average character
    // width across and an eighth of the character height down.
    const DialogUnits units(widget->font());
    widget->setFixedSize(units.toPixelsX(InitWindow::kWidthDu), units.toPixelsY(InitWindow::kHeightDu));
    box.icon = new QLabel(widget);
    box.title = new QLabel(widget);
    box.title->setAlignment(Qt::AlignCenter);
    QFont bold = box.title->font();
    bold.setBold(true);
    box.title->setFont(bold);
    box.message = new QLabel(widget);
    box.message->setAlignment(Qt::AlignCenter);
    box.message->setObjectName(QStringLiteral("InitWindowMessage"));
    auto* top = new QHBoxLayout;
    top->addWidget(box.icon);
    top->addWidget(box.title, 1);
    auto* layout = new QVBoxLayout(widget);
    layout->addLayout(top);
    layout->addWidget(box.message);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, widget, &QObject::deleteLater);
    box.widget = widget;
    return box;
}
} // namespace

void InitWindow::show(int stringId)
{
    message_ = Text::resource(stringId);
    if (window_ && !showsBox())
        clearFields(); // another InitWindow shows the box now, or it is gone
    if (window_) {
        // Only the progress line changes: it alone is painted again.
        messageLabel_->setText(toQString(message_));
        if (showsBox())
            messageLabel_->repaint();
        return;
    }
    timerArmed_ = 0;
    // Without the application's windowing (a program run without a display) there
    // is no box; the work goes on without it.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;

    ProgressBox& shared = progressBox();
    QWidget* box = shared.widget;
    // Only one progress window exists at a time: another InitWindow's showing ends.
    if (box->isVisible())
        box->hide();
    shared.shownBy = this;
    QIcon picture = QApplication::windowIcon();
    if (picture.isNull())
        picture = box->style()->standardIcon(QStyle::SP_ComputerIcon);
    shared.icon->setPixmap(picture.pixmap(32, 32));
    titleLabel_ = shared.title;
    messageLabel_ = shared.message;
    titleLabel_->setText(toQString(title_));
    messageLabel_->setText(toQString(message_));

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        box->move(area.center() - QPoint(box->width() / 2, box->height() / 2));
    }
    window_ = box;
    ++openCount_;
    box->show();
    box->raise();
    // Let the window system map the box once; later texts are painted directly.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    paintNow();
}

void InitWindow::showFor(int stringId, int ms)
{
    show(stringId);
    if (!window_)
        return;
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setSingleShot(true);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] {
            timerArmed_ = 0;
            destroyWindow();
        });
    }
    timer_->start(ms);
    timerArmed_ = 1;
}

void InitWindow::close()
{
    if (timerArmed_) {
        if (timer_)
            timer_->stop();
        timerArmed_ = 0;
    }
    destroyWindow();
}

void InitWindow::destroyWindow()
{
    if (!window_)
        return;
    // The box is kept for the next showing; one another InitWindow took over is its own.
    if (showsBox()) {
        sharedBox().shownBy = nullptr;
        window_->hide();
    }
    window_ = nullptr;
    titleLabel_ = nullptr;
    messageLabel_ = nullptr;
}

void InitWindow::paintNow()
{
    // The GUI thread is about to be busy for a while: the box is painted now, not
    // when the message loop next runs.
    if (showsBox())
        window_->repaint();
}

bool InitWindow::showsBox() const
{
    const ProgressBox& shared = sharedBox();
    return window_ && shared.shownBy == this && shared.widget == window_;
}

Text InitWindow::shownMessage() const
{
    if (!showsBox())
        return {};
    const QString s = messageLabel_->text();
    return Text(std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())));
}
