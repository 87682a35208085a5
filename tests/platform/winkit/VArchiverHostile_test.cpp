// The archiver against hostile files: objects deleted or taken over while a stream
// is read, records of a class their place does not hold, the seal of a file and what
// is not a regular file, objects read under several numbers and streams of many.

#include "platform/winkit/VArchiver.h"
#include "tests/platform/winkit/VArchiverFixture.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using archtest::ArDerived;
using archtest::ArNode;
using archtest::ReadArchive;
using archtest::writeToBuffer;

namespace archtest {

// Reads a part, then gives it up and deletes it, as a holder whose record is refused
// deletes what it had read; the part's number stays in the stream.
class ArDropper : public VObject
{
    CV_CLASS(ArDropper)
public:
    VObject* part = nullptr;
    void putTo(VArchiver& a) override { a.putObject(part); }
    void getFrom(VArchiver& a) override { delete a.getObject(); }
};
CV_REGISTER(ArDropper, VObject)

// Counts the instances made, to show a refused class is never made.
class ArCounted : public VObject
{
    CV_CLASS(ArCounted)
public:
    static inline int made = 0;
    ArCounted() { ++made; }
};
CV_REGISTER(ArCounted, VObject)

} // namespace archtest

TEST(VArchiverHostile, AReferenceToAnObjectDeletedWhileReadingIsAFormatError)
{
    archtest::ArDropper dropper;
    ArNode part;
    dropper.part = &part;
    // The part is written inside the dropper's record, then named again after it.
    const std::string bytes = writeToBuffer([&](VArchiver& a) {
        a.putObject(&dropper);
        a.putObject(&part);
    });
    ReadArchive r(bytes);
    VObject* read = r.archiver.getObject();
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(r.archiver.ok());
    const auto& made = r.archiver.createdObjects();
    EXPECT_EQ(std::count(made.begin(), made.end(), nullptr), 1) << "the deleted part is no longer the stream's";
    // Before: the stream handed out the deleted part.
    EXPECT_EQ(r.archiver.getObject(), nullptr);
    EXPECT_EQ(r.archiver.error().number, VArchiver::fileFormatError);
}

TEST(VArchiver, ObjectsDeletedWhileReadingLeaveOnlyTheirOwnPlacesInTheCreatedList)
{
    // Five top-level nodes; the second and fourth are deleted while the stream is
    // still read, and a node made after that may take a deleted one's address.
    std::vector<ArNode> nodes(6);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i].number = static_cast<long>(i);
    const std::string bytes = writeToBuffer([&](VArchiver& a) {
        for (ArNode& node : nodes)
            a.putObject(&node);
    });
    ReadArchive r(bytes);
    std::vector<VObject*> read;
    for (int i = 0; i < 4; ++i)
        read.push_back(r.archiver.getObject());
    delete read[1];
    delete read[3];
    read.push_back(r.archiver.getObject());
    read.push_back(r.archiver.getObject());
    ASSERT_TRUE(r.archiver.ok());
    const std::vector<VObject*> expected{read[0], nullptr, read[2], nullptr, read[4], read[5]};
    EXPECT_EQ(r.archiver.createdObjects(), expected);
    for (std::size_t i : {0u, 2u, 4u, 5u})
        EXPECT_EQ(cvCast<ArNode>(read[i])->number, static_cast<long>(i));
    // A node made at a deleted one's address is the stream's like any other: deleted
    // in turn, it leaves its own place empty, not the old one's.
    delete read[5];
    EXPECT_EQ(r.archiver.createdObjects()[5], nullptr);
    EXPECT_EQ(r.archiver.createdObjects()[4], read[4]);
}

TEST(VArchiverHostile, AnObjectReadInPlaceIsNeverTakenOverByAReader)
{
    // A node whose record holds its name in place, then a made node, then references
    // to both, as a damaged file with shifted references names them where an owner
    // reads: the made one may be taken, the part of another object may not.
    ArNode holder;
    holder.name = VPathString(u"held");
    ArNode loose;
    const std::string bytes = writeToBuffer([&](VArchiver& a) {
        a.putObject(&holder);
        a.putObject(&loose);
        a.putObject(&loose);
        a.putObject(&holder.name);
    });
    ReadArchive r(bytes);
    auto* read = cvCast<ArNode>(r.archiver.getObject());
    ASSERT_NE(read, nullptr);
    VObject* made = r.archiver.getObject();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(r.archiver.getObject(), made);
    EXPECT_TRUE(VArchiver::mayTakeOver(made));
    EXPECT_TRUE(VArchiver::mayTakeOver(&holder)) << "an object no stream knows is its owner's business";
    EXPECT_TRUE(r.archiver.ok());
    VObject* part = r.archiver.getObject();
    ASSERT_EQ(part, &read->name) << "a reference to a member gives the member";
    // Before: the owner took the member and deleted it ("free(): invalid pointer").
    EXPECT_FALSE(VArchiver::mayTakeOver(part));
    EXPECT_EQ(r.archiver.error().number, VArchiver::fileFormatError);
}

