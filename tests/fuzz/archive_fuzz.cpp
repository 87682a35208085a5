// libFuzzer target over the archive reader: any bytes must give objects or a
// clean error, never a crash, a hang, a leak or an unbounded allocation.
//
// The fuzz classes read self-describing records (a count of fields, each led by
// its kind), so mutated records reach every reading path: every item kind,
// objects read into members, check marks, references, refused versions and
// base records read before the class's own.
//
// Seeds: run once with CORVANTA_FUZZ_WRITE_SEEDS=<folder> to write a starting
// corpus there.
#include "platform/winkit/VArchiver.h"
#include "platform/winkit/VObject.h"
#include "platform/winkit/VOrdCollect.h"
#include "platform/winkit/VPathString.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

enum Field : long { fLong = 0, fDouble = 1, fString = 2, fObject = 3, fMember = 4, fCheckMark = 5, fList = 6 };

// Holds no other object: everything the reader makes is released from the
// archive's list of made objects.
class FzNode : public VObject
{
    CV_CLASS(FzNode)
public:
    struct Item
    {
        Field kind = fLong;
        long l = 0;
        double d = 0.0;
        std::u16string s;
        VObject* o = nullptr;
    };
    std::vector<Item> items;
    VPathString name;
    VOrdCollect list;
    bool checkMarkOk = false;

    void putTo(VArchiver& a) override
    {
        a.putLong(1);
        a.putLong(static_cast<long>(items.size()));
        for (const Item& it : items) {
            a.putLong(it.kind);
            switch (it.kind) {
            case fLong: a.putLong(it.l); break;
            case fDouble: a.putDouble(it.d); break;
            case fString: a.putString(it.s); break;
            case fObject: a.putObject(it.o); break;
            case fMember: a.putObject(&name); break;
            case fCheckMark: a.putObject(&name); break;
            case fList: a.putObject(&list); break;
            }
        }
    }

    void getFrom(VArchiver& a) override
    {
        if (a.getLong() != 1) {
            a.refuseVersion(classInfo());
            return;
        }
        long n = a.getCount();
        for (long i = 0; i < n && a.ok() && !a.isRefused(); ++i) {
            Item it;
            it.kind = static_cast<Field>(a.getLong());
            switch (it.kind) {
            case fLong: it.l = a.getLong(); break;
            case fDouble: it.d = a.getDouble(); break;
            case fString: it.s = a.getString(); break;
            case fObject: it.o = a.getObject(); break;
            case fMember: a.getObject(&name); break;
            case fCheckMark: checkMarkOk = a.getObject() == &name; break;
            case fList: a.getObject(&list); break;
            default: a.refuseVersion(classInfo()); break;
            }
            items.push_back(std::move(it));
        }
    }
};

// Base record first, then its own version and field.
class FzDerived : public FzNode
{
    CV_CLASS(FzDerived)
public:
    long extra = 0;
    VObject* owner = nullptr;

    void putTo(VArchiver& a) override
    {
        FzNode::putTo(a);
        a.putLong(2);
        a.putLong(extra);
        a.putObject(owner);
    }
    void getFrom(VArchiver& a) override
    {
        FzNode::getFrom(a);
        if (a.getLong() != 2) {
            a.refuseVersion(classInfo());
            return;
        }
        extra = a.getLong();
        owner = a.getObject();
    }
};

CV_REGISTER(FzNode, VObject)
CV_REGISTER(FzDerived, FzNode)

FzNode::Item item(Field kind, long l = 0, double d = 0.0, std::u16string s = {}, VObject* o = nullptr)
{
    FzNode::Item it;
    it.kind = kind;
    it.l = l;
    it.d = d;
    it.s = std::move(s);
    it.o = o;
    return it;
}

std::string seedGraph(bool damagedVersion)
{
    FzDerived owner;
    FzNode a, b;
    owner.name.set(u"Owner");
    owner.items = {item(fMember), item(fLong, 7), item(fDouble, 0, 2.5), item(fString, 0, 0, u"text"),
                   item(fObject, 0, 0, {}, &a), item(fObject, 0, 0, {}, &b), item(fObject, 0, 0, {}, &a),
                   item(fList), item(fCheckMark)};
    owner.list.add(&a);
    owner.list.add(&owner.name);
    owner.owner = &owner;
    a.items = {item(fMember), item(fObject, 0, 0, {}, &owner), item(fObject), item(fCheckMark)};
    b.items = {item(fString, 0, 0, u"\u00e4\U0001F600"), item(fObject, 0, 0, {}, &b)};
    VArchiver w;
    w.openBufferForWrite();
    w.putObject(&owner);
    w.putObject(&owner.name, 1);
    w.putObject(&b);
    w.putObject(nullptr);
    std::string bytes = w.buffer();
    if (damagedVersion) {
        // The first version long of the first record becomes 9.
        std::size_t at = bytes.find('L', 12);
        if (at != std::string::npos)
            bytes[at + 1] = 9;
    }
    return bytes;
}

void writeSeeds(const char* folder)
{
    const std::vector<std::string> seeds = {seedGraph(false), seedGraph(true)};
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        std::ofstream out(std::string(folder) + "/seed" + std::to_string(i), std::ios::binary);
        out.write(seeds[i].data(), static_cast<std::streamsize>(seeds[i].size()));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("CORVANTA_FUZZ_WRITE_SEEDS")) {
        writeSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    VArchiver a;
    if (a.openBufferForRead(std::string_view(reinterpret_cast<const char*>(data), size))) {
        // Top-level objects until the stream ends or fails.
        for (int i = 0; i < 64 && a.ok() && a.buffer().size() > 12; ++i)
            if (!a.getObject() && !a.ok())
                break;
    }
    for (VObject* o : a.createdObjects())
        delete o;
    return 0;
}
