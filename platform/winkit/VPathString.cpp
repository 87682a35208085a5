/*
 * Takes a UTF-16 path apart by searching its text; only exists() asks the file system. nameStart()
 * finds where the file name begins, and the name, folder and extension methods all build on it.
 * The extension methods look for the last dot and accept it only beyond the name's first
 * character.
 */
#include "platform/winkit/VPathString.h"

#include "platform/winkit/LocalFileName.h"
#include "platform/winkit/VArchiver.h"

#include <QString>

#include <sys/stat.h>

CV_REGISTER(VPathString, VObject)

namespace {
QString toQ(const std::u16string& s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

bool isSeparator(char16_t c)
{
    // Paths written on the old system use backslashes; both are accepted.
    return c == u'/' || c == u'\\';
}

char16_t foldCase(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}
} // namespace

VPathString VPathString::fromUtf8(std::string_view path)
{
    QString q = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    // The view points into q, so the path must copy the text before q goes.
    return VPathString(std::u16string_view(reinterpret_cast<const char16_t*>(q.utf16()), static_cast<std::size_t>(q.size())));
}

std::string VPathString::toUtf8() const
{
    QByteArray b = toQ(path_).toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

bool VPathString::exists() const
{
    if (path_.empty())
        return false;
    struct stat info{};
    return ::stat(LocalFileName::bytes(path_).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// "a/b.c" gives 2; a path ending in a separator gives its full length, hence an empty name.
std::size_t VPathString::nameStart() const
{
    for (std::size_t i = path_.size(); i > 0; --i)
        if (isSeparator(path_[i - 1]))
            return i;
    return 0;
}

std::u16string VPathString::fileName() const
{
    return path_.substr(nameStart());
}

std::u16string VPathString::directory() const
{
    std::size_t start = nameStart();
    if (start == 0)
        return {};
    // For "/a" the general case below would give an empty text, the answer for a bare name.
    if (start == 1)
        return path_.substr(0, 1); // the root folder
    return path_.substr(0, start - 1);
}

std::u16string VPathString::extension() const
{
    std::size_t start = nameStart();
    std::size_t dot = path_.rfind(u'.');
    // In "a.b/c" the dot is at 1 and the name starts at 4, so a folder's dot is not taken.
    if (dot == std::u16string::npos || dot <= start)
        return {};
    return path_.substr(dot + 1);
}

bool VPathString::hasExtension(std::u16string_view ext) const
{
    std::u16string own = extension();
    // An empty `ext` never matches, even when the path has no extension. The comparison folds only
    // the letters A to Z.
    if (own.size() != ext.size() || own.empty())
        return false;
    for (std::size_t i = 0; i < own.size(); ++i)
        if (foldCase(own[i]) != foldCase(ext[i]))
            return false;
    return true;
}

void VPathString::setExtension(std::u16string_view ext)
{
    std::size_t start = nameStart();
    std::size_t dot = path_.rfind(u'.');
    if (dot != std::u16string::npos && dot > start)
        path_.erase(dot);
    // Only the last extension is replaced: "a.tar.gz" with "zip" becomes "a.tar.zip". A path
    // without a name part, such as "dir/", gets none.
    if (!ext.empty() && nameStart() < path_.size()) {
        path_.push_back(u'.');
        path_.append(ext);
    }
}

int VPathString::isEqual(const VObject* other) const
{
    const VPathString* p = cvCast<VPathString>(other);
    return p && p->path_ == path_;
}

void VPathString::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    archiver.putString(path_);
}

void VPathString::getFrom(VArchiver& archiver)
{
    // A refused version leaves the path as it was.
    if (archiver.getLong() != 1) {
        archiver.refuseVersion(classInfo());
        return;
    }
    path_ = archiver.getString();
}
