/*
 * Produces the configuration report from one template, so that the port and the text file get the
 * same content, and runs the window that shows it. A section's index ties everything together: the
 * titles, the menu items, the lists of the system and the switches all follow the same order. The
 * switches and font fields outlive the window, while the Display menu pointer is set only while a
 * window is open. Changes to the switches or the font end in redraw(), which lays out the text
 * again; putTo() and getFrom() carry both in the record.
 */
#include "shell/CVConfigPreview.h"

#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/InpSigVTGenList.h"
#include "core/objects/MutexGenList.h"
#include "core/objects/SysGenList.h"
#include "core/objects/ValidGenList.h"
#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/ApplicationClass.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/viewutil/ModalDriver.h"
#include "platform/viewutil/TextView.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/viewutil/VPrinter.h"
#include "platform/winkit/VArchiver.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellFonts.h"
#include "shell/ShellMessages.h"
#include "shell/ShellSlots.h"

#include <QFileInfo>

#include <cstdlib>
#include <ctime>
#include <string>

CV_REGISTER(CVConfigPreview, TextViewManager)

namespace {
// putTo() writes this version and getFrom() reads 1 up to it. A change to the fields written needs
// a new number and a branch in getFrom() for the older records.
constexpr long kRecordVersion = 4;
// Section titles and Display menu items, in section order.
constexpr int kTitles[CVConfigPreview::kSections] = {2035, 2030, 2031, 2032, 2033, 2034};
constexpr int kItems[CVConfigPreview::kSections] = {2552, 2547, 2548, 2549, 2550, 2551};

Text printoutDate()
{
    char16_t buffer[KRM_TEXT_LENGTH] = {};
    IntlConvDateTimeW(static_cast<int32_t>(std::time(nullptr)), buffer, KRM_TEXT_LENGTH);
    // Text(buffer) reads up to a terminator, so one is forced even if the conversion filled the
    // whole buffer.
    buffer[KRM_TEXT_LENGTH - 1] = u'\0';
    return Text(buffer);
}

MutexGenList* sectionList(System* system, int index)
{
    if (!system)
        return nullptr;
    // Index 0 has no list: that section is the system itself, which writeSection() prints before
    // it would come here.
    switch (index) {
    case 1:
        return system->inputValidList;
    case 2:
        return system->outputValidList;
    case 3:
        return system->channelValidList;
    case 4:
        return system->constantUserList;
    case 5:
        return system->actionValidList;
    default:
        return nullptr;
    }
}

// These overloads hide the different method names of the two writers, so the report template can
// call one name for either.
void printObject(System* system, KRMPort& port)
{
    system->printToPort(port);
}
void printObject(System* system, KRMFile& file)
{
    system->printToFile(file);
}
void printList(MutexGenList* list, KRMPort& port)
{
    port.nested(list, [&] { list->printToPort(port); });
}
void printList(MutexGenList* list, KRMFile& file)
{
    file.nested(list, [&] { list->printToFile(file); });
}
} // namespace

CVConfigPreview::CVConfigPreview()
{
    ShellSlots::initialize(*this, ShellSlots::ConfigPreview);
    // No display font is made here; a preview built this way gets its font when getFrom() has read
    // a record.
    setDefaults();
}

CVConfigPreview::CVConfigPreview(System* system, CorvantaViews* views, const VFont* viewFont,
                                 VMenuItem* menuItem, VButton* button)
    : TextViewManager(views, menuItem, button), system_(system)
{
    ShellSlots::initialize(*this, ShellSlots::ConfigPreview);
    setDefaults();
    storeViewFont(viewFont);
    makeDisplayFont(1);
}

CVConfigPreview::~CVConfigPreview()
{
    // The window was given plain pointers to this manager and its display font, so it is taken
    // down while both still exist; the members go after this body.
    destroyWindow();
}

void CVConfigPreview::setDefaults()
{
    if (ShellFonts::isJapanese(ShellFonts::languageName())) {
        fontFaceName_ = ShellFonts::japaneseGothicFace();
        fontCharSet_ = 128;
    } else {
        fontFaceName_ = Text::fromUtf8("Monospace");
        fontCharSet_ = 0;
    }
    fontSize_ = 10;
    fontAttributes_ = {0, 0, 0, 0};
}

