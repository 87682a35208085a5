#include "core/system/CorvantaAppClass.h"

#include "core/system/Firmware.h"
#include "core/system/ProfileKeys.h"
#include "core/system/RepairNotice.h"
#include "core/system/System.h"
#include "platform/controller/SteadyFiles.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/OperatorMessageBatch.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "core/objects/ViewMakers.h"
#include "platform/viewutil/KeptWindows.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/VFrame.h"
#include "platform/winkit/ArchivePlace.h"
#include "platform/winkit/VArchiver.h"
#include "platform/winkit/VPathString.h"

#include <QCursor>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

CV_REGISTER(CorvantaAppClass, ApplicationClass)

namespace {

CorvantaAppClass::ViewRootMaker viewRootMaker = nullptr;
CorvantaAppClass::ConfigurationShown configurationShown = nullptr;

void exitNow(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}
CorvantaAppClass::ProcessExit processExit = &exitNow;

// Each File > Open releases the windows of the configuration it replaces and builds
// the new one's: thousands of controls and a picture buffer per window, megabytes at a
// time. Memory freed that way stays with the process for the next windows, rather
// than going back to the system and being faulted in again page by page, which took
// as long as the rest of the open.
void keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    });
#endif
}

constexpr const char16_t* kExtension = u"cvc";
// readObjects: the controller box or the object manager was lost while reading.
constexpr int kLinkLost = -1;

// The busy cursor for the length of a scope; the normal one comes back on every way out.
class BusyCursor
{
public:
    BusyCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            active_ = true;
        }
    }
    ~BusyCursor()
    {
        if (active_)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool active_ = false;
};

void writeKey(const ProfileKey& key, const Text& value)
{
    int16_t ignored = 0; // the profile writes are not tested
    ProfileKeys::write(key, value, &ignored);
}

// Reads a marker text into a text of the reader's own (kept in `kept` for as long as
// the stream may refer to it) and compares it with the expected one.
bool readMarker(VArchiver& archiver, std::vector<std::unique_ptr<Text>>& kept, const Text& expected)
{
    kept.push_back(std::make_unique<Text>());
    const Text* text = cvCast<Text>(archiver.getObject(kept.back().get()));
    return archiver.ok() && text && *text == expected;
}

// A view root for a program without the application shell: one main window.
class BareViews : public ApplicationViewManager
{
public:
    explicit BareViews(ApplicationClass* application) : ApplicationViewManager(application) {}
    int createWindow() override
    {
        if (!getWindow())
            setWindow(new OrderedAppView(this, VFrame(60, 40, 480, 300)));
        return 1;
    }
};

} // namespace

void CorvantaAppClass::setViewRootMaker(ViewRootMaker maker)
{
    viewRootMaker = maker;
}

void CorvantaAppClass::setConfigurationShown(ConfigurationShown shown)
{
    configurationShown = shown;
}

void CorvantaAppClass::setProcessExit(ProcessExit exitFunction)
{
    processExit = exitFunction ? exitFunction : &exitNow;
}

namespace {
CorvantaAppClass* currentApplication = nullptr;
}

CorvantaAppClass::CorvantaAppClass()
{
    keepFreedMemoryForReuse();
    setMarkers();
    currentApplication = this;
    // A model's sub-view asked for by name is first looked for among the controls a
    // window kept on the screen over File > Open.
    keptViewFinder() = [](const char* viewClass, VObject* model, QWidget* parent) -> QWidget* {
        return OrderedView::takeKeptView(viewClass, model, parent);
    };
}

CorvantaAppClass::~CorvantaAppClass()
{
    if (currentApplication == this)
        currentApplication = nullptr;
    detachModel();
}

CorvantaAppClass* CorvantaAppClass::current()
{
    return currentApplication;
}

void CorvantaAppClass::setMarkers()
{
    modelHeader = Text(u"Corvanta 2.0 Model Class Header");
    modelFooter = Text(u"Corvanta 2.0 Model Class Footer");
    viewHeader = Text(u"Corvanta 4.0 View Class Header");
    viewFooter = Text(u"Corvanta 4.0 Model Class Footer");
}

System* CorvantaAppClass::getSystem() const
{
    return cvCast<System>(model);
}

