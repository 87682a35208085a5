// Files a hostile user makes from a saved configuration of every object kind, knowing
// the archive's class structure, with the checksum written again: a reference pointed
// at an existing object of another class, an object written in full made into a
// reference to an earlier one, a reference where the record holds a count, records of
// one class swapped, a record's class tag changed. Whatever the file's references
// point at, opening it and letting go of it again (the refusal, File > Open over the
// loaded one, exit) reaches no object that is gone; a file that loads prints.
//
// Each family tries its shapes spread evenly over every place of the file, in parts
// that run side by side; CORVANTA_SHAPES=<n> tries n of each (all of them with a large
// n), and CORVANTA_SHAPES_FROM=<k> starts at the k-th, to look further than the suite
// does.

#include "tests/shell/HostileFixture.h"
#include "tests/support/SweepParts.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>

namespace {

// A family's shapes: how many there are, and the k-th (its bytes and what it is).
struct Family
{
    std::size_t count = 0;
    std::function<Shape(std::size_t)> make;
};

class HostileShapes : public HostileReferences
{
protected:
    void SetUp() override
    {
        HostileReferences::SetUp();
        ASSERT_EQ(EveryKind::populate(*system()), "");
        original = savedFile();
        places.emplace(original);
        ASSERT_TRUE(places->s.ok());
        systemRecord = places->nth("System");
        ASSERT_GE(systemRecord, 0);
        // The records of the model: every record inside the System's.
        for (int i = 0; i < static_cast<int>(places->s.records().size()); ++i)
            if (places->holds(systemRecord, i))
                model.push_back(i);
    }

    const ArchiveSurgery& s() const { return places->s; }
    const ArchiveSurgery::Record& record(int i) const { return s().records()[static_cast<std::size_t>(i)]; }

    // Opens the shape as File > Open does. Refused: the configuration on screen is as it
    // was. Loaded: Print Preview writes its report, then the configuration is let go of
    // by File > Open of the original over it, and again at exit (the configuration
    // released, a new one made). Returns whether it loaded.
    bool openShape(const Shape& shape)
    {
        SCOPED_TRACE(shape.what);
        if (std::getenv("CORVANTA_SHAPES_TRACE"))
            std::fprintf(stderr, "shape: %s\n", shape.what.c_str());
        const std::string bytes = ArchiveSurgery::resealed(shape.bytes);
        const std::string before = settingsBytes();
        RecordingOperator op;
        MStatus status;
        if (open(writeFile("hostile.cvc", bytes), status) != 1) {
            EXPECT_FALSE(status.isOk()) << shape.what;
            EXPECT_EQ(settingsBytes(), before) << shape.what << ": a refused file changed the configuration on screen";
            return false;
        }
        printReport();
        MStatus again;
        EXPECT_EQ(open(writeFile("original.cvc", original), again), 1) << again.displayText().toUtf8();
        // Loaded again and released as the program exits.
        if (open(writeFile("hostile.cvc", bytes), again) == 1) {
            app->releaseConfiguration();
            letGo();
            EXPECT_EQ(app->newConfiguration(&again), 1) << again.displayText().toUtf8();
            EXPECT_EQ(open(writeFile("original.cvc", original), again), 1) << again.displayText().toUtf8();
        }
        return true;
    }

    // Reads the shape, prints what loaded, and opens the original over it.
    void readThenOpenAnother(const Shape& shape)
    {
        SCOPED_TRACE(shape.what);
        RecordingOperator op;
        MStatus status;
        open(writeFile("hostile.cvc", ArchiveSurgery::resealed(shape.bytes)), status);
        printReport();
        EXPECT_EQ(open(writeFile("other.cvc", original), status), 1) << status.displayText().toUtf8();
    }

    // Tries the family's shapes spread evenly over all of them; the count asked for
    // by CORVANTA_SHAPES, or `defaultCount`; of those, the ones `part` takes. Returns
    // how many loaded.
    int tryFamily(const Family& family, std::size_t defaultCount, const SweepPart& part)
    {
        std::size_t wanted = defaultCount;
        if (const char* n = std::getenv("CORVANTA_SHAPES"))
            wanted = static_cast<std::size_t>(std::strtoul(n, nullptr, 10));
        std::size_t from = 0;
        if (const char* k = std::getenv("CORVANTA_SHAPES_FROM"))
            from = static_cast<std::size_t>(std::strtoul(k, nullptr, 10));
        wanted = std::min(wanted, family.count);
        EXPECT_GT(family.count, 0u);
        int loaded = 0;
        for (std::size_t n = from; n < wanted; ++n) {
            if (!part.takes(n))
                continue;
            const std::size_t k = wanted == family.count ? n : n * family.count / wanted;
            if (openShape(family.make(k)))
                ++loaded;
            if (HasFailure())
                break;
        }
        return loaded;
    }

    std::string describe(int i) const { return places->className(i) + " record " + std::to_string(i); }

