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
//   - a reference replaced by a new empty object of a class the stream holds;
// and the shapes a hostile hand makes of the stream's own class structure:
//   - a reference retargeted to an object of any class (a class picked first, so the
//     rare classes come as often as the texts);
//   - an object written in full made into a reference to an earlier one (the objects
//     after it renumbered, so the rest of the stream still names what it named);
//   - a record that is the first of its class (every window slot is one) made into a
//     reference to an earlier object of any class (the classes it named first named
//     again after it);
//   - a reference inserted where a record holds a count, the count raised by one;
//   - two records of one class swapped wherever they stand (by their count among
//     that class's records), or two names of one record's entries swapped;
//   - an object's class tag changed to another class of the stream.
// A stream it cannot walk gets libFuzzer's own byte-level change. A sealed stream keeps
// its stale checksum: the targets read each input also resealed.

#include "tests/support/ArchiveSurgery.h"

#include <algorithm>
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
    // A record of a class picked first among the stream's classes (before record
    // `before` when it is not -1), or -1.
    const auto recordOfAnyClass = [&](int before) {
        std::vector<std::string> classes;
        for (int i = 0; i < (before < 0 ? count : before); ++i)
            if (std::find(classes.begin(), classes.end(), records[static_cast<std::size_t>(i)].className) ==
                classes.end())
                classes.push_back(records[static_cast<std::size_t>(i)].className);
        if (classes.empty())
            return -1;
        const std::string& cls = classes[static_cast<std::size_t>(pick(static_cast<int>(classes.size())))];
        std::vector<int> of;
        for (int i = 0; i < (before < 0 ? count : before); ++i)
            if (records[static_cast<std::size_t>(i)].className == cls)
                of.push_back(i);
        return of[static_cast<std::size_t>(pick(static_cast<int>(of.size())))];
    };
    int holder = -1;
    ArchiveSurgery::Item item;
    switch (pick(15)) {
    case 14: { // a record that is the first of its class made into a reference
        std::vector<int> firsts;
        for (int i = 2; i < count; ++i)
            if (!s.definesNoClass(i))
                firsts.push_back(i);
        if (firsts.empty())
            return {};
        const int i = firsts[static_cast<std::size_t>(pick(static_cast<int>(firsts.size())))];
        const int j = pick(2) == 0 ? recordOfAnyClass(i) : pick(i);
        return j >= 0 && j < i ? s.madeReferenceOfAny(i, j) : std::string();
    }
    case 8: { // a reference retargeted to an object of any class
        if (!itemOf("R", holder, item))
            return {};
        const int target = recordOfAnyClass(pick(4) == 0 ? -1 : holder + 1);
        return target < 0 ? std::string() : s.withValue(item.start, static_cast<std::uint32_t>(target));
    }
    case 9: { // an object in full made into a reference to an earlier one
        for (int attempt = 0; attempt < 16; ++attempt) {
            const int i = 2 + pick(count - 2);
            if (!s.definesNoClass(i))
                continue;
            const int j = pick(4) == 0 ? recordOfAnyClass(i) : [&] {
                // Most often one of its own class, as a duplicate would be.
                std::vector<int> same;
                for (int k = 0; k < i; ++k)
                    if (records[static_cast<std::size_t>(k)].className == records[static_cast<std::size_t>(i)].className)
                        same.push_back(k);
                return same.empty() ? pick(i) : same[static_cast<std::size_t>(pick(static_cast<int>(same.size())))];
            }();
            if (j >= 0 && j < i)
                return s.madeReference(i, j);
        }
        return {};
    }
    case 10: { // a reference inserted where a record holds a count
        for (int attempt = 0; attempt < 16; ++attempt) {
            holder = pick(count);
            const auto items = s.items(holder);
            std::vector<std::size_t> counts;
            for (std::size_t k = 0; k + 1 < items.size(); ++k)
                if (items[k].tag == 'L' && items[k].value < 4096u && items[k + 1].tag != 'L')
                    counts.push_back(k);
            if (counts.empty())
                continue;
            const std::size_t k = counts[static_cast<std::size_t>(pick(static_cast<int>(counts.size())))];
            const ArchiveSurgery::Item& next = items[k + 1];
            const int target = recordOfAnyClass(holder + 1);
            if (target < 0)
                return {};
            // A list's entry is a name and its object: the name comes along.
            std::string inserted = next.tag == 'S' ? s.itemBytes(next) : std::string();
            inserted += ArchiveSurgery::reference(static_cast<std::uint32_t>(target));
            const ArchiveSurgery changed(s.withValue(items[k].start, items[k].value + 1u));
            return changed.replaced(holder, next.start, next.start, inserted);
        }
        return {};
    }
    case 11: { // two records of one class swapped wherever they stand
        for (int attempt = 0; attempt < 16; ++attempt) {
            const int i = 1 + pick(count - 1);
            std::vector<int> same;
            for (int k = i + 1; k < count; ++k)
                if (records[static_cast<std::size_t>(k)].className == records[static_cast<std::size_t>(i)].className &&
                    !s.holds(i, k))
                    same.push_back(k);
            if (!same.empty())
                return s.swappedApart(i, same[static_cast<std::size_t>(pick(static_cast<int>(same.size())))]);
        }
        return {};
    }
    case 12: { // two names of one record's entries swapped
        for (int attempt = 0; attempt < 16; ++attempt) {
            holder = pick(count);
            std::vector<ArchiveSurgery::Item> names;
            for (const auto& it : s.items(holder))
                if (it.tag == 'S')
                    names.push_back(it);
            if (names.size() < 2)
                continue;
            const std::size_t a = static_cast<std::size_t>(pick(static_cast<int>(names.size())));
            const std::size_t b = static_cast<std::size_t>(pick(static_cast<int>(names.size())));
            if (a == b)
                continue;
            const ArchiveSurgery::Item& first = names[std::min(a, b)];
            const ArchiveSurgery::Item& second = names[std::max(a, b)];
            const std::string x = s.itemBytes(first);
            const std::string y = s.itemBytes(second);
            std::string out = bytes.substr(0, first.start) + y +
                              bytes.substr(first.start + x.size(), second.start - first.start - x.size()) + x +
                              bytes.substr(second.start + y.size());
            return out; // the record's length is the same: both names stay inside it
        }
        return {};
    }
    case 13: { // a class tag changed to another class of the stream
        for (int attempt = 0; attempt < 16; ++attempt) {
            const int i = 1 + pick(count - 1);
            const int defined = s.classesBefore(i);
            if (bytes[records[static_cast<std::size_t>(i)].start] != 'O' || defined < 2)
                continue;
            return s.withValue(records[static_cast<std::size_t>(i)].start, static_cast<std::uint32_t>(pick(defined)));
        }
        return {};
    }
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