void CorvantaAppClass::setFileExtension(VPathString* path, MStatus* status)
{
    if (status)
        status->clear();
    if (path)
        path->setExtension(kExtension);
}

int CorvantaAppClass::hasFileExtension(VPathString* path, MStatus* status)
{
    if (status)
        status->clear();
    return path && path->hasExtension(kExtension) ? 1 : 0;
}

void CorvantaAppClass::emergencyExit()
{
    writeKey(ProfileKeys::DefaultUsername, Text());
    writeKey(ProfileKeys::DefaultPassword, Text());
    processExit(1);
}

ApplicationViewManager* CorvantaAppClass::makeDefaultViews(System* system)
{
    if (viewRootMaker)
        if (ApplicationViewManager* made = viewRootMaker(this, system))
            return made;
    auto* bare = new BareViews(this);
    bare->setCaption(Text::resource(2000));
    return bare;
}

void CorvantaAppClass::showTitle(const Text& title)
{
    if (!views)
        return;
    views->setCaption(title);
    if (!views->getWindow())
        views->createWindow();
    if (VWindow* window = views->getWindow()) {
        window->setTitle(title);
        window->show();
    }
}

Text CorvantaAppClass::titleFor(const VPathString& path)
{
    return Text::resource(2000) + Text(u" - ") + Text(path.fileName());
}

int CorvantaAppClass::newConfiguration(MStatus* status)
{
    MStatus local;
    MStatus* st = status ? status : &local;
    writeKey(ProfileKeys::CurrentFileName, Text());
    st->clear();
    BusyCursor busy;
    // A configuration on screen stops using the controller before the new one defines
    // it, and is released once the new one is shown; a new configuration that cannot
    // be made gives it back.
    System* previous = getSystem();
    const long previousUpdates = previous ? previous->windowUpdatesEnabled : 1;
    ApplicationViewManager* previousViews = views;
    VObject* previousModel = model;
    if (previous) {
        detachModel();
        pauseModel(previous);
    }
    auto* system = new System();
    if (!system->initNewSystem(st)) {
        system->deleteSelf();
        if (previous)
            resumeModel(previous, previousUpdates, false);
        return 0;
    }
    // What the station holds stays named: the trips of the configuration replaced,
    // the interlocks the controller holds (at the program's start too).
    system->takeOverStation(previous, Text(VPathString(getFileName().str()).fileName()));
    views = makeDefaultViews(system);
    attachModel(system, 0);
    releaseLater(previousViews, previousModel);
    if (views && !views->getWindow()) {
        // The window title stays as the view root made it.
        views->createWindow();
        if (VWindow* window = views->getWindow()) {
            window->setTitle(views->getCaption().isEmpty() ? Text::resource(2000) : views->getCaption());
            window->show();
        }
    } else if (views && views->getWindow()) {
        views->getWindow()->show();
    }
    // Nothing of a new configuration needs saving until the operator changes it.
    markUnchanged();
    if (configurationShown)
        configurationShown();
    return 1;
}

int CorvantaAppClass::writeObjects(VArchiver& archiver, MStatus* status, bool withViews)
{
    archiver.putObject(&modelHeader);
    archiver.putObject(model);
    archiver.putObject(&modelFooter);
    if (withViews) {
        archiver.putObject(&viewHeader);
        archiver.putObject(views);
    }
    archiver.putObject(&viewFooter);
    // The file is complete: it replaces the old one only now, and only whole. The
    // file name and the title follow a write that reached the disk.
    const bool toFile = archiver.isWriting() && !archiver.path().isEmpty();
    // A writer that met what its reader would refuse has stopped the stream: the save
    // would not read back.
    const bool refusedByWriter = toFile && archiver.error().number == VArchiver::fileFormatError;
    if (toFile)
        archiver.setReadBackCheck(&CorvantaAppClass::checkReadBack);
    const bool ok = toFile ? archiver.close() : archiver.ok();
    if (!ok) {
        const VArchiveError& error = archiver.error();
        if (status) {
            *status = error.number ? static_cast<long>(error.number) : 1320L;
            if (refusedByWriter)
                status->setText(Text(u"Error writing file " + archiver.path().str() + u": " +
                                     notReadingBack(error.text) + u"."));
            else if (!error.text.empty())
                status->setText(Text(error.text));
        }
        return 0;
    }
    return 1;
}

