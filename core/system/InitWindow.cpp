#include "core/system/InitWindow.h"

#include "platform/viewutil/DialogUnits.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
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

void InitWindow::show(int stringId)
{
    message_ = Text::resource(stringId);
    if (window_) {
        messageLabel_->setText(toQString(message_));
        paintNow();
        return;
    }
    timerArmed_ = 0;
    // Without the application's windowing (a program run without a display) there
    // is no box; the work goes on without it.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;

    auto* box = new QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    box->setObjectName(QStringLiteral("InitWindow"));
    box->setWindowTitle(QStringLiteral("KRM Corvanta"));
    box->setAttribute(Qt::WA_DeleteOnClose, false);

    // 275 by 62 dialog units: a dialog unit is a quarter of the average character
    // width across and an eighth of the character height down.
    const DialogUnits units(box->font());
    box->setFixedSize(units.toPixelsX(kWidthDu), units.toPixelsY(kHeightDu));

    auto* icon = new QLabel(box);
    QIcon picture = QApplication::windowIcon();
    if (picture.isNull())
        picture = box->style()->standardIcon(QStyle::SP_ComputerIcon);
    icon->setPixmap(picture.pixmap(32, 32));
    titleLabel_ = new QLabel(toQString(title_), box);
    titleLabel_->setAlignment(Qt::AlignCenter);
    QFont bold = titleLabel_->font();
    bold.setBold(true);
    titleLabel_->setFont(bold);
    messageLabel_ = new QLabel(toQString(message_), box);
    messageLabel_->setAlignment(Qt::AlignCenter);
    messageLabel_->setObjectName(QStringLiteral("InitWindowMessage"));

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(titleLabel_, 1);
    auto* layout = new QVBoxLayout(box);
    layout->addLayout(top);
    layout->addWidget(messageLabel_);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        box->move(area.center() - QPoint(box->width() / 2, box->height() / 2));
    }
    window_ = box;
    ++openCount_;
    box->show();
    box->raise();
    // Let the window system map the new box once; later texts are painted directly.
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
    QWidget* box = window_;
    window_ = nullptr;
    titleLabel_ = nullptr;
    messageLabel_ = nullptr;
    box->hide();
    delete box;
}

void InitWindow::paintNow()
{
    // The GUI thread is about to be busy for a while: the box is painted now, not
    // when the message loop next runs.
    if (!window_)
        return;
    window_->repaint();
}

Text InitWindow::shownMessage() const
{
    if (!messageLabel_)
        return {};
    const QString s = messageLabel_->text();
    return Text(std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())));
}
