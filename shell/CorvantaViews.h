#pragma once
// CorvantaViews: the view root of one configuration. It creates the program's
// window managers in their fixed order (each keeps its index for the life of the
// configuration), the default toolbar, the view font shared by every window, the
// main window with its menus, key codes, hydraulic-state row and one station row
// per control channel, and asks the exit questions. It is archived after the
// model part of a configuration file and re-opens the windows that were open.

#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/Text.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/VFont.h"

#include <array>
#include <cstdint>
#include <memory>

class GenList;
class MStatus;
class Parameter;
class QAction;
class System;

class CorvantaViews : public ApplicationViewManager
{
    CV_CLASS(CorvantaViews)
public:
    // The fields of the view font's defaults.
    struct FontDefaults
    {
        Text faceName;
        int pointSize = 8;
        std::uint8_t charSet = 0;
    };

    CorvantaViews();
    CorvantaViews(ApplicationClass* application, System* system);
    ~CorvantaViews() override;

    void createViewManagers();
    void selectDefaultToolbar();

    System* getSystem() const { return system_; }

    // Main window.
    int createWindow() override;
    void buildMenus();
    int viewClosed() override;
    int closeRequest() override;
    int showAbout() override;
    int exitMenuItem();
    void aboutItemSelected() { showAbout(); }

    // The view font: a copy of `font` becomes the view font of every window and is
    // recorded in the profile. None, or a font equal to the present one, changes
    // nothing.
    void setViewFont(const VFont* font) override;
    const VFont* viewFont() const { return viewFont_.get(); }
    // The defaults of the view font by language name and the bottom coordinate of
    // the desktop, in pixels.
    static FontDefaults fontDefaults(const Text& language, int desktopBottom);

    // Station rows.
    void buildStationViews(GenList* channels);
    void removeStationViews();
    int channelListChanged(GenList& list, MStatus* status);
    // The followed list's setup changes: the rows that waited while the list was
    // locked are built when it is unlocked.
    int channelListSetupChanged(Parameter& list, MStatus* status);
    void disconnectChannelList();
    GenList* getChannelList() const { return channelList_; }

    // The data-reduction overrun event, switched by key code 8315 for the whole
    // process; a configuration loaded later follows the switch.
    int toggleEventConnect();
    static int isOverrunEventEnabled();

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    void setDefaults();
    void makeViewFont(std::uint8_t charSet);
    void finishMainWindow();
    void followOverrunSwitch();
    void appendLateManagers();
    // What keeps the window records just read from their places: a count other than a
    // record of `version` holds, or a place holding another window's record (each
    // window is taken only at its own place); empty when every window stands at its own.
    Text misplacedWindows(long version) const;
    // Tells the toolbar entries of the record that named no window.
    void tellRefusedToolbarEntries() const;
    void adoptReservedPlaces();
    void followChannelList(GenList* list);
    void showStationViews(GenList* list);

    ObjectRef<System> system_;
    ObjectRef<GenList> channelList_;
    bool channelListLocked_ = false;
    int overrunKeyCode_ = 0;
    QAction* overrunAction_ = nullptr;
    Text fontFaceName_;
    int fontSize_ = 8;
    std::array<int, 4> fontAttributes_{0, 0, 0, 0};
    std::uint8_t fontCharSet_ = 0;
    std::unique_ptr<VFont> viewFont_;
};
