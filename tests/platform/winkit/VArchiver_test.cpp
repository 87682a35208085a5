/*
 * Checks that values and object graphs come back unchanged through an archive, and that damaged
 * streams and refused saves end in a reported error. The buffer tests write to memory, in places
 * alter the bytes, and read the items back in the order they were written, since an item of
 * another kind is an error. Tests that build or patch bytes rely on the layout: a header, then
 * tagged items, with numbers stored low byte first. The file tests save to a path and then look at
 * the contents, the kind of file, its mode and what else lies in the folder. ArNode::writeVersion
 * is static state shared by the tests, so one that changes it must put it back to 1.
 */
#include "platform/winkit/VArchiver.h"
#include "platform/winkit/VOrdCollect.h"
#include "platform/winkit/VPathString.h"
#include "tests/platform/winkit/VArchiverFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cmath>
#include <algorithm>
#include <csignal>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace archtest {

// Registered below with the abstract form, so that a stream can name a class that is known but of
// which no object can be made. The table of hostile streams uses it by name only.
class ArAbstract : public VObject
{
    CV_CLASS(ArAbstract)
};

// Writes one field and reads two: a class that does not match its record.
class ArGreedy : public VObject
{
    CV_CLASS(ArGreedy)
public:
    long second = -1;
    void putTo(VArchiver& a) override { a.putLong(1); }
    void getFrom(VArchiver& a) override
    {
        a.getLong();
        // The record holds a single long, so this read has to fail at the record's end even when
        // another long follows in the stream.
        second = a.getLong();
    }
};

CV_REGISTER(ArNode, VObject)
CV_REGISTER(ArDerived, ArNode)
CV_REGISTER_ABSTRACT(ArAbstract, VObject)
CV_REGISTER(ArGreedy, VObject)

// A faulty writer: writes itself in full inside its own record.
class ArSelfCopy : public VObject
{
    CV_CLASS(ArSelfCopy)
public:
    // The second argument asks for a full copy although the object is already being written. A
    // plain put would give a reference here and the nesting would stop at once.
    void putTo(VArchiver& a) override { a.putObject(this, 1); }
};
CV_REGISTER(ArSelfCopy, VObject)

} // namespace archtest

using archtest::ArDerived;
using archtest::ArNode;
using archtest::ReadArchive;
using archtest::writeToBuffer;

namespace {

// A small configuration: an owner with three parts that name it as their owner,
// share one child, hold a null link and a link to the owner itself.
std::string sampleArchive()
{
    ArNode owner, shared;
    owner.number = 1;
    owner.label = u"owner";
    owner.name.set(u"Owner");
    shared.number = 99;
    shared.name.set(u"Shared");
    // The nodes are held by pointer so that their addresses stay the same while the vector grows;
    // the links of the owner and of later parts point straight at them.
    std::vector<std::unique_ptr<ArNode>> parts;
    for (int i = 0; i < 3; ++i) {
        auto p = std::make_unique<ArNode>();
        p->number = 10 + i;
        // Gives 0, 0.5 and 1, which a double holds exactly, so the reading test can compare with
        // plain equality.
        p->value = 0.5 * i;
        p->owner = &owner;
        p->name.set(u"Part " + std::u16string(1, static_cast<char16_t>(u'A' + i)));
        // The last link names a part read whole before (a half-read object, such as
        // the owner, is named only as an owner).
        p->links = {&shared, nullptr, parts.empty() ? &shared : parts.back().get()};
        owner.links.push_back(p.get());
        // Moved in last: the links above need parts.back() to be the preceding part still, and p
        // gives up its address once it has been moved from.
        parts.push_back(std::move(p));
    }
    // The nodes must be alive while this runs, since the graph is followed from the owner through
    // raw pointers. The long after it shows whether the reader ends exactly where the graph does.
    return writeToBuffer([&](VArchiver& a) {
        a.putObject(&owner);
        a.putLong(12345);
    });
}

} // namespace

