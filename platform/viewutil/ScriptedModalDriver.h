#pragma once
// ScriptedModalDriver: the modal driver of the tests. It holds a script of the
// modals a test expects, in order, each with its answer, and answers them
// without showing anything. Every request is recorded. A step may run a
// callback while "modal", as an operator or a controller event would act while
// the box is up (for a dialog loop: fill in the dialog and press its buttons).
// A modal that the script does not expect, or a step of the wrong kind, is
// reported through the failure handler (tests make it fail the test) and
// answered with Cancel, so nothing ever blocks.

#include "platform/viewutil/ModalDriver.h"
#include "platform/viewutil/VFont.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ScriptedModalDriver : public ModalDriver
{
public:
    struct Step
    {
        ModalRequest::Kind kind = ModalRequest::Kind::MessageBox;
        int answer = 0;
        std::optional<Text> path;        // file dialogs: the chosen path
        std::optional<VFont> font;       // font dialog: the chosen font
        std::optional<Text> expectText;  // message boxes: the text it must show
        std::function<void(ModalRequest&)> during;
    };
    struct Record
    {
        ModalRequest::Kind kind;
        Text caption;
        Text text;
        unsigned flags;
        Text path;
        Text filter;
    };

    ScriptedModalDriver();
    // Reports the steps never reached.
    ~ScriptedModalDriver() override;

    // Script steps, answered in order. Each returns the step for further detail.
    Step& answerMessage(int messageBoxResult, std::optional<Text> expectText = std::nullopt);
    Step& chooseFile(ModalRequest::Kind openOrSave, const Text& path);
    Step& cancelFile(ModalRequest::Kind openOrSave);
    Step& chooseFont(const VFont& font);
    Step& cancelFont();
    Step& acceptPrinterSetup(int accept = 1);
    // A dialog's modal loop: `during` acts on the open dialog (the request's dialog
    // window); when it leaves the dialog open the driver reports it and ends it
    // from outside.
    Step& runDialog(std::function<void(ModalRequest&)> during);
    Step& add(Step step);

    int run(ModalRequest& request) override;

    const std::vector<Record>& records() const { return records_; }
    std::size_t pendingSteps() const { return steps_.size(); }
    bool hasFailed() const { return failed_; }

    // Where failures go; by default they are printed and remembered in hasFailed().
    void setFailureHandler(std::function<void(const std::string&)> handler) { onFailure_ = std::move(handler); }

private:
    void fail(const std::string& what);
    static int cancelAnswer(const ModalRequest& request);

    std::deque<Step> steps_;
    std::vector<Record> records_;
    std::function<void(const std::string&)> onFailure_;
    bool failed_ = false;
};