int CorvantaAppClass::writeConfiguration(VArchiver& archiver, MStatus* status)
{
    if (status)
        status->clear();
    BusyCursor busy;
    if (!writeObjects(archiver, status, true))
        return 0;
    const VPathString path = archiver.path();
    writeKey(ProfileKeys::CurrentFileName, Text(path.str()));
    setFileName(Text(path.str()));
    showTitle(titleFor(path));
    return 1;
}

int CorvantaAppClass::writeModelOnly(VArchiver& archiver, MStatus* status)
{
    if (status)
        status->clear();
    BusyCursor busy;
    if (!writeObjects(archiver, status, false))
        return 0;
    writeKey(ProfileKeys::CurrentFileName, Text(archiver.path().str()));
    return 1;
}

void CorvantaAppClass::pauseModel(System* system)
{
    if (!system)
        return;
    // The configuration on screen stops using the controller before the file's
    // configuration defines it: no event thread, no bound events, no polling.
    system->stopSystemEvents();
    system->enableWindowUpdates(0);
}

void CorvantaAppClass::resumeModel(System* system, long windowUpdates, bool redefined, bool controllerReset)
{
    if (!system)
        return;
    attachModel(system, 0);
    MStatus st;
    if (redefined) {
        // The file's configuration got as far as defining the controller: define it
        // again for the configuration on screen, and put its clock back to the rate it
        // shows (setting up the controller leaves the clock at its safe rate).
        const bool setUp = system->initHardware(&st, 2) != 0;
        controllerReset = controllerReset || (system->firmware && system->firmware->boxReset);
        const bool clocked = setUp && system->checkUpdateRate() != 0;
        // The settings of every object follow from the image of the configuration on
        // screen, read again once this read is over.
        if (setUp && clocked && screenCanBePutBack_)
            controllerToPutBack_ = true;
        // A controller that could not be set up again runs none of the configuration's
        // channels: the screen shows them undefined, and the configuration saved and
        // opened again defines them.
        const Text shownUndefined = (!setUp || !clocked) && controllerReset && system->showNothingRunning() > 0
                                        ? Text(u" Its control channels show undefined: nothing of it runs there.")
                                        : Text();
        MStatus told(1);
        if (!setUp)
            told << Text(u"The controller could not be set up again for the configuration on screen.") +
                        shownUndefined + Text(u" Save it to a file and open that file before running a test.");
        else if (!clocked)
            told << Text::format(Text(u"The controller was set up again for the configuration on screen, "
                                      u"but its update rate could not be set (error %d)."),
                                 static_cast<long>(system->getStatus())) +
                        shownUndefined + Text(u" Save it to a file and open that file before running a test.");
        else
            told << Text::format(Text(u"The controller was set up again for the configuration on screen and "
                                      u"runs at %d Hz. Its input settings reach the controller again when it is "
                                      u"saved to a file and that file is opened."),
                                 static_cast<long>(system->currentRate));
        if (!controllerToPutBack_)
            told.display();
    }
    system->initSystemEvents(&st);
    system->enableWindowUpdates(windowUpdates);
}

