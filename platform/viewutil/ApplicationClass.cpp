#include "platform/viewutil/ApplicationClass.h"

#include "platform/parameters/MStatus.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/ModalDriver.h"
#include "platform/viewutil/StripPaintStyle.h"
#include "platform/winkit/VArchiver.h"
#include "platform/winkit/VPathString.h"

#include <QApplication>
#include <QTimer>

CV_REGISTER_ABSTRACT(ApplicationClass, VObject)

namespace {
void fillStatus(MStatus* status, const VArchiveError& error)
{
    if (!status)
        return;
    if (error.number == 1) {
        *status = 1;
        *status << Text(error.text);
    } else {
        *status = static_cast<long>(error.number);
        if (status->getText().isEmpty() && !error.text.empty())
            status->setText(Text(error.text));
    }
}
} // namespace

ApplicationClass::ApplicationClass()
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
    auto release = [oldViews, oldModel] {
        delete oldViews;
        if (oldModel)
            oldModel->deleteSelf();
    };
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), release);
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
    MStatus local;
    MStatus* st = status ? status : &local;
    st->clear();
    ApplicationViewManager* oldViews = views;
    VObject* oldModel = model;

    VArchiver archiver;
    if (!archiver.openForRead(VPathString(path.str()))) {
        fillStatus(st, archiver.error());
        st->setText(namingFile(st->displayText(), path));
        return 0;
    }
    const int ok = readConfiguration(archiver, st);
    archiver.close();
    if (!ok) {
        // A file that does not load costs the operator nothing: the configuration
        // on screen stays, with its windows (the reader deleted whatever it had read).
        if (st->isOk() && !archiver.ok())
            fillStatus(st, archiver.error());
        if (st->isOk())
            *st = 1320;
        st->setText(namingFile(st->displayText(), path));
        return 0;
    }
    fileName_ = path;
    releaseLater(views == oldViews ? nullptr : oldViews, model == oldModel ? nullptr : oldModel);
    return 1;
}

int ApplicationClass::archiveApplication(const Text& path, MStatus* status)
{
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
    return 1;
}
