#include "platform/viewutil/ApplicationClass.h"

#include "platform/parameters/MStatus.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/KeptWindows.h"
#include "platform/viewutil/ModalDriver.h"
#include "platform/viewutil/StripPaintStyle.h"
#include "platform/winkit/ArchivePlace.h"
#include "platform/winkit/InPlaceSave.h"
#include "platform/winkit/LocalFileName.h"
#include "platform/winkit/VArchiver.h"
#include "platform/winkit/VPathString.h"

#include <QApplication>
#include <QEvent>

#include <functional>
#include <utility>

CV_REGISTER_ABSTRACT(ApplicationClass, VObject)

namespace {

// Tells the operator of each cut-short save that an open or a save found and did not
// finish, because its file was written since (under another name): the file keeps
// what was written last. Told as the open or save that found it ends.
struct UnfinishedSavesTold
{
    ~UnfinishedSavesTold()
    {
        for (const std::string& file : InPlaceSave::takeUnfinished()) {
            MStatus told(1);
            told << Text(u"A save of this file was cut short earlier, and the file has been saved again since "
                         u"(under another of its names). The older save was not finished: its leftover copy was "
                         u"removed, and the file keeps what was saved last.\n\n") +
                        Text(LocalFileName::text(file));
            told.display();
        }
    }
};
// Runs a job once the events posted before it are handled, the paints among them:
// Qt posts a widget's paint at low priority, behind any event of normal priority.
class AfterPostedPaints : public QObject
{
public:
    AfterPostedPaints(std::function<void()> job, QObject* parent) : QObject(parent), job_(std::move(job))
    {
        QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
    }

    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        const std::function<void()> job = std::move(job_);
        job_ = nullptr;
        deleteLater();
        if (job)
            job();
        return true;
    }

private:
    std::function<void()> job_;
};

// "File format error" names the file and where its reading stopped.
void nameFileAndPlace(MStatus* status, const Text& path, const std::u16string& place)
{
    if (status->getNumber() != VArchiver::fileFormatError)
        return;
    // The reader may have said which part of the file it stopped at, after the message.
    const Text message = Text::resource(VArchiver::fileFormatError);
    const std::u16string& told = status->getText().str();
    const std::u16string part = told.size() > message.str().size() && told.starts_with(message.str())
                                    ? told.substr(message.str().size())
                                    : std::u16string();
    Text text = message;
    text += Text(u": ");
    text += path;
    text += Text(part);
    if (!place.empty()) {
        text += Text(u" (");
        text += Text(place);
        text += Text(u")");
    }
    status->setText(text);
}

void fillStatus(MStatus* status, const VArchiveError& error)
{
    if (!status)
        return;
    if (error.number == 1) {
        *status = 1;
        *status << Text(error.text);
    } else {
        *status = static_cast<long>(error.number);
        // The archive's text, when it says more than the message's own (its reason).
        const std::u16string& own = status->getText().str();
        if (!error.text.empty() && (own.empty() || (error.text.size() > own.size() && error.text.starts_with(own))))
            status->setText(Text(error.text));
    }
}
} // namespace

ApplicationClass::ApplicationClass() : keptWindows_(std::make_unique<KeptWindows>())
{
    ApplicationViewManager::setAppClass(this);
    StripPaintStyle::install();
    // From now on every operator message appears as this layer's message box.
    ModalDriver::installQtAsOperatorMessages();
}

ApplicationClass::~ApplicationClass()
{
    if (ApplicationViewManager::getAppClass() == this)
        ApplicationViewManager::setAppClass(nullptr);
}

void ApplicationClass::setFileExtension(VPathString*, MStatus* status)
{
    if (status)
        status->clear();
}

int ApplicationClass::hasFileExtension(VPathString*, MStatus* status)
{
    if (status)
        status->clear();
    return 1;
}

void ApplicationClass::systemShutdown()
{
    quitRequested_ = true;
    QCoreApplication::exit(0);
}

int ApplicationClass::start()
{
    if (quitRequested_)
        return 0;
    return QCoreApplication::exec();
}

