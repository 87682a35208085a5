/*
 * Runs and ends Qt's event loop and keeps one nesting count for the busy cursor. The count and the
 * cursor handler are shared by all callers without locking, so calls belong on one thread. pause()
 * moves a test clock if there is one, sleeps if there is no application object, and otherwise runs
 * a nested loop.
 */
#include "platform/winkit/VNotifier.h"

#include "platform/winkit/VTestClock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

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

void VNotifier::pause(int milliseconds)
{
    milliseconds = std::max(0, milliseconds);
    if (VTestClock* clock = VTestClock::current()) {
        clock->advance(milliseconds);
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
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
    // Two nested waits call the handler twice in all: true at depth 1, false back at 0.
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
    // A handler set during a wait missed its start, so it is told now.
    if (cursorHandler() && waitDepth > 0)
        cursorHandler()(true);
}
