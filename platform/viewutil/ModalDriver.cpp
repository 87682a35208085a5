/*
 * Routes every modal request to one driver and translates between operator messages and message
 * boxes. The Modal functions fill a ModalRequest and pass it to run() of whatever
 * ModalDriver::current() picks; their small integer answers are derived from what run() returns.
 * In the other direction, ask() turns an operator message into a message box request, runs it on
 * the same driver and folds the result back into an answer. The choice of driver rests on the
 * installed pointer, then on the operator messages in force, then on whether a QApplication
 * exists.
 */
#include "platform/viewutil/ModalDriver.h"

#include <cstdlib>
#include <string_view>

#include "platform/viewutil/QtModalDriver.h"
#include "platform/viewutil/VWindow.h"

#include <QApplication>

#include <cstdio>

namespace {

// Without a QApplication nothing can be shown: the text goes to the error output
// and the request is answered as if its default button had been pressed.
class HeadlessModalDriver : public ModalDriver
{
public:
    int run(ModalRequest& request) override
    {
        if (request.kind == ModalRequest::Kind::MessageBox) {
            std::fprintf(stderr, "%s: %s\n", request.caption.toUtf8().c_str(), request.text.toUtf8().c_str());
            // The mask drops the icon bits: YesNo with the question icon is 0x24, leaving 0x4,
            // which answers No. Every set with a Cancel button (OkCancel, YesNoCancel,
            // RetryCancel) reaches the default and answers Cancel.
            switch (request.flags & MessageBoxFlags::ButtonMask) {
            case MessageBoxFlags::Ok: return MessageBoxResult::Ok;
            case MessageBoxFlags::YesNo: return MessageBoxResult::No;
            case MessageBoxFlags::AbortRetryIgnore: return MessageBoxResult::Abort;
            default: return MessageBoxResult::Cancel;
            }
        }
        // The dialog's loop is never started here, so the dialog is told to end through its
        // callback. The 0 returned below counts as not accepted for the file, font and printer
        // requests.
        if (request.kind == ModalRequest::Kind::Dialog && request.endFromOutside)
            request.endFromOutside();
        return 0;
    }
};

// Null means that no driver was installed and current() has to choose one. The pointer does not
// own its driver, which must outlive its installation.
ModalDriver* installed = nullptr;

// Another realisation of the operator messages is installed and no driver (a
// test's scripted operator): message boxes go to it as messages; any other modal
// is told to it as an error message (which fails such a test) and cancelled,
// so that nothing waits for an operator who is not there.
class ForwardingModalDriver : public ModalDriver
{
public:
    int run(ModalRequest& r) override
    {
        OperatorMessage m;
        m.caption = r.caption;
        // The cast gives null for a missing parent and for one that is not a VWindow.
        m.parent = dynamic_cast<VWindow*>(r.parent);
        if (r.kind == ModalRequest::Kind::MessageBox) {
            m.text = r.text;
            m.kind = kindOf(r.flags);
            // The flags go along because the answer alone does not name a button: Yes to a
            // RetryCancel box has to come back as Retry.
            return resultOf(OperatorMessages::current().ask(m), r.flags);
        }
        m.kind = MessageKind::Error;
        m.text = Text::fromUtf8(std::string("Unexpected ") + modalKindName(r.kind) + " \"" + r.caption.toUtf8() + "\"");
        OperatorMessages::current().ask(m);
        if (r.kind == ModalRequest::Kind::Dialog && r.endFromOutside)
            r.endFromOutside();
        return 0;
    }
};

// Drivers are excluded because the Qt driver can be serving the operator messages while no driver
// is installed; counted as foreign, it would make current() forward to it and refuse every dialog.
bool foreignOperatorMessages()
{
    OperatorMessages& m = OperatorMessages::current();
    return !dynamic_cast<DefaultOperatorMessages*>(&m) && !dynamic_cast<ModalDriver*>(&m);
}

QtModalDriver& qtDriver()
{
    // One object serves both current() and the operator messages; it is built at the first call,
    // so runs that show nothing never construct it.
    static QtModalDriver driver;
    return driver;
}

} // namespace

ScopedModalDriver::~ScopedModalDriver()
{
    // This also overwrites the operator messages with previous_, so they have to be restored
    // afterwards. Nested scopes must end in reverse order, or an older driver is put back too
    // early.
    ModalDriver::install(previous_);
    // Give the operator messages back what they had, which need not be a driver.
    if (dynamic_cast<DefaultOperatorMessages*>(previousMessages_))
        OperatorMessages::install(nullptr);
    else
        OperatorMessages::install(previousMessages_);
}

