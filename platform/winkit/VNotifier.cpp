#include "platform/winkit/VNotifier.h"

#include <QCoreApplication>

namespace {
int waitDepth = 0;

VNotifier::CursorHandler& cursorHandler()
{
    static VNotifier::CursorHandler handler;
    return handler;
}
} // namespace

int VNotifier::start()
{
    return QCoreApplication::exec();
}

void VNotifier::quit(int code)
{
    QCoreApplication::exit(code);
}

void VNotifier::processEvents()
{
    QCoreApplication::processEvents();
}

void VNotifier::beginWait()
{
    if (waitDepth++ == 0 && cursorHandler())
        cursorHandler()(true);
}

void VNotifier::endWait()
{
    if (waitDepth == 0)
        return;
    if (--waitDepth == 0 && cursorHandler())
        cursorHandler()(false);
}

bool VNotifier::isWaiting()
{
    return waitDepth > 0;
}

void VNotifier::setCursorHandler(CursorHandler handler)
{
    cursorHandler() = std::move(handler);
    if (cursorHandler() && waitDepth > 0)
        cursorHandler()(true);
}
