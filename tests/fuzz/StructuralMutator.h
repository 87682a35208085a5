#pragma once
// StructuralMutator: libFuzzer's custom mutator for configuration streams. A byte-level
// change to a stream almost always breaks a length or a tag, which the reader refuses
// at once; the damage that reaches the object readers is damage to whole records and
// items, with the lengths around it mended. Each call makes one such change, found by
// walking the stream's records (ArchiveSurgery):
//   - a reference pointed at another object of the stream, or at object 0;
//   - an integer set to 0, 1, -1, INT_MIN or INT_MAX, or off by one (a count);
//   - a record duplicated, removed, or swapped with a sibling;
//   - an item (a reference, a list entry) written twice;
//   - a reference replaced by a new empty object of a class the stream holds.
// A stream it cannot walk gets libFuzzer's own byte-level change. A sealed stream keeps
// its stale checksum: the targets read each input also resealed.

#include "tests/support/ArchiveSurgery.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(std::uint8_t* data, size_t size, size_t maxSize);

namespace StructuralMutator {

// One structural change of `bytes`, or an empty string when none could be made.
inline std::string mutate(const std::string& bytes, std::minstd_rand& random)
{
    const ArchiveSurgery s(bytes);
    if (!s.ok() || s.records().size() < 2)
        return {};
    const auto& records = s.records();
    const int count = static_cast<int>(records.size());
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // A record other than the outermost ones, and one of its direct items of a tag.
    const auto itemOf = [&](const char* tags, int& holder, ArchiveSurgery::Item& found) {
        for (int attempt = 0; attempt < 16; ++attempt) {
            holder = pick(count);
            std::vector<ArchiveSurgery::Item> candidates;
            for (const auto& item : s.items(holder))
                if (std::strchr(tags, item.tag))
                    candidates.push_back(item);
            if (!candidates.empty()) {
                found = candidates[static_cast<std::size_t>(pick(static_cast<int>(candidates.size())))];
                return true;
            }
        }
        return false;
    };
    int holder = -1;
    ArchiveSurgery::Item item;
    switch (pick(8)) {
    case 0: // a reference retargeted
        if (!itemOf("R", holder, item))
            return {};
        return s.withValue(item.start, pick(4) == 0 ? 0u : static_cast<std::uint32_t>(pick(count)));
    case 1: { // an integer set to an edge value
        if (!itemOf("L", holder, item))
            return {};
        static constexpr std::uint32_t edges[] = {0u, 1u, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 2u};
        return s.withValue(item.start, edges[pick(6)]);
    }
    case 2: // a count off by one
        if (!itemOf("L", holder, item))
            return {};
        return s.withValue(item.start, item.value + (pick(2) ? 1u : 0xFFFFFFFFu));
    case 3: { // a record duplicated
        const int i = 1 + pick(count - 1);
        return s.duplicated(i);
    }
    case 4: { // a record removed
        const int i = 1 + pick(count - 1);
        return s.removed(i);
    }
    case 5: { // two sibling records swapped
        for (int attempt = 0; attempt < 16; ++attempt) {
            const int i = 1 + pick(count - 1);
            const int j = 1 + pick(count - 1);
            if (i < j && s.siblings(i, j))
                return s.swapped(i, j);
        }
        return {};
    }
    case 6: { // an item written twice (a reference, or a list entry's name and object)
        if (!itemOf("RO", holder, item))
            return {};
        const std::size_t end = item.record >= 0 ? records[static_cast<std::size_t>(item.record)].end : item.start + 5;
        if (item.record >= 0 || pick(2))
            return s.replaced(holder, end, end, bytes.substr(item.start, end - item.start));
        return s.replaced(holder, end, end, ArchiveSurgery::reference(static_cast<std::uint32_t>(pick(count))));
    }
    default: { // a reference replaced by a new empty object of a class the stream holds
        if (!itemOf("R", holder, item))
            return {};
        const std::string& cls = records[static_cast<std::size_t>(pick(count))].className;
        if (s.classNumber(cls) < 0)
            return {};
        return s.replaced(holder, item.start, item.start + 5, s.emptyObject(cls));
    }
    }
}

// The body of LLVMFuzzerCustomMutator: a structural change most of the time, a byte
// change otherwise (and whenever no structural one fits).
inline std::size_t mutateInPlace(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed)
{
    std::minstd_rand random(seed ? seed : 1u);
    if (random() % 8 != 0) {
        const std::string changed = mutate(std::string(reinterpret_cast<const char*>(data), size), random);
        if (!changed.empty() && changed.size() <= maxSize) {
            std::memcpy(data, changed.data(), changed.size());
            return changed.size();
        }
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}

} // namespace StructuralMutator
