// Window layouts whose records name other objects where a window of their own must
// stand: a window slot written as a reference to another slot, to the view root or to
// a model object, and a window's inner object written as a reference to a model
// object. Opened with File > Open, and as the operator's default configuration at the
// start, each is a format error of the window layout, told with its place; the
// configuration then works on (print, save, open, exit) with its windows reset.

#include "core/system/StartupTimer.h"
#include "platform/viewutil/ViewManager.h"
#include "platform/winkit/VClass.h"
#include "tests/shell/HostileFixture.h"
#include "tests/support/ScriptedOperator.h"

#include <QCoreApplication>

#include <chrono>

namespace {

class WindowLayoutReferences : public HostileReferences
{
protected:
    // The window windowSlots of the view root, in order (records it holds directly).
    std::vector<int> slotsOf(const Places& p, int viewRoot) const
    {
        std::vector<int> windowSlots;
        for (const auto& item : p.s.items(viewRoot)) {
            if (item.record < 0)
                continue;
            const VClass* cls = VClass::find(p.className(item.record));
            if (cls && cls->isA(&ViewManager::classInfo()))
                windowSlots.push_back(item.record);
        }
        return windowSlots;
    }

    // Record i (a window slot is the first of its class) written as a reference to
    // object j, the class numbers after it mended.
    std::string referenceInPlace(const Places& p, int i, int j) const
    {
        const std::string made = p.s.madeReferenceOfAny(i, j);
        EXPECT_TRUE(ArchiveSurgery(made).ok()) << "the damaged stream still walks";
        return ArchiveSurgery::resealed(made);
    }

    // Opens `bytes`: the file's configuration loads with its windows reset, and the one
    // box says the window layout is damaged, with the format error and its place. The
    // configuration then prints, saves, reads back equal, and File > Open of the
    // original replaces it.
    void expectLayoutRefused(const std::string& bytes, const std::string& original, const std::string& what)
    {
        SCOPED_TRACE(what);
        writeSeed(what, bytes);
        {
            RecordingOperator op;
            MStatus status;
            ASSERT_EQ(open(writeFile("layout.cvc", bytes), status), 1) << status.displayText().toUtf8();
            ASSERT_EQ(op.messages.size(), 1u) << "one box";
            const std::string told = op.messages[0].text.toUtf8();
            EXPECT_NE(told.find("The window layout of this file could not be read; the windows were reset."),
                      std::string::npos)
                << told;
            EXPECT_NE(told.find("File format error (in the record of "), std::string::npos) << told;
        }
        printReport();
        const std::string saved = settingsBytes();
        MStatus again;
        EXPECT_EQ(open(writeFile("saved.cvc", savedFile()), again), 1) << again.displayText().toUtf8();
        EXPECT_EQ(settingsBytes(), saved) << "what loaded reads back equal";
        EXPECT_EQ(open(writeFile("original.cvc", original), again), 1) << again.displayText().toUtf8();
    }

    struct Layout
    {
        std::string original;
        std::vector<Shape> shapes;
    };
    // The saved file and its damaged layouts.
    Layout layouts()
    {
        Layout out;
        out.original = savedFile();
        const Places p(out.original);
        EXPECT_TRUE(p.s.ok());
        const int viewRoot = p.nth("CorvantaViews");
        const std::vector<int> windowSlots = slotsOf(p, viewRoot);
        EXPECT_GE(windowSlots.size(), 3u);
        if (windowSlots.size() < 3)
            return out;
        const int last = windowSlots.back();
        const int number = p.nth("Number");
        const int text = p.nth("Text", 2);
        EXPECT_LT(number, viewRoot);
        EXPECT_LT(text, viewRoot);
        const int middle = windowSlots[windowSlots.size() / 2];
        out.shapes = {
            {"the last window slot names the slot before it", referenceInPlace(p, last, windowSlots[windowSlots.size() - 2])},
            {"the second window slot names the first slot", referenceInPlace(p, windowSlots[1], windowSlots.front())},
            {"a middle window slot names the view root", referenceInPlace(p, middle, viewRoot)},
            {"the last window slot names the first slot", referenceInPlace(p, last, windowSlots.front())},
            {"the first window slot names a model Number", referenceInPlace(p, windowSlots.front(), number)},
            {"a middle window slot names a model Text", referenceInPlace(p, middle, text)},
        };
        // The first object a window holds, standing for a model object.
        int inner = -1;
        for (std::size_t k = 0; k < windowSlots.size() && inner < 0; ++k)
            for (const auto& item : p.s.items(windowSlots[k]))
                if (item.record >= 0 && inner < 0)
                    inner = item.record;
        EXPECT_GE(inner, 0) << "a window holds an object";
        if (inner >= 0) {
            out.shapes.push_back({"an inner object of a window names a model Number",
                                  referenceInPlace(p, inner, number)});
            out.shapes.push_back({"an inner object of a window names a model Text",
                                  referenceInPlace(p, inner, text)});
        }
        return out;
    }
};

} // namespace

// Before: a slot naming another slot or the view root was owned twice (a bad free
// while opening, or a use after free at the next File > Open or exit); one naming a
// model object deleted that object under the configuration.
TEST_F(WindowLayoutReferences, AReferenceWhereAWindowMustStandIsAFormatErrorOfTheLayout)
{
    populateAll();
    const Layout layout = layouts();
    ASSERT_FALSE(layout.shapes.empty());
    for (const Shape& shape : layout.shapes) {
        expectLayoutRefused(shape.bytes, layout.original, shape.what);
        if (HasFatalFailure())
            return;
    }
}

// As the operator's default configuration: the program starts on the file's
// configuration with its windows reset and says why, and exits cleanly.
TEST_F(WindowLayoutReferences, ADefaultConfigurationWithSuchALayoutStartsAndExits)
{
    const Layout layout = layouts();
    ASSERT_GE(layout.shapes.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        const Shape& shape = layout.shapes[k];
        SCOPED_TRACE(shape.what);
        ASSERT_NO_FATAL_FAILURE(startOnDefaultConfiguration(shape.bytes, u"The window layout of this file could not be read"));
    }
    endStarts();
}
