#pragma once
// FileBytes: the whole-file reads and writes of the safe save, on an open file, with the
// reason of a failure in the system's own words.

#include <optional>
#include <string>

namespace FileBytes {

// Writes `bytes` at the start of the open file: 0, or the error. A test may let only
// part of the stream reach the disk, as a full disk would (VArchiveWriteFailure).
int writeAll(int fd, const std::string& bytes);
// Writes `bytes` at the start of the open file, whatever a test set up: 0 or the error.
int writeAllUnlimited(int fd, const std::string& bytes);
// Reads the open file whole from its start: its bytes, or none with `error` set.
std::optional<std::string> readAll(int fd, int& error);
// The system's text for an error number.
std::u16string systemReason(int error);
// Takes the lock `operation` (LOCK_SH or LOCK_EX) on the open file, waiting up to two
// seconds for another holder: false when it could not be taken.
bool lock(int fd, int operation);
// Flushes the folder's entries (a name made or removed) to the disk.
void syncFolder(const char* folder);

} // namespace FileBytes
