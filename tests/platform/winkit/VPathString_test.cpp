/*
 * Checks how VPathString splits a path, swaps its extension and asks the disk for a file. The path
 * parts are worked out from the text alone; only the exists test needs real files, which it makes
 * in a temporary directory.
 */
#include "platform/winkit/VPathString.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace {
std::string narrow(const std::u16string& s)
{
    // Narrows each code unit to one char, so it is faithful for ASCII only; used for failure
    // labels.
    return std::string(s.begin(), s.end());
}
} // namespace

TEST(VPathString, PartsOfAPath)
{
    struct Case
    {
        std::u16string path, directory, fileName, extension;
        bool isCvc;
    };
    // Both slash kinds separate. Only the last dot of the file name counts, and not when it comes
    // first: "config.cvc.bak" gives "bak", while ".profile" and "/a.b/config" give nothing. A file
    // directly under the root keeps "/" as its directory.
    const Case cases[] = {
        {u"/home/op/config.cvc", u"/home/op", u"config.cvc", u"cvc", true},
        {u"/home/op/CONFIG.CVC", u"/home/op", u"CONFIG.CVC", u"CVC", true},
        {u"config", u"", u"config", u"", false},
        {u"/a.b/config", u"/a.b", u"config", u"", false},
        {u"/home/op/.profile", u"/home/op", u".profile", u"", false},
        {u"C:\\Corvanta\\test.cvc", u"C:\\Corvanta", u"test.cvc", u"cvc", true},
        {u"/config.cvc.bak", u"/", u"config.cvc.bak", u"bak", false},
        {u"/data/", u"/data", u"", u"", false},
        {u"", u"", u"", u"", false},
    };
    for (const Case& c : cases) {
        VPathString p(c.path);
        EXPECT_EQ(p.directory(), c.directory) << narrow(c.path);
        EXPECT_EQ(p.fileName(), c.fileName) << narrow(c.path);
        EXPECT_EQ(p.extension(), c.extension) << narrow(c.path);
        // The comparison ignores case, whereas extension() returns "CVC" as written.
        EXPECT_EQ(p.hasExtension(u"cvc"), c.isCvc) << narrow(c.path);
    }
}

TEST(VPathString, SetExtension)
{
    struct Case
    {
        std::u16string before, ext, after;
    };
    // An empty extension removes the dot too, and a path without a file name stays unchanged.
    const Case cases[] = {
        {u"/op/config", u"cvc", u"/op/config.cvc"},
        {u"/op/config.txt", u"cvc", u"/op/config.cvc"},
        {u"/op/config.cvc", u"cvc", u"/op/config.cvc"},
        {u"/a.b/config", u"cvc", u"/a.b/config.cvc"},
        {u"/op/.profile", u"cvc", u"/op/.profile.cvc"},
        {u"/op/config.cvc", u"", u"/op/config"},
        {u"/op/", u"cvc", u"/op/"},
    };
    for (const Case& c : cases) {
        VPathString p(c.before);
        p.setExtension(c.ext);
        EXPECT_EQ(p.str(), c.after) << narrow(c.before);
    }
}

TEST(VPathString, ExistsOnlyForFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The non-ASCII letter makes the UTF-8 and UTF-16 conversions matter; plain ASCII would hide a
    // byte-by-byte copy.
    QString file = dir.filePath("f\u00e4.cvc");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(VPathString::fromUtf8(file.toStdString()).exists());
    EXPECT_FALSE(VPathString::fromUtf8(dir.path().toStdString()).exists());
    EXPECT_FALSE(VPathString::fromUtf8(dir.filePath("none").toStdString()).exists());
    EXPECT_FALSE(VPathString().exists());
    EXPECT_EQ(VPathString::fromUtf8(file.toStdString()).toUtf8(), file.toStdString());
}
