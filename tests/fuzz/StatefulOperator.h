// The operator of the stateful fuzz target (stateful_fuzz.cpp): the input's bytes are the
// operator's choices, taken one at a time: the moves from the front of the input, the
// answers from the part after the moves' end. Every box and
// dialog the program shows is answered from them (a message box with one of the buttons
// its style offers, a file dialog with a file of the station's folder or a cancel, the
// font and printer dialogs, a dialog window worked like any other window), and the
// operator's hands work one control of a window: a choice picked, a text typed, a
// button pressed, an item moved between the two lists of a transfer, a scroll bar
// moved. Once the input is used up every answer is the cautious one (Cancel, No, Abort,
// Ok) and nothing more is worked, so a run always ends.
#pragma once

#include "platform/parameters/Text.h"
#include "platform/viewutil/CheckBoxView.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/ExclusiveListGrp.h"
#include "platform/viewutil/ListTransferView.h"
#include "platform/viewutil/ModalDriver.h"
#include "platform/viewutil/NumberScrollBar.h"
#include "platform/viewutil/TextEntry.h"
#include "platform/viewutil/TrigButton.h"
#include "platform/viewutil/VButton.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "platform/viewutil/WindowProbe.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QPointer>
#include <QPrinter>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

namespace StatefulOperator {

// A stream of the operator's choices, one byte each. The answers' stream takes first
// what a move queued for the boxes it raises (the file it means to pick, its answer to
// the question it expects).
class Stream
{
public:
    void start(const std::uint8_t* data, std::size_t size)
    {
        data_ = data;
        size_ = size;
        at_ = 0;
        queued_.clear();
    }
    bool usedUp() const { return at_ >= size_ && queued_.empty(); }
    // One of `count` (0 .. count - 1); 0 once the stream is used up or with nothing to
    // choose from.
    int pick(int count)
    {
        const std::uint8_t byte = next();
        return count > 0 ? byte % count : 0;
    }
    // The next byte itself (0 once used up).
    std::uint8_t next()
    {
        if (!queued_.empty()) {
            const std::uint8_t byte = queued_.front();
            queued_.pop_front();
            return byte;
        }
        return at_ < size_ ? data_[at_++] : 0;
    }
    void queue(std::uint8_t byte) { queued_.push_back(byte); }
    void clearQueue() { queued_.clear(); }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t at_ = 0;
    std::deque<std::uint8_t> queued_;
};

// The moves: the input up to the first `endOfMoves` byte.
// CORVANTA_FUZZ_TRACE=1: each move and each box answered is told on stderr.
inline bool traced()
{
    static const bool on = std::getenv("CORVANTA_FUZZ_TRACE") != nullptr;
    return on;
}

inline Stream& moves()
{
    static Stream stream;
    return stream;
}
// The answers to the boxes and dialogs: the input after it.
inline Stream& answers()
{
    static Stream stream;
    return stream;
}
inline void startInput(const std::uint8_t* data, std::size_t size, std::uint8_t endOfMoves)
{
    const std::uint8_t* end = std::find(data, data + size, endOfMoves);
    moves().start(data, static_cast<std::size_t>(end - data));
    const std::size_t rest = end == data + size ? 0 : static_cast<std::size_t>(data + size - end - 1);
    answers().start(end + (rest ? 1 : 0), rest);
}

// What the operator types into an entry: names of the configuration's objects and of
// none, numbers in and far out of any range, equations good and bad.
inline const std::vector<Text>& typedTexts()
{
    static const std::vector<Text> texts = {
        Text(u""),         Text(u"Load"),           Text(u"Stroke"),          Text(u"Axial"),
        Text(u"Torsion"),  Text(u"Control Mode 1"), Text(u"Gain"),            Text(u"Stress"),
        Text(u"Undefined"), Text(u"Time"),          Text(u"0"),               Text(u"1"),
        Text(u"-1"),       Text(u"2.5"),            Text(u"1e30"),            Text(u"-1e30"),
        Text(u"nan"),      Text(u"{Load} * {Gain}"), Text(u"{Stress} + {Stroke}"), Text(u"{Load"),
        Text(u"Input 1"),  Text(u"A name far longer than any field of the controller holds, on and on"),
    };
    return texts;
}

// Works one control of `window` chosen by `in` (the controls in the order the
// window made them, those shown and enabled): a choice picked, a text typed, a
// button or check box pressed, a list item moved, a scroll bar moved. False when the
// window has no control to work.
inline bool actOn(QWidget* window, Stream& in)
{
    if (!window)
        return false;
    WindowProbe probe(window);
    std::vector<QPointer<VWindow>> controls;
    for (VWindow* w : probe.byClass(VWindow::classInfo())) {
        const bool workable = dynamic_cast<ChoiceBox*>(w) || dynamic_cast<VfyEditLineView*>(w) ||
                              dynamic_cast<TextEntry*>(w) || dynamic_cast<VButton*>(w) ||
                              dynamic_cast<TrigButton*>(w) || dynamic_cast<CheckBoxView*>(w) ||
                              dynamic_cast<ListTransferView*>(w) || dynamic_cast<ExclusiveListGrp*>(w) ||
                              dynamic_cast<NumberScrollBar*>(w);
        if (workable && w->isVisible() && w->isEnabled())
            controls.emplace_back(w);
    }
    if (controls.empty())
        return false;
    VWindow* control = controls[static_cast<std::size_t>(in.pick(static_cast<int>(controls.size())))];
    if (!control)
        return false;
    if (traced())
        std::fprintf(stderr, "  %s \"%s\"\n", control->iam()->name(), probe.labelOf(control).toUtf8().c_str());
    if (auto* box = dynamic_cast<ChoiceBox*>(control)) {
        if (box->comboBox()->count() > 0 && box->comboBox()->isEnabled())
            box->choose(in.pick(box->comboBox()->count()));
    } else if (dynamic_cast<VfyEditLineView*>(control) || dynamic_cast<TextEntry*>(control)) {
        const std::vector<Text>& texts = typedTexts();
        probe.type(control, texts[static_cast<std::size_t>(in.pick(static_cast<int>(texts.size())))]);
    } else if (auto* transfer = dynamic_cast<ListTransferView*>(control)) {
        const bool add = in.pick(2) == 0;
        QListWidget* from = add ? transfer->availableList() : transfer->selectedList();
        if (from->count() > 0) {
            const Text name(from->item(in.pick(from->count()))->text().toStdU16String());
            if (add)
                transfer->addItem(name);
            else
                transfer->removeItem(name);
        }
    } else if (auto* group = dynamic_cast<ExclusiveListGrp*>(control)) {
        if (group->getNumButtons() > 0)
            group->press(in.pick(group->getNumButtons()));
    } else if (auto* bar = dynamic_cast<NumberScrollBar*>(control)) {
        bar->moveTo(in.pick(256) * NumberScrollBar::kSteps / 255);
    } else {
        probe.click(control);
    }
    return true;
}

// Answers every box and dialog from the input. The files offered are the target's:
// `openFiles` and `saveFiles` (a pick past their end cancels the dialog; so does the
// first pick, 0, the answer of a used-up input).
class Modals : public ModalDriver
{
public:
    Modals() : scope_(*this) {}
    Modals(const Modals&) = delete;
    Modals& operator=(const Modals&) = delete;

