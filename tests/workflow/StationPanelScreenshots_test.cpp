// Pictures of the station's panel for scripts/screenshots, each page at 8 and at 12
// points checked as an operator would look at it (every control visible with a size,
// inside the window, its text not clipped), on a simulated station of four channels;
// at 16 points it still fits a 1280 x 1024 screen, and is looked at on a screen that
// holds it.

#include "platform/controller/SimulatedController.h"
#include "platform/stationpanel/StationPanel.h"
#include "tests/support/WindowCheck.h"

#include <QApplication>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {
// Room for a window manager's title bar above a window.
constexpr int kTitleBar = 40;
} // namespace

TEST(ScreenshotsOfTheStationPanel, EachPageAt8And12PointsAndTheWholePanelFitsAt16)
{
    SimulatedController station([] { return std::filesystem::path(); },
                                [](const std::string& section, const std::string& key) -> std::optional<std::string> {
                                    if (section == "Control_Channel_Section" && key == "Number_of_Channels")
                                        return "4";
                                    return std::nullopt;
                                });
    station.useSteppedTime(true);
    // A pane as the program writes one, so the display page shows its rows.
    const int32_t pane = station.invoke({"PaneCreateW", {std::u16string(u"Pane 1"), int32_t(5023)}}).intAt(0);
    const char16_t* rows[] = {u"Stroke          1.250 mm", u"Load           -0.480 kN", u"Axial         Hold"};
    for (int32_t row = 0; row < 3; ++row)
        station.invoke({"PaneWriteAttrAtFW", {pane, int32_t(row == 0 ? 112 : 7), row, int32_t(0), std::u16string(rows[row])}});
    station.invoke({"PaneSetKeyLabelW", {pane, int32_t(1), std::u16string(u"Zero")}});
    station.invoke({"PaneSetKeyLabelW", {pane, int32_t(2), std::u16string(u"/\\")}});
    station.invoke({"PaneSetKeyLabelW", {pane, int32_t(3), std::u16string(u"\\/")}});

    for (int points : {8, 12, 16}) {
        StationPanel panel(station);
        QFont font = QApplication::font();
        font.setPointSize(points);
        panel.setFont(font);
        for (int page = 0; page < panel.pages()->count(); ++page) {
            panel.pages()->setCurrentIndex(page);
            panel.adjustSize();
            if (points == 16) {
                const QSize size = panel.sizeHint();
                EXPECT_LE(size.width(), 1280) << "page " << page;
                EXPECT_LE(size.height(), 1000) << "page " << page;
                // Looked at too where the screen holds it with its title bar (the
                // 1280 x 1024 screen of scripts/screenshots).
                const QSize screen = panel.screen()->availableGeometry().size();
                if (size.width() > screen.width() || size.height() + kTitleBar > screen.height())
                    continue;
            }
            const std::string name = "station-panel-" +
                                     panel.pages()->tabText(page).toLower().toStdString() + "-" +
                                     std::to_string(points) + "pt";
            windowcheck::lookAt(&panel, name);
        }
    }
}