TEST(VArchiver, PrimitiveItemsRoundTripExactly)
{
    // Both ends of the 32-bit range are included, as a long is stored in four bytes whatever its
    // size in memory.
    const std::vector<long> longs = {0, 1, -1, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max(), 32767, -32768};
    // 3.1f widened to double is about 3.0999999046, not 3.1, so a value that went through text or
    // was rounded on the way would show.
    const std::vector<double> doubles = {0.0, -0.0, 1.5, -2.25e-300, std::numeric_limits<double>::infinity(),
                                         static_cast<double>(3.1f), std::numeric_limits<double>::max()};
    // The last two strings test the length: U+1F600 takes two UTF-16 units, and a string of one
    // null character would come back empty if the null ended it.
    const std::vector<std::u16string> strings = {u"", u"Load", u"\u00e4\u00df\u20ac", u"\U0001F600", std::u16string(1, u'\0')};
    std::string bytes = writeToBuffer([&](VArchiver& a) {
        for (long v : longs)
            a.putLong(v);
        for (double v : doubles)
            a.putDouble(v);
        // Kept out of the list because NaN is not equal to itself, so the comparison in the loop
        // below would fail on it.
        a.putDouble(std::nan(""));
        for (const auto& s : strings)
            a.putString(s);
    });
    ReadArchive r(bytes);
    for (long v : longs)
        EXPECT_EQ(r.archiver.getLong(), v);
    for (double v : doubles) {
        double got = r.archiver.getDouble();
        EXPECT_EQ(got, v);
        // Equality alone can't tell -0.0 from 0.0; the sign bit can.
        EXPECT_EQ(std::signbit(got), std::signbit(v));
    }
    EXPECT_TRUE(std::isnan(r.archiver.getDouble()));
    for (const auto& s : strings)
        EXPECT_EQ(r.archiver.getString(), s);
    EXPECT_TRUE(r.archiver.ok());
    EXPECT_TRUE(r.archiver.close());
}

TEST(VArchiver, LongOutsideThirtyTwoBitsFailsTheWrite)
{
    // With a 32-bit long no value lies outside the range, and adding 1 to 2147483647 below would
    // itself overflow.
    if (sizeof(long) <= 4)
        GTEST_SKIP() << "long is 32 bits here";
    VArchiver a;
    a.openBufferForWrite();
    a.putLong(static_cast<long>(std::numeric_limits<std::int32_t>::max()) + 1);
    EXPECT_FALSE(a.ok());
    EXPECT_FALSE(a.close());
}

TEST(VArchiver, ObjectsNestingWithoutEndFailTheWrite)
{
    archtest::ArSelfCopy self;
    VArchiver a;
    a.openBufferForWrite();
    // Each putTo starts another full copy of the same object, so only a limit in the archiver ends
    // the recursion. It has to end as a failed write and not as an exhausted stack.
    a.putObject(&self);
    EXPECT_FALSE(a.ok());
    EXPECT_FALSE(a.close());
}

TEST(VArchiver, SharedObjectsCyclesNullsAndCheckMarksComeBackAsOneGraph)
{
    ReadArchive r(sampleArchive());
    auto* owner = cvCast<ArNode>(r.archiver.getObject());
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(r.archiver.getLong(), 12345);
    ASSERT_TRUE(r.archiver.ok()) << std::string(r.archiver.error().text.begin(), r.archiver.error().text.end());

    EXPECT_EQ(owner->number, 1);
    EXPECT_EQ(owner->label, u"owner");
    EXPECT_EQ(owner->name.str(), u"Owner");
    EXPECT_TRUE(owner->checkMarkOk);
    ASSERT_EQ(owner->links.size(), 3u);
    auto* first = cvCast<ArNode>(owner->links[0]);
    ASSERT_NE(first, nullptr);
    VObject* shared = first->links[0];
    ASSERT_NE(shared, nullptr);
    for (int i = 0; i < 3; ++i) {
        auto* part = cvCast<ArNode>(owner->links[static_cast<std::size_t>(i)]);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->number, 10 + i);
        EXPECT_EQ(part->value, 0.5 * i);
        EXPECT_EQ(part->owner, owner) << "a part's reference to its owner, read while the owner was being read";
        EXPECT_TRUE(part->checkMarkOk) << "the check mark resolves to the part's own name member";
        ASSERT_EQ(part->links.size(), 3u);
        EXPECT_EQ(part->links[0], shared) << "one shared object, not copies";
        EXPECT_EQ(part->links[1], nullptr);
        // Part 0 has no part before it and links to the shared child again; part 1 links to part 0
        // and part 2 to part 1.
        EXPECT_EQ(part->links[2], i == 0 ? shared : owner->links[static_cast<std::size_t>(i - 1)]);
    }
    EXPECT_EQ(cvCast<ArNode>(shared)->number, 99);
    // Owner, three parts and the shared child were made; names were read in place.
    EXPECT_EQ(r.archiver.createdObjects().size(), 5u);
}

