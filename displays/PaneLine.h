#pragma once
// PaneLine: a fixed line of text that the operator can put on a pane of the
// hand-held display between the lines of live objects: the two header lines and the
// blank lines the System makes with its panes. The text is editable up to the width
// of a pane line.

#include "core/objects/KRMValidObject.h"
#include "platform/parameters/CallbackList.h"
#include "platform/parameters/TextParm.h"

class PaneLine : public KRMValidObject
{
    CV_CLASS(PaneLine)
public:
    // A pane shows 40 characters on a line.
    static constexpr int kMaxLineLength = 40;

    PaneLine();
    PaneLine(System* owner, const Text& name, const Text* lineText);
    PaneLine(int, System* owner, const Text& name, const Text* lineText);
    ~PaneLine() override;

    int getPaneLine(Text& line) override;
    void nameChanged() override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    // Followers of an accepted text change (PaneLine&, MStatus*).
    Callback* conTextChangeCB(const Callback& cb);
    void disconTextChangeCB(const Callback& cb);

    const Text& getLineText() const { return lineText; }

    Text lineText;
    TextParm textParm;

private:
    void init(const Text* text);
    void bindTextCB();
    int setLineTextCB(Text& text, MStatus* status);

    CallbackList<PaneLine&, MStatus*> textChanges_;
};