unsigned ModalDriver::flagsOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Error: return MessageBoxFlags::Ok | MessageBoxFlags::IconStop;
    case MessageKind::Warning: return MessageBoxFlags::Ok | MessageBoxFlags::IconExclamation;
    case MessageKind::Information: return MessageBoxFlags::Ok | MessageBoxFlags::IconInformation;
    case MessageKind::YesNo: return MessageBoxFlags::YesNo | MessageBoxFlags::IconQuestion;
    case MessageKind::YesNoCancel: return MessageBoxFlags::YesNoCancel | MessageBoxFlags::IconQuestion;
    }
    return MessageBoxFlags::Ok;
}

// The buttons decide first and the icon counts only for a plain OK box: 0x21 gives YesNoCancel,
// 0x30 gives Warning and 0x0 gives Error. Several button sets share YesNoCancel, so flagsOf()
// cannot recover the original flags; resultOf() needs them for that reason.
MessageKind ModalDriver::kindOf(unsigned flags)
{
    switch (flags & MessageBoxFlags::ButtonMask) {
    case MessageBoxFlags::YesNo: return MessageKind::YesNo;
    case MessageBoxFlags::YesNoCancel:
    case MessageBoxFlags::OkCancel:
    case MessageBoxFlags::RetryCancel:
    case MessageBoxFlags::AbortRetryIgnore: return MessageKind::YesNoCancel;
    default: break;
    }
    switch (flags & MessageBoxFlags::IconMask) {
    case MessageBoxFlags::IconExclamation: return MessageKind::Warning;
    case MessageBoxFlags::IconInformation:
    case MessageBoxFlags::IconQuestion: return MessageKind::Information;
    default: return MessageKind::Error;
    }
}

// Folds the seven results into four answers: Retry counts as Yes and Ignore as No, while Abort and
// unknown values such as 0 become Cancel.
MessageAnswer ModalDriver::answerOf(int result)
{
    switch (result) {
    case MessageBoxResult::Yes:
    case MessageBoxResult::Retry: return MessageAnswer::Yes;
    case MessageBoxResult::No:
    case MessageBoxResult::Ignore: return MessageAnswer::No;
    case MessageBoxResult::Ok: return MessageAnswer::Ok;
    default: return MessageAnswer::Cancel;
    }
}

// Chooses the result that the original button set understands. With flags 0x35 the buttons are
// 0x5, RetryCancel, so Yes becomes Retry (4); with AbortRetryIgnore, No becomes Ignore (5) and
// Cancel becomes Abort (3).
int ModalDriver::resultOf(MessageAnswer answer, unsigned flags)
{
    const unsigned buttons = flags & MessageBoxFlags::ButtonMask;
    switch (answer) {
    case MessageAnswer::Ok: return MessageBoxResult::Ok;
    case MessageAnswer::Yes:
        return buttons == MessageBoxFlags::OkCancel      ? MessageBoxResult::Ok
               : buttons == MessageBoxFlags::RetryCancel ? MessageBoxResult::Retry
               : buttons == MessageBoxFlags::AbortRetryIgnore ? MessageBoxResult::Retry
                                                         : MessageBoxResult::Yes;
    case MessageAnswer::No:
        return buttons == MessageBoxFlags::AbortRetryIgnore ? MessageBoxResult::Ignore : MessageBoxResult::No;
    case MessageAnswer::Cancel:
        return buttons == MessageBoxFlags::AbortRetryIgnore ? MessageBoxResult::Abort : MessageBoxResult::Cancel;
    }
    return MessageBoxResult::Cancel;
}

// Calls run() on this very object, not on current(), so a message stays with the driver it was
// given to.
MessageAnswer ModalDriver::ask(const OperatorMessage& message)
{
    ModalRequest r;
    r.kind = ModalRequest::Kind::MessageBox;
    r.parent = message.parent;
    r.caption = message.caption;
    r.text = message.text;
    r.flags = flagsOf(message.kind);
    return answerOf(run(r));
}

// The names are string literals: they stay valid for the whole run and must not be freed.
const char* modalKindName(ModalRequest::Kind kind)
{
    switch (kind) {
    case ModalRequest::Kind::MessageBox: return "message box";
    case ModalRequest::Kind::OpenFile: return "open file dialog";
    case ModalRequest::Kind::SaveFile: return "save file dialog";
    case ModalRequest::Kind::Font: return "font dialog";
    case ModalRequest::Kind::PrinterSetup: return "printer set-up dialog";
    case ModalRequest::Kind::Dialog: return "modal dialog";
    }
    return "modal";
}