TEST(VArchiver, ReadingIntoAMemberRegistersThatMember)
{
    ArNode holder;
    VPathString marker(u"Corvanta 2.0 Model Class Header");
    std::string bytes = writeToBuffer([&](VArchiver& a) {
        a.putObject(&marker);
        a.putObject(&marker); // a reference
    });
    ReadArchive r(bytes);
    VPathString into;
    // The caller's own object takes the place of a new one and also takes its number in the
    // stream, which is what lets the reference that follows resolve to it.
    EXPECT_EQ(r.archiver.getObject(&into), &into);
    EXPECT_EQ(into.str(), u"Corvanta 2.0 Model Class Header");
    EXPECT_EQ(r.archiver.getObject(), &into) << "the reference is the member itself, not a new object";
    EXPECT_TRUE(r.archiver.createdObjects().empty());
}

TEST(VArchiver, ForcedFullCopyWritesTheObjectAgain)
{
    // One local marker object reused for every section, as the configuration writer does.
    VPathString marker;
    std::string bytes = writeToBuffer([&](VArchiver& a) {
        marker.set(u"putting out constant data");
        a.putObject(&marker, 1);
        marker.set(u"putting out input signal data");
        a.putObject(&marker, 1);
        a.putObject(&marker); // plain: a reference to the latest copy
    });
    ReadArchive r(bytes);
    auto* first = cvCast<VPathString>(r.archiver.getObject());
    auto* second = cvCast<VPathString>(r.archiver.getObject());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->str(), u"putting out constant data");
    EXPECT_EQ(second->str(), u"putting out input signal data");
    // A forced copy takes over as the object that later references mean, so the plain put leads to
    // the second marker and not to the first.
    EXPECT_EQ(r.archiver.getObject(), second);

    // Without the full copy the second marker would only be a reference to the first.
    std::string plain = writeToBuffer([&](VArchiver& a) {
        marker.set(u"one");
        a.putObject(&marker);
        marker.set(u"two");
        a.putObject(&marker);
    });
    ReadArchive p(plain);
    VObject* one = p.archiver.getObject();
    // A reference carries no fields, so the text "two" never reaches the stream and both reads
    // give the one object.
    EXPECT_EQ(p.archiver.getObject(), one);
}

