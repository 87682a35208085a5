#pragma once
// The operator messages: the one seam through which every modal message of the program
// reaches the operator (MStatus::display, ViewsErrorManager::displayWinModal, and every
// question a window asks). Nothing else in the program opens a message box.
//
// A realisation implements `ask`. The installed one serves the whole process:
//   - default: the message goes to standard error and the answer is the cautious one
//     (Ok for a notice, No for yes/no, Cancel for yes/no/cancel). This library has no
//     windows of its own (it is built on Qt Core only).
//   - the program: the window layer (platform/viewutil, ModalDriver) installs its
//     message box here as the program starts (app/cv.cpp, and the application class).
//   - tests: tests/support/ScriptedOperator.h answers from a script, records each
//     message and fails the running test on a message it did not expect; the shared
//     test main installs one with an empty script, so no test can block on a box.
//
// Extending the seam (the window layer, platform/viewutil): the file, font and printer
// dialogs belong to the same seam. The window layer's ModalDriver derives from
// OperatorMessages, adds its operations there, and installs one object that realises
// both; code that only shows messages keeps calling OperatorMessages::show.

#include "platform/parameters/Text.h"

class VWindow;

enum class MessageKind {
    Error,       // error/stop icon, Ok
    Warning,     // exclamation icon, Ok
    Information, // information icon, Ok
    YesNo,       // question icon, Yes and No
    YesNoCancel, // question icon, Yes, No and Cancel
};

enum class MessageAnswer { Ok, Yes, No, Cancel };

struct OperatorMessage
{
    Text caption;
    Text text;
    MessageKind kind = MessageKind::Error;
    VWindow* parent = nullptr; // the window it is modal to; none: the active window
    long number = 0;           // the message number when it comes from a status, else 0
};

class OperatorMessages
{
public:
    virtual ~OperatorMessages() = default;

    // Shows `message` modally and returns the operator's answer.
    virtual MessageAnswer ask(const OperatorMessage& message) = 0;

    // The installed realisation (the default one until another is installed).
    static OperatorMessages& current();
    // Installs `messages` (not owned; none: the default) and returns the one it replaces.
    static OperatorMessages* install(OperatorMessages* messages);

    // Shorthands through the installed realisation.
    static MessageAnswer show(const OperatorMessage& message) { return current().ask(message); }
    static MessageAnswer show(const Text& caption, const Text& text, MessageKind kind);
};

// The default realisation described above: no window, standard error, the cautious answer.
class DefaultOperatorMessages : public OperatorMessages
{
public:
    MessageAnswer ask(const OperatorMessage& message) override;
    // The answer given without a GUI.
    static MessageAnswer cautiousAnswer(MessageKind kind);
};