int CorvantaAppClass::readConfiguration(VArchiver& archiver, MStatus* status)
{
    MStatus local;
    MStatus* st = status ? status : &local;
    // Whatever the file names, this object stays the application: a refused read
    // leaves nothing of itself registered.
    struct StayApplication
    {
        CorvantaAppClass* self;
        ~StayApplication() { ApplicationViewManager::setAppClass(self); }
    } stay{this};
    // Every notice the read raises (each refused record reports itself) is gathered
    // and shown once, with a count, when the read is over.
    // So are the objects that the checks after the read reset (RepairNotice).
    OperatorMessageBatch notices;
    readNotices_ = &notices;
    fileNoticeCount_ = SIZE_MAX;
    // Nothing is imaged before the read: a file that loads (the usual case) needs no
    // image of what it replaces, and the settings the screen shows after a refused file
    // are those it showed before (the configuration on screen only paused).
    screenCanBePutBack_ = KRMObject::programRunMode == KRMObject::RealController && getSystem() != nullptr;
    controllerToPutBack_ = false;
    int result = readSteadily(archiver, st);
    screenCanBePutBack_ = false;
    readNotices_ = nullptr;
    // A refused record whose class does not report it itself (a text, a list's order
    // collection) is told in the same box as the others: nothing read is reset unseen.
    std::vector<Text> reported;
    for (const OperatorMessageBatch::Entry& entry : notices.entries())
        reported.push_back(entry.message.text);
    for (const VArchiveError& refusal : archiver.refusals()) {
        const Text text(refusal.text);
        if (text.isEmpty() || std::find(reported.begin(), reported.end(), text) != reported.end())
            continue;
        OperatorMessage message;
        message.text = text;
        message.number = refusal.number;
        notices.ask(message);
    }
    notices.end();
    Text repaired = RepairNotice::take();
    if (result == 1 && (!repaired.isEmpty() || !archiver.refusals().empty())) {
        // What was reset is saved as the next open reads it back: the objects that
        // followed a reset one settle once, here, not silently on the next open. So
        // does an object whose record was refused (a version this program does not
        // read): it kept what it was made with, which a read of it completes (its
        // number's name, its lists, its dimension and unit).
        const std::string settled = imageOf(true);
        MStatus again;
        if (!settled.empty() && readAgain(settled, &again) == 1) {
            // A repair the second read makes again (the controller refuses it again)
            // is told once.
            for (const Text& line : RepairNotice::takeLines())
                if (repaired.str().find(line.str()) == std::u16string::npos)
                    repaired += Text(u"\n") + line;
        }
    }
    if (result == kLinkLost) {
        // The gathered notices are not worth a box: the process ends.
        st->display();
        emergencyExit();
        return 0;
    }
    if (!result) {
        // A refused file: the caller shows the status, which carries the records the
        // read refused, so the file's damage is told in one box. What the program
        // says of the configuration on screen (it was set up again) stays a box of
        // its own.
        if (st->isOk())
            *st = 1320;
        Text text = st->displayText();
        Text others;
        std::size_t index = 0;
        for (const OperatorMessageBatch::Entry& entry : notices.entries()) {
            const std::size_t at = index++;
            if (at >= fileNoticeCount_ && at < reported.size())
                others = others.isEmpty() ? entry.message.text : others + Text(u"\n") + entry.message.text;
            else if (text.str().find(entry.message.text.str()) == std::u16string::npos)
                text += Text(u"\n") + entry.message.text;
        }
        st->setText(text);
        if (!others.isEmpty()) {
            MStatus told(1);
            told << others;
            told.display();
        }
        if (controllerToPutBack_) {
            controllerToPutBack_ = false;
            putControllerBack(imageOf(true));
        }
        return 0;
    }
    if (!notices.isEmpty() || !repaired.isEmpty()) {
        Text text;
        if (!notices.isEmpty())
            text = Text(u"This file was opened, but parts of it could not be read and were reset:\n") +
                   notices.summary();
        if (!repaired.isEmpty())
            text = text.isEmpty() ? repaired : text + Text(u"\n\n") + repaired;
        MStatus told(1);
        told << namingFile(text, Text(archiver.path().str()));
        told.display();
    }
    return result;
}

int CorvantaAppClass::readSteadily(VArchiver& archiver, MStatus* st)
{
    // The read looks the sensor database and the profile up hundreds of times: it takes
    // each file as it stands when first asked for.
    const SteadyFiles steady;
    return readObjects(archiver, st);
}