// A reader takes charge of a read object once; the charge ends with the object, so
// that an object made later at the same address (the allocator reuses freed memory)
// can be taken again. Before, a deleted object stayed in charge and the next reader
// to get that address dropped what it read (a mode's list of external sources went
// missing, now and then, depending on the heap).
TEST(VArchiverHostile, AnObjectIsInChargeOnceAndUntilItGoes)
{
    auto* first = new ArNode;
    EXPECT_TRUE(VArchiver::takeCharge(first));
    EXPECT_FALSE(VArchiver::takeCharge(first)) << "a second reference to it is not taken twice";
    const VObject* address = first;
    delete first;
    EXPECT_FALSE(VArchiver::isInCharge(address));
    auto* second = new ArNode;
    EXPECT_TRUE(VArchiver::takeCharge(second));
    VArchiver::releaseCharge(second);
    EXPECT_FALSE(VArchiver::isInCharge(second));
    EXPECT_TRUE(VArchiver::takeCharge(second));
    delete second;
    EXPECT_FALSE(VArchiver::takeCharge(nullptr));
}

// Configurations come and go for as long as the program runs: the objects still in
// charge stay so while thousands of others are taken and go around them (the table
// of the charge is rebuilt at the size of what it holds, again and again).
TEST(VArchiverHostile, ObjectsStayInChargeWhileThousandsComeAndGoAroundThem)
{
    std::vector<std::unique_ptr<ArNode>> kept;
    for (int i = 0; i < 100; ++i) {
        kept.push_back(std::make_unique<ArNode>());
        ASSERT_TRUE(VArchiver::takeCharge(kept.back().get()));
    }
    for (int round = 0; round < 40; ++round) {
        std::vector<std::unique_ptr<ArNode>> passing;
        for (int i = 0; i < 500; ++i) {
            passing.push_back(std::make_unique<ArNode>());
            ASSERT_TRUE(VArchiver::takeCharge(passing.back().get()));
        }
        for (std::size_t i = 0; i < passing.size(); i += 2)
            VArchiver::releaseCharge(passing[i].get());
        for (std::size_t i = 0; i < passing.size(); ++i)
            ASSERT_EQ(VArchiver::isInCharge(passing[i].get()), i % 2 == 1);
    }
    for (const auto& node : kept)
        EXPECT_TRUE(VArchiver::isInCharge(node.get()));
    for (auto& node : kept) {
        const VObject* address = node.get();
        node.reset();
        EXPECT_FALSE(VArchiver::isInCharge(address));
    }
}

