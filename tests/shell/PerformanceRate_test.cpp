// The "Performance Rate" window on the controller, opened with its key as the
// operator opens it. The rate typed goes to the controller's clock, which runs at
// the rate it can divide down to nearest the one asked for; the window then shows
// the rate the controller runs at (as the configuration report does), not the
// digits typed.

#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "platform/controller/ControllerCall.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/TextLine.h"
#include "platform/viewutil/WindowProbe.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellSlots.h"
#include "shell/UpdateRateView.h"
#include "shell/UpdateRateViewManager.h"
#include "tests/shell/ShellViewRoot.h"
#include "tests/support/ProgramOnStation.h"

#include <QLineEdit>
#include <gtest/gtest.h>

#include <string>

namespace {

class PerformanceRateTest : public ::testing::Test, protected ProgramOnStation
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startOnController(shellViewRoot)); }
    void TearDown() override { endProgram(); }

    CorvantaViews& views() { return *dynamic_cast<CorvantaViews*>(app->getViews()); }
};

// The rate the controller's clock runs at, as the controller holds it.
float controllerRate()
{
    const auto rate = krm_test::property("Rate");
    return rate && !rate->empty() ? static_cast<float>(ControllerCall::toInt((*rate)[0])) : -1.0f;
}

TEST_F(PerformanceRateTest, ShowsTheRateTheControllerRunsAt)
{
    ASSERT_TRUE(views().pressKeyCode(ShellSlots::kUpdateRateKey));
    letGo();
    auto* manager = dynamic_cast<UpdateRateViewManager*>(views().viewModelAt(ShellSlots::UpdateRate));
    ASSERT_NE(manager, nullptr);
    auto* window = dynamic_cast<OrderedView*>(manager->getWindow());
    ASSERT_NE(window, nullptr) << "the key opens no window";
    auto* view = dynamic_cast<UpdateRateView*>(window->controlAt(0, 0));
    ASSERT_TRUE(view && view->rateLine());
    for (const char16_t* typed : {u"4700", u"1000.7", u"3333"}) {
        SCOPED_TRACE(Text(typed).toUtf8());
        ASSERT_TRUE(WindowProbe(window).type(view->rateLine(), Text(typed)));
        letGo();
        const float running = controllerRate();
        ASSERT_GT(running, 0.0f);
        EXPECT_EQ(view->rateLine()->lineEdit()->text().toStdString(), Text::number(static_cast<double>(running)).toUtf8())
            << "the controller runs at " << running << " Hz";
        EXPECT_EQ(app->getSystem()->currentRate, running);
    }
    // The report's rate and the window's agree once the window is opened again.
    manager->destroyWindow();
    ASSERT_TRUE(views().pressKeyCode(ShellSlots::kUpdateRateKey));
    letGo();
    window = dynamic_cast<OrderedView*>(manager->getWindow());
    ASSERT_NE(window, nullptr);
    view = dynamic_cast<UpdateRateView*>(window->controlAt(0, 0));
    ASSERT_TRUE(view && view->rateLine());
    EXPECT_EQ(view->rateLine()->lineEdit()->text().toStdString(),
              Text::number(static_cast<double>(controllerRate())).toUtf8());
}

} // namespace
