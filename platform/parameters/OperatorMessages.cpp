/*
 * Sends a message for the operator to the installed handler, or to a fallback that prints it on
 * standard error and answers at once. The installed handler is a single pointer for the process,
 * held without ownership, so it must stay alive until another takes its place.
 */
#include "platform/parameters/OperatorMessages.h"

#include <cstdio>

namespace {
DefaultOperatorMessages& defaultMessages()
{
    // Built on first use, so a message shown during static initialisation still finds it.
    static DefaultOperatorMessages messages;
    return messages;
}
OperatorMessages* installed = nullptr;
} // namespace

OperatorMessages& OperatorMessages::current()
{
    return installed ? *installed : defaultMessages();
}

OperatorMessages* OperatorMessages::install(OperatorMessages* messages)
{
    // Null here means the default was in use; passing it back to install() restores the default.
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
    std::fprintf(stderr, "[%s] %s\n", message.caption.toUtf8().c_str(), message.text.toUtf8().c_str());
    return cautiousAnswer(message.kind);
}
