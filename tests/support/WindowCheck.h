#pragma once
// Window tests: the scripted modal driver that answers every box and dialog of a
// test (an unexpected one fails it), and the look of a window: its picture for
// scripts/screenshots (CORVANTA_SCREENSHOTS names the folder) and the geometry
// check an operator's eye would make, at a given font size.

#include "core/system/System.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/ScriptedModalDriver.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/VWindow.h"
#include "platform/viewutil/ViewManager.h"
#include "platform/viewutil/WindowProbe.h"
#include "platform/winkit/VArchiver.h"

#include <QCoreApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace windowcheck {

struct ScriptedModals : ScriptedModalDriver
{
    ScriptedModals() : scope(*this)
    {
        setFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
    }
    // The texts of the message boxes shown so far, in order.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const Record& r : records())
            if (r.kind == ModalRequest::Kind::MessageBox)
                out.push_back(r.text.toUtf8());
        return out;
    }
    ScopedModalDriver scope;
};

// The font sizes windows are looked at in: a small and a large font an operator
// picks, and 16 points, at which the larger windows scroll on a small screen.
inline const std::vector<int>& fontSizes()
{
    static const std::vector<int> sizes{8, 12, 16};
    return sizes;
}

// The folder a test writes its pictures to: the one CORVANTA_SCREENSHOTS names
// (scripts/screenshots), made when missing; without it, `temp`.
inline QString screenshotFolder(const QTemporaryDir& temp)
{
    const QByteArray env = qgetenv("CORVANTA_SCREENSHOTS");
    const QString folder = env.isEmpty() ? temp.path() : QString::fromLocal8Bit(env);
    QDir().mkpath(folder);
    return folder;
}

// Shows the window, checks that every control is visible with a size, inside the
// window, its text not clipped, and saves its picture as <name>.png when the
// screenshot folder is set.
inline void lookAt(QWidget* window, const std::string& name)
{
    ASSERT_NE(window, nullptr) << name;
    window->show();
    QCoreApplication::processEvents();
    WindowProbe probe(window);
    const QByteArray folder = qgetenv("CORVANTA_SCREENSHOTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(folder));
        EXPECT_TRUE(probe.savePng(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromStdString(name) +
                                  QStringLiteral(".png")))
            << name;
    }
    for (const std::string& p : probe.geometryProblems())
        ADD_FAILURE() << name << ": " << p;
}

// The same in the view font of `points` points. A window of rows that needs more
// than the whole screen in that font takes the screen and scrolls, as on a small
// screen (the offscreen platform's screen is 800 x 800): its controls are then
// looked at in its scrolled contents.
inline void lookAtInFont(VWindow* window, int points, const std::string& name)
{
    ASSERT_NE(window, nullptr) << name;
    const VFont font(VFont().faceName(), points);
    window->setViewFont(&font);
    if (!window->parentWidget())
        window->fitWindow();
    lookAt(window, name + "-" + std::to_string(points) + "pt");
}

// A configuration and a window manager written to one stream as the program writes
// them (the model first) and read back: the new System and the new manager, which
// refers to it. The manager goes before its System.
template <class M> struct ReadBack
{
    std::unique_ptr<System> system;
    std::unique_ptr<M> manager; // after the System: it goes first
};

template <class M> ReadBack<M> writtenAndRead(System& system, M& manager)
{
    ReadBack<M> back;
    VArchiver out;
    out.openBufferForWrite();
    out.putObject(&system);
    out.putObject(&manager);
    EXPECT_TRUE(out.ok());
    VArchiver in;
    if (!in.openBufferForRead(out.buffer()))
        return back;
    back.system.reset(cvCast<System>(in.getObject()));
    back.manager.reset(cvCast<M>(in.getObject()));
    EXPECT_TRUE(in.ok());
    return back;
}

// The System (in full) and one manager written to a stream, as bytes a test may
// read back with readBack or set beside another writer's.
inline std::string written(System& system, ViewManager& manager)
{
    VArchiver out;
    out.openBufferForWrite();
    out.putObject(&system, 1);
    out.putObject(&manager);
    EXPECT_TRUE(out.ok());
    return out.buffer();
}

// A System and a manager read back from such bytes; the manager goes before the
// System it names.
struct Read
{
    std::unique_ptr<ViewManager> manager;
    std::unique_ptr<System> system;
    ~Read()
    {
        manager.reset();
        system.reset();
    }
};

inline void readBack(const std::string& bytes, Read& r)
{
    VArchiver in;
    ASSERT_TRUE(in.openBufferForRead(bytes));
    r.system.reset(cvCast<System>(in.getObject()));
    ASSERT_NE(r.system, nullptr);
    r.manager.reset(dynamic_cast<ViewManager*>(in.getObject()));
    ASSERT_NE(r.manager, nullptr);
}

// A manager record of another version: the library's window-state part, then the
// version, read straight into `manager`.
template <class M> void readVersion(M& manager, long version)
{
    VArchiver out;
    out.openBufferForWrite();
    ViewManager().putTo(out);
    out.putLong(version);
    out.putLong(0);
    VArchiver in;
    ASSERT_TRUE(in.openBufferForRead(out.buffer()));
    manager.getFrom(in);
}

} // namespace windowcheck