TEST(VArchiver, RefusedVersionIsReportedAndSkippedWithTheStreamAligned)
{
    // The refused record holds the first object of a class and an object that is
    // referred to later: both numberings must stay in step with the writer.
    ArNode node;
    node.number = 5;
    ArDerived hidden;
    VPathString inner(u"inner");
    // The link to itself is written while the node is still being written. The hidden object is
    // the first ArDerived in the stream, so the class is introduced inside a record the reader
    // will skip, and the later derived object depends on that.
    node.links = {&node, &hidden, &inner};
    ArDerived derived;
    derived.extra = 42;
    std::string bytes = writeToBuffer([&](VArchiver& a) {
        // Applies to the node, to the hidden object within it and to the base part of the derived
        // object, because all of them write the version of ArNode. It goes back to 1 before the
        // other items are written.
        ArNode::writeVersion = 2;
        a.putObject(&node);
        a.putObject(&derived);
        ArNode::writeVersion = 1;
        a.putLong(77);
        a.putObject(&derived); // a reference to the refused object
        a.putObject(&inner);   // a reference into the skipped record
        a.putString(u"after");
    });
    ArNode::writeVersion = 1;
    ReadArchive r(bytes);
    auto* readNode = cvCast<ArNode>(r.archiver.getObject());
    ASSERT_NE(readNode, nullptr);
    EXPECT_EQ(readNode->number, 0) << "none of its fields were read";
    auto* readDerived = cvCast<ArDerived>(r.archiver.getObject());
    ASSERT_NE(readDerived, nullptr);
    EXPECT_EQ(readDerived->extra, 0) << "the derived part reads nothing of a refused record";
    EXPECT_EQ(r.archiver.getLong(), 77);
    // A refused object still exists with its default fields and keeps its number, so a later
    // reference finds the same object and not null.
    EXPECT_EQ(r.archiver.getObject(), readDerived);
    EXPECT_EQ(r.archiver.getObject(), nullptr) << "the object inside the skipped record was never made";
    EXPECT_EQ(r.archiver.getString(), u"after");
    EXPECT_TRUE(r.archiver.ok());
    // One refusal for the node and one for the derived object. The hidden object lies in a record
    // that was skipped whole, so it adds none of its own.
    ASSERT_EQ(r.archiver.refusals().size(), 2u);
    EXPECT_EQ(r.archiver.refusals()[0].number, 1);
    EXPECT_EQ(r.archiver.refusals()[0].text, u"Invalid version of object ArNode.");
    EXPECT_EQ(r.archiver.refusals()[1].text, u"Invalid version of object ArNode.");
}

TEST(VArchiver, DerivedClassRefusingItsOwnVersionKeepsTheBasePart)
{
    ArDerived derived;
    derived.number = 8;
    std::string bytes = writeToBuffer([&](VArchiver& a) {
        a.putObject(&derived);
        a.putLong(3);
    });
    // Change the derived version long (the second-to-last long of the record) to 9.
    std::string damaged = bytes;
    // Each of the three trailing longs takes five bytes, a tag and four bytes of value. In a
    // stream of 100 bytes the tag of the version is at 85 and its low byte at 86, so writing 9
    // there changes version 1 to 9. The assertion below stops the test if the layout has moved.
    std::size_t at = damaged.size() - 5 - 5 - 5 + 1; // trailing items: L(version) L(extra) | L(3)
    ASSERT_EQ(damaged[at - 1], 'L');
    damaged[at] = 9;
    ReadArchive r(damaged);
    auto* d = cvCast<ArDerived>(r.archiver.getObject());
    ASSERT_NE(d, nullptr);
    // Only the derived part is refused: the base part was read before it and keeps its 8, while
    // extra stays at its default.
    EXPECT_EQ(d->number, 8);
    EXPECT_EQ(d->extra, 0);
    EXPECT_EQ(r.archiver.getLong(), 3);
    ASSERT_EQ(r.archiver.refusals().size(), 1u);
    EXPECT_EQ(r.archiver.refusals()[0].text, u"Invalid version of object ArDerived.");
}

TEST(VArchiver, EveryTruncationStopsWithFileFormatError)
{
    const std::string bytes = sampleArchive();
    // Stops one byte short of the full stream, which would read without error. The longest prefix
    // holds the whole graph and cuts only the last byte of the closing long, so the long has to be
    // read as well for the fault to appear.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        ReadArchive r(bytes.substr(0, n));
        r.archiver.getObject();
        r.archiver.getLong();
        EXPECT_FALSE(r.archiver.ok()) << "prefix of " << n << " bytes";
        EXPECT_EQ(r.archiver.error().number, VArchiver::fileFormatError);
        // A stream cut within its header says so after the message.
        EXPECT_TRUE(r.archiver.error().text.starts_with(u"File format error")) << "prefix of " << n << " bytes";
        EXPECT_FALSE(r.archiver.close());
    }
}

