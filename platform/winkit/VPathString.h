#pragma once
// VPathString: a file path as the program handles it: the full text, the
// existence test, the extension test and change, and the file-name part.
// Held as UTF-16 like every other text of the program.

#include "platform/winkit/VObject.h"

#include <string>
#include <string_view>

class VPathString : public VObject
{
    CV_CLASS(VPathString)
public:
    VPathString() = default;
    VPathString(std::u16string_view path) : path_(path) {}
    VPathString(const char16_t* path) : path_(path ? path : u"") {}
    static VPathString fromUtf8(std::string_view path);

    // The full path text.
    const std::u16string& str() const { return path_; }
    const char16_t* gets() const { return path_.c_str(); }
    std::string toUtf8() const;
    void set(std::u16string_view path) { path_ = path; }
    bool isEmpty() const { return path_.empty(); }

    // True when the path names an existing file (a folder does not count).
    bool exists() const;

    // The extension of the file-name part without its dot ("cvc"), empty when there
    // is none. A leading dot of the name (".profile") does not start an extension.
    std::u16string extension() const;
    // True when the extension is `ext` (given without the dot), compared
    // regardless of case, since files come from systems that do not keep it.
    bool hasExtension(std::u16string_view ext) const;
    // Gives the path the extension `ext` (without the dot): replaces the present one
    // or appends it. An empty `ext` removes the extension.
    void setExtension(std::u16string_view ext);

    // The last part of the path: the file's name with its extension.
    std::u16string fileName() const;
    // Everything before the file-name part, without the trailing separator; empty
    // for a bare file name.
    std::u16string directory() const;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    // Index of the first character of the file-name part.
    std::size_t nameStart() const;

    std::u16string path_;
};
