#pragma once
// InPlaceSave: writes a file over itself (its inode, owner and hard links stay) so that
// a crash or a power loss at any moment leaves it whole under every name.
//
// A write over the old bytes followed by a truncation leaves, when it is cut short,
// the new bytes followed by the old tail. So the complete new text goes first into a
// copy beside the file (".cvinplace-" and six characters, with the file's name, device
// and inode and a SHA-256 of the whole), flushed to the disk with its folder; only
// then is the file itself written, truncated and flushed, and the copy removed. The
// copy also keeps what the file held when it was made (its text and time of last
// change), and the save adds to it when it begins to write the file and what the write
// left (the file's length, time of last change and checksum). The next time the folder
// is opened or saved into, a complete copy that no running save holds is written over
// its file again (the save finished) only when the file is exactly what the cut-short
// save left of it; a file written since (under another of its names, by another
// program, even one of the same length holding the old bytes and some of the save's)
// keeps its text, and its copy is removed and named for the operator (takeUnfinished): a save
// never goes back in time. An incomplete copy is removed (the file was not touched
// yet). A folder that cannot hold the copy refuses the save in place, with the reason.

#include <QByteArray>

#include <string>
#include <vector>

struct stat;

namespace InPlaceSave {

// Writes `bytes` over the regular file `target` (a path whose links were followed),
// whose state before the save is `old`. The reason of a failure, empty on success; on
// a failure before the copy was complete the file is untouched, after it the file's
// old bytes are put back.
std::u16string write(const QByteArray& target, const struct stat& old, const std::string& bytes);

// Finishes the in-place saves into `folder` that a crash or a power loss cut short.
void recover(const QByteArray& folder);

// The files (full paths, as the file system names them) whose cut-short save was not
// finished because the file was written since, found since the last call.
std::vector<std::string> takeUnfinished();

// The prefix of the copy an in-place save writes first.
inline constexpr const char* kCopyPrefix = ".cvinplace-";

// The steps of an in-place save at which a test may stop it, as a kill would.
enum class Step {
    CopyHalfWritten, // the copy holds half its text, the file is untouched
    CopyWritten,     // the copy is complete and on the disk, the file is untouched
    FileWritten,     // the file holds the new text over the old one, not truncated yet
};

// While an instance exists, every in-place save stops at `step` as if its process were
// killed there: nothing is cleaned up, and the save reports the reason "interrupted".
class Interruption
{
public:
    explicit Interruption(Step step);
    ~Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;
};

} // namespace InPlaceSave