TEST(VArchiver, CorruptedBytesNeverCrashAndErrorsAreSticky)
{
    const std::string bytes = sampleArchive();
    int failures = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The masks change the lowest bit, the highest bit, all bits, and all but the highest.
        // None is zero, so each round really alters the stream; the tag 'L' (0x4C) with 0x01
        // becomes 'M'.
        for (unsigned char flip : {0x01, 0x80, 0xFF, 0x7F}) {
            std::string damaged = bytes;
            damaged[i] = static_cast<char>(static_cast<unsigned char>(damaged[i]) ^ flip);
            ReadArchive r(damaged);
            r.archiver.getObject();
            r.archiver.getLong();
            // Some damage only changes a field's value and can't be noticed, so a good result is
            // accepted. After an error the reads must give null, 0 and an empty string; the count
            // at the end proves that this branch was reached.
            if (!r.archiver.ok()) {
                ++failures;
                EXPECT_EQ(r.archiver.getObject(), nullptr);
                EXPECT_EQ(r.archiver.getLong(), 0);
                EXPECT_EQ(r.archiver.getString(), u"");
            }
        }
    }
    EXPECT_GT(failures, 0);
}

TEST(VArchiver, HostileStructuresAreRefusedWithoutLargeAllocationsOrDeepRecursion)
{
    // Writing nothing leaves just the header, to which the bodies made by hand are appended.
    auto header = [] { return writeToBuffer([](VArchiver&) {}); };
    auto u32 = [](std::uint32_t v) {
        std::string s;
        // Low byte first, as the stream stores its numbers: 10 becomes the bytes 0A 00 00 00.
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>(v >> (8 * i)));
        return s;
    };
    struct Case
    {
        const char* what;
        std::string body;
        // The fault lies in the stream's own structure, which a walk of the stream
        // finds without the objects' readers (a count is their business).
        bool structural = true;
    };
    std::string deep;
    // 1,000 nested objects, each claiming the rest of the file as its record.
    {
        std::string name = "VOrdCollect";
        std::string inner;
        for (int i = 0; i < 1000; ++i)
            inner = "C" + std::string(1, static_cast<char>(name.size())) + name + u32(0xFFFFFFF0u) + inner;
        deep = inner;
    }
    // A 'C' item is one byte for the length of the class name, the name, four bytes for the length
    // of the record, then the record; 'O' gives a class index in place of the name. In the count
    // case the record length of 10 fits its two longs exactly, so the structure holds and only the
    // count of 1000000000 is wrong. That is why it is marked as not structural.
    const std::vector<Case> cases = {
        {"string longer than the file", "S" + u32(0x7FFFFFFFu)},
        {"record longer than the file", "C" + std::string(1, '\x0b') + "VOrdCollect" + u32(0xFFFFFFFFu)},
        {"reference to an object not yet read", "R" + u32(0)},
        {"class index never defined", "O" + u32(3) + u32(0)},
        {"unknown class", "C" + std::string(1, '\x07') + "NoClass" + u32(0)},
        {"abstract class", "C" + std::string(1, '\x0a') + "ArAbstract" + u32(0)},
        {"class name with odd characters", "C" + std::string(1, '\x03') + "a b" + u32(0)},
        {"unknown tag", "Z"},
        {"count larger than the record", "C" + std::string(1, '\x0b') + "VOrdCollect" + u32(10) + "L" + u32(1) + "L" + u32(1000000000), false},
        {"nesting deeper than the limit", deep},
    };
    for (const Case& c : cases) {
        ReadArchive r(header() + c.body);
        r.archiver.getObject();
        EXPECT_FALSE(r.archiver.ok()) << c.what;
        EXPECT_EQ(r.archiver.error().number, VArchiver::fileFormatError) << c.what;
        if (c.structural) {
            // Walks the same bytes without making the objects, and must come to the same error
            // number as the real read.
            EXPECT_EQ(VArchiver::checkStream(header() + c.body).number, VArchiver::fileFormatError) << c.what;
        }
    }
}

TEST(VArchiver, ItemOfAnotherKindIsAFormatError)
{
    std::string bytes = writeToBuffer([](VArchiver& a) { a.putDouble(1.0); });
    ReadArchive r(bytes);
    EXPECT_EQ(r.archiver.getLong(), 0);
    EXPECT_EQ(r.archiver.error().number, VArchiver::fileFormatError);
}

