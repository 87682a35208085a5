#pragma once
// NumberRow: the controls of one limit in the detector groups: an edit line, the
// unit box right of it and, where the group has one, a scroll bar under it, all
// on the same Number and rebound together.

#include "platform/viewutil/NumberScrollBar.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VfyEditLineView.h"

struct NumberRow
{
    struct Frames
    {
        VFrame line, unit, bar;
    };

    NumberRow() = default;
    NumberRow(Number* number, const Frames& f, QWidget* parent, bool withBar)
    {
        line = new VfyEditLineView(number, f.line, parent);
        unit = new TextBxView(number, 1, f.unit, parent);
        if (withBar)
            bar = new NumberScrollBar(number, f.bar, parent);
    }
    void setup(Number* number)
    {
        line->setupNumber(number);
        unit->setupNumber(number, 1);
        if (bar)
            bar->setupNumber(number);
    }

    VfyEditLineView* line = nullptr;
    TextBxView* unit = nullptr;
    NumberScrollBar* bar = nullptr;
};
