#pragma once
// ApplicationClass: the application object of the library: the message loop, its
// end (systemShutdown), and the configuration file: restoreApplication reads a
// file into a new model and view root through the program's readConfiguration,
// archiveApplication writes the present one through writeConfiguration. It holds
// the model root and the view root of the configuration on screen.

#include "platform/parameters/Text.h"
#include "platform/winkit/VObject.h"

#include <memory>
#include <optional>
#include <string>

class ApplicationViewManager;
class KeptWindows;
class MStatus;
class VArchiver;
class VPathString;

class ApplicationClass : public VObject
{
    CV_CLASS(ApplicationClass)
public:
    ApplicationClass();
    // Releases nothing of the configuration: the program decides who deletes it.
    ~ApplicationClass() override;

    virtual void setFileExtension(VPathString* path, MStatus* status);
    virtual int hasFileExtension(VPathString* path, MStatus* status);
    // Ends the message loop.
    virtual void systemShutdown();
    // True once the message loop was asked to end.
    bool isQuitRequested() const { return quitRequested_; }
    // Runs the message loop until systemShutdown; answers the loop's exit code.
    virtual int start();
    virtual int newConfiguration(MStatus* status);
    virtual int readConfiguration(VArchiver& archiver, MStatus* status);
    virtual int writeConfiguration(VArchiver& archiver, MStatus* status);
    virtual int writeModelOnly(VArchiver& archiver, MStatus* status);

    // Reads the configuration file at `path`, replacing the configuration on screen.
    // The configuration it replaces is released once the present event is handled
    // (the menu command that asked for the read may belong to it). Nonzero on
    // success; else `status` holds the failure and the configuration on screen
    // stays as it was.
    int restoreApplication(const Text& path, MStatus* status);
    // A message about the file at `path`, naming the file (on a line of its own after
    // the message) unless the message names it already or there is no file.
    static Text namingFile(const Text& message, const Text& path);
    // Writes the configuration on screen to `path`; a failed write leaves the file
    // that was there untouched. Nonzero on success; else `status` holds the failure.
    int archiveApplication(const Text& path, MStatus* status);

    // The path of the present configuration file (empty when there is none).
    void getFileName(Text& path) const { path = fileName_; }
    const Text& getFileName() const { return fileName_; }
    void setFileName(const Text& path) { fileName_ = path; }

    // Whether the configuration on screen differs from what was last opened or saved:
    // restoreApplication and archiveApplication take an image of what the operator set,
    // and so does a program after it made a new configuration (markUnchanged). The
    // image is the model's and the view part's records as an image archive writes them
    // (VArchiver::markImage): what the controller reports (readings, meter values,
    // run states, faults) and where the windows stand are left out, so that only a
    // change of the operator's counts. Without an image the configuration counts as
    // changed.
    void markUnchanged();
    bool isChanged() const;

    VObject* getModel() const { return model; }
    ApplicationViewManager* getViews() const { return views; }
    // The view root is going: forget it.
    void forgetViews() { views = nullptr; }

    // The windows of the configuration on screen kept while a file is read, for the
    // file's windows to take over.
    KeptWindows& keptWindows() { return *keptWindows_; }

protected:
    // The model root and view root of the configuration on screen; the program's
    // application object sets them while it reads or builds a configuration.
    VObject* model = nullptr;
    ApplicationViewManager* views = nullptr;

    // The replaced configuration and its views go once the program handles its events
    // again, after the paints the open asked for: the windows show the file first.
    void releaseLater(ApplicationViewManager* oldViews, VObject* oldModel);

private:

    std::string settingsImage() const;

    Text fileName_;
    bool quitRequested_ = false;
    std::unique_ptr<KeptWindows> keptWindows_;
    std::optional<std::string> unchangedImage_;
};