TEST(VArchiverHostile, APlaceTakesOnlyItsOwnClassAndAnotherIsNeverMade)
{
    archtest::ArCounted counted;
    ArNode node;
    ArDerived derived;
    struct Case
    {
        const char* what;
        std::function<void(VArchiver&)> write;
        bool accepted;
    } cases[] = {
        {"the class itself", [&](VArchiver& a) { a.putObject(&node); }, true},
        {"a derived class", [&](VArchiver& a) { a.putObject(&derived); }, true},
        {"a null object", [&](VArchiver& a) { a.putObject(nullptr); }, true},
        {"another class", [&](VArchiver& a) { a.putObject(&counted); }, false},
        {"a reference to another class",
         [&](VArchiver& a) {
             a.putObject(&counted);
             a.putObject(&counted);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = writeToBuffer(c.write);
        archtest::ArCounted::made = 0;
        ReadArchive r(bytes);
        if (std::string(c.what) == "a reference to another class")
            r.archiver.getObject(); // the first occurrence, read where any class may stand
        const int madeBefore = archtest::ArCounted::made;
        VObject* read = r.archiver.getObjectAs<ArNode>();
        EXPECT_EQ(r.archiver.ok(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(read, nullptr);
            EXPECT_EQ(r.archiver.error().number, VArchiver::fileFormatError);
            EXPECT_EQ(archtest::ArCounted::made, madeBefore) << "a refused class was made";
        }
    }
}

TEST_F(VArchiverFile, AFileCarriesAChecksumAndAnyChangedByteIsRefused)
{
    ASSERT_TRUE(writeLongs(7, 3));
    const std::string sealed = contents(target);
    ASSERT_EQ(static_cast<unsigned char>(sealed[8]), VArchiver::sealedFormat);
    // Every single changed byte, the checksum's own included, is refused.
    for (std::size_t at = 0; at < sealed.size(); ++at) {
        for (unsigned char flip : {0x01, 0x80}) {
            std::string damaged = sealed;
            damaged[at] = static_cast<char>(damaged[at] ^ flip);
            VArchiver a;
            EXPECT_FALSE(a.openBufferForRead(damaged)) << "byte " << at;
            EXPECT_EQ(a.error().number, VArchiver::fileFormatError);
            EXPECT_TRUE(VArchiver::checkStream(damaged)) << "byte " << at;
        }
    }
    // Cut short by any number of bytes: refused too.
    for (std::size_t keep = 0; keep < sealed.size(); ++keep) {
        VArchiver a;
        EXPECT_FALSE(a.openBufferForRead(sealed.substr(0, keep))) << keep;
    }
    // A stream of the first format, without a checksum, still reads.
    const std::string unsealed = writeToBuffer([](VArchiver& a) { a.putLong(7); });
    ASSERT_EQ(static_cast<unsigned char>(unsealed[8]), VArchiver::unsealedFormat);
    VArchiver old;
    ASSERT_TRUE(old.openBufferForRead(unsealed));
    EXPECT_EQ(old.getLong(), 7);
    // A sealed memory stream is the same as the file.
    VArchiver memory;
    memory.openBufferForWrite(true);
    for (long v : {7, 8, 9})
        memory.putLong(v);
    ASSERT_TRUE(memory.close());
    EXPECT_EQ(memory.buffer(), sealed);
}

// A save's check walks the whole stream and makes none of its objects: a sound stream
// of shared objects, references and nested records passes, and nothing was made.
// A stream of the older format (no checksum) that ends in a checksum of the bytes before
// it is a sealed file whose format byte was changed (the checksum then covers the bytes
// as they were) or one made to look older (a checksum of the bytes as they stand): read
// as the older format, its checksum would be taken as items and the file's damage never
// seen. It is refused as damaged, by file and from memory.
TEST_F(VArchiverFile, AFileWhoseFormatByteSaysTheOlderFormatButEndsInItsChecksumIsRefused)
{
    ASSERT_TRUE(writeLongs(7, 3));
    const std::string sealed = contents(target);
    ASSERT_EQ(static_cast<unsigned char>(sealed[8]), VArchiver::sealedFormat);
    // The standard CRC-32, bit by bit.
    auto crc = [](const std::string& bytes) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (const char byte : bytes) {
            c ^= static_cast<std::uint8_t>(byte);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        c ^= 0xFFFFFFFFu;
        std::string out;
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((c >> (8 * i)) & 0xFFu));
        return out;
    };
    std::string byteChanged = sealed;
    byteChanged[8] = static_cast<char>(VArchiver::unsealedFormat);
    std::string resealedOlder = byteChanged.substr(0, byteChanged.size() - 4);
    resealedOlder += crc(resealedOlder);
    for (const std::string& bytes : {byteChanged, resealedOlder}) {
        SCOPED_TRACE(&bytes == &byteChanged ? "the format byte changed" : "sealed as it stands");
        {
            QFile f(QString::fromStdString(target.toUtf8()));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        }
        VArchiver fromFile;
        EXPECT_FALSE(fromFile.openForRead(target));
        EXPECT_EQ(fromFile.error().number, VArchiver::fileFormatError);
        EXPECT_NE(fromFile.error().text.find(u"format byte was changed"), std::u16string::npos);
        VArchiver fromMemory;
        EXPECT_FALSE(fromMemory.openBufferForRead(bytes));
        EXPECT_EQ(fromMemory.error().number, VArchiver::fileFormatError);
    }

    // A stream of the older format whose last bytes are no checksum of the rest still reads.
    const std::string unsealed = writeToBuffer([](VArchiver& a) {
        for (long v : {7, 8, 9})
            a.putLong(v);
    });
    VArchiver old;
    ASSERT_TRUE(old.openBufferForRead(unsealed));
    EXPECT_EQ(old.getLong(), 7);
    EXPECT_EQ(old.getLong(), 8);
    EXPECT_EQ(old.getLong(), 9);
    EXPECT_TRUE(old.ok());
}

TEST(VArchiverHostile, AWholeStreamIsCheckedWithoutMakingAnyOfItsObjects)
{
    using archtest::ArCounted;
    ArCounted shared;
    ArCounted other;
    ArNode root;
    ArNode child;
    child.owner = &root;
    child.links = {&shared, &other};
    root.links = {&child, &shared, nullptr};
    VArchiver out;
    out.openBufferForWrite(true);
    out.putObject(&root);
    out.putObject(&shared);
    ASSERT_TRUE(out.close());
    const int madeBefore = ArCounted::made;
    EXPECT_FALSE(VArchiver::checkStream(out.buffer()));
    EXPECT_EQ(ArCounted::made, madeBefore);
}

TEST_F(VArchiverFile, OnlyRegularFilesAreReadAndNothingWaitsOrGrows)
{
    ASSERT_TRUE(writeLongs(7, 1));
    const std::string fifo = dir.filePath("pipe.cvc").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string toZero = dir.filePath("zero.cvc").toStdString();
    ASSERT_EQ(::symlink("/dev/zero", toZero.c_str()), 0);
    const std::string toGood = dir.filePath("link.cvc").toStdString();
    ASSERT_EQ(::symlink(target.toUtf8().c_str(), toGood.c_str()), 0);
    struct Case
    {
        std::string path;
        bool readable;
    } cases[] = {
        {fifo, false},                         // before: blocked for good
        {toZero, false},                       // before: read until memory ran out
        {dir.path().toStdString(), false},     // a folder
        {"/dev/null", false},                  // a device that is empty
        {toGood, true},                        // a link to a regular file is that file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        VArchiver a;
        EXPECT_EQ(a.openForRead(VPathString::fromUtf8(c.path)), c.readable);
        if (!c.readable) {
            EXPECT_TRUE(a.error().isError());
            // A folder is told as what it is, in the system's words.
            const std::u16string why = c.path == dir.path().toStdString() ? u"Is a directory" : u"regular";
            EXPECT_NE(a.error().text.find(why), std::u16string::npos);
        } else {
            EXPECT_EQ(a.getLong(), 7);
        }
    }
}

// A member read in full twice (the writer's forced copies of one marker) takes two
// numbers; destroyed while the stream is read, it is forgotten under both, so that
// neither reference hands out the deleted object.
TEST(VArchiverHostile, AnObjectReadUnderSeveralNumbersIsForgottenUnderEach)
{
    VPathString marker;
    const std::string bytes = writeToBuffer([&](VArchiver& a) {
        marker.set(u"first");
        a.putObject(&marker, 1);
        marker.set(u"second");
        a.putObject(&marker, 1);
        a.putObject(&marker); // a reference to the second copy
    });
    // A reference to the first copy (number 0): the writer names only the newest.
    std::string toFirst = bytes;
    toFirst[toFirst.size() - 4] = '\0';
    for (const std::string& stream : {bytes, toFirst}) {
        ReadArchive r(stream);
        auto into = std::make_unique<VPathString>();
        ASSERT_EQ(r.archiver.getObject(into.get()), into.get());
        ASSERT_EQ(r.archiver.getObject(into.get()), into.get());
        EXPECT_EQ(into->str(), u"second");
        into.reset();
        EXPECT_EQ(r.archiver.getObject(), nullptr);
        EXPECT_EQ(r.archiver.error().number, VArchiver::fileFormatError);
    }
}

// Thousands of objects, far more than the stream's size suggests (records with
// nothing in them): the tables grow while the stream is read, and every object
// stays known under its own number, a deleted one as deleted.
TEST(VArchiverHostile, ManySmallObjectsStayKnownWhileTheTablesGrow)
{
    constexpr std::size_t count = 5000;
    std::vector<std::unique_ptr<VObject>> objects;
    for (std::size_t i = 0; i < count; ++i)
        objects.push_back(std::make_unique<VObject>());
    // Each object in full, then a reference to each one that is kept (every third
    // one is deleted while the stream is read), then one to a deleted one.
    const std::string bytes = writeToBuffer([&](VArchiver& a) {
        for (auto& o : objects)
            a.putObject(o.get());
        for (std::size_t i = 0; i < count; ++i)
            if (i % 3 != 0)
                a.putObject(objects[i].get());
        a.putObject(objects[count / 2 / 3 * 3].get());
    });
    ReadArchive r(bytes);
    std::vector<VObject*> read;
    for (std::size_t i = 0; i < count; ++i)
        read.push_back(r.archiver.getObject());
    ASSERT_TRUE(r.archiver.ok());
    for (std::size_t i = 0; i < count; i += 3) {
        delete read[i];
        read[i] = nullptr;
    }
    EXPECT_EQ(r.archiver.createdObjects(), read);
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 3 != 0) {
            ASSERT_EQ(r.archiver.getObject(), read[i]) << i;
        }
    }
    ASSERT_TRUE(r.archiver.ok());
    EXPECT_EQ(r.archiver.getObject(), nullptr);
    EXPECT_EQ(r.archiver.error().number, VArchiver::fileFormatError);
}

