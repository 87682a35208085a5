/*
 * Plays back a queue of expected modals. The script methods build a step and append it through
 * add; run records the request, takes the front step, checks its kind, runs its callback, lets Qt
 * deliver events and only then fills in the answer. Mismatches go through fail, which reports them
 * without stopping the run, so the caller still gets an answer.
 */
#include "platform/viewutil/ScriptedModalDriver.h"

#include <QCoreApplication>

#include <cstdio>

ScriptedModalDriver::ScriptedModalDriver() = default;

ScriptedModalDriver::~ScriptedModalDriver()
{
    if (!steps_.empty())
        fail(std::to_string(steps_.size()) + " scripted modal(s) never shown, the first a " +
             modalKindName(steps_.front().kind));
}

ScriptedModalDriver::Step& ScriptedModalDriver::add(Step step)
{
    steps_.push_back(std::move(step));
    // Adding to the end of a deque leaves references to its elements valid, so the returned step
    // can still be filled in after later ones are added, until run takes it out.
    return steps_.back();
}

ScriptedModalDriver::Step& ScriptedModalDriver::answerMessage(int result, std::optional<Text> expectText)
{
    Step s;
    s.kind = ModalRequest::Kind::MessageBox;
    s.answer = result;
    s.expectText = std::move(expectText);
    return add(std::move(s));
}

ScriptedModalDriver::Step& ScriptedModalDriver::chooseFile(ModalRequest::Kind kind, const Text& path)
{
    Step s;
    s.kind = kind;
    s.answer = 1;
    s.path = path;
    return add(std::move(s));
}

ScriptedModalDriver::Step& ScriptedModalDriver::cancelFile(ModalRequest::Kind kind)
{
    // The answer stays at its default of 0, which run returns as a cancel.
    Step s;
    s.kind = kind;
    return add(std::move(s));
}

ScriptedModalDriver::Step& ScriptedModalDriver::chooseFont(const VFont& font)
{
    Step s;
    s.kind = ModalRequest::Kind::Font;
    s.answer = 1;
    s.font = font;
    return add(std::move(s));
}

ScriptedModalDriver::Step& ScriptedModalDriver::cancelFont()
{
    Step s;
    s.kind = ModalRequest::Kind::Font;
    return add(std::move(s));
}

ScriptedModalDriver::Step& ScriptedModalDriver::acceptPrinterSetup(int accept)
{
    Step s;
    s.kind = ModalRequest::Kind::PrinterSetup;
    s.answer = accept;
    return add(std::move(s));
}

ScriptedModalDriver::Step& ScriptedModalDriver::runDialog(std::function<void(ModalRequest&)> during)
{
    Step s;
    s.kind = ModalRequest::Kind::Dialog;
    s.during = std::move(during);
    return add(std::move(s));
}

void ScriptedModalDriver::fail(const std::string& what)
{
    failed_ = true;
    if (onFailure_)
        onFailure_(what);
    else
        std::fprintf(stderr, "ScriptedModalDriver: %s\n", what.c_str());
}

int ScriptedModalDriver::cancelAnswer(const ModalRequest& r)
{
    if (r.kind != ModalRequest::Kind::MessageBox)
        return 0;
    // A box without a Cancel button gets a choice it does have, such as No for a yes/no box.
    switch (r.flags & MessageBoxFlags::ButtonMask) {
    case MessageBoxFlags::Ok: return MessageBoxResult::Ok;
    case MessageBoxFlags::YesNo: return MessageBoxResult::No;
    case MessageBoxFlags::AbortRetryIgnore: return MessageBoxResult::Abort;
    default: return MessageBoxResult::Cancel;
    }
}

int ScriptedModalDriver::run(ModalRequest& r)
{
    // Recorded before any check, so unexpected requests are listed too, with the path as it was on
    // entry.
    records_.push_back({r.kind, r.caption, r.text, r.flags, r.path, r.filter});
    auto endDialog = [&r] {
        if (r.kind == ModalRequest::Kind::Dialog && r.isOpen && r.isOpen() && r.endFromOutside)
            r.endFromOutside();
    };
    const std::string shown = std::string(modalKindName(r.kind)) +
                              (r.caption.isEmpty() ? std::string() : " \"" + r.caption.toUtf8() + "\"") +
                              (r.text.isEmpty() ? std::string() : " saying \"" + r.text.toUtf8() + "\"");
    if (steps_.empty()) {
        fail("unexpected " + shown);
        endDialog();
        return cancelAnswer(r);
    }
    // Taken off the queue before the callback runs: a modal opened inside it calls run again and
    // must find the next step in front. A step of the wrong kind is used up as well.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    if (step.kind != r.kind) {
        fail(std::string("expected a ") + modalKindName(step.kind) + ", got " + shown);
        endDialog();
        return cancelAnswer(r);
    }
    // A wrong text is only reported; the step's answer is still given.
    if (step.expectText && !(*step.expectText == r.text))
        fail("expected a message box saying \"" + step.expectText->toUtf8() + "\", got " + shown);

    // While "modal": the step's action, then whatever it posted, as a modal loop would.
    if (step.during)
        step.during(r);
    // A close that the callback posted must be handled before the isOpen check below, or the
    // dialog would be reported as left open.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    switch (r.kind) {
    case ModalRequest::Kind::OpenFile:
    case ModalRequest::Kind::SaveFile:
        if (step.answer && step.path)
            r.path = *step.path;
        return step.answer;
    case ModalRequest::Kind::Font:
        if (step.answer && step.font && r.font)
            *r.font = *step.font;
        return step.answer;
    case ModalRequest::Kind::Dialog:
        if (r.isOpen && r.isOpen()) {
            fail("a modal dialog was left open by its script step");
            endDialog();
        }
        return 0;
    default: return step.answer;
    }
}
