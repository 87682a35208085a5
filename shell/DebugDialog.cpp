/*
 * Shows the debug settings as three two-state switches and a log file name, and writes them back
 * through applyChanges. Both constructors that take a System end in buildControls, which reads the
 * present settings before it makes the boxes that show them. selectLogFile changes only the
 * dialog's own copy of the name, so the Firmware learns of it in applyChanges. Without a System or
 * a Firmware the dialog is still built, and the settings it cannot reach are skipped.
 */
#include "shell/DebugDialog.h"

#include "core/system/Firmware.h"
#include "core/system/System.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/CheckBoxView.h"
#include "platform/viewutil/ModalDriver.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/VButton.h"

CV_REGISTER(DebugDialog, VerifyModalDialog)

DebugDialog::DebugDialog() = default;

DebugDialog::DebugDialog(const VFont* font, System* system, QWidget* parent, int x, int y)
    : VerifyModalDialog(font, x, y, 180, 100, parent), system_(system)
{
    buildControls();
}

DebugDialog::DebugDialog(System* system, QWidget* parent, int x, int y)
    : VerifyModalDialog(x, y, 180, 100, parent), system_(system)
{
    buildControls();
}

DebugDialog::~DebugDialog() = default;

void DebugDialog::buildControls()
{
    setTitle(Text::resource(2080));
    logWindowSwitch_.setStateNames(Text(), Text::resource(2081));
    logFileSwitch_.setStateNames(Text(), Text::resource(2082));
    disableUpdatesSwitch_.setStateNames(Text(), Text::resource(2083));
    Firmware* firmware = system_ ? system_->firmware : nullptr;
    int fileOn = 0;
    int mode = 0;
    if (firmware) {
        logWindowSwitch_.setState(firmware->isLogScreenOn() ? 1 : 0);
        firmware->getLogFileSettings(&fileOn, &mode, &logFileName_);
    }
    logFileSwitch_.setState(fileOn ? 1 : 0);
    // The sense is inverted: the switch says "disable" while the System holds "enabled", so
    // windowUpdatesEnabled 0 gives state 1. applyChanges turns it round again.
    disableUpdatesSwitch_.setState(system_ && system_->windowUpdatesEnabled == 0 ? 1 : 0);

    updatesBox_ = new CheckBoxView(&disableUpdatesSwitch_, 2083, VFrame::fractions(0.025, 0.08, 0.7, 0.15), this);
    windowBox_ = new CheckBoxView(&logWindowSwitch_, 2081, VFrame::fractions(0.025, 0.24, 0.7, 0.15), this);
    fileBox_ = new CheckBoxView(&logFileSwitch_, 2082, VFrame::fractions(0.025, 0.4, 0.7, 0.15), this);
    selectButton_ = new VButton(Text::resource(2084), VFrame::fractions(0.025, 0.6, 0.4, 0.18), this);
    selectButton_->setHandler([this] { selectLogFile(); });
    nameBox_ = new StrTextBox(logFileName_, VFrame::fractions(0.45, 0.62, 0.53, 0.15), this);
    setInitialFocusObj(updatesBox_);
}

int DebugDialog::selectLogFile()
{
    // The *.log pattern only seeds the file dialog. It stays in this local path, so a cancelled
    // dialog cannot make it the log file name.
    Text path = logFileName_.isEmpty() ? Text(u"*.log") : logFileName_;
    if (Modal::fileDialog(1, Text::resource(2085), path, this, Text(u"Corvanta Debug Log (*.log)|*.log")))
        logFileName_ = path;
    nameBox_->putText(logFileName_);
    activateWindow();
    return 1;
}

int DebugDialog::applyChanges(MStatus* status)
{
    if (!system_)
        return 1;
    system_->enableWindowUpdates(disableUpdatesSwitch_.getState() ? 0 : 1);
    Firmware* firmware = system_->firmware;
    if (!firmware)
        return 1;
    MStatus result;
    if (!firmware->setLogScreen(logWindowSwitch_.getState(), &result)) {
        if (status)
            *status = result;
        return 0;
    }
    int on = 0;
    int mode = 0;
    Text kept;
    // The dialog has no control for the mode, so the value in force is read here and handed back
    // to setLogFile unchanged. The name read into kept is dropped, since logFileName_ holds the
    // operator's choice.
    firmware->getLogFileSettings(&on, &mode, &kept);
    if (!firmware->setLogFile(logFileSwitch_.getState(), mode, logFileName_, &result)) {
        if (status)
            *status = result;
        return 0;
    }
    if (status)
        status->clear();
    return 1;
}
