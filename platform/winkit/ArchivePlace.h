#pragma once
// Where a reading archive stream failed, for the operator: the record being read (its
// class) and the byte of the stream, e.g. "in the record of System, at byte 1234".
// Empty while the stream has not failed, or failed outside reading.

#include <string>

class VArchiver;

std::u16string archiveFailPlace(const VArchiver& archiver);
