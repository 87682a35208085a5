#pragma once
// ScopeDisplay: the "Display Scope" window: one scope graph per scope of the System's
// "Scope Valid List", run, stopped and reset together, printed, coloured (the colour
// dialog stays open beside the running scope, one at a time) and shown in a font of
// the window's own. It can be shown only with the real controller and while a scope
// is defined; closing it stops and clears every scope.

#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/Text.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/ViewManager.h"

#include "monitors/ScopeColorDialog.h"
#include "platform/viewutil/CvPicButton.h"
#include "platform/viewutil/VMenuItem.h"

#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CvPicButton;
class CvScope;
class GenList;
class OrderedRelSizeView;
class ScopeColorDialog;
class System;
class VPopupMenu;
class VPrinter;

class ScopeDisplay : public ViewManager
{
    CV_CLASS(ScopeDisplay)
public:
    enum Arrangement : int { Rows = 0, Columns = 1 };
    struct FontDefaults
    {
        Text faceName;
        int pointSize = 10;
        std::uint8_t charSet = 0;
    };

    ScopeDisplay();
    ScopeDisplay(System* system, ApplicationViewManager* views, const VFont* viewFont,
                 VMenuItem* menuItem = nullptr, VButton* button = nullptr);
    ~ScopeDisplay() override;

    // The display font's defaults by the configured language and the bottom edge of
    // the desktop in pixels.
    static FontDefaults fontDefaults(const Text& language, int desktopBottom);

    int viewClosed() override;
    void setViewFont(const VFont*) override {}
    int createWindow() override;
    void destroyWindow() override;
    int isViewValid() override;
    void adoptModel(VObject* model) override;

    // Commands.
    int print();
    int printerSetup();
    int chooseColors();
    int selectFont();
    int stopAll();
    int runAll();
    int resetAll();
    int editScope();

    // Callbacks.
    int setScopeList(GenList* list, MStatus* status);
    int scopeListSetupChanged(Parameter& list, MStatus* status);
    int scopeListChanged(GenList& list, MStatus* status);
    int scopeSetupChanged(Parameter& scope, MStatus* status);
    int runStateChanged(int state);

    System* getSystem() const { return system_; }
    GenList* getScopeList() const { return scopeList_; }
    const VFont& displayFont() const { return displayFont_; }
    std::uint8_t recordCharSet() const { return charSet_; }
    int getArrangement() const { return arrangement_; }
    ScopeColorDialog* colorDialog() const { return colorDialog_; }
    const std::vector<CvScope*>& watchedScopes() const { return watched_; }
    // The printer the window prints on, made when first asked for.
    VPrinter* printer();
    OrderedRelSizeView* window() const;
    CvPicButton* button(const char* which) const;
    VMenuItem* menuItem(const char* which) const;
    VPopupMenu* fileMenu() const { return fileMenu_; }

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

protected:
    // The zoom of every scope of the list, kept in the record: for each scope, in list
    // order, each channel's band (its point buffer's shown part, minimum and maximum;
    // none for a channel without a buffer).
    std::vector<double> shownSettings() const override;

private:
    // Gives the scopes of the list the zoom of `shown` (as shownSettings gives it).
    void takeZoom(const std::vector<double>& shown);
    void initialize();
    void makeDisplayFont(std::uint8_t charSet);
    void bindSystem(System* system);
    void disconnectScopes();
    void unwatch(CvScope* scope);
    void buildMenus(OrderedRelSizeView* window);
    void buildToolBar(OrderedRelSizeView* window);
    void buildScopeViews(GenList& list);
    void removeToolBar();
    void closeColorDialog();
    int setStateOfAll(int state);
    // The same clean-up for a close and for a window taken away.
    void windowGoing();

    VFont displayFont_;
    Text faceName_;
    int pointSize_ = 10;
    std::array<int, 4> attributes_{0, 0, 0, 0};
    std::uint8_t charSet_ = 0;
    ObjectRef<System> system_;
    ObjectRef<GenList> scopeList_;
    int arrangement_ = Rows;
    QPointer<ScopeColorDialog> colorDialog_;
    QPointer<VMenuItem> runItem_, stopItem_;
    QPointer<VPopupMenu> fileMenu_;
    QPointer<CvPicButton> stopButton_, runButton_, resetButton_, scopeButton_, printButton_;
    std::unique_ptr<VPrinter> printer_;
    std::vector<CvScope*> watched_;
};