int ApplicationClass::newConfiguration(MStatus* status)
{
    if (status)
        status->clear();
    return 0;
}

int ApplicationClass::readConfiguration(VArchiver&, MStatus* status)
{
    if (status)
        *status = 1320;
    return 0;
}

int ApplicationClass::writeConfiguration(VArchiver&, MStatus* status)
{
    if (status)
        status->clear();
    return 0;
}

int ApplicationClass::writeModelOnly(VArchiver& archiver, MStatus* status) { return writeConfiguration(archiver, status); }

void ApplicationClass::releaseLater(ApplicationViewManager* oldViews, VObject* oldModel)
{
    if (oldViews)
        oldViews->hideViews();
    // The content taken out of kept windows is still bound to the replaced objects: it
    // goes first.
    auto release = [oldViews, oldModel, retired = keptWindows_->takeRetired()] {
        for (const QPointer<QObject>& object : retired)
            delete object.data();
        delete oldViews;
        if (oldModel)
            oldModel->deleteSelf();
    };
    if (QCoreApplication::instance())
        new AfterPostedPaints(release, QCoreApplication::instance());
    else
        release();
}

Text ApplicationClass::namingFile(const Text& message, const Text& path)
{
    if (path.isEmpty() || message.str().find(path.str()) != std::u16string::npos)
        return message;
    return message + Text(u"\n\n") + path;
}

int ApplicationClass::restoreApplication(const Text& path, MStatus* status)
{
    const UnfinishedSavesTold unfinished;
    MStatus local;
    MStatus* st = status ? status : &local;
    st->clear();
    ApplicationViewManager* oldViews = views;
    VObject* oldModel = model;

    VArchiver archiver;
    if (!archiver.openForRead(VPathString(path.str()))) {
        fillStatus(st, archiver.error());
        nameFileAndPlace(st, path, archiveFailPlace(archiver));
        st->setText(namingFile(st->displayText(), path));
        return 0;
    }
    const int ok = readConfiguration(archiver, st);
    const std::u16string place = archiveFailPlace(archiver);
    archiver.close();
    if (!ok) {
        // A file that does not load costs the operator nothing: the configuration
        // on screen stays, with its windows (the reader deleted whatever it had read).
        if (st->isOk() && !archiver.ok())
            fillStatus(st, archiver.error());
        if (st->isOk())
            *st = 1320;
        nameFileAndPlace(st, path, place);
        st->setText(namingFile(st->displayText(), path));
        return 0;
    }
    fileName_ = path;
    // What was just read is what the file holds: the save question waits for a change.
    markUnchanged();
    releaseLater(views == oldViews ? nullptr : oldViews, model == oldModel ? nullptr : oldModel);
    return 1;
}

int ApplicationClass::archiveApplication(const Text& path, MStatus* status)
{
    const UnfinishedSavesTold unfinished;
    MStatus local;
    MStatus* st = status ? status : &local;
    st->clear();
    VArchiver archiver;
    if (!archiver.openForWrite(VPathString(path.str()))) {
        fillStatus(st, archiver.error());
        return 0;
    }
    if (!writeConfiguration(archiver, st)) {
        // Abandoned: the file on disk stays as it was.
        if (st->isOk())
            *st = 1320;
        return 0;
    }
    if (!archiver.close()) {
        fillStatus(st, archiver.error());
        return 0;
    }
    fileName_ = path;
    markUnchanged();
    return 1;
}

std::string ApplicationClass::settingsImage() const
{
    if (!model)
        return {};
    VArchiver archiver;
    archiver.openBufferForWrite();
    archiver.markImage();
    archiver.putObject(model, 1);
    // The view part holds settings of the operator's too (the toolbar, the view font,
    // the report's sections); the image leaves the windows' places out.
    if (views)
        archiver.putObject(views, 1);
    std::string image = archiver.buffer();
    archiver.close();
    return image;
}

void ApplicationClass::markUnchanged() { unchangedImage_ = settingsImage(); }

bool ApplicationClass::isChanged() const { return !unchangedImage_ || *unchangedImage_ != settingsImage(); }
