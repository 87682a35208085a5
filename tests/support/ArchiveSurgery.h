#pragma once
// ArchiveSurgery: the object records of an archive stream of the first (unsealed)
// format, found by walking its items, and the damage a bad disk or a careless edit
// does to them: a record removed, duplicated, or two records swapped. The records
// around a changed one get their lengths mended, so the damage is the records
// themselves and not a broken length the reader refuses at once.
//
//   ArchiveSurgery s(bytes);
//   for (const auto& r : s.records()) if (r.className == "SystemInputSignal") ...
//   std::string damaged = s.removed(i);

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class ArchiveSurgery
{
public:
    struct Record
    {
        std::size_t start = 0;      // its tag
        std::size_t lengthAt = 0;   // its 32-bit record length
        std::size_t end = 0;        // first byte after its record
        std::string className;
        int parent = -1;            // index of the record that holds it
        int depth = 0;
    };

    explicit ArchiveSurgery(std::string bytes) : bytes_(std::move(bytes))
    {
        if (bytes_.size() >= 12 && bytes_[8] == 1)
            walk(12, bytes_.size(), -1, 0);
        else
            ok_ = false;
    }

    // A sealed stream (a file as the program writes it) whose bytes were changed on
    // purpose, with its checksum made to fit again; other streams come back as they are.
    static std::string resealed(std::string bytes)
    {
        if (bytes.size() < 16 || bytes[8] != 2)
            return bytes;
        const std::size_t itemsEnd = bytes.size() - 4;
        std::uint32_t c = 0xFFFFFFFFu;
        for (std::size_t i = 0; i < itemsEnd; ++i) {
            c ^= static_cast<std::uint8_t>(bytes[i]);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        putU32(bytes, itemsEnd, c ^ 0xFFFFFFFFu);
        return bytes;
    }

    bool ok() const { return ok_; }
    const std::string& bytes() const { return bytes_; }
    const std::vector<Record>& records() const { return records_; }

    // The stream without record i.
    std::string removed(int i) const { return spliced(i, ""); }
    // The stream with record i written twice, one after the other.
    std::string duplicated(int i) const
    {
        const Record& r = records_[static_cast<std::size_t>(i)];
        return spliced(i, bytes_.substr(r.start, r.end - r.start) + bytes_.substr(r.start, r.end - r.start));
    }
    // The stream with records i and j (siblings of one record, i before j) swapped.
    std::string swapped(int i, int j) const
    {
        const Record& a = records_[static_cast<std::size_t>(i)];
        const Record& b = records_[static_cast<std::size_t>(j)];
        std::string out = bytes_.substr(0, a.start);
        out += bytes_.substr(b.start, b.end - b.start);
        out += bytes_.substr(a.end, b.start - a.end);
        out += bytes_.substr(a.start, a.end - a.start);
        out += bytes_.substr(b.end);
        return out;
    }
    // Records i and j have the same holder and neither holds the other.
    bool siblings(int i, int j) const
    {
        return i != j && records_[static_cast<std::size_t>(i)].parent == records_[static_cast<std::size_t>(j)].parent;
    }

private:
    std::uint32_t u32(std::size_t at) const
    {
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes_[at + static_cast<std::size_t>(k)])) << (8 * k);
        return v;
    }
    static void putU32(std::string& s, std::size_t at, std::uint32_t v)
    {
        for (int k = 0; k < 4; ++k)
            s[at + static_cast<std::size_t>(k)] = static_cast<char>(v >> (8 * k));
    }

    // Record i replaced by `with`; the lengths of the records holding it follow.
    std::string spliced(int i, const std::string& with) const
    {
        const Record& r = records_[static_cast<std::size_t>(i)];
        std::string out = bytes_.substr(0, r.start) + with + bytes_.substr(r.end);
        const long delta = static_cast<long>(with.size()) - static_cast<long>(r.end - r.start);
        for (int p = r.parent; p >= 0; p = records_[static_cast<std::size_t>(p)].parent) {
            const Record& holder = records_[static_cast<std::size_t>(p)];
            putU32(out, holder.lengthAt, static_cast<std::uint32_t>(static_cast<long>(u32(holder.lengthAt)) + delta));
        }
        return out;
    }

    void walk(std::size_t pos, std::size_t end, int parent, int depth)
    {
        while (ok_ && pos < end) {
            const char tag = bytes_[pos];
            const std::size_t start = pos++;
            switch (tag) {
            case 'L': pos += 4; break;
            case 'D': pos += 8; break;
            case 'N': break;
            case 'R': pos += 4; break;
            case 'S': pos += 4 + 2 * static_cast<std::size_t>(u32(pos)); break;
            case 'C':
            case 'O': {
                std::string name;
                if (tag == 'C') {
                    const std::size_t n = static_cast<std::uint8_t>(bytes_[pos++]);
                    name = bytes_.substr(pos, n);
                    pos += n;
                    classes_.push_back(name);
                } else {
                    const std::uint32_t index = u32(pos);
                    pos += 4;
                    name = index < classes_.size() ? classes_[index] : std::string();
                }
                Record r;
                r.start = start;
                r.lengthAt = pos;
                r.end = pos + 4 + u32(pos);
                r.className = name;
                r.parent = parent;
                r.depth = depth;
                records_.push_back(r);
                const int self = static_cast<int>(records_.size()) - 1;
                walk(pos + 4, r.end, self, depth + 1);
                pos = r.end;
                break;
            }
            default: ok_ = false; return;
            }
        }
        if (pos != end)
            ok_ = false;
    }

    std::string bytes_;
    std::vector<Record> records_;
    std::vector<std::string> classes_;
    bool ok_ = true;
};
