/*
 * Turns each operator action at the station panel into a press of the panel's own Qt controls, so
 * the program hears of it only through the events the station raises. Presses go through one
 * private helper that refuses a missing or disabled control, records a test failure and otherwise
 * settles the session. Switching hydraulics and starting a command also wait for the program's
 * state to follow; the other presses return after settling, so their callers wait for any later
 * effect themselves.
 */
#include "tests/workflow/StationHands.h"

#include "core/system/System.h"
#include "platform/stationpanel/StationPanel.h"
#include "tests/workflow/OperatorSession.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>

bool StationHands::click(QAbstractButton* button) const
{
    if (!panel_) {
        ADD_FAILURE() << "no station panel beside the program";
        return false;
    }
    // EXPECT_NE records the failure but does not return, so the next test must still guard against
    // null.
    EXPECT_NE(button, nullptr);
    if (!button || !button->isEnabled()) {
        ADD_FAILURE() << "the panel's control " << (button ? button->text().toStdString() : "?") << " is not enabled";
        return false;
    }
    button->click();
    session_.settle();
    return true;
}

bool StationHands::hydraulicsOn() const
{
    if (!click(panel_ ? panel_->hydraulicsOnButton() : nullptr))
        return false;
    return session_.awaitStation([&] { return session_.system() && session_.system()->hydraulicsOn == 1; });
}

bool StationHands::hydraulicsOff() const
{
    if (!click(panel_ ? panel_->hydraulicsOffButton() : nullptr))
        return false;
    // Done once the program shows them off: the pump's state comes by its own event.
    return session_.awaitStation([&] {
        return session_.system() && session_.system()->hydraulicsOn == 0 &&
               session_.system()->hpsState == System::HpsOff;
    });
}

void StationHands::setPump(int state) const
{
    // Index 0 addresses the pump; manifolds use their channel number, so setManifold with channel
    // 0 would press a pump button.
    click(panel_ ? panel_->stateButton(0, state) : nullptr);
}

void StationHands::setManifold(int channel, int state) const
{
    click(panel_ ? panel_->stateButton(channel, state) : nullptr);
}

void StationHands::emergencyStop() const
{
    click(panel_ ? panel_->emergencyStopButton() : nullptr);
}

void StationHands::resetInterlocks() const
{
    click(panel_ ? panel_->resetInterlocksButton() : nullptr);
}

void StationHands::resetDetectors() const
{
    click(panel_ ? panel_->resetDetectorsButton() : nullptr);
}

void StationHands::pressRunKey(StationControls::RunKey key) const
{
    click(panel_ ? panel_->runKey(key) : nullptr);
}

void StationHands::pressSoftKey(int key) const
{
    click(panel_ ? panel_->softKey(key) : nullptr);
}

std::string StationHands::paneRow(int row) const
{
    if (!panel_)
        return {};
    // Without the refresh the pane text could predate the stand's latest ticks.
    panel_->refresh();
    const QStringList rows = panel_->paneText()->toPlainText().split(QLatin1Char('\n'));
    return row >= 0 && row < rows.size() ? rows[row].toStdString() : std::string();
}

std::string StationHands::paneRowNamed(const std::string& name) const
{
    for (int row = 0; row < StationControls::kPaneRows; ++row) {
        const std::string text = paneRow(row);
        std::string field = text.substr(0, std::min<std::size_t>(17, text.size()));
        // On a blank field find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // field is erased. The empty-name test below then keeps a blank row from matching.
        field.erase(field.find_last_not_of(' ') + 1);
        if (!name.empty() && field == name)
            return text;
    }
    return {};
}

void StationHands::showPage(const std::string& name) const
{
    QTabWidget* pages = panel_ ? panel_->pages() : nullptr;
    for (int i = 0; pages && i < pages->count(); ++i)
        if (pages->tabText(i).toStdString() == name) {
            pages->setCurrentIndex(i);
            session_.settle();
            return;
        }
    ADD_FAILURE() << "the station panel has no page " << name;
}

bool StationHands::start(int channel, int shape, double level, double frequency) const
{
    if (!panel_ || !panel_->commandShape(channel)) {
        ADD_FAILURE() << "no command of channel " << channel << " on the station panel";
        return false;
    }
    // Shape, level and frequency are set before Start is clicked, so the command begins with them.
    // Entry 0 is the plain level, which leaves the frequency box untouched.
    panel_->commandShape(channel)->setCurrentIndex(shape);
    panel_->commandLevel(channel)->setValue(level);
    if (shape != 0)
        panel_->commandFrequency(channel)->setValue(frequency);
    if (!click(panel_->commandStart(channel)))
        return false;
    // The count must be exactly 1, so a command that raises it to 2 is not confirmed.
    return session_.awaitStation([&] { return session_.system() && session_.system()->testsRunning == 1; });
}

bool StationHands::startLevel(int channel, double level) const
{
    return start(channel, 0, level, 0.0);
}

bool StationHands::startCycle(int channel, StationControls::Shape shape, double amplitude, double frequency) const
{
    // Entry 0 is taken by the level, so a shape of value 0 selects entry 1.
    return start(channel, static_cast<int>(shape) + 1, amplitude, frequency);
}

void StationHands::stopCommand(int channel) const
{
    click(panel_ ? panel_->commandStop(channel) : nullptr);
}