int CorvantaAppClass::readObjects(VArchiver& archiver, MStatus* st)
{
    System* previous = getSystem();
    const long previousUpdates = previous ? previous->windowUpdatesEnabled : 1;
    detachModel();
    BusyCursor busy;
    st->clear();
    std::vector<std::unique_ptr<Text>> markers;

    if (!readMarker(archiver, markers, modelHeader)) {
        *st = 1320;
        attachModel(previous, 0);
        return 0;
    }
    // The configuration on screen lets go of the controller while it still holds it:
    // its windows close (a scope display stops its scope, a meter display its meters),
    // so that none of them calls the controller once the file's configuration has
    // defined it. A file that does not load gives the operator the windows back.
    // The window system's windows stay on the screen, emptied: the file's windows of
    // the same kind in the same places take them over (or, for a file that does not
    // load, the windows' own managers take them back); the others close once the
    // file's windows are shown.
    struct ClosedWindows
    {
        KeptWindows& kept;
        std::vector<ViewManager*> managers;
        bool replaced = false;
        ~ClosedWindows()
        {
            if (!replaced)
                for (ViewManager* m : managers)
                    m->showWindow();
            kept.closeRest();
        }
    } closed{keptWindows(), {}, false};
    if (views)
        closed.managers = views->closeOpenViews(&closed.kept);
    pauseModel(previous);

    // Only a System may stand here: any other class is refused without being made.
    // Its objects connect nothing until the whole model part is accepted (the footer
    // below): a refused file is released from the archive's objects without reaching
    // any other object.
    archiver.holdLinks();
    System* system = archiver.getObjectAs<System>();
    if (!system) {
        archiver.dropLinks();
        *st = 1320;
        resumeModel(previous, previousUpdates, false);
        return 0;
    }
    if (!system->getErrorStatus(st)) {
        // Refused: its links are never made (and what the configuration on screen does
        // from here on is not held back).
        archiver.dropLinks();
        if (system->controllerLost || system->objMgrLost) {
            MStatus(system->controllerLost ? 1011 : 1012).handleIt(st);
            return kLinkLost;
        }
        discard(system, previous, previousUpdates);
        return 0;
    }
    if (!readMarker(archiver, markers, modelFooter)) {
        archiver.dropLinks();
        *st = 1320;
        discard(system, previous, previousUpdates);
        return 0;
    }
    // The model part is accepted: its links are made.
    system->acceptRead(archiver);

    // The configuration is whole: what the program lets go of from here on (an input
    // the station's cards cannot take, reset as it is fitted) is no damage of the
    // file, and the window records that name it read it as none.
    archiver.acceptObjectsRead();

    // The detectors the configuration on screen has tripped stay tripped on the
    // controller: the file's configuration shows them, and they hold the hydraulics,
    // until the operator resets the detectors; so do the interlocks the controller
    // holds latched, at the program's start as well.
    system->takeOverStation(previous, Text(VPathString(getFileName().str()).fileName()));

    // The configuration is fitted to the station before its windows are read: they are
    // made (or kept windows bound) on the objects as they stay, not on objects that
    // change under them a moment later.
    system->migrateToHardware(st);

    ApplicationViewManager* readViews = nullptr;
    bool viewsDamaged = false;
    std::u16string viewsPlace; // where the window layout is damaged
    if (readMarker(archiver, markers, viewHeader)) {
        ApplicationViewManager::setAppClass(this);
        // The window records only name the configuration's objects: one written in
        // full there would be a second, unowned copy of a part of the station.
        const VArchiver::ReferenceZone zone(archiver, KRMObject::classInfo());
        readViews = archiver.getObjectAs<ApplicationViewManager>();
        if (!readViews || !archiver.ok() || !readMarker(archiver, markers, viewFooter)) {
            viewsPlace = archiveFailPlace(archiver);
            delete readViews;
            readViews = nullptr;
            viewsDamaged = true;
        }
    }
    views = readViews ? readViews : makeDefaultViews(system);
    closed.replaced = true;

    // The file's configuration owns the controller link from now on; the one it
    // replaces must not close it when it goes.
    if (previous && previous != system) {
        previous->controllerHandedOver = 1;
        if (previous->firmware)
            previous->firmware->connected = 0;
    }
    attachModel(system, 0);

    const VPathString path = archiver.path();
    writeKey(ProfileKeys::CurrentFileName, Text(path.str()));
    // The windows shown below name the file just read, not the one it replaces.
    setFileName(Text(path.str()));
    showTitle(titleFor(path));
    if (views)
        views->displayViewManagers();
    keptWindows().closeRest();
    if (configurationShown)
        configurationShown();
    if (viewsDamaged) {
        MStatus told(1);
        Text text(u"The window layout of this file could not be read; the windows were reset.");
        if (!viewsPlace.empty())
            text += Text(u"\n") + Text::resource(VArchiver::fileFormatError) + Text(u" (") + Text(viewsPlace) +
                    Text(u")");
        told << text;
        told.display();
    }
    return 1;
}

std::string CorvantaAppClass::imageOf(bool withViews)
{
    if (!getSystem())
        return {};
    VArchiver image;
    image.openBufferForWrite();
    MStatus st;
    if (!writeObjects(image, &st, withViews))
        return {};
    std::string bytes = image.buffer();
    image.close();
    return bytes;
}

