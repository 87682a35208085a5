#pragma once
// SteadyFiles: while one lives, the data files the library reads for its thread (the
// profile, the sensor database) are checked once: the first look-up in the scope asks
// the file system whether the file changed, the later ones take what it found. A
// configuration being read looks its sensors up hundreds of times, and every check is a
// system call on the file's path; with the scope the read also sees one version of each
// file throughout. A file the library writes itself (a profile key) is read back at
// once all the same. Scopes nest; the outermost one counts.
//
//   {
//       SteadyFiles steady;
//       readObjects(archiver, &status); // every sensor look-up, one check of sensors.ini
//   }

#include <cstdint>

class SteadyFiles
{
public:
    SteadyFiles();
    ~SteadyFiles();
    SteadyFiles(const SteadyFiles&) = delete;
    SteadyFiles& operator=(const SteadyFiles&) = delete;

    // The outermost scope of this thread: a number no other scope had, or 0 when none
    // lives.
    static std::uint64_t current();
};
