// Pictures of the monitoring windows for scripts/screenshots (the folder named by
// CORVANTA_SCREENSHOTS; a temporary one without it), each checked as an operator
// would look at it, at 8, 12 and 16 points: every control visible with a size,
// inside its window, not covered and wide enough for its text.

#include "MonitorFixture.h"

#include "displays/CVPoints.h"
#include "monitors/MeterTypeView.h"
#include "monitors/ScopeColorDialog.h"

#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/WindowProbe.h"

#include <QDir>
#include <QScreen>
#include <QTemporaryDir>

#include <cmath>

using namespace monitortest;

class Screenshots : public MonitorTest
{
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        folder = windowcheck::screenshotFolder(temp);
    }

    void picture(QWidget* window, const std::string& name)
    {
        ASSERT_NE(window, nullptr) << name;
        window->show();
        QCoreApplication::processEvents();
        WindowProbe probe(window);
        EXPECT_TRUE(probe.savePng(folder + QStringLiteral("/monitors-") + QString::fromStdString(name) +
                                  QStringLiteral(".png")))
            << name;
        // A window of rows larger than the screen takes the screen and scrolls: its
        // controls are looked at in its scrolled contents.
        for (const std::string& p : probe.geometryProblems())
            ADD_FAILURE() << name << ": " << p;
    }

    // The font sizes the windows are checked in.
    static std::vector<int> sizes() { return windowcheck::fontSizes(); }
    void useFont(int size)
    {
        const VFont font(VFont().faceName(), size);
        views->setViewFont(&font);
    }

    QTemporaryDir temp;
    QString folder;
};

TEST_F(Screenshots, MeterDisplayInEachAlignment)
{
    defineMeter(0, 1, axial);
    defineMeter(1, 2, torque);
    defineMeter(2, 3, axial);
    defineMeter(3, 4, torque);
    meterAt(0)->value1Number.setValue(1.25f);
    makeViews();
    MeterDisplay* d = meterDisplay();
    for (int size : sizes()) {
        useFont(size);
        ASSERT_EQ(d->showWindow(), 1);
        d->setVertical();
        picture(d->getWindow(), "meter-display-vertical-" + std::to_string(size) + "pt");
        d->setBox();
        picture(d->getWindow(), "meter-display-box-" + std::to_string(size) + "pt");
        d->setHorizontal();
        picture(d->getWindow(), "meter-display-horizontal-" + std::to_string(size) + "pt");
        d->closeWindow();
        QCoreApplication::processEvents();
    }
}

TEST_F(Screenshots, MeterEditorWithEachDefinitionView)
{
    makeViews();
    const char* kinds[] = {"none", "timed", "peak-valley", "span-mean", "running-max-min"};
    for (int size : sizes()) {
        useFont(size);
        MeterEdit* e = meterEdit();
        ASSERT_EQ(e->showWindow(), 1);
        for (int type = 1; type <= 4; ++type) {
            ASSERT_EQ(e->typeView()->typeBox()->choose(type), 1);
            picture(e->getWindow(),
                    std::string("meter-editor-") + kinds[type] + "-" + std::to_string(size) + "pt");
        }
        e->closeWindow();
        QCoreApplication::processEvents();
    }
}

TEST_F(Screenshots, ScopeDisplayColourDialogAndEditor)
{
    realController();
    defineScope(scope(), timeSignal(), axial, torque);
    // A simulated trace: a sine on Y1 and a cosine on Y2 against time.
    CvScope* s = scope();
    // A run sizes the channels' buffers to the trace.
    MStatus status;
    ASSERT_EQ(s->setState(CvScope::Running, &status), 1);
    ASSERT_EQ(s->setState(CvScope::Stopped, &status), 1);
    const int n = s->channelAt(1)->points->getCapacity();
    std::vector<float> y1(static_cast<size_t>(n)), y2(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        y1[static_cast<size_t>(i)] = 8.0f * static_cast<float>(std::sin(6.2831853 * 3 * i / n));
        y2[static_cast<size_t>(i)] = 5.0f * static_cast<float>(std::cos(6.2831853 * 2 * i / n));
    }
    makeViews();
    for (int size : sizes()) {
        useFont(size);
        s->reset();
        s->channelAt(0)->points->append(y1.data(), n);
        s->channelAt(1)->points->append(y1.data(), n);
        s->channelAt(2)->points->append(y2.data(), n);
        ScopeDisplay* d = scopeDisplay();
        ASSERT_EQ(d->showWindow(), 1);
        ASSERT_GT(s->channelAt(1)->points->getCount(), 0) << n;
        ASSERT_GT(s->channelAt(0)->points->getCount(), 0) << n;
        d->getWindow()->resize(640, 480);
        picture(d->getWindow(), "scope-display-" + std::to_string(size) + "pt");
        ASSERT_EQ(d->chooseColors(), 1);
        ASSERT_NE(d->colorDialog(), nullptr);
        picture(d->colorDialog(), "scope-colors-" + std::to_string(size) + "pt");
        d->colorDialog()->cancel();
        ScopeEdit* e = scopeEdit();
        ASSERT_EQ(e->showWindow(), 1);
        picture(e->getWindow(), "scope-editor-" + std::to_string(size) + "pt");
        e->closeWindow();
        d->closeWindow();
        QCoreApplication::processEvents();
    }
}
