#pragma once
// MeterDispView: what the four meter display views share: a group of two lines, each
// a label, the value (two points larger than the rest of the window) and its unit,
// bound to the meter's two values. The kinds give the title and the two labels. A
// display view never takes the keyboard focus.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/VFont.h"

class Meter;
class TextBxView;

class MeterDispView : public CtrlGroupBox
{
    CV_CLASS(MeterDispView)
public:
    MeterDispView();
    ~MeterDispView() override;

    Meter* getMeter() const { return meter_; }
    TextBxView* valueBox(int which) const { return which == 0 ? value1_ : value2_; }
    TextBxView* unitBox(int which) const { return which == 0 ? unit1_ : unit2_; }
    QWidget* labelControl(int which) const { return which == 0 ? label1_ : label2_; }
    const VFont& valueFont() const { return valueFont_; }

    void setContainerFont(const VFont* font) override;
    void givenFocus() override {}
    // Kept over File > Open: the view shows `model`, a meter of the kind it was made
    // for, in place of its meter, its columns fitted to the new texts. A view made for
    // none stays for none only.
    bool rebind(VObject* model) override;

protected:
    // The group of a meter of kind `kind` (Meter::KindTimed...), titled by the meter's
    // chosen signal, or by the text `titleId` when it is not 0; labels come from the
    // kind (`build`).
    MeterDispView(Meter* meter, long kind, QWidget* parent, int width, int height, int titleId);
    // The two label controls, made by the kind; then the values and units.
    void build(QWidget* first, QWidget* second);
    static VFrame labelFrame(int which);
    // Binds the kind's labels to `meter` in place of the one they show (labels that
    // follow the meter).
    virtual void bindLabels(Meter& meter);
    // The shares of the group's width: the margin at either side, the gap between
    // two columns, and the room the label, value and unit columns have of what is
    // beyond their texts.
    static constexpr double kMarginShare = 0.02;
    static constexpr double kGapShare = 0.01;
    static constexpr double kLabelShare = 0.41;
    static constexpr double kValueShare = 0.25;
    static constexpr double kUnitShare = 0.28;

    void changeEvent(QEvent* event) override;
    // A label, unit or value whose text changed (the timed meter's signal names, a
    // reading beyond the range) may need more room.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sizes the columns to their texts and the group to its columns and title,
    // never below its given size.
    void fitToContents();
    // The value font: the group's font, two points larger, its character set not taken.
    void takeValueFont(const VFont& font);

    ObjectRef<Meter> meter_;
    // The kind of meter the view shows, and the text of its title (0: the signal's name).
    long kind_ = 0;
    int titleId_ = 0;
    // The size the meter asked for, in dialog units.
    int baseWidth_ = 0;
    int baseHeight_ = 0;
    bool fitting_ = false;
    // The widest value text shown since the value font was taken, in pixels.
    int widestShown_ = 0;
    TextBxView* value1_ = nullptr;
    TextBxView* unit1_ = nullptr;
    TextBxView* value2_ = nullptr;
    TextBxView* unit2_ = nullptr;
    QWidget* label1_ = nullptr;
    QWidget* label2_ = nullptr;
    VFont valueFont_;
};
