#pragma once
// OpenOverWindows: the program on a station of the test's own (ProgramOnStation), its
// configuration filled with an object of every kind if the test wants, with the
// operator's path to its windows and files: a window shown from its menu item, the
// configuration saved to a file of the station, File > Open through the main window's
// File menu with the save question answered No, and a file that does not load. A
// fixture takes it beside its test base:
//
//   class KeptTest : public ::testing::Test, protected OpenOverWindows
//   {
//       void SetUp() override
//       {
//           ASSERT_NO_FATAL_FAILURE(startWithEveryKind(TestStation::twoChannelStation(KRMObject::TotalSim)));
//       }
//       void TearDown() override { endProgram(); }
//   };

#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/viewutil/WindowProbe.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellSlots.h"
#include "tests/shell/EveryKind.h"
#include "tests/shell/ShellViewRoot.h"
#include "tests/support/ProgramOnStation.h"
#include "tests/support/WindowCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>

class OpenOverWindows : protected ProgramOnStation
{
protected:
    System& system() { return *app->getSystem(); }
    CorvantaViews& views() { return *dynamic_cast<CorvantaViews*>(app->getViews()); }
    ViewManager* manager(int slot) { return views().viewModelAt(slot); }
    OrderedView* window(int slot) { return dynamic_cast<OrderedView*>(manager(slot)->getWindow()); }
    // The program in total simulation on the station of `profileText`, shown through the
    // shell's windows, its configuration holding an object of every kind.
    void startWithEveryKind(const std::string& profileText)
    {
        ASSERT_NO_FATAL_FAILURE(startProgram(profileText, KRMObject::TotalSim, shellViewRoot));
        ASSERT_EQ(EveryKind::populate(system()), "");
    }

    // A file of the station.
    Text path(const char* name) const { return Text::fromUtf8((station->dir() / name).string()); }

    // The operator opens the window from the main window's menu; it is on screen, a
    // `Shown` window.
    template <class Shown = VWindow> void showFromMenu(int slot)
    {
        VMenuItem* item = manager(slot)->getMenuItem();
        ASSERT_NE(item, nullptr);
        item->trigger();
        letGo();
        ASSERT_NE(dynamic_cast<Shown*>(manager(slot)->getWindow()), nullptr) << slot;
    }
    // The configuration on screen, with its windows, saved to a file of the station.
    void save(const char* file)
    {
        MStatus status;
        ASSERT_EQ(app->archiveApplication(path(file), &status), 1) << status.displayText().toUtf8();
    }
    // File > Open from the main window's menu: the file chosen, the save question
    // (asked over a change) answered No.
    void openFromFileMenu(const Text& file)
    {
        modals.chooseFile(ModalRequest::Kind::OpenFile, file);
        if (app->isChanged())
            modals.answerMessage(MessageBoxResult::No);
        manager(ShellSlots::FileOpen)->getMenuItem()->trigger();
        EXPECT_EQ(modals.pendingSteps(), 0u);
    }
    void openFromFileMenu(const char* file) { openFromFileMenu(path(file)); }
    // What the event loop does after an open, the windows of `places` that are open
    // settled as they settle on screen.
    void settle(std::span<const int> places)
    {
        letGo();
        for (int slot : places)
            if (OrderedView* w = window(slot))
                WindowProbe(w).settle();
        letGo();
    }
    // File > Open of a copy of the station's file `saved` whose configuration record is
    // not one (the header reads, the rest is refused): the save question (asked over a
    // change) answered No, the refusal acknowledged, the second choice of a file
    // cancelled.
    void openRefusedCopy(const char* saved)
    {
        const std::filesystem::path damaged = station->dir() / "damaged.cvc";
        ASSERT_TRUE(writeRefusedCopy(station->dir() / saved, damaged));
        openRefusedFile(damaged);
    }
    // File > Open of `file`, which the program refuses with a box; the operator then
    // cancels the file dialog it offers again.
    void openRefusedFile(const std::filesystem::path& file)
    {
        modals.chooseFile(ModalRequest::Kind::OpenFile, Text::fromUtf8(file.string()));
        if (app->isChanged())
            modals.answerMessage(MessageBoxResult::No);
        modals.answerMessage(MessageBoxResult::Ok); // the file is refused
        modals.cancelFile(ModalRequest::Kind::OpenFile);
        manager(ShellSlots::FileOpen)->getMenuItem()->trigger();
        letGo();
        EXPECT_EQ(modals.pendingSteps(), 0u);
    }

    windowcheck::ScriptedModals modals;
};