    // Every reference of the model, each pointed at the first record of every other
    // class of the model.
    Family retargeted() const
    {
        std::vector<std::pair<int, ArchiveSurgery::Item>> refs;
        for (int i : model)
            for (const auto& it : s().items(i))
                if (it.tag == 'R')
                    refs.emplace_back(i, it);
        std::vector<int> targets;
        std::set<std::string> seen;
        for (int i : model)
            if (seen.insert(places->className(i)).second)
                targets.push_back(i);
        Family f;
        f.count = refs.size() * targets.size();
        f.make = [this, refs, targets](std::size_t k) {
            const auto& [holder, it] = refs[k / targets.size()];
            const int target = targets[k % targets.size()];
            return Shape{describe(holder) + ": its reference to " + describe(static_cast<int>(it.value)) +
                             " pointed at " + describe(target),
                         s().withValue(it.start, static_cast<std::uint32_t>(target))};
        };
        return f;
    }

    // Every object written in full in the model made into a reference to each earlier
    // record of its class, and to the record just before it.
    Family madeReferences() const
    {
        std::vector<std::pair<int, int>> pairs; // (record in full, record it now names)
        for (int i : model) {
            if (record(i).parent < 0)
                continue;
            for (int j : model)
                if (j < i && places->className(j) == places->className(i) && !places->holds(j, i))
                    pairs.emplace_back(i, j);
            if (i > 0 && !places->holds(i - 1, i))
                pairs.emplace_back(i, i - 1);
        }
        Family f;
        f.count = pairs.size();
        f.make = [this, pairs](std::size_t k) { return madeReference(pairs[k].first, pairs[k].second); };
        return f;
    }

    // Record i, written in full, made into a reference to record j.
    Shape madeReference(int i, int j) const
    {
        const auto& r = record(i);
        return Shape{describe(i) + " made into a reference to " + describe(j),
                     s().replaced(r.parent, r.start, r.end, ArchiveSurgery::reference(static_cast<std::uint32_t>(j)))};
    }

    // Every long of the model (a count, a version, a number) replaced by a reference to
    // each earlier record of a few classes: the first records of the model in turn.
    Family referencesAtCounts() const
    {
        std::vector<std::pair<int, ArchiveSurgery::Item>> longs;
        for (int i : model)
            for (const auto& it : s().items(i))
                if (it.tag == 'L')
                    longs.emplace_back(i, it);
        std::vector<int> targets;
        std::set<std::string> seen;
        for (int i : model)
            if (seen.insert(places->className(i)).second)
                targets.push_back(i);
        Family f;
        f.count = longs.size() * targets.size();
        f.make = [this, longs, targets](std::size_t k) {
            const auto& [holder, it] = longs[k / targets.size()];
            const int target = targets[k % targets.size()];
            return Shape{describe(holder) + ": a reference to " + describe(target) + " in place of the long " +
                             std::to_string(static_cast<std::int32_t>(it.value)) + " at byte " + std::to_string(it.start),
                         places->replacedItem(holder, it, ArchiveSurgery::reference(static_cast<std::uint32_t>(target)))};
        };
        return f;
    }

    // Every two sibling records of one class in the model swapped.
    Family swappedRecords() const
    {
        std::vector<std::pair<int, int>> pairs;
        for (int i : model)
            for (int j : model)
                if (i < j && s().siblings(i, j) && places->className(i) == places->className(j))
                    pairs.emplace_back(i, j);
        Family f;
        f.count = pairs.size();
        f.make = [this, pairs](std::size_t k) {
            const auto [i, j] = pairs[k];
            return Shape{describe(i) + " and " + describe(j) + " swapped", s().swapped(i, j)};
        };
        return f;
    }

    // Every record of the model whose class tag names a class of the stream, given each
    // other class the stream names.
    Family changedClassTags() const
    {
        std::vector<int> tagged;
        for (int i : model)
            if (s().bytes()[record(i).start] == 'O')
                tagged.push_back(i);
        std::vector<std::string> classes;
        for (int i : model)
            if (std::find(classes.begin(), classes.end(), places->className(i)) == classes.end())
                classes.push_back(places->className(i));
        Family f;
        f.count = tagged.size() * classes.size();
        f.make = [this, tagged, classes](std::size_t k) {
            const int i = tagged[k / classes.size()];
            const std::string& cls = classes[k % classes.size()];
            return Shape{describe(i) + " tagged as " + cls,
                         s().withValue(record(i).start, static_cast<std::uint32_t>(s().classNumber(cls)))};
        };
        return f;
    }

