#pragma once
// CorvantaAppClass: the program's application object. It owns the configuration on
// screen (the System) and its view root, builds a new configuration, reads and
// writes configuration files (*.cvc), keeps the profile key Current_FileName and the
// main window's title up to date, and ends the process when the controller box or
// the object manager is lost.
//
// A configuration file is one archive stream: the model header text, the System,
// the model footer text, the view header text, the view root and the view footer
// text. A model-only file leaves out the view header and the view root.

#include "platform/parameters/Text.h"
#include "platform/viewutil/ApplicationClass.h"

#include <string>

class ApplicationViewManager;
class MStatus;
class OperatorMessageBatch;
class Parameter;
class System;
class VArchiver;
class VPathString;

class CorvantaAppClass : public ApplicationClass
{
    CV_CLASS(CorvantaAppClass)
public:
    // Makes the default view root of a configuration. The application shell sets it;
    // without it the configuration gets a bare main window.
    using ViewRootMaker = ApplicationViewManager* (*)(CorvantaAppClass* application, System* system);
    static void setViewRootMaker(ViewRootMaker maker);
    // Called once a configuration and its windows are shown, a new one or one read from
    // a file (whose windows come from the file, not from the view root maker): the
    // program's windows beside the configuration's come up here.
    using ConfigurationShown = void (*)();
    static void setConfigurationShown(ConfigurationShown shown);

    // How the process ends on a lost link (tests replace it).
    using ProcessExit = void (*)(int code);
    static void setProcessExit(ProcessExit exitFunction);

    CorvantaAppClass();
    ~CorvantaAppClass() override;
    // The application object of the process while it lives; none before and after.
    static CorvantaAppClass* current();

    void setFileExtension(VPathString* path, MStatus* status) override;
    int hasFileExtension(VPathString* path, MStatus* status) override;
    // Clears the login hand-over keys and ends the process with exit code 1.
    virtual void emergencyExit();

    int newConfiguration(MStatus* status) override;
    int readConfiguration(VArchiver& archiver, MStatus* status) override;
    int writeConfiguration(VArchiver& archiver, MStatus* status) override;
    int writeModelOnly(VArchiver& archiver, MStatus* status) override;

    void setMarkers();
    int attachModel(System* system, int flag);
    void detachModel();
    // Releases the configuration on screen: its windows first, then the System.
    void releaseConfiguration();
    // The System's setup-change callback: a System being deleted is forgotten.
    int attachModelCB(Parameter& parameter, MStatus* status);
    int onControllerLost(long lost);
    int onObjMgrLost(long lost);

    System* getSystem() const;
    const Text& getModelHeader() const { return modelHeader; }
    const Text& getModelFooter() const { return modelFooter; }
    const Text& getViewHeader() const { return viewHeader; }
    const Text& getViewFooter() const { return viewFooter; }
    // A save's bytes, read back from the disk, walked whole without making a
    // configuration of them (the controller untouched, nothing shown): empty when every
    // record and reference reads, else why not.
    static std::u16string checkReadBack(const std::string& written);
    // The reason a save that would not read back gives, around the fault found.
    static std::u16string notReadingBack(const std::u16string& fault);

    // The title the main window carries for a configuration file: "KRM Corvanta - name".
    static Text titleFor(const VPathString& path);
    // The view root's title text and its main window's title; shows the main window.
    void showTitle(const Text& title);

private:
    // A default view root for `system` (the shell's, or a bare main window).
    ApplicationViewManager* makeDefaultViews(System* system);
    // The configuration on screen gives up the controller while a file is read, and
    // takes it back when the read fails.
    void pauseModel(System* system);
    // `controllerReset`: the box was reset on the way, so nothing of the configuration
    // on screen runs there until it is set up again.
    void resumeModel(System* system, long windowUpdates, bool controllerRedefined, bool controllerReset = false);
    // Deletes a configuration that failed to load and gives the controller back to
    // the configuration on screen.
    void discard(System* failed, System* previous, long previousUpdates);
    int lostLink(long message);
    // readObjects with the profile and the sensor database each checked once (SteadyFiles).
    int readSteadily(VArchiver& archiver, MStatus* status);
    // The read itself: the markers, the System, the view part.
    int readObjects(VArchiver& archiver, MStatus* status);
    // Writes the objects of the file and closes it; 0 with the failure in status.
    int writeObjects(VArchiver& archiver, MStatus* status, bool withViews);
    // The configuration on screen as its file would hold it (with its windows or not);
    // empty when there is none.
    std::string imageOf(bool withViews);
    // Reads `image` in place of the configuration on screen (which goes once the
    // events are handled); the file name, the title and Current_FileName stay. 1, or
    // 0 with the configuration on screen kept.
    int readAgain(const std::string& image, MStatus* status);
    // After a refused file that had set up the controller for itself: the image of the
    // configuration on screen is read again in its place, which sets up the controller
    // for every object the screen shows; the file name and title stay. False when the
    // image could not be read (the configuration on screen then stays, and the
    // operator is told how to bring its settings to the controller).
    bool putControllerBack(const std::string& image);

    Text modelHeader;
    Text modelFooter;
    Text viewHeader;
    Text viewFooter;
    bool attached_ = false;
    // While a file is read: the notices gathered, and how many of them the read of the
    // file itself raised (the rest came once a refused file was let go).
    const OperatorMessageBatch* readNotices_ = nullptr;
    std::size_t fileNoticeCount_ = 0;
    // While a file is read on the controller: the configuration on screen can be put
    // back on it (read again from its image, taken once the refused file is let go and
    // its windows are back); and, once the file was refused, that it must be.
    bool screenCanBePutBack_ = false;
    bool controllerToPutBack_ = false;
};
