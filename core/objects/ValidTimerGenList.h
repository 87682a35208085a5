#pragma once
// ValidTimerGenList: a valid list that refreshes its items periodically on the GUI
// thread. The timer is one-shot and is started again after each tick, so the period
// counts from the end of a tick; it runs only while the list is enabled and has items.
// The subclasses supply the work of one tick.

#include "core/objects/ValidGenList.h"
#include "platform/winkit/VTimer.h"

class System;

class ValidTimerGenList : public ValidGenList
{
    CV_CLASS(ValidTimerGenList)
public:
    static constexpr long kDefaultPeriod = 1000;

    ValidTimerGenList();
    explicit ValidTimerGenList(System* owner);
    ~ValidTimerGenList() override;

    // The new period applies from the next start; a running timer is not restarted.
    void setTimerPeriod(long milliseconds);
    long getTimerPeriod() const { return period_; }
    // Off stops a running timer at once; on starts it when the list has items.
    virtual void setTimerEnabled(long on);
    // The work of one tick; nothing here.
    virtual void timerTick();
    // Brings the timer in line with the enabled flag and the item count.
    void updateTimer();
    // The timer's client: tick (when enabled), then start again; returns 1.
    int onTimer();

    long isTimerEnabled() const { return enabled_; }
    long isTimerRunning() const { return running_; }
    System* getOwner() const { return owner_; }

    using ValidGenList::addItem;
    int addItem(const Text& name, VObject* object) override;
    VObject* removeItemNamed(const Text& name) override;
    VObject* removeItemAt(int index) override;
    VObject* removeItem(VObject* object) override;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    // Reports a lost link that a tick's controller call gave to the owner.
    void reportLostLink(int16_t status);

    System* owner_ = nullptr; // owner
    long enabled_ = 1;
    long running_ = 0;
    long period_ = kDefaultPeriod;
    VTimer timer_;
};