    std::vector<Text> openFiles;
    std::vector<Text> saveFiles;
    Text printFile; // where an accepted printer set-up prints to (PDF)
    // How many boxes and dialogs were answered since the count was cleared.
    std::size_t answered = 0;

    int run(ModalRequest& r) override
    {
        ++answered;
        // A box asked from inside a dialog inside a dialog... is answered as a used-up
        // input would: the operator does not dig deeper than a few dialogs.
        Stream none;
        Stream& from = depth_ >= kDeepest ? none : answers();
        ++depth_;
        const int answer = answerOf(r, from);
        --depth_;
        if (traced())
            std::fprintf(stderr, "  %s \"%s\" %s -> %d%s\n", modalKindName(r.kind), r.caption.toUtf8().c_str(),
                         r.text.toUtf8().c_str(), answer,
                         r.kind == ModalRequest::Kind::OpenFile || r.kind == ModalRequest::Kind::SaveFile
                             ? (" " + r.path.toUtf8()).c_str()
                             : "");
        return answer;
    }

private:
    static constexpr int kDeepest = 3;

    int answerOf(ModalRequest& r, Stream& in)
    {
        using Kind = ModalRequest::Kind;
        switch (r.kind) {
        case Kind::MessageBox: return button(r.flags, in);
        case Kind::OpenFile:
        case Kind::SaveFile: {
            const std::vector<Text>& files = r.kind == Kind::OpenFile ? openFiles : saveFiles;
            const int pick = in.pick(static_cast<int>(files.size()) + 1);
            if (pick == 0)
                return 0;
            r.path = files[static_cast<std::size_t>(pick - 1)];
            return 1;
        }
        case Kind::Font: {
            static const std::array<int, 3> sizes = {6, 8, 14};
            const int pick = in.pick(static_cast<int>(sizes.size()) + 1);
            if (pick == 0 || !r.font)
                return 0;
            *r.font = VFont(Text(u"DejaVu Sans"), sizes[static_cast<std::size_t>(pick - 1)]);
            return 1;
        }
        case Kind::PrinterSetup:
            if (in.pick(2) == 0 || !r.printer || printFile.isEmpty())
                return 0;
            r.printer->setOutputFormat(QPrinter::PdfFormat);
            r.printer->setOutputFileName(QString::fromStdU16String(printFile.str()));
            return 1;
        case Kind::Dialog: {
            // The operator works the dialog's controls (a few), then it is ended
            // from outside when they left it open.
            QPointer<QWidget> dialog(r.dialog);
            for (int moves = in.pick(4); moves > 0 && dialog && (!r.isOpen || r.isOpen()); --moves) {
                actOn(dialog, in);
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
            if (r.isOpen && r.isOpen() && r.endFromOutside)
                r.endFromOutside();
            return 0;
        }
        }
        return 0;
    }

    // One of the buttons the box's style offers, the cautious one first.
    static int button(unsigned flags, Stream& in)
    {
        using namespace MessageBoxResult;
        std::vector<int> buttons;
        switch (flags & MessageBoxFlags::ButtonMask) {
        case MessageBoxFlags::OkCancel: buttons = {Cancel, Ok}; break;
        case MessageBoxFlags::AbortRetryIgnore: buttons = {Abort, Retry, Ignore}; break;
        case MessageBoxFlags::YesNoCancel: buttons = {Cancel, Yes, No}; break;
        case MessageBoxFlags::YesNo: buttons = {No, Yes}; break;
        case MessageBoxFlags::RetryCancel: buttons = {Cancel, Retry}; break;
        default: buttons = {Ok}; break;
        }
        return buttons[static_cast<std::size_t>(in.pick(static_cast<int>(buttons.size())))];
    }

    ScopedModalDriver scope_;
    int depth_ = 0;
};

} // namespace StatefulOperator