void CVConfigPreview::makeDisplayFont(std::uint8_t charSet)
{
    // The assignment destroys the former font, so an open window has to be handed the new one at
    // once.
    displayFont_ = std::make_unique<VFont>(fontFaceName_, fontSize_, fontAttributes_, charSet);
    if (VWindow* w = getWindow())
        w->setViewFont(displayFont_.get());
}

int CVConfigPreview::isSectionEnabled(int index) const
{
    // An index out of range reads as a section that is off.
    return index >= 0 && index < kSections ? sectionEnabled_[static_cast<std::size_t>(index)] : 0;
}

void CVConfigPreview::setSectionEnabled(int index, int on)
{
    if (index < 0 || index >= kSections)
        return;
    sectionEnabled_[static_cast<std::size_t>(index)] = on ? 1 : 0;
    // Without a window there is no menu; the switch is stored all the same, and createWindow()
    // sets the marks from it later.
    if (displayMenu_)
        if (VMenuItem* item = displayMenu_->itemAt(index))
            item->setCheckMark(on ? 1 : 0);
    redraw();
}

// ---- Report ----

template <class Writer> int CVConfigPreview::writeReport(Writer& w)
{
    // The column width is itself an entry of the string table, written as digits; a text that does
    // not begin with a number gives 0.
    const int width = static_cast<int>(std::atol(Text::resource(2130).toUtf8().c_str()));
    w.writeText(2134);
    w.blankLine();
    // Stays empty when there is no application object, and the line is still written.
    Text path;
    if (ApplicationClass* app = ApplicationViewManager::getAppClass())
        app->getFileName(path);
    w.writeText(width, 2131, path);
    w.writeText(width, 2132, Text::resource(2045));
    w.writeText(width, 2133, printoutDate());
    w.blankLine();
    for (int i = 0; i < kSections; ++i)
        if (sectionEnabled_[static_cast<std::size_t>(i)])
            writeSection(w, i);
    return 1;
}

template <class Writer> void CVConfigPreview::writeSection(Writer& w, int index)
{
    w.writeText(kTitles[index]);
    w.beginGroup();
    // The title, the group and the blank line are written even when there is no system or list, so
    // a section that is on always shows its heading.
    if (index == 0) {
        if (system_)
            printObject(system_, w);
    } else if (MutexGenList* list = sectionList(system_, index)) {
        printList(list, w);
    }
    w.endGroup();
    w.blankLine();
}

int CVConfigPreview::printReport(KRMPort& port)
{
    return writeReport(port);
}
int CVConfigPreview::printReport(KRMFile& file)
{
    return writeReport(file);
}
int CVConfigPreview::writeText(KRMPort& port)
{
    return printReport(port);
}

// ---- Window ----

int CVConfigPreview::createWindow()
{
    auto* window = new TextView(this, getFrame(), 0, displayFont_.get());
    setWindow(window);
    initWindowParms();
    window->setViewFont(displayFont_.get());
    // The frame is kept in the units of the window's own font: placed again in
    // that font, the window stands where it stood when it was closed or saved.
    window->setFrame(getFrame());
    // This has to follow setWindow(), because buildMenus() fetches the window through getWindow(),
    // and to precede the check marks, because it makes the menu they are set in.
    buildMenus();
    int x = 0, y = 0;
    // The position viewClosed() kept when the window was last closed.
    getKeptScrollPosition(x, y);
    window->setScrollPosition(x, y);
    for (int i = 0; i < kSections; ++i)
        if (VMenuItem* item = displayMenu_->itemAt(i))
            item->setCheckMark(sectionEnabled_[static_cast<std::size_t>(i)]);
    window->resetView();
    window->update();
    window->show();
    return 1;
}

int CVConfigPreview::restoreDisplay()
{
    if (!getWindow())
        return TextViewManager::restoreDisplay();
    redraw();
    return 1;
}

