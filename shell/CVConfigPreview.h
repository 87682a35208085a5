#pragma once
// CVConfigPreview: the "Configuration Print Preview" window: a text window that
// shows the configuration report, prints it, writes it to a text file, and
// switches its six sections on and off. It keeps a font of its own, and its
// switches and font travel with the configuration file.

#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/Text.h"
#include "platform/viewutil/TextViewManager.h"
#include "platform/viewutil/VFont.h"

#include <array>
#include <cstdint>
#include <memory>

class CorvantaViews;
class KRMFile;
class KRMPort;
class System;
class VMenuItem;
class VPopupMenu;
class VPrinter;

class CVConfigPreview : public TextViewManager
{
    CV_CLASS(CVConfigPreview)
public:
    static constexpr int kSections = 6;

    CVConfigPreview();
    CVConfigPreview(System* system, CorvantaViews* views, const VFont* viewFont, VMenuItem* menuItem = nullptr,
                    VButton* button = nullptr);
    ~CVConfigPreview() override;

    int createWindow() override;
    int viewClosed() override;
    // With its window open, the report is written anew: a configuration being read
    // opens its windows before it is complete, and shows them again once it is.
    int restoreDisplay() override;
    // The preview keeps its own font when the application's changes.
    void setViewFont(const VFont*) override {}
    int writeText(KRMPort& port) override;

    // The report, identical for both writers.
    int printReport(KRMPort& port);
    int printReport(KRMFile& file);

    // Menu actions.
    int print();
    int printerSetup();
    int printToTextFile();
    int updateDisplay();
    int selectFont();
    int toggleSection(VMenuItem* item);

    int isSectionEnabled(int index) const;
    void setSectionEnabled(int index, int on);
    const VFont* displayFont() const { return displayFont_.get(); }
    VPopupMenu* displayMenu() const { return displayMenu_; }
    VPrinter* printer() const { return printer_.get(); }

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    template <class Writer> int writeReport(Writer& writer);
    template <class Writer> void writeSection(Writer& writer, int index);
    void setDefaults();
    void makeDisplayFont(std::uint8_t charSet);
    bool ensurePrinter();
    void buildMenus();
    void redraw();

    std::unique_ptr<VFont> displayFont_;
    ObjectRef<System> system_;
    VPopupMenu* displayMenu_ = nullptr;
    std::unique_ptr<VPrinter> printer_;
    Text fontFaceName_;
    int fontSize_ = 10;
    std::array<int, 4> fontAttributes_{0, 0, 0, 0};
    std::uint8_t fontCharSet_ = 0;
    std::array<int, kSections> sectionEnabled_{1, 1, 1, 1, 1, 1};
};