TEST(VArchiver, TargetOfAnotherClassIsAFormatError)
{
    ArNode node;
    std::string bytes = writeToBuffer([&](VArchiver& a) { a.putObject(&node); });
    ReadArchive r(bytes);
    VPathString wrong;
    EXPECT_EQ(r.archiver.getObject(&wrong), nullptr);
    EXPECT_EQ(r.archiver.error().number, VArchiver::fileFormatError);
}

TEST(VArchiver, ReadingMoreThanTheRecordHoldsIsAFormatError)
{
    archtest::ArGreedy greedy;
    std::string bytes = writeToBuffer([&](VArchiver& a) {
        a.putObject(&greedy);
        // Without the check at the record's end this long would be accepted as the missing field,
        // and the mismatch between class and record would go unnoticed.
        a.putLong(1); // after the record: must not be taken for its second field
    });
    ReadArchive r(bytes);
    r.archiver.getObject();
    EXPECT_EQ(r.archiver.error().number, VArchiver::fileFormatError);
}

TEST(VArchiver, HeaderIsChecked)
{
    std::string good = writeToBuffer([](VArchiver& a) { a.putLong(1); });
    std::string wrongMagic = good;
    wrongMagic[0] = 'X';
    std::string newerVersion = good;
    // Byte 8 belongs to the version number, so the stream claims version 2 while the rest of its
    // header stays valid.
    newerVersion[8] = 2;
    // In turn an empty stream, one cut within the header, one with a wrong first byte and one of a
    // later version. Reading on after the failed open must give 0.
    for (const std::string& bytes : {std::string(), good.substr(0, 5), wrongMagic, newerVersion}) {
        VArchiver a;
        EXPECT_FALSE(a.openBufferForRead(bytes));
        EXPECT_EQ(a.error().number, VArchiver::fileFormatError);
        EXPECT_EQ(a.getLong(), 0);
    }
}

TEST_F(VArchiverFile, WrittenFileReadsBack)
{
    ASSERT_TRUE(writeLongs(7, 3));
    VArchiver a;
    ASSERT_TRUE(a.openForRead(target));
    EXPECT_EQ(a.path().str(), target.str());
    EXPECT_EQ(a.getLong(), 7);
    EXPECT_EQ(a.getLong(), 8);
    EXPECT_EQ(a.getLong(), 9);
    EXPECT_TRUE(a.close());
    EXPECT_EQ(entries(), QStringList{"config.cvc"}) << "no temporary file is left behind";
}

TEST_F(VArchiverFile, MissingFileGivesTheOpeningErrorWithItsReason)
{
    VArchiver a;
    EXPECT_FALSE(a.openForRead(VPathString::fromUtf8(dir.filePath("none.cvc").toStdString())));
    EXPECT_EQ(a.error().number, VArchiver::openFileError);
    // The message says why, in the system's words.
    EXPECT_EQ(a.error().text, u"Error Opening File: No such file or directory");
}

TEST_F(VArchiverFile, FailedWriteKeepsTheOldFile)
{
    ASSERT_TRUE(writeLongs(1, 2));
    const std::string before = contents(target);

    // The file system refuses the write half way: a file-size limit below the stream.
    bool written = true;
    // 10000 longs of five bytes each make a stream of about 50000 bytes, so the limit is met
    // partway through the write.
    underFileSizeLimit([&] { written = writeLongs(100, 10000); });

    EXPECT_FALSE(written);
    EXPECT_EQ(contents(target), before);
    EXPECT_EQ(entries(), QStringList{"config.cvc"});
}

// The system's own reason reaches the operator (here: the file-size limit).
TEST_F(VArchiverFile, AFailedWriteNamesTheSystemsReason)
{
    VArchiver a;
    a.openForWrite(target);
    for (int i = 0; i < 10000; ++i)
        a.putLong(i);
    bool written = true;
    // The limit is in force only during close, because the puts before it don't touch the file.
    // The error has to come from here.
    underFileSizeLimit([&] { written = a.close(); });
    EXPECT_FALSE(written);
    const std::u16string reason = QString::fromLocal8Bit(std::strerror(EFBIG)).toStdU16String();
    EXPECT_NE(a.error().text.find(reason), std::u16string::npos) << QString::fromStdU16String(a.error().text).toStdString();
    // There was no target before this test, so an empty folder means that neither a partial file
    // nor a temporary one stayed behind.
    EXPECT_EQ(entries(), QStringList{});
}

