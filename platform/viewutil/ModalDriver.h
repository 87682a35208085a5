#pragma once
// ModalDriver: the one door through which the window layer runs anything modal:
// message boxes, file dialogs, the font dialog, printer set-up and the modal loop
// of a dialog window. It extends the parameter library's operator messages: a
// driver is also the OperatorMessages realisation, and installing a driver
// installs it there too, so a status shown by the models (MStatus::display) and
// a question asked by a window reach the same object. The ordinary driver shows
// Qt's dialogs; tests install a scripted driver that answers from its script,
// records every request and never blocks.

#include "platform/parameters/OperatorMessages.h"
#include "platform/parameters/Text.h"

#include <functional>

class QPrinter;
class QWidget;
class VFont;

// Message-box style flags and results, in the classic numbering the program's
// callers pass and test.
namespace MessageBoxFlags {
enum : unsigned {
    Ok = 0x0, OkCancel = 0x1, AbortRetryIgnore = 0x2, YesNoCancel = 0x3, YesNo = 0x4, RetryCancel = 0x5,
    ButtonMask = 0xF,
    IconStop = 0x10, IconQuestion = 0x20, IconExclamation = 0x30, IconInformation = 0x40, IconMask = 0xF0,
    SetForeground = 0x10000,
};
}
namespace MessageBoxResult {
enum : int { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };
}

struct ModalRequest
{
    enum class Kind { MessageBox, OpenFile, SaveFile, Font, PrinterSetup, Dialog };

    Kind kind = Kind::MessageBox;
    QWidget* parent = nullptr;
    Text caption;
    Text text;           // message boxes
    unsigned flags = 0;  // message boxes: MessageBoxFlags
    Text filter;         // file dialogs: "Description|pattern|Description|pattern"
    Text path;           // file dialogs: the starting path in, the chosen path out
    VFont* font = nullptr;       // font dialog: the seed in, the choice out
    QPrinter* printer = nullptr; // printer set-up
    QWidget* dialog = nullptr;   // dialog loop: the dialog window
    // Dialog loop: runs the dialog's own loop until it ends; answers its result.
    std::function<int()> runLoop;
    // Dialog loop: true while the dialog is still open; ends it from outside.
    std::function<bool()> isOpen;
    std::function<void()> endFromOutside;
};

const char* modalKindName(ModalRequest::Kind kind);

class ModalDriver : public OperatorMessages
{
public:
    ~ModalDriver() override = default;

    // Operator messages run as message boxes through run().
    MessageAnswer ask(const OperatorMessage& message) override;

    // Runs the request. Message boxes answer a MessageBoxResult; file, font and
    // printer dialogs answer nonzero when the operator accepted (filling the
    // request); a dialog loop answers the dialog's result.
    virtual int run(ModalRequest& request) = 0;

    // The installed driver; the Qt driver when none was installed (a driver that
    // answers the default button without showing anything when no QApplication runs).
    static ModalDriver& current();
    // True when a driver was installed.
    static bool isInstalled();
    // Installs `driver` (none restores the default), also as the operator messages,
    // and returns the one it replaces.
    static ModalDriver* install(ModalDriver* driver);
    // The Qt driver, also for the operator messages, unless a realisation is already
    // installed there (the application object does this as the program starts).
    static void installQtAsOperatorMessages();

    // The message box flags of an operator message, and back.
    static unsigned flagsOf(MessageKind kind);
    static MessageKind kindOf(unsigned flags);
    static MessageAnswer answerOf(int messageBoxResult);
    static int resultOf(MessageAnswer answer, unsigned flags);
};

// Installs a driver for the life of the scope.
class ScopedModalDriver
{
public:
    explicit ScopedModalDriver(ModalDriver& driver)
        : previousMessages_(&OperatorMessages::current()), previous_(ModalDriver::install(&driver))
    {
    }
    ~ScopedModalDriver();
    ScopedModalDriver(const ScopedModalDriver&) = delete;
    ScopedModalDriver& operator=(const ScopedModalDriver&) = delete;

private:
    OperatorMessages* previousMessages_;
    ModalDriver* previous_;
};

// The everyday calls, all through the installed driver.
namespace Modal {
// A message box; answers a MessageBoxResult.
int messageBox(QWidget* parent, const Text& text, const Text& caption, unsigned flags);
// A stop box with an OK button.
void stop(QWidget* parent, const Text& text, const Text& caption = Text());
// A yes/no question: 1 Yes, 0 No.
int question(QWidget* parent, const Text& text, const Text& caption = Text());
// A yes/no/cancel question: 1 Yes, 2 No, 0 Cancel.
int yesNoCancel(QWidget* parent, const Text& text, const Text& caption = Text());
// The open (kind 5) or save (kinds 2 and 10, any other) file dialog. `path` gives the
// starting path and receives the choice; nonzero when the operator accepted.
int fileDialog(int kind, const Text& caption, Text& path, QWidget* parent, const Text& filter);
int openFile(const Text& caption, Text& path, QWidget* parent, const Text& filter);
int saveFile(const Text& caption, Text& path, QWidget* parent, const Text& filter);
// The font dialog seeded with `font`, which receives the choice; nonzero when accepted.
int fontDialog(QWidget* parent, VFont& font);
// The printer set-up dialog for `printer`; nonzero when accepted.
int printerSetup(QWidget* parent, QPrinter& printer, const Text& caption = Text());
} // namespace Modal
