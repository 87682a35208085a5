#pragma once
// A new configuration with two defined DC inputs (slots 3 and 4, full scale -10..+10),
// a view root holding the monitoring windows' managers at their places (10 meter
// editor, 11 scope editor, 20 meter display, 21 scope display; plain managers
// elsewhere), and the scripted modal driver that answers every box and dialog: an
// unexpected one fails the test.

#include "tests/support/WindowCheck.h"
#include "core/objects/MeterVTGenList.h"
#include "core/objects/MutexGenList.h"
#include "core/objects/ValidGenList.h"
#include "core/system/System.h"
#include "displays/CvScope.h"
#include "displays/Meter.h"
#include "displays/ScopeChannel.h"
#include "displays/SystemMeter.h"
#include "monitors/MeterDisplay.h"
#include "monitors/MeterEdit.h"
#include "monitors/ScopeDisplay.h"
#include "monitors/ScopeEdit.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/ScriptedModalDriver.h"
#include "signals/InputSignal.h"
#include "signals/SystemInputSignal.h"
#include "tests/support/NewConfigurationTest.h"

#include <QCoreApplication>

#include <memory>
#include <string>

namespace monitortest {

using ScriptedModals = windowcheck::ScriptedModals;

enum : int { MeterEditAt = 10, ScopeEditAt = 11, MeterDisplayAt = 20, ScopeDisplayAt = 21, Places = 28 };

class MonitorTest : public NewConfigurationTest
{
protected:
    void SetUp() override
    {
        NewConfigurationTest::SetUp();
        modals = std::make_unique<ScriptedModals>();
        axial = defineInput(2, u"Axial");
        torque = defineInput(3, u"Torque");
        krm_test::clearJournal();
    }

    void TearDown() override
    {
        views.reset();
        QCoreApplication::processEvents();
        modals.reset();
        krm_test::clearInjections();
        KRMObject::programRunMode = KRMObject::TotalSim;
        NewConfigurationTest::TearDown();
    }

    // The view root with every place filled: the four monitoring managers made on
    // the test's System, plain managers elsewhere.
    void makeViews()
    {
        views = std::make_unique<ApplicationViewManager>();
        for (int i = 0; i < Places; ++i) {
            ViewManager* m = nullptr;
            switch (i) {
            case MeterEditAt:
                m = new MeterEdit(system.get(), views.get(), nullptr);
                break;
            case ScopeEditAt:
                m = new ScopeEdit(system.get(), views.get(), nullptr);
                break;
            case MeterDisplayAt:
                m = new MeterDisplay(system.get(), views.get(), nullptr);
                break;
            case ScopeDisplayAt:
                m = new ScopeDisplay(system.get(), views.get(), nullptr);
                break;
            default:
                m = new ViewManager(views.get());
                break;
            }
            views->addViewManager(m);
        }
    }
    template <class M> M* at(int index) const { return cvCast<M>(views->viewModelAt(index)); }
    MeterDisplay* meterDisplay() const { return at<MeterDisplay>(MeterDisplayAt); }
    MeterEdit* meterEdit() const { return at<MeterEdit>(MeterEditAt); }
    ScopeDisplay* scopeDisplay() const { return at<ScopeDisplay>(ScopeDisplayAt); }
    ScopeEdit* scopeEdit() const { return at<ScopeEdit>(ScopeEditAt); }

    // The held signal of an input slot, made a defined DC input of that name.
    InputSignal* defineInput(int at, const char16_t* name)
    {
        auto* slot = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(at));
        EXPECT_NE(slot, nullptr);
        MStatus status;
        EXPECT_EQ(
            slot->getTypeList().setSelectedName(Text::resource(3000 + SystemInputSignal::TypeDC), &status), 1)
            << status.displayText().toUtf8();
        InputSignal* in = slot->getHeldSignal();
        Text n(name);
        in->getNameParm().puts(n);
        in->fullScaleRange.setLimits(-10.0f, 10.0f);
        in->setDefined(1);
        return in;
    }

    SystemMeter* meterSlot(int i) const
    {
        return cvCast<SystemMeter>(system->meterHardwareList->getItemAt(i));
    }
    Meter* meterAt(int i) const { return meterSlot(i)->getHeldMeter(); }

    // Makes meter slot `i` a meter of `type` (1 Timed .. 4 Running Max/Min) reading `signal`.
    Meter* defineMeter(int i, int type, Signal* signal)
    {
        MStatus status;
        EXPECT_EQ(meterSlot(i)->getTypeList().setSelectedIndex(type, &status), 1)
            << status.displayText().toUtf8();
        Meter* m = meterAt(i);
        EXPECT_EQ(choose(m->signalList, signal), 1);
        return m;
    }

    static int choose(OneOfList& list, Signal* signal)
    {
        MStatus status;
        return list.setSelectedObject(signal, &status);
    }

    CvScope* scope(int i = 0) const { return cvCast<CvScope>(system->scopeList->getItemAt(i)); }
    Signal* undefinedSignal() const { return cvCast<Signal>(system->undefinedSignal); }
    Signal* timeSignal() const { return cvCast<Signal>(system->timeSignal); }

    // Scope `s` shows Y1 (and Y2 when given) against X.
    void defineScope(CvScope* s, Signal* x, Signal* y1, Signal* y2 = nullptr)
    {
        ASSERT_EQ(choose(s->channelAt(0)->signalList, x), 1);
        ASSERT_EQ(choose(s->channelAt(1)->signalList, y1), 1);
        ASSERT_EQ(choose(s->channelAt(2)->signalList, y2 ? y2 : undefinedSignal()), 1);
    }

    // A second scope in the System's scope list.
    CvScope* addScope()
    {
        auto* s = new CvScope(system.get(), static_cast<short>(system->scopeList->getCount() + 1));
        system->scopeList->addItem(s->getDefaultName(), s);
        return s;
    }

    void realController() { KRMObject::programRunMode = KRMObject::RealController; }

    std::unique_ptr<ScriptedModals> modals;
    std::unique_ptr<ApplicationViewManager> views;
    InputSignal* axial = nullptr;
    InputSignal* torque = nullptr;
};

} // namespace monitortest