    // Shapes that reached released objects before every object had one owner: an
    // object written in full made into a reference to an earlier one another owner
    // holds, so that both would delete it. Each record is named by its class, its
    // order among the file's records of that class (from 0) and the class holding it.
    std::vector<Shape> pinnedShapes() const
    {
        struct Pin
        {
            const char* cls;
            int made;
            const char* madeHolder;
            int named;
            const char* namedHolder;
        };
        const Pin pins[] = {
            // A slot's input naming the input the System holds on its own.
            {"InputSignal", 5, "SystemInputSignal", 0, "System"},
            // A list of the System naming a control mode's list.
            {"MutexGenList", 44, "System", 37, "ControlMode"},
        };
        std::vector<Shape> shapes;
        for (const Pin& pin : pins) {
            const int made = places->nth(pin.cls, pin.made);
            const int named = places->nth(pin.cls, pin.named);
            EXPECT_EQ(places->className(record(made).parent), pin.madeHolder) << pin.cls << " " << pin.made;
            EXPECT_EQ(places->className(record(named).parent), pin.namedHolder) << pin.cls << " " << pin.named;
            shapes.push_back(madeReference(made, named));
        }
        return shapes;
    }

    std::string original;
    std::optional<Places> places;
    int systemRecord = -1;
    std::vector<int> model;
};

// A family's shapes in parts that run side by side.
class HostileShapeFamilies : public HostileShapes, public ::testing::WithParamInterface<SweepPart>
{
};
INSTANTIATE_TEST_SUITE_P(Sweep, HostileShapeFamilies, ::testing::ValuesIn(SweepPart::all(3)),
                         SweepPart::Name());

} // namespace

TEST_P(HostileShapeFamilies, AReferencePointedAtAnObjectOfAnotherClassIsReleasedSafely)
{
    tryFamily(retargeted(), 60, GetParam());
}

TEST_P(HostileShapeFamilies, AnObjectMadeIntoAReferenceToAnEarlierOneIsReleasedSafely)
{
    tryFamily(madeReferences(), 60, GetParam());
}

// An object named by a second owner (a slot naming the System's own input, a System
// list naming a mode's): one owner lets it go, whether the file is refused or loads,
// and File > Open over it and the exit reach nothing gone.
TEST_F(HostileShapes, AnObjectNamedByASecondOwnerIsReleasedSafely)
{
    for (const Shape& shape : pinnedShapes())
        openShape(shape);
}

TEST_P(HostileShapeFamilies, AReferenceWhereTheRecordHoldsACountIsReleasedSafely)
{
    tryFamily(referencesAtCounts(), 60, GetParam());
}

TEST_P(HostileShapeFamilies, RecordsOfOneClassSwappedAreReleasedSafely)
{
    tryFamily(swappedRecords(), 60, GetParam());
}

TEST_P(HostileShapeFamilies, ARecordWithAnotherClassTagIsReleasedSafely)
{
    tryFamily(changedClassTags(), 60, GetParam());
}

// The release order: one shape of each family after another, each read and then let go
// of as File > Open of another file does, the program holding what it read last when it
// exits. Whatever the shapes' references pointed at, every object is released once.
TEST_F(HostileShapes, EachShapeReadThenAnotherFileOpenedAndTheProgramExitsReleasesSafely)
{
    const Family families[] = {retargeted(), madeReferences(), referencesAtCounts(), swappedRecords(),
                               changedClassTags()};
    // The shapes that reached released objects first, each read and let go of.
    for (const Shape& shape : pinnedShapes())
        readThenOpenAnother(shape);
    constexpr std::size_t kEach = 6;
    for (std::size_t n = 0; n < kEach && !HasFailure(); ++n)
        for (const Family& family : families)
            readThenOpenAnother(family.make((2 * n + 1) * family.count / (2 * kEach)));
    // The last shape that loads stays on screen as the program exits (TearDown).
    for (const Family& family : families)
        for (std::size_t k = 0; k < family.count; k += family.count / 7 + 1) {
            RecordingOperator op;
            MStatus status;
            const Shape shape = family.make(k);
            if (open(writeFile("hostile.cvc", ArchiveSurgery::resealed(shape.bytes)), status) == 1)
                return;
        }
}

// A report names what an object holds: a configuration whose references lead back to
// an object being written (a channel listed among its own compensators) writes that
// object once and ends, whatever the lists hold. Before: Print Preview recursed until
// the stack ran out.
TEST_F(HostileShapes, APrintPreviewWhoseReferencesLeadBackEnds)
{
    System& s = *system();
    auto* holder = cvCast<SystemControlChannel>(s.channelHardwareList->getItemAt(0));
    ASSERT_NE(holder, nullptr);
    auto* channel = cvCast<ControllerCtrlChan>(holder->getHeldChannel());
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(channel->validCompensators, nullptr);
    // The channel among its own compensators.
    channel->validCompensators->addItem(Text(u"Loop"), channel);
    KRMPort port;
    auto* preview = cvCast<CVConfigPreview>(views()->viewModelAt(ShellSlots::ConfigPreview));
    ASSERT_NE(preview, nullptr);
    preview->printReport(port);
    std::size_t named = 0;
    for (const ReportWriter::Line& line : port.lines())
        if (line.text == channel->getName())
            ++named;
    EXPECT_GE(named, 1u);
    EXPECT_LE(named, 3u) << "the channel's lines are written a bounded number of times";
    channel->validCompensators->removeItem(channel);
}