int CorvantaAppClass::readAgain(const std::string& image, MStatus* st)
{
    const Text fileName = getFileName();
    const Text caption = views ? views->getCaption() : Text();
    Text currentFile;
    int16_t ignored = 0;
    ProfileKeys::read(ProfileKeys::CurrentFileName, currentFile, &ignored);
    ApplicationViewManager* oldViews = views;
    VObject* oldModel = model;
    VArchiver in;
    const int read = in.openBufferForRead(image) ? readSteadily(in, st) : 0;
    in.close();
    if (read == kLinkLost) {
        st->display();
        emergencyExit();
        return 0;
    }
    if (read != 1)
        return 0;
    writeKey(ProfileKeys::CurrentFileName, currentFile);
    setFileName(fileName);
    showTitle(caption);
    releaseLater(views == oldViews ? nullptr : oldViews, model == oldModel ? nullptr : oldModel);
    return 1;
}

bool CorvantaAppClass::putControllerBack(const std::string& image)
{
    const bool changed = isChanged();
    MStatus st;
    if (!readAgain(image, &st)) {
        MStatus told(1);
        told << Text(u"The controller was set up again for the configuration on screen, but its settings could not "
                     u"be sent to it again. Save it to a file and open that file before running a test.");
        told.display();
        return false;
    }
    // Read back as it was: what was saved of it still is.
    if (!changed)
        markUnchanged();
    return true;
}

void CorvantaAppClass::discard(System* failed, System* previous, long previousUpdates)
{
    // What is said from here on is about the configuration on screen, not the file.
    if (readNotices_)
        fileNoticeCount_ = readNotices_->entries().size();
    // The file's configuration may have defined the controller already. Its link goes
    // on serving the configuration on screen, so the failed one must not close it.
    const bool redefined =
        failed->firmware && failed->firmware->connected && KRMObject::programRunMode > KRMObject::TotalSim;
    const bool reset = redefined && failed->firmware->boxReset;
    if (failed->firmware)
        failed->firmware->connected = 0;
    failed->controllerHandedOver = 1;
    failed->deleteSelf();
    resumeModel(previous, previousUpdates, redefined, reset);
}

int CorvantaAppClass::attachModelCB(Parameter&, MStatus*)
{
    System* system = getSystem();
    if (system && system->isDeleting()) {
        detachModel();
        model = nullptr;
    }
    return 1;
}

int CorvantaAppClass::attachModel(System* system, int)
{
    if (system != getSystem() || (system && !attached_)) {
        detachModel();
        model = system;
        if (system) {
            system->conControllerLostCB(Callback1Ptr<int, long>(this, &CorvantaAppClass::onControllerLost));
            system->conObjMgrLostCB(Callback1Ptr<int, long>(this, &CorvantaAppClass::onObjMgrLost));
            system->conSetupChangeCB(this, &CorvantaAppClass::attachModelCB);
            attached_ = true;
        }
    }
    if (system && system->isDeleting()) {
        detachModel();
        model = nullptr;
    }
    return 1;
}

void CorvantaAppClass::detachModel()
{
    if (!attached_)
        return;
    System* system = getSystem();
    attached_ = false;
    if (!system)
        return;
    system->disconControllerLostCB(Callback1Ptr<int, long>(this, &CorvantaAppClass::onControllerLost));
    system->disconObjMgrLostCB(Callback1Ptr<int, long>(this, &CorvantaAppClass::onObjMgrLost));
    system->disconSetupChangeCB(this, &CorvantaAppClass::attachModelCB);
}

void CorvantaAppClass::releaseConfiguration()
{
    detachModel();
    ApplicationViewManager* oldViews = views;
    VObject* oldModel = model;
    views = nullptr;
    model = nullptr;
    delete oldViews;
    if (oldModel)
        oldModel->deleteSelf();
}

int CorvantaAppClass::lostLink(long message)
{
    if (views) {
        views->hideViews();
        MStatus(message).display();
    }
    detachModel();
    emergencyExit();
    return 1;
}

int CorvantaAppClass::onControllerLost(long)
{
    return lostLink(1011);
}

int CorvantaAppClass::onObjMgrLost(long)
{
    return lostLink(1012);
}
