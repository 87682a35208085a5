#pragma once
// FileReplace: writes a configuration file whole, so that a failed write leaves the old
// file as it was, and so that the file stays what it was to the file system: its
// owner, group and permissions, and every hard link to it.
//
// The text goes to a new file beside the old one (".cvsave-" and six characters),
// flushed to the disk, which then takes the old one's name. Where that would change
// the file (a file with more than one hard link, or one whose owner or group the new
// file cannot be given), the old file is written over in place instead (InPlaceSave:
// a complete copy beside it first, so that a crash leaves it whole), and on a failure
// its old bytes are put back. A save killed before its new file took the name
// leaves that new file behind: each save removes such leftovers of its own user in
// the folder it writes to (those no running save holds, last written a minute ago or
// more).

#include "platform/winkit/VPathString.h"

#include <functional>
#include <string>

namespace FileReplace {

// Writes `bytes` as the file at `path`. Only a regular file (or a name not yet taken)
// is written: a device, a pipe or a folder under that name is left alone, and so is
// a file that may not be written. A symbolic link keeps pointing where it did: the
// file it names is written. The reason of a failure in the system's own words, empty
// on success.
std::u16string write(const VPathString& path, const std::string& bytes);

// The same, with the file written read back from the disk and given to `check` before it
// replaces the old one: a reason from `check` (empty when the bytes are sound) fails the
// write, and the old file stays as it was.
using ReadBackCheck = std::function<std::u16string(const std::string& written)>;
std::u16string write(const VPathString& path, const std::string& bytes, const ReadBackCheck& check);

// Finishes the saves in place into the folder of the file at `path` (a symbolic link
// followed) that a crash cut short, before the file is read.
void finishCutShortSaves(const VPathString& path);

// The prefix of the new file a save writes before it takes the file's name.
inline constexpr const char* kTempPrefix = ".cvsave-";
// A leftover is removed once it was last written this many seconds ago.
inline constexpr int kLeftoverAge = 60;

} // namespace FileReplace