void CVConfigPreview::buildMenus()
{
    auto* window = dynamic_cast<TextView*>(getWindow());
    if (!window)
        return;
    auto* file = new VPopupMenu(Text::resource(2540), window);
    file->addItem(Text::resource(2542), [this] { print(); });
    file->addItem(Text::resource(2541), [this] { printerSetup(); });
    file->addItem(Text::resource(2543), [this] { printToTextFile(); });
    file->addSeparatorItem();
    file->addItem(Text::resource(2544), [this] { updateDisplay(); });
    file->addSeparatorItem();
    file->addItem(Text::resource(2545), [this] { selectFont(); });
    window->setFirstPopup(file);
    displayMenu_ = new VPopupMenu(Text::resource(2546), window);
    // The items go in by section order with no separator, so an item's position in the menu is its
    // section index; toggleSection() relies on this.
    for (int id : kItems) {
        auto* item = new VMenuItem(Text::resource(id), displayMenu_);
        displayMenu_->addItem(item);
        item->setHandler([this, item] { toggleSection(item); });
    }
    window->addPopup(displayMenu_);
}

int CVConfigPreview::viewClosed()
{
    if (VWindow* w = getWindow()) {
        // The scroll position has to be read before the base class finishes closing, while the
        // window can still be asked.
        int x = 0, y = 0;
        w->getScrollPosition(x, y);
        keepScrollPosition(x, y);
    }
    // The menu was made for the window that is closing; with the pointer cleared,
    // setSectionEnabled() and toggleSection() leave it alone.
    displayMenu_ = nullptr;
    return TextViewManager::viewClosed();
}

void CVConfigPreview::redraw()
{
    // Without a text window nothing happens, so callers need not check for one.
    if (auto* window = dynamic_cast<TextView*>(getWindow())) {
        window->resetView();
        window->update();
    }
}

bool CVConfigPreview::ensurePrinter()
{
    if (printer_)
        return true;
    // Held locally until it is ready: after a failure printer_ stays empty and the next call tries
    // again. Once stored, the same printer serves both printing and the set-up dialog, so choices
    // made there hold for later printouts.
    auto printer = std::make_unique<VPrinter>(Text(u"Corvanta Configuration"));
    if (!printer->prepare())
        return false;
    printer_ = std::move(printer);
    return true;
}

int CVConfigPreview::print()
{
    auto* window = dynamic_cast<TextView*>(getWindow());
    if (!window)
        return 1;
    // The operator learns where the printout went, is asked before an earlier one
    // is replaced, and learns when nothing could be printed and where it was to go.
    if (!ensurePrinter()) {
        ShellMessages::refuse(window, 1324);
    } else if (printer_->confirmOutput(window)) {
        // The outcome of painting goes straight into the report to the operator; when
        // confirmOutput() declines, nothing is painted or reported.
        printer_->reportOutput(window, window->paintToPrinter(*printer_));
    }
    window->update();
    window->setFocus();
    return 1;
}

namespace {
// The set-up dialog's title: the menu item's text without its mnemonic.
Text setupCaption()
{
    const Text item = Text::resource(2541);
    std::u16string s;
    // Every ampersand is dropped, so "P&rinter" becomes "Printer".
    for (char16_t c : item.str())
        if (c != u'&')
            s += c;
    return Text(s);
}
} // namespace

int CVConfigPreview::printerSetup()
{
    VWindow* window = getWindow();
    if (ensurePrinter())
        Modal::printerSetup(window, printer_->printer(), setupCaption());
    if (window)
        window->setFocus();
    return 1;
}

int CVConfigPreview::printToTextFile()
{
    VWindow* window = getWindow();
    Text current;
    if (ApplicationClass* app = ApplicationViewManager::getAppClass())
        app->getFileName(current);
    if (current.isEmpty())
        current = Text(u"file");
    // The folder and the last suffix are dropped: "/plant/unit.one.cvc" gives "unit.one", and the
    // dialog starts with "unit.one.TXT".
    const QString base = QFileInfo(QString::fromStdU16String(current.str())).completeBaseName();
    Text path = Text(base.toStdU16String()) + Text(u".TXT");
    if (Modal::fileDialog(10, Text::resource(2553), path, window, Text(u"Text (*.txt)|*.txt"))) {
        KRMFile file;
        if (!file.open(path)) {
            ShellMessages::refuse(window, 1324);
        } else {
            printReport(file);
            // The report replaces the file only when all of it was written.
            if (!file.close())
                ShellMessages::refuse(window, 1324);
        }
    }
    if (window)
        window->setFocus();
    return 1;
}

