// The value box, the trigger button and the number choice kept on the screen and bound
// to another parameter: each shows the new parameter as a control made for it would,
// follows it and acts on it alone, and survives the old parameter's deletion; bound to
// a parameter that shows what it shows already, it is not painted again.

#include "platform/parameters/Dimension.h"
#include "platform/parameters/GenList.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/Range.h"
#include "platform/parameters/Trigger.h"
#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/NumberChoiceBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/TrigButton.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What one configuration holds for the controls: a force reading on a range shown in
// a unit of its own, a zero trigger counting its firings and a choice of two full
// scales on that range.
struct Readings
{
    explicit Readings(float value, const char16_t* unit = u"kN")
    {
        range.setDisplayUnit(force.findUnit(unit));
        reading.setRange(&range);
        MStatus status;
        reading.setValue(value, &status);
        zero.mapSetFireCB(this, &Readings::fired);
        for (float kN : {100.0f, 50.0f}) {
            auto* n = new Number(kN);
            n->setRange(&range);
            n->setDifference(true);
            scales.addItem(Text(kN == 100.0f ? u"full" : u"half"), n);
        }
        scale.setList(&scales);
    }
    ~Readings()
    {
        for (int i = 0; i < scales.getCount(); ++i)
            delete scales.getItemAt(i);
    }
    int fired(Trigger&, MStatus*) { return ++firings, 1; }

    const DimId force = Dimension::find(u"Force");
    Range range{-100.0f, 100.0f, force};
    Number reading;
    Trigger zero;
    GenList scales;
    OneOfList scale;
    int firings = 0;
};

// Counts the paint events that reach the watched widgets and their children.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(const std::vector<QWidget*>& watched)
    {
        for (QWidget* w : watched) {
            w->installEventFilter(this);
            for (QWidget* child : w->findChildren<QWidget*>())
                child->installEventFilter(this);
        }
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int paints = 0;
};

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

class ReboundValueControls : public ::testing::Test
{
protected:
    ReboundValueControls() : group(VFrame::fromSize(200, 100), nullptr) { group.show(); }
    VFrame at(double y) const { return VFrame::fractions(0.05, y, 0.9, 0.15); }
    std::vector<std::string> texts(NumberChoiceBox* box) const
    {
        std::vector<std::string> out;
        for (int i = 0; i < box->comboBox()->count(); ++i)
            out.push_back(box->comboBox()->itemText(i).toStdString());
        return out;
    }

    CtrlContainer group;
};

} // namespace

TEST_F(ReboundValueControls, EachControlShowsFollowsAndActsOnTheNewParameterOnly)
{
    auto a = std::make_unique<Readings>(12.5f, u"kN");
    Readings b(40.0f, u"N");
    auto* value = new TextBxView(&a->reading, 0, at(0.0), &group);
    auto* unit = new TextBxView(&a->reading, 1, at(0.2), &group);
    auto* zero = new TrigButton(&a->zero, Text(u"A"), at(0.4), &group);
    auto* scale = new NumberChoiceBox(&a->scale, at(0.6), &group);
    ASSERT_EQ(value->getText(), Text(u"12.5"));
    ASSERT_EQ(texts(scale), (std::vector<std::string>{"100 kN", "50 kN"}));

    value->rebindParameter(&b.reading);
    unit->rebindParameter(&b.reading);
    zero->rebindParameter(&b.zero);
    scale->rebindParameter(&b.scale);
    // b's reading is 40 kN stored, shown in newtons.
    EXPECT_EQ(value->getText(), Text(u"40000"));
    EXPECT_EQ(unit->getText(), Text(u"N"));
    EXPECT_EQ(texts(scale), (std::vector<std::string>{"100000 N", "50000 N"}));

    // Changes to the old parameters reach no control; the new ones' do.
    MStatus status;
    ASSERT_EQ(a->reading.setValue(3.0f, &status), 1);
    a->range.setDisplayUnit(a->force.findUnit(u"lbf"));
    a->zero.lock(1);
    EXPECT_EQ(value->getText(), Text(u"40000"));
    EXPECT_EQ(unit->getText(), Text(u"N"));
    EXPECT_EQ(texts(scale), (std::vector<std::string>{"100000 N", "50000 N"}));
    EXPECT_TRUE(zero->pushButton()->isEnabled());
    b.range.setDisplayUnit(b.force.findUnit(u"kN"));
    EXPECT_EQ(value->getText(), Text(u"40"));
    EXPECT_EQ(texts(scale), (std::vector<std::string>{"100 kN", "50 kN"}));

    // The operator's acts go to the new parameters.
    EXPECT_EQ(zero->press(), 1);
    EXPECT_EQ(b.firings, 1);
    EXPECT_EQ(a->firings, 0);
    EXPECT_EQ(scale->choose(1), 1);
    EXPECT_EQ(b.scale.getSelectedName(), Text(u"half"));
    EXPECT_EQ(a->scale.getSelectedIndex(), 0);

    // The old configuration goes: the controls hold nothing of it.
    a.reset();
    EXPECT_EQ(value->getParameter(), &b.reading);
    EXPECT_EQ(zero->getParameter(), &b.zero);
    EXPECT_EQ(scale->getChoice(), &b.scale);
    EXPECT_EQ(texts(scale), (std::vector<std::string>{"100 kN", "50 kN"}));
}

