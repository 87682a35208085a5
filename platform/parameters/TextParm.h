#pragma once
// TextParm: an editable text (names, descriptions, labels) with a set-text and a get-text
// callback.
//
// Setting the text (`puts`, `setText`) runs the mapped set-text callback with a copy of
// the proposed text: 0 refuses (the text stays; the callback has filled the status), 1
// accepts the copy as the callback left it (it may rewrite it, e.g. trim it). Without a
// callback, or while it is switched off or running, the text is taken as it is. Reading
// (`gets`, `getText`) asks the get-text callback when one is mapped.
//
// `puts` runs the set callback like an edit (setting a parameter from code runs its set handler); a model that wants to bypass its own handler switches it off
// (`callbackOn(0)` on the callback that mapping returned) for that moment.

#include "platform/parameters/Parameter.h"

class TextParm : public Parameter
{
    CV_CLASS(TextParm)
public:
    using SetTextCB = Callback2Ptr<int, Text&, MStatus*>;
    using GetTextCB = Callback2Ptr<int, Text&, MStatus*>;

    TextParm();
    explicit TextParm(const Text& text);
    ~TextParm() override;

    // The text (through the get-text callback when one is mapped).
    Text gets() const;
    int getText(Text& out, MStatus* status = nullptr) const;
    // The text as stored, without asking the get-text callback.
    const Text& storedText() const { return text_; }

    // Sets the text through the set-text callback; 1 accepted, 0 refused.
    int puts(const Text& text, MStatus* status = nullptr);
    int setText(const Text& text, MStatus* status = nullptr) { return puts(text, status); }

    // Mapping; refused (none) while the parameter is locked.
    SetTextCB* mapSetTextCB(const Callback& callback);
    void unmapSetTextCB();
    GetTextCB* mapGetTextCB(const Callback& callback);
    void unmapGetTextCB();
    template <class Obj, class MemPtr> SetTextCB* mapSetTextCB(Obj* object, MemPtr member)
    {
        return mapSetTextCB(SetTextCB(object, member));
    }
    template <class Obj, class MemPtr> GetTextCB* mapGetTextCB(Obj* object, MemPtr member)
    {
        return mapGetTextCB(GetTextCB(object, member));
    }

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    Text text_;
    CallbackSlot<int, Text&, MStatus*> setCB_;
    mutable CallbackSlot<int, Text&, MStatus*> getCB_;
};
