#pragma once
// TwoSignalMode: what the control modes share whose loop is closed on two input
// signals, the mode's feedback and a second signal (CASC: the inner-loop feedback;
// CLC: the limit channel). The mode is defined only while its one command source, the
// feedback and the second signal are chosen: choosing the second signal defines the
// loop on the controller, choosing the feedback only offers the second choice, and a
// new command source or feedback brings the loop back to undefined. The mode follows
// both signals: one that goes away or becomes undefined undefines the loop, and a
// calculated input's new equation sends the dependent channels again.
//
// The kind gives its controller codes and its gains; `Base` is ControlMode or
// ErrorCtrlMode.

#include "control/ControlChannel.h"
#include "control/ControlMode.h"
#include "control/OwnedObjects.h"
#include "core/objects/ControllerRefusal.h"
#include "core/objects/InpSigVTGenList.h"
#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/winkit/VArchiver.h"
#include "signals/CalculatedInput.h"
#include "signals/InputSignal.h"

template <class Base> class TwoSignalMode : public Base
{
public:
    using Base::Base;

    int setCommandSource(ListItem& choice, MStatus* status) override
    {
        return this->pickLoopCommandSource(choice, status);
    }

    int setFeedback(ListItem& choice, MStatus* status) override
    {
        if (!this->checkNotCurrentUnderHydraulics(1286, status))
            return 0;
        auto* chosen = dynamic_cast<Signal*>(choice.getObject());
        if (chosen != this->feedback) {
            this->feedbackDimension.clear();
            Signal* undefined = this->undefinedInput();
            if (!chosen || chosen == undefined) {
                if (!undefineMode(status))
                    return 0;
                this->feedback = chosen;
                if (!secondChoice.isLocked()) {
                    buildSecondList();
                    secondChoice.lock(1);
                }
            } else {
                if (second != undefined || !second) {
                    // Back to the undefined input signal first: the loop is undefined.
                    MStatus refused;
                    if (!secondChoice.getCount() || !secondChoice.setSelectedIndex(0, &refused)) {
                        if (!refused.isOk()) {
                            MStatus::handleIt(refused, status);
                            return 0;
                        }
                        if (!undefineMode(status))
                            return 0;
                        second = undefined;
                    }
                }
                this->feedback = chosen;
                buildSecondList();
            }
        }
        this->fireFeedbackChange();
        if (status)
            status->clear();
        return 1;
    }

    // The select callback of the second signal's choice.
    virtual int setSecondSignal(ListItem& choice, MStatus* status)
    {
        if (!this->checkNotCurrentUnderHydraulics(1286, status))
            return 0;
        auto* chosen = dynamic_cast<Signal*>(choice.getObject());
        if (chosen != second) {
            if (!chosen || chosen == this->undefinedInput()) {
                if (!undefineMode(status))
                    return 0;
                second = chosen;
                this->feedbackDimension.clear();
            } else {
                if (!defineMode(this->feedback, chosen, status))
                    return 0;
                this->feedbackDimension = this->feedback->dimensionName;
                this->feedbackDimension.append(std::u16string_view(u"/"));
                this->feedbackDimension.append(second->dimensionName);
            }
        }
        this->fireFeedbackChange();
        if (status)
            status->clear();
        return 1;
    }

    int defineMode(Signal* first, Signal* other, MStatus* status)
    {
        this->clearStatus();
        if (this->commandSourceIndex == ControlMode::SourceNone) {
            if (!undefineMode(status))
                return 0;
            this->commandAbbreviation = ControlMode::commandSourceAbbreviation(ControlMode::SourceNone);
            return 1;
        }
        if (!first || !other)
            return MStatus::refuse(1106, status);
        GenList chosen;
        this->addDependency(chosen, first);
        this->addDependency(chosen, other);
        // Every record of the loop is the controller's before the mode takes the
        // signals; a refused one puts back the loop the mode holds (or none) and
        // refuses the pick.
        bool taken = false;
        int16_t refused = sendLoop(first, other, &taken) ? this->sendDependencies(chosen) : this->getStatus();
        MStatus limitFailure;
        if (!refused && !limitsForNewLoop(first, &limitFailure)) {
            this->putLoopBack(taken);
            MStatus::handleIt(limitFailure, status);
            return 0;
        }
        if (!refused)
            refused = sendFeedbacks(first, other);
        if (!refused && !this->sendValid(1))
            refused = this->getStatus();
        if (refused) {
            this->putLoopBack(taken);
            return ControllerRefusal::refuse(1105, refused, status);
        }
        disconnectSignals();
        this->feedback = first;
        second = other;
        this->takeDependencies(chosen);
        connectSignals();
        loopSignalsChosen(true);
        this->KRMValidObject::setDefined(1);
        MStatus gainFailure;
        if (!sendStoredGains(&gainFailure)) {
            // The loop is defined but the controller kept other gains: the operator is
            // told, and the gains it holds are shown.
            gainFailure.display();
            this->readGains();
        }
        if (status)
            status->clear();
        return 1;
    }

    // Takes the loop away; a refusal keeps it defined and is told (0).
    int undefineMode(MStatus* status = nullptr) { return this->undefineLoop(status); }
    int defineHeldLoop(MStatus* status) override { return defineMode(this->feedback, second, status); }

    // The dependent channels of both signals to the controller; 0 when refused (the
    // mode keeps the set the controller holds).
    int sendDependentChannels(Signal* first, Signal* other)
    {
        GenList chosen;
        this->addDependency(chosen, first);
        this->addDependency(chosen, other);
        if (this->sendDependencies(chosen) != 0)
            return 0;
        this->takeDependencies(chosen);
        return 1;
    }

    long followsSignals() const { return signalsFollowed_; }

    OneOfList secondChoice;
    MutexGenList* secondList = nullptr; // owned
    ObjectRef<Signal> second;

protected:
    // The kind's controller codes: the command source it offers besides None (model
    // index), the code CdSetCtrlModeCmdSrc gets for it, and the SgcDefineMode type and
    // command channel.
    virtual int loopSource() const = 0;
    virtual int16_t controllerSourceCode() const = 0;
    virtual int16_t sgcModeType() const = 0;
    virtual int16_t sgcCommandChannel() const = 0;
    // Both signals are chosen and followed: `fresh` for a new definition, not after reading.
    virtual void loopSignalsChosen(bool fresh) = 0;
    // Before the signals are no longer followed.
    virtual void loopSignalsDropped() {}
    // The stored gains to the controller; 0 with the failure in status.
    virtual int sendStoredGains(MStatus* status) = 0;

    // The second choice offers the undefined input signal and, with a real feedback
    // and the kind's command source, every other valid input.
    void buildSecondList()
    {
        MutexGenList* old = secondList;
        auto* list = new MutexGenList();
        secondChoice.lock(0);
        Signal* undefined = this->undefinedInput();
        if (undefined)
            list->addItem(undefined->getName(), undefined);
        System* system = this->owner_;
        if (this->feedback && this->feedback != undefined && this->commandSourceIndex == loopSource() && system &&
            system->inputValidList) {
            GenList* valid = system->inputValidList;
            for (int i = 0; i < valid->getCount(); ++i) {
                auto* signal = dynamic_cast<Signal*>(valid->getItemAt(i));
                if (signal && signal != this->feedback)
                    list->addItem(signal->getName(), signal);
            }
        }
        // Filling the list is not a pick of the operator's.
        secondChoice.clearSelectCB();
        const int selected = second ? list->getIndexOfItem(second) : -1;
        secondChoice.setList(list, selected >= 0 ? selected : 0);
        secondList = list;
        if (secondCallbacks_)
            secondChoice.setSelectCB(this, &TwoSignalMode::setSecondSignal);
        if (this->commandSourceIndex != loopSource())
            secondChoice.lock(1);
        delete old;
    }

    void connectSecondCallbacks()
    {
        const int locked = secondChoice.isLocked();
        secondChoice.lock(0);
        secondChoice.setSelectCB(this, &TwoSignalMode::setSecondSignal);
        secondChoice.lock(locked);
        if (this->inputList && !secondCallbacks_)
            this->inputList->conListChangeCB(this, &TwoSignalMode::inputsChangedCB);
        secondCallbacks_ = true;
    }

    // Before the configuration is released: the second signal's links and the input
    // list's callback let go of, the loop's signals no longer followed.
    void releaseLinks() override
    {
        if (this->linksReleased())
            return;
        secondChoice.lock(0);
        secondChoice.clearSelectCB();
        if (secondCallbacks_ && this->inputList)
            this->inputList->disconListChangeCB(this, &TwoSignalMode::inputsChangedCB);
        secondCallbacks_ = false;
        disconnectSignals();
        secondChoice.releaseList();
        Base::releaseLinks();
    }

    // Destruction: the loop undefined and every link dropped.
    void releaseSecond()
    {
        secondChoice.lock(0);
        secondChoice.clearSelectCB();
        if (secondCallbacks_ && this->inputList)
            this->inputList->disconListChangeCB(this, &TwoSignalMode::inputsChangedCB);
        secondCallbacks_ = false;
        this->dropLoop(false);
        disconnectSignals();
        this->commandSourceIndex = ControlMode::SourceNone;
        this->commandAbbreviation = ControlMode::commandSourceAbbreviation(ControlMode::SourceNone);
        this->feedback = nullptr;
        second = nullptr;
        this->externalSource = nullptr;
        secondChoice.releaseList();
        delete secondList;
        secondList = nullptr;
    }

    // The record's part of the second signal: the signal, its list, its choice and the
    // signals-followed flag.
    void putSecond(VArchiver& archiver)
    {
        archiver.putObject(second);
        archiver.putObject(secondList);
        archiver.putObject(&secondChoice);
        archiver.putLong(signalsFollowed_);
    }
    void getSecond(VArchiver& archiver)
    {
        // The signal is one read before (an input's); the list is the mode's own.
        second = archiver.getReferenceAs<Signal>();
        MutexGenList* old = secondList;
        {
            // The list is the mode's own; the signals it offers are stored elsewhere and
            // only named in it.
            const VArchiver::ReferenceZone zone(archiver, KRMSysObject::classInfo());
            secondList = owned::made<MutexGenList>(archiver);
        }
        if (old && old != secondList) {
            secondChoice.releaseList();
            delete old;
        }
        archiver.getObject(&secondChoice);
        archiver.getLong(); // the links are made again by the definition
        signalsFollowed_ = 0;
        ControlMode::rebindChoice(secondChoice, secondList, second);
        secondChoice.lock(this->commandSourceIndex == loopSource() ? 0 : 1);
    }

    // Equality of the second signal's part and of the signals-followed flag.
    int secondIsEqual(const TwoSignalMode& other) const
    {
        return other.secondChoice.isEqual(&secondChoice) && this->sameOrEqual(other.secondList, secondList) &&
               this->sameOrEqual(other.second, second) && other.signalsFollowed_ == signalsFollowed_;
    }

    // The definition of a mode read from a file, sent again; a refusal marks the mode
    // in error (its slot then makes it a None mode).
    void resendLoop()
    {
        this->sendModeType();
        if (!this->isDefined())
            return;
        if (sendHeldLoop() != 0) {
            this->setInError(MStatus(1105));
            return;
        }
        connectSignals();
        loopSignalsChosen(false);
        this->setDefined(1);
        MStatus failure;
        if (!sendStoredGains(&failure))
            this->setInError(failure);
    }

    // The limits a new loop starts with, sent before its feedback records; 0 refuses
    // the loop with the failure.
    virtual int limitsForNewLoop(Signal*, MStatus* failure)
    {
        if (failure)
            failure->clear();
        return 1;
    }

    int16_t sendHeldLoop() override
    {
        if (!sendLoop(this->feedback, second, nullptr))
            return this->getStatus();
        if (const int16_t refused = this->sendDependencies(this->dependencies))
            return refused;
        return sendFeedbacks(this->feedback, second);
    }

    void clearSecondRecord() override
    {
        CdSetCtrlModeAddlFdbks(this->channelNumber(), this->modeNumber, 2, 0, this->statusWord());
    }

    void resendHeldGains() override
    {
        MStatus ignored;
        sendStoredGains(&ignored);
    }

    void loopDropped() override { disconnectSignals(); }

private:
    int sendLoop(Signal* first, Signal* other, bool* accepted)
    {
        if (accepted)
            *accepted = false;
        if (this->commandSourceIndex != loopSource() || !first || !other) {
            this->setStatus(1080);
            return 0;
        }
        if (KRMObject::programRunMode == KRMObject::RealController) {
            SgcDefineMode(this->sgcHandle(), this->modeNumber, sgcModeType(), sgcCommandChannel(), first->channel,
                          other->channel, this->statusWord());
            if (accepted)
                *accepted = this->getStatus() == 0;
        }
        if (KRMObject::programRunMode >= KRMObject::ControllerDefSim && this->isStatusOk()) {
            CdSetCtrlModeCmdSrc(this->channelNumber(), this->modeNumber, controllerSourceCode(), this->statusWord());
            if (accepted && ControllerRefusal::took(*this))
                *accepted = true;
        }
        return this->getStatus() == 0 ? 1 : 0;
    }

    // The feedback records of the two signals; the first refused status, 0 when taken.
    int16_t sendFeedbacks(Signal* first, Signal* other)
    {
        this->clearStatus();
        if (KRMObject::programRunMode < KRMObject::ControllerDefSim)
            return 0;
        const short channelNo = this->channelNumber();
        if (first)
            CdSetCtrlModeFdbk(channelNo, this->modeNumber, first->index, this->statusWord());
        if (other && ControllerRefusal::took(*this))
            CdSetCtrlModeAddlFdbks(channelNo, this->modeNumber, 2, other->index, this->statusWord());
        return this->getStatus();
    }

    void follow(Signal* signal, bool isFirst, bool connect)
    {
        if (!signal || signal == this->undefinedInput())
            return;
        auto setup = isFirst ? &TwoSignalMode::firstChangedCB : &TwoSignalMode::secondChangedCB;
        auto* calculated = dynamic_cast<CalculatedInput*>(signal);
        const CalculatedInput::EquationChangeCB equation(this, &TwoSignalMode::equationChangedCB);
        if (connect) {
            signal->addUser(this);
            this->addUse(signal);
            signal->conSetupChangeCB(this, setup);
            if (calculated)
                calculated->conEquationChangeCB(equation);
        } else {
            signal->removeUser(this);
            this->removeUse(signal);
            signal->disconSetupChangeCB(this, setup);
            if (calculated)
                calculated->disconEquationChangeCB(equation);
        }
    }

    void connectSignals()
    {
        follow(this->feedback, true, true);
        // A signal used twice is followed once.
        if (second != this->feedback)
            follow(second, false, true);
        signalsFollowed_ = 1;
    }

    void disconnectSignals()
    {
        if (!signalsFollowed_)
            return;
        loopSignalsDropped();
        follow(this->feedback, true, false);
        if (second != this->feedback)
            follow(second, false, false);
        signalsFollowed_ = 0;
    }

    int signalGone(Parameter& changed, Signal* followed, OneOfList& choice, ObjectRef<Signal>& stored)
    {
        if (!dynamic_cast<InputSignal*>(&changed))
            return 0;
        if (followed && &changed == static_cast<Parameter*>(followed) &&
            (changed.isDeleting() || !followed->isDefined())) {
            this->dropLoop(true);
            // The signal is gone: the choice's first entry is taken without asking
            // anything of the old signal.
            stored = nullptr;
            MStatus ignored;
            if (choice.getList() && choice.getCount() > 0)
                choice.setSelectedIndex(0, &ignored);
        }
        return 1;
    }

    int firstChangedCB(Parameter& changed, MStatus* status)
    {
        const int result = signalGone(changed, this->feedback, this->feedbackChoice, this->feedback);
        if (status)
            status->clear();
        return result;
    }

    int secondChangedCB(Parameter& changed, MStatus* status)
    {
        const int result = signalGone(changed, second, secondChoice, second);
        if (status)
            status->clear();
        return result;
    }

    int equationChangedCB(CalculatedInput&, MStatus* status)
    {
        if (!sendDependentChannels(this->feedback, second))
            ControllerRefusal::refuse(1105, *this, nullptr);
        if (status)
            status->clear();
        return 1;
    }

    int inputsChangedCB(GenList&, MStatus* status)
    {
        buildSecondList();
        if (status)
            status->clear();
        return 1;
    }

    long signalsFollowed_ = 0;
    bool secondCallbacks_ = false;
};
