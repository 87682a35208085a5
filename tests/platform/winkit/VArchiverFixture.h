#pragma once
// The archiver tests' shared pieces: a model-like archived class and a class derived
// from it (registered in VArchiver_test.cpp), reading and writing a memory stream, and
// the fixture of the tests on files in a temporary folder.

#include "platform/winkit/VArchiver.h"
#include "platform/winkit/VObject.h"
#include "platform/winkit/VPathString.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace archtest {

// A model-like object: plain fields, a name member read in place, a reference to
// its owner, links to other objects it does not own, and a closing check mark
// (its name once more) as the model records end.
class ArNode : public VObject
{
    CV_CLASS(ArNode)
public:
    static inline long writeVersion = 1;

    long number = 0;
    double value = 0.0;
    std::u16string label;
    VPathString name;
    ArNode* owner = nullptr;
    std::vector<VObject*> links;
    bool checkMarkOk = false;

    void putTo(VArchiver& a) override
    {
        a.putLong(writeVersion);
        a.putLong(number);
        a.putDouble(value);
        a.putString(label);
        a.putObject(&name);
        a.putObject(owner);
        a.putLong(static_cast<long>(links.size()));
        for (VObject* link : links)
            a.putObject(link);
        a.putObject(&name);
    }

    void getFrom(VArchiver& a) override
    {
        if (a.getLong() != 1) {
            a.refuseVersion(classInfo());
            return;
        }
        number = a.getLong();
        value = a.getDouble();
        label = a.getString();
        a.getObject(&name);
        owner = a.getOwnerAs<ArNode>();
        long n = a.getCount();
        for (long i = 0; i < n && a.ok(); ++i)
            links.push_back(a.getObject());
        checkMarkOk = a.getObject() == &name;
    }
};

// Base record first, then its own version and field.
class ArDerived : public ArNode
{
    CV_CLASS(ArDerived)
public:
    long extra = 0;

    void putTo(VArchiver& a) override
    {
        ArNode::putTo(a);
        a.putLong(1);
        a.putLong(extra);
    }

    void getFrom(VArchiver& a) override
    {
        ArNode::getFrom(a);
        if (a.getLong() != 1) {
            a.refuseVersion(classInfo());
            return;
        }
        extra = a.getLong();
    }
};

// Releases everything a read made, whatever state the read ended in.
struct ReadArchive
{
    VArchiver archiver;
    explicit ReadArchive(const std::string& bytes) { archiver.openBufferForRead(bytes); }
    ~ReadArchive()
    {
        for (VObject* o : archiver.createdObjects())
            delete o;
    }
};

inline std::string writeToBuffer(const std::function<void(VArchiver&)>& write)
{
    VArchiver a;
    a.openBufferForWrite();
    write(a);
    EXPECT_TRUE(a.ok());
    return a.buffer();
}

} // namespace archtest

class VArchiverFile : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    VPathString target;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        target = VPathString::fromUtf8(dir.filePath("config.cvc").toStdString());
    }

    static std::string contents(const VPathString& p)
    {
        QFile f(QString::fromStdString(p.toUtf8()));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QByteArray b = f.readAll();
        return std::string(b.constData(), static_cast<std::size_t>(b.size()));
    }

    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    // Runs `write` while the process may write no file beyond 4 KiB.
    template <class Write> static void underFileSizeLimit(Write write)
    {
        struct rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        write();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }

    bool writeLongs(long first, int count)
    {
        VArchiver a;
        a.openForWrite(target);
        for (int i = 0; i < count; ++i)
            a.putLong(first + i);
        return a.close();
    }
};