// The choice is made afresh at each call, so a QApplication created later, or a change of operator
// messages, takes effect with the next request.
ModalDriver& ModalDriver::current()
{
    if (installed)
        return *installed;
    static HeadlessModalDriver headless;
    static ForwardingModalDriver forwarding;
    // Tested before the QApplication, so that a scripted operator is asked even when real dialogs
    // could be shown.
    if (foreignOperatorMessages())
        return forwarding;
    // The cast fails for a missing application object and also for a plain QCoreApplication, which
    // cannot show widgets.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return qtDriver();
    return headless;
}

// Stays false when only installQtAsOperatorMessages() has run, since that leaves the installed
// pointer alone.
bool ModalDriver::isInstalled() { return installed != nullptr; }

ModalDriver* ModalDriver::install(ModalDriver* driver)
{
    ModalDriver* previous = installed;
    installed = driver;
    OperatorMessages::install(driver);
    return previous;
}

void ModalDriver::installQtAsOperatorMessages()
{
    // An unattended run (CORVANTA_UNATTENDED=1, as scripts that start the program and
    // check its exit status do) keeps the default: what the operator would be told goes
    // to standard error with the cautious answer, and no box waits for a click.
    const char* unattended = std::getenv("CORVANTA_UNATTENDED");
    // The null test must come first, as a string_view cannot be built from a null pointer. Only
    // the exact text "1" counts; "10" or "true" does not.
    if (unattended && std::string_view(unattended) == "1")
        return;
    // Only the default realisation is replaced, so one that was installed earlier keeps its place.
    if (dynamic_cast<DefaultOperatorMessages*>(&OperatorMessages::current()))
        OperatorMessages::install(&qtDriver());
}

namespace Modal {

int messageBox(QWidget* parent, const Text& text, const Text& caption, unsigned flags)
{
    ModalRequest r;
    r.kind = ModalRequest::Kind::MessageBox;
    r.parent = parent;
    r.text = text;
    r.caption = caption;
    r.flags = flags;
    return ModalDriver::current().run(r);
}

void stop(QWidget* parent, const Text& text, const Text& caption)
{
    messageBox(parent, text, caption, MessageBoxFlags::Ok | MessageBoxFlags::IconStop);
}

int question(QWidget* parent, const Text& text, const Text& caption)
{
    const int r = messageBox(parent, text, caption, MessageBoxFlags::YesNo | MessageBoxFlags::IconQuestion);
    // Anything but Yes counts as 0, including the Cancel a driver may answer when the box is
    // dismissed.
    return r == MessageBoxResult::Yes ? 1 : 0;
}

int yesNoCancel(QWidget* parent, const Text& text, const Text& caption)
{
    const int r = messageBox(parent, text, caption, MessageBoxFlags::YesNoCancel | MessageBoxFlags::IconQuestion);
    // The answers are renumbered: Yes (6) becomes 1 and No (7) becomes 2, so that Cancel alone
    // tests as false.
    if (r == MessageBoxResult::Yes)
        return 1;
    if (r == MessageBoxResult::No)
        return 2;
    return 0;
}

int fileDialog(int kind, const Text& caption, Text& path, QWidget* parent, const Text& filter)
{
    ModalRequest r;
    r.kind = kind == 5 ? ModalRequest::Kind::OpenFile : ModalRequest::Kind::SaveFile;
    r.parent = parent;
    r.caption = caption;
    r.path = path;
    r.filter = filter;
    const int accepted = ModalDriver::current().run(r);
    // The driver worked on a copy of the path, so the caller's path changes only here; a cancelled
    // dialog or an empty choice leaves it as it was.
    if (accepted && !r.path.isEmpty()) {
        path = r.path;
        return 1;
    }
    return 0;
}

int openFile(const Text& caption, Text& path, QWidget* parent, const Text& filter)
{
    return fileDialog(5, caption, path, parent, filter);
}

int saveFile(const Text& caption, Text& path, QWidget* parent, const Text& filter)
{
    return fileDialog(10, caption, path, parent, filter);
}

int fontDialog(QWidget* parent, VFont& font)
{
    ModalRequest r;
    r.kind = ModalRequest::Kind::Font;
    r.parent = parent;
    // Unlike the file path, the font is passed by address, so whatever the driver writes reaches
    // the caller's object directly.
    r.font = &font;
    return ModalDriver::current().run(r) ? 1 : 0;
}

int printerSetup(QWidget* parent, QPrinter& printer, const Text& caption)
{
    ModalRequest r;
    r.kind = ModalRequest::Kind::PrinterSetup;
    r.parent = parent;
    r.caption = caption;
    r.printer = &printer;
    return ModalDriver::current().run(r) ? 1 : 0;
}

} // namespace Modal
