#pragma once
// ArchiveSurgery: the object records of an archive stream (a sealed one too, whose
// changed copies `resealed` gives a fitting checksum), found by walking its items,
// and the damage a bad disk or a careless edit does to them: a record removed,
// duplicated, or two records swapped, an item's value or an object changed. The records
// around a changed one get their lengths mended, so the damage is the records
// themselves and not a broken length the reader refuses at once.
//
//   ArchiveSurgery s(bytes);
//   for (const auto& r : s.records()) if (r.className == "SystemInputSignal") ...
//   std::string damaged = s.removed(i);

#include <algorithm>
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

    explicit ArchiveSurgery(std::string bytes)
    {
        const char format = bytes.size() >= 12 ? bytes.at(8) : '\0';
        bytes_ = std::move(bytes);
        if (format == 1)
            walk(12, bytes_.size(), -1, 0);
        else if (format == 2 && bytes_.size() >= 16) // a sealed stream: its checksum ends it
            walk(12, bytes_.size() - 4, -1, 0);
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

    // One item standing directly in a record (not inside a record it holds).
    struct Item
    {
        char tag = 0;
        std::size_t start = 0;  // its tag
        std::uint32_t value = 0; // an 'L' item's value, an 'R' item's object number
        int record = -1;        // a 'C'/'O' item: the index of its record
    };
    // The items of record i, in order. A record's index is its object number.
    std::vector<Item> items(int i) const
    {
        const Record& r = records_[static_cast<std::size_t>(i)];
        std::vector<Item> out;
        std::size_t pos = r.lengthAt + 4;
        int next = i + 1;
        while (pos < r.end) {
            Item item;
            item.tag = bytes_[pos];
            item.start = pos;
            switch (item.tag) {
            case 'L':
            case 'R': item.value = u32(pos + 1); pos += 5; break;
            case 'D': pos += 9; break;
            case 'N': pos += 1; break;
            case 'S': pos += 5 + 2 * static_cast<std::size_t>(u32(pos + 1)); break;
            default:
                while (next < static_cast<int>(records_.size()) && records_[static_cast<std::size_t>(next)].start != pos)
                    ++next;
                item.record = next;
                pos = records_[static_cast<std::size_t>(next)].end;
                break;
            }
            out.push_back(item);
        }
        return out;
    }
    // The class number the stream gives `className` (its order among the classes).
    int classNumber(const std::string& className) const
    {
        for (std::size_t k = 0; k < classes_.size(); ++k)
            if (classes_[k] == className)
                return static_cast<int>(k);
        return -1;
    }
    // The stream with the 32-bit value of the item at `itemStart` ('L' or 'R') set to v.
    std::string withValue(std::size_t itemStart, std::uint32_t v) const
    {
        std::string out = bytes_;
        putU32(out, itemStart + 1, v);
        return out;
    }
    // The stream with the bytes [from, to) inside record `holder` replaced by `with`;
    // the lengths of the records holding them follow.
    std::string replaced(int holder, std::size_t from, std::size_t to, const std::string& with) const
    {
        std::string out = bytes_.substr(0, from) + with + bytes_.substr(to);
        const long delta = static_cast<long>(with.size()) - static_cast<long>(to - from);
        for (int p = holder; p >= 0; p = records_[static_cast<std::size_t>(p)].parent) {
            const Record& h = records_[static_cast<std::size_t>(p)];
            putU32(out, h.lengthAt, static_cast<std::uint32_t>(static_cast<long>(u32(h.lengthAt)) + delta));
        }
        return out;
    }
    // An object item of an existing class with an empty record: the object is made
    // and reads nothing.
    std::string emptyObject(const std::string& className) const
    {
        std::string item(9, '\0');
        item[0] = 'O';
        putU32(item, 1, static_cast<std::uint32_t>(classNumber(className)));
        return item;
    }
    static std::string reference(std::uint32_t number)
    {
        std::string item(5, 'R');
        putU32(item, 1, number);
        return item;
    }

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

    // The records of the subtree of record i: i itself and every record it holds.
    int subtreeSize(int i) const
    {
        const Record& r = records_[static_cast<std::size_t>(i)];
        int n = 1;
        while (i + n < static_cast<int>(records_.size()) && records_[static_cast<std::size_t>(i + n)].start < r.end)
            ++n;
        return n;
    }
    // Whether record i and the records it holds all name a class defined before them
    // ('O'): taking it out of the stream leaves the class numbers as they were.
    bool definesNoClass(int i) const
    {
        const int n = subtreeSize(i);
        for (int k = i; k < i + n; ++k)
            if (bytes_[records_[static_cast<std::size_t>(k)].start] != 'O')
                return false;
        return true;
    }
    // The number of classes the stream defined before record i ('C' items before it).
    int classesBefore(int i) const
    {
        int n = 0;
        for (int k = 0; k < i; ++k)
            n += bytes_[records_[static_cast<std::size_t>(k)].start] == 'C' ? 1 : 0;
        return n;
    }
    // The stream with record i (one that definesNoClass) written as a reference to the
    // earlier object j: the objects after it are renumbered, and the references to it
    // or to what it held name j.
    std::string madeReference(int i, int j) const
    {
        const Record& r = records_[static_cast<std::size_t>(i)];
        const auto n = static_cast<std::uint32_t>(subtreeSize(i));
        const auto first = static_cast<std::uint32_t>(i);
        std::string out = replaced(r.parent, r.start, r.end, reference(static_cast<std::uint32_t>(j)));
        const std::size_t shrink = (r.end - r.start) - 5;
        for (std::size_t at : references_) {
            if (at >= r.start && at < r.end)
                continue;
            const std::size_t now = at < r.start ? at : at - shrink;
            const std::uint32_t v = u32(at + 1); // the number after the tag
            if (v >= first + n)
                putU32(out, now + 1, v - n);
            else if (v >= first)
                putU32(out, now + 1, static_cast<std::uint32_t>(j));
        }
        return out;
    }
    // The stream with record i written as a reference to the earlier object j, whether
    // or not record i (or one it holds) is the first of its class (a window slot always
    // is): each class it named first is named again by the first record after it of
    // that class, and the class numbers after it follow. Empty when a class name after
    // it cannot be written.
    std::string madeReferenceOfAny(int i, int j) const
    {
        if (definesNoClass(i))
            return madeReference(i, j);
        const Record& r = records_[static_cast<std::size_t>(i)];
        const std::size_t shrink = (r.end - r.start) - 5;
        std::string out = madeReference(i, j);
        const auto at32 = [&out](std::size_t at) {
            std::uint32_t v = 0;
            for (int k = 0; k < 4; ++k)
                v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(out[at + static_cast<std::size_t>(k)])) << (8 * k);
            return v;
        };
        // The classes named before record i keep their numbers.
        std::vector<std::string> table(classes_.begin(), classes_.begin() + classesBefore(i));
        struct Header
        {
            int record;
            std::size_t at;      // its tag in `out`
            std::size_t oldSize; // its tag and class up to its length
            std::string bytes;
        };
        std::vector<Header> headers;
        for (int k = i + subtreeSize(i); k < static_cast<int>(records_.size()); ++k) {
            const Record& rk = records_[static_cast<std::size_t>(k)];
            std::string header;
            const auto found = std::find(table.begin(), table.end(), rk.className);
            if (found == table.end()) {
                if (rk.className.empty() || rk.className.size() > 255)
                    return {};
                header = "C";
                header.push_back(static_cast<char>(rk.className.size()));
                header += rk.className;
                table.push_back(rk.className);
            } else {
                header = std::string(5, 'O');
                putU32(header, 1, static_cast<std::uint32_t>(found - table.begin()));
            }
            headers.push_back({k, rk.start - shrink, rk.lengthAt - rk.start, header});
        }
        // From the last: a header changed in size moves only what follows it, and the
        // records holding it (which start before it) grow or shrink by as much.
        for (auto h = headers.rbegin(); h != headers.rend(); ++h) {
            const long delta = static_cast<long>(h->bytes.size()) - static_cast<long>(h->oldSize);
            out = out.substr(0, h->at) + h->bytes + out.substr(h->at + h->oldSize);
            if (delta == 0)
                continue;
            for (int p = records_[static_cast<std::size_t>(h->record)].parent; p >= 0;
                 p = records_[static_cast<std::size_t>(p)].parent) {
                const Record& holder = records_[static_cast<std::size_t>(p)];
                const std::size_t lengthAt = holder.lengthAt > r.start ? holder.lengthAt - shrink : holder.lengthAt;
                putU32(out, lengthAt, static_cast<std::uint32_t>(static_cast<long>(at32(lengthAt)) + delta));
            }
        }
        return out;
    }
    // The stream with records i and j (i before j, neither holding the other) swapped
    // wherever they stand; the lengths of the records holding each follow.
    std::string swappedApart(int i, int j) const
    {
        const Record& a = records_[static_cast<std::size_t>(i)];
        const Record& b = records_[static_cast<std::size_t>(j)];
        std::string out = bytes_.substr(0, a.start);
        out += bytes_.substr(b.start, b.end - b.start);
        out += bytes_.substr(a.end, b.start - a.end);
        out += bytes_.substr(a.start, a.end - a.start);
        out += bytes_.substr(b.end);
        const long delta = static_cast<long>(b.end - b.start) - static_cast<long>(a.end - a.start);
        std::vector<int> aHolders;
        for (int p = a.parent; p >= 0; p = records_[static_cast<std::size_t>(p)].parent)
            aHolders.push_back(p);
        std::vector<int> bHolders;
        for (int p = b.parent; p >= 0; p = records_[static_cast<std::size_t>(p)].parent)
            bHolders.push_back(p);
        const auto holds = [](const std::vector<int>& v, int p) { return std::find(v.begin(), v.end(), p) != v.end(); };
        for (int p : aHolders)
            if (!holds(bHolders, p)) { // holds a, now b: grows by delta
                const Record& h = records_[static_cast<std::size_t>(p)];
                putU32(out, h.lengthAt, static_cast<std::uint32_t>(static_cast<long>(u32(h.lengthAt)) + delta));
            }
        for (int p : bHolders)
            if (!holds(aHolders, p)) { // lies after a: moved by delta, shrinks by it
                const Record& h = records_[static_cast<std::size_t>(p)];
                const std::size_t at = h.lengthAt + static_cast<std::size_t>(delta);
                putU32(out, at, static_cast<std::uint32_t>(static_cast<long>(u32(h.lengthAt)) - delta));
            }
        return out;
    }
    // Record i holds record j (or is it).
    bool holds(int i, int j) const
    {
        for (int p = j; p >= 0; p = records_[static_cast<std::size_t>(p)].parent)
            if (p == i)
                return true;
        return false;
    }
    // The bytes of the item at `start` (as items() gives it) up to its end.
    std::string itemBytes(const Item& item) const
    {
        switch (item.tag) {
        case 'L':
        case 'R': return bytes_.substr(item.start, 5);
        case 'D': return bytes_.substr(item.start, 9);
        case 'N': return bytes_.substr(item.start, 1);
        case 'S': return bytes_.substr(item.start, 5 + 2 * static_cast<std::size_t>(u32(item.start + 1)));
        default: {
            const Record& r = records_[static_cast<std::size_t>(item.record)];
            return bytes_.substr(r.start, r.end - r.start);
        }
        }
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
        // Any bytes may come (a fuzz target's input): every field is checked to lie
        // inside the part being walked, and a stream that does not is not walked.
        const auto fits = [&](std::size_t at, std::size_t n) { return at <= end && end - at >= n; };
        if (depth > 256) {
            ok_ = false;
            return;
        }
        while (ok_ && pos < end) {
            const char tag = bytes_[pos];
            const std::size_t start = pos++;
            const std::size_t fixed = tag == 'L' || tag == 'R' || tag == 'S' ? 4 : tag == 'D' ? 8 : 0;
            if (!fits(pos, fixed)) {
                ok_ = false;
                return;
            }
            switch (tag) {
            case 'L': pos += 4; break;
            case 'D': pos += 8; break;
            case 'N': break;
            case 'R':
                references_.push_back(start);
                pos += 4;
                break;
            case 'S':
                if (!fits(pos + 4, 2 * static_cast<std::size_t>(u32(pos)))) {
                    ok_ = false;
                    return;
                }
                pos += 4 + 2 * static_cast<std::size_t>(u32(pos));
                break;
            case 'C':
            case 'O': {
                std::string name;
                if (tag == 'C') {
                    if (!fits(pos, 1) || !fits(pos + 1, static_cast<std::uint8_t>(bytes_[pos]))) {
                        ok_ = false;
                        return;
                    }
                    const std::size_t n = static_cast<std::uint8_t>(bytes_[pos++]);
                    name = bytes_.substr(pos, n);
                    pos += n;
                    classes_.push_back(name);
                } else {
                    if (!fits(pos, 4)) {
                        ok_ = false;
                        return;
                    }
                    const std::uint32_t index = u32(pos);
                    pos += 4;
                    name = index < classes_.size() ? classes_[index] : std::string();
                }
                if (!fits(pos, 4) || !fits(pos + 4, u32(pos))) {
                    ok_ = false;
                    return;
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
    std::vector<std::size_t> references_; // where each 'R' item stands
    bool ok_ = true;
};