TEST_F(ReboundValueControls, BoundToNoneEachShowsWhatAControlMadeForNoneShows)
{
    Readings a(12.5f);
    auto* value = new TextBxView(&a.reading, 0, at(0.0), &group);
    auto* zero = new TrigButton(&a.zero, Text(u"A"), at(0.4), &group);
    auto* scale = new NumberChoiceBox(&a.scale, at(0.6), &group);
    TextBxView madeForNone(nullptr, 0, at(0.0), nullptr);

    value->rebindParameter(nullptr);
    zero->rebindParameter(nullptr);
    scale->rebindParameter(nullptr);
    EXPECT_EQ(value->getText(), madeForNone.getText());
    EXPECT_TRUE(value->getText().isEmpty());
    EXPECT_FALSE(zero->pushButton()->isEnabled());
    EXPECT_EQ(zero->press(), 0);
    EXPECT_EQ(scale->comboBox()->count(), 0);
    EXPECT_FALSE(scale->comboBox()->isEnabled());
    // Bound again, each shows the parameter at once.
    value->rebindParameter(&a.reading);
    scale->rebindParameter(&a.scale);
    EXPECT_EQ(value->getText(), Text(u"12.5"));
    EXPECT_EQ(texts(scale), (std::vector<std::string>{"100 kN", "50 kN"}));
}

// Bound to a parameter showing the same (the same object again, or its twin in another
// configuration), no control is painted again; one that shows another value is.
TEST_F(ReboundValueControls, ARebindToTheSameValuesPaintsNothing)
{
    struct Case
    {
        const char* name;
        float value;
        const char16_t* unit;
        int scale; // the selected scale
        bool repainted;
    };
    const Case cases[] = {
        {"a twin", 12.5f, u"kN", 0, false},
        {"another reading", 13.5f, u"kN", 0, true},
        {"another unit", 12.5f, u"N", 0, true},
        {"another scale", 12.5f, u"kN", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Readings a(12.5f);
        Readings b(c.value, c.unit);
        MStatus status;
        ASSERT_EQ(b.scale.setSelectedIndex(c.scale, &status), 1);
        auto value = std::make_unique<TextBxView>(&a.reading, 0, at(0.0), &group);
        auto unit = std::make_unique<TextBxView>(&a.reading, 1, at(0.2), &group);
        auto zero = std::make_unique<TrigButton>(&a.zero, Text(u"A"), at(0.4), &group);
        auto scale = std::make_unique<NumberChoiceBox>(&a.scale, at(0.6), &group);
        for (QWidget* w : std::vector<QWidget*>{value.get(), unit.get(), zero.get(), scale.get()})
            w->show();
        settle();

        // The very parameters again first: nothing is painted.
        PaintCounter same({value.get(), unit.get(), zero.get(), scale.get()});
        value->rebindParameter(&a.reading);
        unit->rebindParameter(&a.reading);
        zero->rebindParameter(&a.zero);
        zero->setButtonText(Text(u"A"));
        scale->rebindParameter(&a.scale);
        settle();
        EXPECT_EQ(same.paints, 0);

        PaintCounter counter({value.get(), unit.get(), zero.get(), scale.get()});
        value->rebindParameter(&b.reading);
        unit->rebindParameter(&b.reading);
        zero->rebindParameter(&b.zero);
        scale->rebindParameter(&b.scale);
        settle();
        EXPECT_EQ(counter.paints > 0, c.repainted) << counter.paints;
    }
}