// Only a regular file, or a name not taken yet, is written: a device, a pipe, a
// folder or a link to one of them stays what it is, and the save is refused.
TEST_F(VArchiverFile, OnlyRegularFilesAreWritten)
{
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath("folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString toNull = dir.filePath("null-link.cvc");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), toNull));
    for (const QString& path : {fifo, folder, toNull, QString()}) {
        VArchiver a;
        const bool opened = a.openForWrite(VPathString::fromUtf8(path.toStdString()));
        a.putLong(1);
        // The refusal may come from the open or from the close; either will do, as long as the two
        // together don't report success and an error text is set.
        EXPECT_FALSE(opened && a.close()) << path.toStdString();
        EXPECT_FALSE(a.error().text.empty()) << path.toStdString();
    }
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // lstat looks at the link itself; stat would follow it to the device and could not show that
    // the link had been replaced.
    ASSERT_EQ(::lstat(QFile::encodeName(toNull).constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A link to a configuration keeps being a link: its target takes the new
// contents, with the target's permissions.
TEST_F(VArchiverFile, ALinkToAFileWritesTheFileItNames)
{
    ASSERT_TRUE(writeLongs(1, 1));
    // An unusual mode is set on purpose: a file created afresh under the common umask of 022 would
    // have 0644, so losing the old permissions would show at the end.
    ASSERT_EQ(::chmod(QFile::encodeName(QString::fromStdString(target.toUtf8())).constData(), 0640), 0);
    const QString link = dir.filePath("link.cvc");
    ASSERT_TRUE(QFile::link(QString::fromStdString(target.toUtf8()), link));
    VArchiver a;
    ASSERT_TRUE(a.openForWrite(VPathString::fromUtf8(link.toStdString())));
    a.putLong(42);
    ASSERT_TRUE(a.close());
    struct stat st{};
    ASSERT_EQ(::lstat(QFile::encodeName(link).constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    VArchiver r;
    ASSERT_TRUE(r.openForRead(target));
    EXPECT_EQ(r.getLong(), 42);
    // The mask leaves out the bits for the kind of file, which st_mode holds along with the
    // permissions.
    ASSERT_EQ(::stat(QFile::encodeName(QString::fromStdString(target.toUtf8())).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A read-only configuration is not replaced behind its owner's back (even by the
// superuser, whom the folder would let rename over it): the save is refused with
// the system's reason and the file keeps its contents and its mode.
TEST_F(VArchiverFile, AReadOnlyFileIsRefusedWithTheSystemsReason)
{
    ASSERT_TRUE(writeLongs(1, 2));
    const std::string before = contents(target);
    const QByteArray name = QFile::encodeName(QString::fromStdString(target.toUtf8()));
    ASSERT_EQ(::chmod(name.constData(), 0444), 0);
    EXPECT_FALSE(writeLongs(100, 3));
    EXPECT_EQ(contents(target), before);
    struct stat st{};
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(entries(), QStringList{"config.cvc"}) << "no temporary file is left behind";
    // The save is repeated with an archiver of its own because writeLongs gives back only success
    // or failure, and the error text is needed here.
    VArchiver a;
    a.openForWrite(target);
    a.putLong(1);
    EXPECT_FALSE(a.close());
    const std::u16string reason = QString::fromLocal8Bit(std::strerror(EACCES)).toStdU16String();
    EXPECT_NE(a.error().text.find(reason), std::u16string::npos) << QString::fromStdU16String(a.error().text).toStdString();
}

// A link whose file does not exist yet (or a chain of links) stays a link: the
// save creates the file it names. A loop of links is refused.
TEST_F(VArchiverFile, ADanglingLinkIsWrittenThroughNeverReplaced)
{
    const QString named = dir.filePath("named.cvc");
    const QString first = dir.filePath("first.cvc");
    const QString second = dir.filePath("second.cvc");
    // A relative link is resolved from the folder that holds it, not from the working directory,
    // so the new file must appear beside the link.
    ASSERT_EQ(::symlink("named.cvc", QFile::encodeName(second).constData()), 0); // relative
    ASSERT_EQ(::symlink(QFile::encodeName(second).constData(), QFile::encodeName(first).constData()), 0);
    for (const QString& link : {first, second}) {
        VArchiver a;
        ASSERT_TRUE(a.openForWrite(VPathString::fromUtf8(link.toStdString())));
        a.putLong(7);
        ASSERT_TRUE(a.close()) << link.toStdString();
        struct stat st{};
        ASSERT_EQ(::lstat(QFile::encodeName(link).constData(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link.toStdString();
        VArchiver r;
        ASSERT_TRUE(r.openForRead(VPathString::fromUtf8(named.toStdString())));
        EXPECT_EQ(r.getLong(), 7);
        // Leaves both links dangling again; otherwise the second round would write over an
        // existing file and not test the creation of one.
        ASSERT_TRUE(QFile::remove(named));
    }
    const QString loopA = dir.filePath("loopA.cvc");
    const QString loopB = dir.filePath("loopB.cvc");
    ASSERT_EQ(::symlink("loopB.cvc", QFile::encodeName(loopA).constData()), 0);
    ASSERT_EQ(::symlink("loopA.cvc", QFile::encodeName(loopB).constData()), 0);
    VArchiver a;
    // The result isn't checked here, as in the other refused saves: what counts is that close
    // reports failure and the link is still a link.
    a.openForWrite(VPathString::fromUtf8(loopA.toStdString()));
    a.putLong(1);
    EXPECT_FALSE(a.close());
    struct stat st{};
    ASSERT_EQ(::lstat(QFile::encodeName(loopA).constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(VArchiverFile, ErrorWhileWritingKeepsTheOldFile)
{
    ASSERT_TRUE(writeLongs(1, 2));
    const std::string before = contents(target);
    VArchiver a;
    a.openForWrite(target);
    a.putLong(5);
    a.fail({1, u"the model could not be written"});
    // A put after the failure must neither clear the error nor replace it, so the first message is
    // still there after close.
    a.putLong(6);
    EXPECT_FALSE(a.close());
    EXPECT_EQ(a.error().text, u"the model could not be written");
    EXPECT_EQ(contents(target), before);

    // An archive abandoned without close writes nothing either.
    {
        // The inner block destroys the archiver before the contents are compared, which shows that
        // its destructor doesn't save.
        VArchiver b;
        b.openForWrite(target);
        b.putLong(9);
    }
    EXPECT_EQ(contents(target), before);
}

TEST_F(VArchiverFile, UnwritableTargetReportsFailure)
{
    VArchiver a;
    VPathString inMissingFolder = VPathString::fromUtf8(dir.filePath("no/such/folder/x.cvc").toStdString());
    a.openForWrite(inMissingFolder);
    a.putLong(1);
    EXPECT_FALSE(a.close());
    EXPECT_EQ(a.error().number, 1);
    // rfind with position 0 matches only at the start of the text, so whatever follows the prefix
    // is left open.
    EXPECT_EQ(a.error().text.rfind(u"Error writing file ", 0), 0u);
}

TEST(VOrdCollect, ArchivesItsObjectsWithSharedOnesOnce)
{
    VOrdCollect list;
    VPathString a(u"a"), b(u"b");
    list.add(&a);
    list.add(&b);
    list.add(&a);
    std::string bytes = writeToBuffer([&](VArchiver& w) { w.putObject(&list); });
    ReadArchive r(bytes);
    VOrdCollect read;
    r.archiver.getObject(&read);
    ASSERT_TRUE(r.archiver.ok());
    ASSERT_EQ(read.count(), 3);
    // The first and third entries are one object after reading, as they were before writing,
    // though the list counts both.
    EXPECT_EQ(read.at(0), read.at(2));
    // The objects read are not the local a and b, so the lists can be equal only by what their
    // entries hold.
    EXPECT_TRUE(read.isEqual(&list));
}