// The checksum is the CRC-32 of zip and PNG, worked out here a bit at a time, for
// streams that end anywhere within the eight bytes the reader takes a step.
TEST(VArchiver, TheSealIsTheStandardCrc32OfTheStream)
{
    auto bitwise = [](const std::string& data) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (unsigned char byte : data) {
            c ^= byte;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return c ^ 0xFFFFFFFFu;
    };
    ASSERT_EQ(bitwise("123456789"), 0xCBF43926u); // the check value of this CRC
    for (std::size_t length = 0; length < 24; ++length) {
        SCOPED_TRACE(length);
        // A string of length / 2 units, and a null item (one byte) for odd lengths.
        const std::u16string text(length / 2, u'\x00e9');
        VArchiver a;
        a.openBufferForWrite(true);
        a.putString(text);
        if (length % 2)
            a.putObject(nullptr);
        ASSERT_TRUE(a.close());
        const std::string& sealed = a.buffer();
        const std::string body = sealed.substr(0, sealed.size() - 4);
        std::uint32_t stored = 0;
        for (std::size_t i = 0; i < 4; ++i)
            stored |= static_cast<std::uint32_t>(static_cast<unsigned char>(sealed[body.size() + i])) << (8 * i);
        EXPECT_EQ(stored, bitwise(body));
        VArchiver back;
        ASSERT_TRUE(back.openBufferForRead(sealed));
        EXPECT_EQ(back.getString(), text);
        if (length % 2) {
            EXPECT_EQ(back.getObject(), nullptr);
        }
        EXPECT_TRUE(back.ok());
    }
}

