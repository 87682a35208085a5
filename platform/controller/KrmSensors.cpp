// The sensor database and its lists, the system calibration and the load-path-
// stiffness data sets (Sn, SnExt, List, Cal, Lpk, LPK).
#include "platform/controller/CachedFile.h"
#include "platform/controller/KrmCall.h"
#include "platform/controller/SensorDatabase.h"
#include "platform/controller/krm.h"
#include "platform/controller/krmfiles.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// Callers hold this as a pointer and go through the List functions. The cursor belongs to the
// list, so two loops iterating over the same list would advance each other.
struct KrmList
{
    std::vector<std::u16string> items;
    std::size_t cursor = 0;
};

namespace {
using LocalCall = ControllerAccess::LocalCall;
using krm_call::send;
using krm_call::text;

// Every list handed out, so that a list freed twice or never handed out is recognised
// instead of being touched.
struct Registry
{
    // Guards both maps, and also the contents of the lists, since withList runs its function while
    // holding it.
    std::mutex mutex;
    // The key is the address of the very list that the entry owns, so a caller's pointer can be
    // looked up without being dereferenced.
    std::map<KrmList*, std::unique_ptr<KrmList>> lists;
    // The key is the address of the first element in the pointer vector; the string vector beside
    // it owns the characters those pointers refer to.
    std::map<char16_t**, std::pair<std::vector<std::u16string>, std::vector<char16_t*>>> nameArrays;
};
Registry& registry()
{
    static Registry r;
    return r;
}

// Ownership stays in the registry and the caller gets a plain pointer, to be given back through
// freeList. The address is taken before the move, which leaves the list object itself where it is.
KrmList* newList(std::vector<std::u16string> items)
{
    auto list = std::make_unique<KrmList>();
    list->items = std::move(items);
    KrmList* raw = list.get();
    std::lock_guard lock(registry().mutex);
    registry().lists[raw] = std::move(list);
    return raw;
}

// Only the pointer value is compared, so null or an unknown pointer erases nothing. Erasing an
// entry destroys its strings, and with them the item pointers that ListFindIth and
// ListIteratorNext returned.
void freeList(KrmList* list)
{
    std::lock_guard lock(registry().mutex);
    registry().lists.erase(list);
}

// Runs f on a registered list and returns fallback for any other pointer. The mutex is held while
// f runs and is not recursive, so f must not call newList, freeList or withList. The decltype does
// not evaluate its expression, so a null list is not dereferenced there.
template <class F> auto withList(KrmList* list, F f, decltype(f(*list)) fallback)
{
    std::lock_guard lock(registry().mutex);
    const auto it = registry().lists.find(list);
    return it == registry().lists.end() ? fallback : f(*it->second);
}

// The database of the profile's data folder, parsed once for as long as the file
// stays as it was; not loaded when there is no file to read, and holding the reason
// when the file was refused. The sensors a parse leaves out are named in the message
// log once, as the file is read.
std::shared_ptr<const SensorDatabase> loadDatabase()
{
    // Static, so the parsed database is shared between calls; the shared_ptr handed out keeps a
    // caller's copy alive while it is being read.
    static CachedFile<SensorDatabase> cache(SensorDatabase::kMaxBytes);
    const std::filesystem::path file = ControllerAccess::instance().profile().dataBaseDir() / "sensors.ini";
    std::shared_ptr<const SensorDatabase> db;
    const int16_t status = cache.get(
        file,
        [&file](const std::string& text) {
            SensorDatabase parsed = SensorDatabase::parse(text, file.string());
            // Limits how much one bad file can write to the message log: with 25 problems, 20 are
            // written one by one, followed by "and 5 sensors more".
            constexpr std::size_t kLogged = 20;
            const auto& problems = parsed.problems();
            for (std::size_t i = 0; i < problems.size() && i < kLogged; ++i)
                ControllerAccess::instance().log().write(u"KRM", 73, u"Sensor left out: " + utf16::fromUtf8(problems[i]));
            if (problems.size() > kLogged)
                ControllerAccess::instance().log().write(
                    u"KRM", 73, utf16::fromUtf8("and " + std::to_string(problems.size() - kLogged) + " sensors more"));
            return parsed;
        },
        db);
    // A refused file still yields a database object, so callers can use the result without a null
    // check and ask it for the reason.
    if (status != KRM_OK)
        return std::make_shared<const SensorDatabase>(SensorDatabase::refused(file, status));
    return db;
}

// Shared by the conditioned and external sensor lists; cardKind is 1 for AC, 2 for DC and 0 for
// external sensors. A missing database gives null with KRM_FILE_NOT_FOUND, while a dimension
// without sensors gives a valid, empty list that must still be freed.
KrmList* sensorList(const char* name, bool external, int cardKind, const char16_t* dimension, int16_t* status)
{
    LocalCall call(name, {text(dimension)}, status);
    if (call.failed())
        return nullptr;
    const auto db = loadDatabase();
    if (!db->loaded()) {
        call.finish(KRM_FILE_NOT_FOUND);
        return nullptr;
    }
    return newList(db->sensorNames(external, cardKind, utf16::view(dimension)));
}

KrmList* rangeList(const char* name, bool external, const char16_t* sensor, const char16_t* dimension,
                   int16_t* status)
{
    LocalCall call(name, {text(sensor), text(dimension)}, status);
    if (call.failed())
        return nullptr;
    const auto db = loadDatabase();
    const SensorDatabase::Sensor* found = db->find(external, utf16::view(sensor), utf16::view(dimension));
    if (!found) {
        // Separates a sensor missing from a loaded database from a database that was not loaded at
        // all.
        call.finish(db->loaded() ? KRM_NOT_FOUND : KRM_FILE_NOT_FOUND);
        return nullptr;
    }
    std::vector<std::u16string> names;
    for (const auto& range : found->ranges)
        names.push_back(range.name);
    return newList(std::move(names));
}

// Returns 1 when the record was filled and 0 otherwise. No size is passed, so the caller must
// supply memory large enough for the layout of the chosen kind, external or conditioned.
int16_t sensorRecord(const char* name, bool external, void* record, const char16_t* sensor, const char16_t* range)
{
    LocalCall call(name, {text(sensor), text(range)}, nullptr);
    if (call.failed() || !record)
        return 0;
    // Must stay in scope to the end: found and r point into this database.
    const auto db = loadDatabase();
    const SensorDatabase::Sensor* found = db->find(external, utf16::view(sensor), {});
    const SensorDatabase::Range* r = found ? db->findRange(*found, utf16::view(range)) : nullptr;
    // Reached for an unknown sensor and for an unknown range alike; the record is left untouched.
    if (!r) {
        call.finish(KRM_NOT_FOUND);
        return 0;
    }
    auto* bytes = static_cast<unsigned char*>(record);
    if (external)
        SensorDatabase::fillExternal(*found, *r, bytes);
    else
        SensorDatabase::fillConditioned(*found, *r, bytes);
    return 1;
}
} // namespace