int CVConfigPreview::updateDisplay()
{
    redraw();
    return 1;
}

int CVConfigPreview::selectFont()
{
    VWindow* window = getWindow();
    // The dialog works on a copy, so cancelling leaves the present font untouched.
    VFont choice(fontFaceName_, fontSize_, fontAttributes_, 1);
    if (Modal::fontDialog(window, choice)) {
        fontFaceName_ = choice.faceName();
        // A choice without a positive point size keeps the former size for the record.
        if (choice.pointSize() > 0)
            fontSize_ = choice.pointSize();
        fontAttributes_ = choice.attributes();
        displayFont_ = std::make_unique<VFont>(choice);
        if (window)
            window->setViewFont(displayFont_.get());
        redraw();
    }
    if (window)
        window->setFocus();
    return 1;
}

int CVConfigPreview::toggleSection(VMenuItem* item)
{
    // Without a menu the position is -1, which is refused below like an item the menu does not
    // hold.
    const int position = displayMenu_ ? displayMenu_->indexOf(item) : -1;
    if (position < 0 || position >= kSections)
        return 0;
    setSectionEnabled(position, sectionEnabled_[static_cast<std::size_t>(position)] ? 0 : 1);
    return 1;
}

// ---- Record ----

void CVConfigPreview::putTo(VArchiver& a)
{
    // getFrom() reads in exactly this order: the base part, the version, the system, the face, the
    // size, four attributes, the character set and six switches.
    ViewManager::putTo(a);
    a.putLong(kRecordVersion);
    a.putObject(system_);
    a.putString(fontFaceName_.str());
    a.putLong(fontSize_);
    for (int v : fontAttributes_)
        a.putLong(v);
    a.putLong(fontCharSet_);
    for (int on : sectionEnabled_)
        a.putLong(on);
}

void CVConfigPreview::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    const long version = a.getLong();
    // A read that has already failed keeps its own error instead of being reported as an unknown
    // version.
    if (!a.ok())
        return;
    if (version < 1 || version > kRecordVersion) {
        refuseRecordVersion(a, classInfo());
        return;
    }
    // A record without a system leaves the one already set.
    if (System* s = a.getReferenceAs<System>())
        system_ = s;
    fontFaceName_ = ShellFonts::faceFromRecord(Text(a.getString()));
    const long size = a.getLong();
    if (!ShellFonts::isRecordSize(size))
        a.fail({VArchiver::fileFormatError, u"File format error"});
    // After a failure the former size stays, so an unusable one never reaches the field.
    fontSize_ = a.ok() ? static_cast<int>(size) : fontSize_;
    for (int& v : fontAttributes_)
        v = static_cast<int>(a.getLong());
    // Records of versions 1 and 2 hold one more number here; it is read and dropped so that the
    // switches after it are read from the right place.
    if (version <= 2)
        a.getLong();
    // Records before version 4 hold no character set: the font is then made with 1, and
    // fontCharSet_ keeps the value it had.
    std::uint8_t charSet = 1;
    if (version == 4) {
        fontCharSet_ = static_cast<std::uint8_t>(a.getLong() & 0xFF);
        charSet = fontCharSet_;
    }
    // A version 1 record holds five switches, for sections 1 to 5; section 0 keeps its present
    // setting, which is on in a new preview.
    for (int i = version == 1 ? 1 : 0; i < kSections; ++i)
        sectionEnabled_[static_cast<std::size_t>(i)] = a.getLong() ? 1 : 0;
    // After a failed read the display font stays as it was.
    if (a.ok())
        makeDisplayFont(charSet);
}

int CVConfigPreview::isEqual(const VObject* other) const
{
    const auto* o = cvCast<CVConfigPreview>(other);
    // The font and the switches are not compared: two previews of one system that differ only in
    // these are equal.
    return o && ViewManager::isEqual(other) && o->system_ == system_ ? 1 : 0;
}