TEST(VArchiverHostile, AnObjectStillBeingReadIsNamedOnlyAsTheOwnerOfWhatItHolds)
{
    // A parent whose link is a child naming it: as its owner (read), or as a link of
    // its own while the parent's record is still open (a half-made object: refused).
    struct Case
    {
        const char* what;
        bool childLinksParent;
        bool accepted;
    } cases[] = {
        {"the child names the parent as its owner", false, true},
        {"the child links the parent still being read", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArNode parent;
        ArNode child;
        child.owner = &parent;
        if (c.childLinksParent)
            child.links.push_back(&parent);
        parent.links.push_back(&child);
        const std::string bytes = writeToBuffer([&](VArchiver& a) { a.putObject(&parent); });
        ReadArchive r(bytes);
        auto* back = r.archiver.getObjectAs<ArNode>();
        EXPECT_EQ(r.archiver.ok(), c.accepted);
        if (c.accepted) {
            ASSERT_NE(back, nullptr);
            ASSERT_EQ(back->links.size(), 1u);
            EXPECT_EQ(static_cast<ArNode*>(back->links[0])->owner, back);
        } else {
            EXPECT_EQ(r.archiver.error().number, VArchiver::fileFormatError);
        }
    }
    // Once its record is over, the same object may be named anywhere.
    ArNode first;
    ArNode second;
    second.links.push_back(&first);
    const std::string bytes = writeToBuffer([&](VArchiver& a) {
        a.putObject(&first);
        a.putObject(&second);
    });
    ReadArchive r(bytes);
    auto* a = r.archiver.getObjectAs<ArNode>();
    auto* b = r.archiver.getObjectAs<ArNode>();
    EXPECT_TRUE(r.archiver.ok());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->links.at(0), a);
}