// The unnamed first parameter is ignored, here and in the other Sn and SnExt functions that have
// it.
KrmList* SnGetACSensors(int16_t, const char16_t* dimension, int16_t* status)
{
    return sensorList("SnGetACSensors", false, 1, dimension, status);
}

KrmList* SnGetDCSensors(int16_t, const char16_t* dimension, int16_t* status)
{
    return sensorList("SnGetDCSensors", false, 2, dimension, status);
}

KrmList* SnGetRanges(int16_t, const char16_t* sensor, const char16_t* dimension, int16_t* status)
{
    return rangeList("SnGetRanges", false, sensor, dimension, status);
}

int16_t SnGetSensor(int16_t, void* record, const char16_t* sensor, const char16_t* range)
{
    return sensorRecord("SnGetSensor", false, record, sensor, range);
}

void SnFreeList(KrmList* list)
{
    freeList(list);
}

KrmList* SnExtGetSensors(int16_t, const char16_t* dimension, int16_t* status)
{
    return sensorList("SnExtGetSensors", true, 0, dimension, status);
}

KrmList* SnExtGetRanges(int16_t, const char16_t* sensor, const char16_t* dimension, int16_t* status)
{
    return rangeList("SnExtGetRanges", true, sensor, dimension, status);
}

int16_t SnExtGetSensor(int16_t, void* record, const char16_t* sensor, const char16_t* range)
{
    return sensorRecord("SnExtGetSensor", true, record, sensor, range);
}

