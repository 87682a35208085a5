#include "platform/parameters/OperatorMessages.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QThread>
#include <QWidget>

#include <cstdio>

namespace {
DefaultOperatorMessages& defaultMessages()
{
    static DefaultOperatorMessages messages;
    return messages;
}
OperatorMessages* installed = nullptr;

QString toQ(const Text& t)
{
    return QString::fromUtf16(t.str().data(), static_cast<qsizetype>(t.str().size()));
}
} // namespace

OperatorMessages& OperatorMessages::current()
{
    return installed ? *installed : defaultMessages();
}

OperatorMessages* OperatorMessages::install(OperatorMessages* messages)
{
    OperatorMessages* previous = installed;
    installed = messages;
    return previous;
}

MessageAnswer OperatorMessages::show(const Text& caption, const Text& text, MessageKind kind)
{
    OperatorMessage message;
    message.caption = caption;
    message.text = text;
    message.kind = kind;
    return show(message);
}

MessageAnswer DefaultOperatorMessages::cautiousAnswer(MessageKind kind)
{
    switch (kind) {
    case MessageKind::YesNo:
        return MessageAnswer::No;
    case MessageKind::YesNoCancel:
        return MessageAnswer::Cancel;
    default:
        return MessageAnswer::Ok;
    }
}

MessageAnswer DefaultOperatorMessages::ask(const OperatorMessage& message)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) {
        std::fprintf(stderr, "[%s] %s\n", message.caption.toUtf8().c_str(), message.text.toUtf8().c_str());
        return cautiousAnswer(message.kind);
    }
    QMessageBox::Icon icon = QMessageBox::Critical;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (message.kind) {
    case MessageKind::Error:
        break;
    case MessageKind::Warning:
        icon = QMessageBox::Warning;
        break;
    case MessageKind::Information:
        icon = QMessageBox::Information;
        break;
    case MessageKind::YesNo:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    case MessageKind::YesNoCancel:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    // The window layer may install a realisation that maps message.parent to its widget;
    // here the box is modal to the active window.
    QMessageBox box(icon, toQ(message.caption), toQ(message.text), buttons, QApplication::activeWindow());
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    default:
        return message.kind == MessageKind::YesNoCancel ? MessageAnswer::Cancel
               : message.kind == MessageKind::YesNo     ? MessageAnswer::No
                                                        : MessageAnswer::Ok;
    }
}