void SnExtFreeList(KrmList* list)
{
    freeList(list);
}

void SnGetProblemW(int16_t external, const char16_t* sensor, char16_t* buffer, int16_t length)
{
    LocalCall call("SnGetProblemW", {external, text(sensor), length}, nullptr);
    utf16::copyOut(u"", buffer, length);
    if (call.failed() || !sensor)
        return;
    utf16::copyOut(utf16::fromUtf8(loadDatabase()->problem(external != 0, utf16::view(sensor))), buffer, length);
}

void SnGetFileProblemsW(const char16_t* knownDimensions, char16_t* buffer, int32_t length)
{
    LocalCall call("SnGetFileProblemsW", {text(knownDimensions), length}, nullptr);
    utf16::copyOut(u"", buffer, length);
    if (call.failed())
        return;
    // One dimension a line, its units after it, each after a tab.
    std::vector<SensorDatabase::KnownDimension> known;
    const std::u16string_view names = knownDimensions ? utf16::view(knownDimensions) : std::u16string_view();
    for (std::size_t start = 0; start < names.size();) {
        // When no newline is left, find returns npos and min turns it into the end of the text, so
        // the last line needs no terminator.
        const std::size_t end = std::min(names.find(u'\n', start), names.size());
        const std::u16string_view line = names.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        SensorDatabase::KnownDimension dimension;
        // For "Force\tkN\tN" the first pass, at 0, gives the name Force and the next two give the
        // units kN and N. The <= lets a trailing tab produce one last empty field, which is
        // skipped as a unit; after the last field, at lies past the size and ends the loop.
        for (std::size_t at = 0; at <= line.size();) {
            const std::size_t tab = std::min(line.find(u'\t', at), line.size());
            std::u16string field(line.substr(at, tab - at));
            if (at == 0)
                dimension.name = std::move(field);
            else if (!field.empty())
                dimension.units.push_back(std::move(field));
            at = tab + 1;
        }
        known.push_back(std::move(dimension));
    }
    std::string told;
    for (const std::string& line : loadDatabase()->fileProblems(known))
        told += (told.empty() ? "" : "\n") + line;
    utf16::copyOut(utf16::fromUtf8(told), buffer, length);
}

// An unknown list counts as 0, the same as an empty one.
int32_t ListLength(KrmList* list)
{
    return withList(list, [](KrmList& l) { return static_cast<int32_t>(l.items.size()); }, 0);
}

// The index starts at 0. A negative index, one past the end and an unknown list all give null and
// KRM_NOT_FOUND. The pointer refers to the list's own string, so it is good only until the list is
// freed.
const char16_t* ListFindIth(KrmList* list, int32_t index, int16_t* status)
{
    const char16_t* item = withList(
        list,
        [index](KrmList& l) -> const char16_t* {
            return index >= 0 && static_cast<std::size_t>(index) < l.items.size()
                       ? l.items[static_cast<std::size_t>(index)].c_str()
                       : nullptr;
        },
        static_cast<const char16_t*>(nullptr));
    if (status)
        *status = item ? KRM_OK : KRM_NOT_FOUND;
    return item;
}

void ListIteratorInit(KrmList* list)
{
    // The lambda returns a dummy 0 because withList needs a result type to match its fallback.
    withList(list, [](KrmList& l) { l.cursor = 0; return 0; }, 0);
}

// At the end it returns null without moving the cursor, so further calls keep returning null until
// ListIteratorInit. A new list starts at its first item without that call.
const char16_t* ListIteratorNext(KrmList* list)
{
    return withList(
        list,
        [](KrmList& l) -> const char16_t* { return l.cursor < l.items.size() ? l.items[l.cursor++].c_str() : nullptr; },
        static_cast<const char16_t*>(nullptr));
}

void CalCreate(int16_t* handle, int16_t* status)
{
    send("CalCreate", {}, status).get(0, handle);
}

void CalRetrieveData(int16_t handle, int16_t* status)
{
    send("CalRetrieveData", {handle}, status);
}

// There is no status parameter, so a failed call, an empty reply and a first value that is not
// text all look the same to the caller: an empty buffer. The name sent has no W at its end.
void CalGetProblemW(char16_t* buffer, int16_t length)
{
    utf16::copyOut(u"", buffer, length);
    int16_t status = 0;
    const ControllerReply reply = send("CalGetProblem", {}, &status);
    if (reply.ok() && !reply.out.empty())
        if (const auto* text = std::get_if<std::u16string>(&reply.out[0]))
            utf16::copyOut(*text, buffer, length);
}

// The outputs are taken by position, 0 to 2, so their order must match the reply.
void CalGetADCal(int16_t handle, int16_t channel, int32_t* code, float* a, float* b, int16_t* status)
{
    const ControllerReply reply = send("CalGetADCal", {handle, channel}, status);
    reply.get(0, code);
    reply.get(1, a);
    reply.get(2, b);
}

void CalGetDACal(int16_t handle, int16_t channel, int32_t* code, float* a, float* b, int16_t* status)
{
    const ControllerReply reply = send("CalGetDACal", {handle, channel}, status);
    reply.get(0, code);
    reply.get(1, a);
    reply.get(2, b);
}

void CalGetOptDacStatus(int16_t handle, int16_t* optional, int16_t* status)
{
    send("CalGetOptDacStatus", {handle}, status).get(0, optional);
}

void CalFree(int16_t handle)
{
    send("CalFree", {handle}, nullptr);
}

void LpkStiffSetDataSetName(const char16_t* name, int16_t* status)
{
    send("LpkStiffSetDataSetName", {text(name)}, status);
}

// The length is used twice: it is sent with the request and it bounds the copy here. A failed or
// empty reply writes the empty text.
void LpkStiffGetDataSetDesc(const char16_t* name, char16_t* buffer, int16_t length, int16_t* status)
{
    const ControllerReply reply = send("LpkStiffGetDataSetDesc", {text(name), length}, status);
    utf16::copyOut(reply.ok() && !reply.out.empty() ? ControllerCall::toText(reply.out[0]) : std::u16string(),
                   buffer, length);
}

// Returns an array of strings closed by a null pointer; an empty reply gives an array holding just
// that null. The registry owns it, so it goes back through LPKDataSetNameArrayDestroy and not
// through free or delete. The controller is asked before the mutex is taken, so the registry is
// not blocked meanwhile.
char16_t** LPKDataSetNameArray()
{
    const ControllerReply reply = send("LPKDataSetNameArray", {}, nullptr);
    std::vector<std::u16string> names;
    for (const CallArg& name : reply.out)
        names.push_back(ControllerCall::toText(name));
    std::lock_guard lock(registry().mutex);
    std::pair<std::vector<std::u16string>, std::vector<char16_t*>> entry;
    entry.first = std::move(names);
    // Pointers are collected only once the strings are in their final vector: a short string may
    // keep its characters inside the object, so moving the string would leave the pointer stale.
    for (auto& name : entry.first)
        entry.second.push_back(name.data());
    entry.second.push_back(nullptr);
    // Taken after the last push_back, since growing the vector can move its storage.
    char16_t** array = entry.second.data();
    registry().nameArrays[array] = std::move(entry); // moving keeps both storages
    return array;
}

// Frees the pointers and the strings together; null or an unknown array erases nothing.
void LPKDataSetNameArrayDestroy(char16_t** names)
{
    std::lock_guard lock(registry().mutex);
    registry().nameArrays.erase(names);
}
