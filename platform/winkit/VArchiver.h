#pragma once
// VArchiver: the archive stream the configuration file is made of.
//
// A stream is a sequence of items, each tagged with its kind: long (32 bits on
// the file), double, string (UTF-16) and object. An object is stored once, with
// its class name and its record (whatever its putTo writes); every later
// occurrence of the same object is a reference to it, so shared objects and
// cycles (an object that refers to its owner) come back as one object. The byte
// layout is described in ARCHIVE-FORMAT.md next to this file.
//
// Writing collects the whole stream in memory; close() writes it to a temporary
// file in the target's folder, flushes it and renames it over the target, so a
// failed write leaves the old file as it was.
//
// Reading never trusts the file: every length and count is checked against the
// bytes that are there, object nesting is bounded, and the first fault stops the
// stream with an error (number 1320, "File format error"). From then on every
// get answers zero, an empty string or no object, and consumes nothing, so a
// reader that carries on regardless ends quickly and safely; the caller tests
// ok() and keeps its previous state.
//
// Each object record is length-prefixed. When a class meets a version of its own
// record that it does not read, it calls refuseVersion(): the rest of that object's
// record is skipped by its length, so the stream stays aligned and reading goes
// on with the next item. A reader that stops its record early on purpose says so
// (stopRecord); any other record whose bytes are not all read is a format error.

#include "platform/winkit/FileReplace.h"
#include "platform/winkit/LinkIndex.h"
#include "platform/winkit/VObjectIndex.h"
#include "platform/winkit/VPathString.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class VClass;
class VObject;

// A failure of the archive: a message number and its text. Number 0 is no error;
// number 1 carries a literal text (the version refusals); other numbers are
// string-table messages (1320 "File format error", 9051 "Error Opening File").
struct VArchiveError
{
    int number = 0;
    std::u16string text;

    bool isError() const { return number != 0; }
    explicit operator bool() const { return isError(); }
};

class VArchiver
{
public:
    static constexpr int fileFormatError = 1320; // "File format error"
    static constexpr int openFileError = 9051;   // "Error Opening File"
    // Deepest nesting of object records a reader follows (and a writer writes).
    static constexpr int maxDepth = 128;
    // Largest file a reader loads, counted in the bytes actually read (a device or an
    // endless file says nothing true about its size).
    static constexpr std::size_t maxFileSize = 256u * 1024u * 1024u;
    // File format versions: 1 has no check of its content; 2 (what files are written
    // in) ends with a CRC-32 of every byte before it. Both are read.
    static constexpr std::uint32_t unsealedFormat = 1;
    static constexpr std::uint32_t sealedFormat = 2;

    VArchiver();
    // An archive still open for writing is abandoned: its target is not touched.
    ~VArchiver();
    VArchiver(const VArchiver&) = delete;
    VArchiver& operator=(const VArchiver&) = delete;

    // Starts a stream for the file at `path`; nothing reaches the file before close().
    bool openForWrite(const VPathString& path);
    // Loads the file at `path` and checks its header. False with error() set when the
    // file cannot be read (9051) or is not an archive of a version this program reads (1320).
    bool openForRead(const VPathString& path);
    // The same streams in memory (tests, copies of objects). A memory stream is
    // written unsealed unless asked; close() seals a sealed one (buffer() then holds
    // the whole stream with its checksum).
    void openBufferForWrite(bool sealed = false);
    bool openBufferForRead(std::string_view bytes);

    // Ends the stream. Writing to a file: writes the stream to a temporary file in the
    // target's folder, flushes it and renames it over the target; false, with error()
    // set and the old file untouched, when anything failed or an error was set while
    // writing. Reading: true when no error occurred. The archive is closed afterwards.
    bool close();

    // Writing to a file: close() reads the file written back from the disk and gives it
    // to `check` before it replaces the old one; a reason from `check` fails the write
    // (the old file stays) with that reason.
    void setReadBackCheck(FileReplace::ReadBackCheck check) { readBackCheck_ = std::move(check); }

    bool isOpen() const { return mode_ != Mode::Closed; }
    bool isReading() const { return mode_ == Mode::Read; }
    bool isWriting() const { return mode_ == Mode::Write; }
    // An image of objects for comparison, not a save: writers leave alone what a save
    // does beside writing (the controller in particular).
    void markImage() { image_ = true; }
    bool isImage() const { return image_; }
    // The file this archive writes or reads (empty for a memory stream).
    const VPathString& path() const { return path_; }
    // The bytes written so far, or the bytes being read.
    const std::string& buffer() const { return bytes_; }

    // Items. Longs are 32 bits on the file: a value outside that range fails the write.
    void putLong(long value);
    long getLong();
    void putDouble(double value);
    double getDouble();
    // True for a double that is a float widened: finite and within a float's range.
    // Readers of float fields refuse anything else as damage.
    static bool isFloatValue(double value)
    {
        return value == value && value <= 3.4028234663852886e38 && value >= -3.4028234663852886e38;
    }
    void putString(std::u16string_view value);
    std::u16string getString();

    // Writes an object: none as a null item; an object already in this stream as a
    // reference to it, unless fullCopy is nonzero, which writes it in full again
    // (for an object whose contents changed since, or a temporary that may reuse the
    // address of an earlier one).
    void putObject(VObject* object, int fullCopy = 0);

    // Reads an object. Without a target: a new object is made by its registered class
    // name and read; the caller owns it. With a target: the stored object is read into
    // the target, which must be of the stored class, and the target is returned.
    // In both cases the object is known to the stream before its record is read, so a
    // reference to it (from inside its own record, or later) gives that very object.
    // A reference gives the object read earlier (the target is left as it is); a null
    // item, or a reference to an object inside a skipped part of a record, gives none.
    // After an error: none.
    VObject* getObject(VObject* target = nullptr);
    // Reads an object that must be of class `expected` (or derive from it): a stored
    // object of any other class is a format error and is not made at all, so a file
    // cannot place an object where it does not belong. A null item gives none.
    VObject* getObjectOf(const VClass& expected);
    template <class T> T* getObjectAs() { return static_cast<T*>(getObjectOf(T::classInfo())); }
    // Reads a reference to an object read earlier in this stream, of class `expected`
    // (or derived; any class without one), or none. A place that only names an object
    // stored elsewhere (a check mark, a list it does not own) takes nothing else: an
    // object written in full there is a format error and is not made.
    VObject* getReference(const VClass* expected = nullptr);
    template <class T> T* getReferenceAs() { return static_cast<T*>(getReference(&T::classInfo())); }
    // Reads the reference an object's record keeps to its owner: none, or an object
    // of class `expected` whose own record is being read right now and holds the
    // record being read (the nearest such holder). Any other object (an owner of the
    // same kind that does not hold this record, or an object written in full at this
    // place) is a format error.
    VObject* getOwner(const VClass& expected);
    template <class T> T* getOwnerAs() { return static_cast<T*>(getOwner(T::classInfo())); }

    // An object is being destroyed: a reading stream that handed it out forgets it, so
    // a later reference to it is a format error instead of a deleted object. Called
    // by the object root's destructor.
    static void objectGone(const VObject* object);

    // Asked by a reader before it takes ownership of an object the stream gave it:
    // false for an object that a stream being read holds in place (read into a
    // target: a member of another object, or one on the stack), which no reader may
    // own or delete. A damaged file names one by a reference that lands on it; the
    // stream that knows it stops with a format error.
    static bool mayTakeOver(const VObject* object);

    // Objects read from an archive that a reader takes charge of (and deletes later). A
    // damaged file may name such an object a second time, as a reference: it is then
    // not taken twice. takeCharge gives false when the object is already in charge or
    // may not be taken over. An object leaves the charge when it is released or
    // destroyed, so a new object made where a deleted one lay is never refused.
    static bool takeCharge(const VObject* object);
    static void releaseCharge(const VObject* object);
    static bool isInCharge(const VObject* object);

    // While a reference zone is open, the record being read next (a list whose items
    // belong to others) may name objects of class `refused` only by reference: such
    // an object written in full anywhere inside it is a format error and is not made,
    // so a damaged file cannot slip in an object that nobody would own. The record's
    // own object and objects of other classes (its parts) are read as usual.
    // Opened by a record's own reader (ThisRecord), the zone covers the rest of that
    // record.
    class ReferenceZone
    {
    public:
        enum Scope { NextRecord, ThisRecord };
        ReferenceZone(VArchiver& archiver, const VClass& refused, Scope scope = NextRecord);
        ~ReferenceZone();
        ReferenceZone(const ReferenceZone&) = delete;
        ReferenceZone& operator=(const ReferenceZone&) = delete;

    private:
        VArchiver& archiver_;
        const VClass* previousClass_;
        std::size_t previousDepth_;
    };

    // The list read next at this place (the record the next getObject opens) takes
    // items of class `items` (or derived) only: the place knows what its list holds
    // (a channel's mode slots, an input's hardware slots), whatever list class the
    // file names. An item of any other class is a format error and is not made.
    class ListItems
    {
    public:
        ListItems(VArchiver& archiver, const VClass& items);
        ~ListItems();
        ListItems(const ListItems&) = delete;
        ListItems& operator=(const ListItems&) = delete;

    private:
        VArchiver& archiver_;
    };
    // Asked by a list's own reader: the class its place gives its items, or none.
    const VClass* listItemClass() const { return frames_.empty() ? nullptr : frames_.back().items; }

    // Reads a count of items that follow (a list's length) and checks it before
    // anything is read or allocated for them: each item takes at least `itemBytes`
    // bytes, so a count the bytes left in the current record cannot hold is damage,
    // and so is one above `most`, what the place can hold. A damaged count cannot run a
    // loop on without end or grow memory; a bad count stops the stream with 1320 and
    // gives 0.
    long getCount(std::size_t itemBytes = 1, long most = LONG_MAX);

    // The objects read so far (made or named): a place that only names objects stored
    // before it, each once, cannot name more.
    std::size_t objectsRead() const { return readObjects_.size(); }

    // The objects this stream made by class name while reading, in the order made.
    // They belong to whoever received them; the list lets a caller that keeps none
    // of them (a check of a file, a test) release them all. One destroyed while the
    // stream was read is listed as none.
    const std::vector<VObject*>& createdObjects() const { return created_; }
    // Reading: the objects read so far are accepted as a whole (a configuration the
    // program now owns and fits to its station). One of them released from here on
    // was let go by the program, not lost to damage in the file: a later reference
    // to it (a window's record naming an input the station reset) reads as none.
    void acceptObjectsRead() { acceptedObjects_ = readObjects_.size(); }

    // Links between the objects of a file: a callback connected to another object, a
    // controller event bound, a state list joined. While a stream being read holds its
    // links (holdLinks), each one asked for by way of linkWhenAccepted waits in the
    // stream until the whole file is accepted (acceptLinks), which makes them in the
    // order asked. A refused file's links are never made: they go with the stream (its
    // close or next open), and each goes with an object destroyed meanwhile on either
    // side. So a refused file's objects are released without reaching any other object.
    // holdLinks is false when the stream holds them already: whoever started holding
    // accepts.
    bool holdLinks();
    void acceptLinks();
    // The file is refused: its links are never made, and the stream holds no more.
    void dropLinks();
    bool holdsLinks() const { return holdingLinks_; }
    std::size_t linksWaiting() const { return linksWaiting_; }
    // Makes the link now, unless a stream being read on this thread holds its links:
    // then it waits there until the file is accepted. `requester` (the object the link
    // calls back) and `other` (the object it joins) name the two sides.
    // Gives true when it was made now.
    static bool linkWhenAccepted(const VObject* requester, const VObject* other, std::function<void()> link);
    // The same for a callback of `callee` (the object the callback calls, by its address)
    // joining a callback list of `other`. Should `other` start going while the link waits
    // (an object the read resets or replaces), the link is made then, so the notice of
    // its going reaches the callee as it would have; a link of a callee that goes first
    // goes with it.
    // `kind` (0 to 31) tells the object's callback lists apart (its setup changes, its
    // renames).
    static bool linkCallbackWhenAccepted(const void* callee, const VObject* other, int kind,
                                         std::function<void()> link);
    // An object of a file being read sends a notice of kind `kind` (it changed, it was
    // renamed) while callbacks of others wait to join that list of it: they did not hear
    // it, so `notice` (the notice again) waits after them and is sent once they have
    // joined. A notice with no new waiting callback since the last one waits no more.
    static void noticeWhenAccepted(const VObject* object, int kind, std::function<void()> notice);
    // An object starts going (its deleting notice is about to be sent): the callback
    // links waiting on it are made, in the order asked, and every link it asked for goes.
    static void objectGoing(const VObject* object);
    // True while a stream being read on this thread holds its links.
    static bool linksHeld();

    // Checks a whole stream without making any of its objects: its header and checksum,
    // every item's kind and length, every record inside the one that holds it, every
    // class named one this program makes, and every reference to an object written
    // before it. No error, or the first fault found with where it stands.
    static VArchiveError checkStream(std::string_view bytes);

    // Status.
    bool ok() const { return !error_; }
    const VArchiveError& error() const { return error_; }
    // Records a failure (the first one stays). While writing, close() then leaves the
    // target as it was; while reading, the stream stops.
    void fail(VArchiveError error);

    // Called by a class's getFrom when it meets a version of its record that it does
    // not read. Gives the message "Invalid version of object <class name>." (number 1)
    // for the class to report; the rest of the object record being read is skipped,
    // and until then every get answers zero or none. When the record was refused
    // already (its base part refused first), nothing more is reported: the answer is
    // no error.
    VArchiveError refuseVersion(const VClass& cls);
    // True while the object record being read has been refused.
    bool isRefused() const;
    // Called by a class's getFrom that stops reading its record on purpose before its
    // end (a part it refuses and leaves as it stands): the rest of the record is skipped
    // by its length, and until then every get answers zero or none. Without it, a record
    // whose bytes are not all read is a format error naming the record and the first
    // byte left unread: an item count lowered in a file would otherwise read as fewer
    // items and drop the rest unseen.
    void stopRecord();
    // Called by a class's getFrom: the record being read, and every record it holds,
    // is part of the stream's structure (a list others follow). A version in it that
    // its class does not read is then a format error, not a part skipped and reset.
    void requireWholeRecord();
    // Reading: the stream's file format version (1 or 2).
    std::uint32_t formatVersion() const { return formatVersion_; }
    // Every refusal of this stream, in order.
    const std::vector<VArchiveError>& refusals() const { return refusals_; }

    // Reading: where the stream stands, for a message ("in the record of System, at
    // byte 1234").
    std::u16string readingPlace() const;
    // The message text of a refused version, for classes that report it themselves.
    static std::u16string invalidVersionText(const char* className);

private:
    enum class Mode { Closed, Write, Read };

    struct Frame
    {
        std::size_t end = 0;  // first byte after the record
        bool refused = false; // the record's class refused its version
        VObject* object = nullptr; // the object whose record this is
        bool whole = false;        // a refused version in it is a format error
        const VClass* items = nullptr; // a list's record: the class its place takes
        bool stopped = false; // its reader stopped before its end on purpose
    };

    void reset();
    // Starts reading the stream `bytes` (moved in): checks its header and checksum.
    bool beginRead(std::string bytes);
    void formatError();
    // The stream as a whole is refused (its header or checksum): "File format error"
    // with the reason and no byte of it named. Returns false.
    bool refuseWhole(std::u16string_view reason);
    void seal();
    void forget(const VObject* object);
    void unregisterReader();
    VObject* readObject(VObject* target, const VClass* expected, bool referenceOnly = false);
    void writeByte(std::uint8_t b);
    void writeU16(std::uint16_t v);
    void writeU32(std::uint32_t v);
    void writeU64(std::uint64_t v);
    // Reading: the item may be read (open, no error, record not refused).
    bool readable() const
    {
        return mode_ == Mode::Read && !error_ && !(!frames_.empty() && (frames_.back().refused || frames_.back().stopped));
    }
    std::size_t limit() const { return end_; }
    // The next n bytes lie inside the record being read; otherwise a format error.
    // Checked once per field: the reads below take the bytes unchecked.
    bool need(std::size_t n)
    {
        if (pos_ > end_ || end_ - pos_ < n) {
            formatError();
            return false;
        }
        return true;
    }
    std::uint8_t readByte() { return static_cast<std::uint8_t>(bytes_[pos_++]); }
    std::uint32_t readU32();
    std::uint64_t readU64();
    // The item's tag is `tag` and its n bytes of content follow in the record: the
    // tag is consumed. Otherwise a format error.
    bool expectItem(std::uint8_t tag, std::size_t n);
    void pushFrame(const Frame& frame);
    void popFrame();
    VObject* readObjectBody(const VClass* cls, VObject* target, const VClass* expected);
    // Walks the items up to `end` without making objects (numbering them as they come).
    // `madeOnly`: a class this program cannot make is a fault (a check of a whole stream).
    void skipItems(std::size_t end, int depth, bool madeOnly = false);

    Mode mode_ = Mode::Closed;
    VPathString path_;
    FileReplace::ReadBackCheck readBackCheck_;
    std::string bytes_;
    std::size_t pos_ = 0;
    VArchiveError error_;
    std::vector<VArchiveError> refusals_;

    // Writing: the ids of objects and classes already in the stream.
    struct WrittenObject
    {
        const VObject* object = nullptr;
        std::uint32_t id = VObjectIndex::none;
        bool known() const { return id != VObjectIndex::none; }
    };
    AddressTable<WrittenObject, &WrittenObject::object> writtenObjects_;
    std::unordered_map<const VClass*, std::uint32_t> writtenClasses_;
    std::uint32_t nextObjectId_ = 0;
    int writeDepth_ = 0;

    // Reading: one per object number. An object read into more than once (written
    // in full again) has several numbers, linked from the newest to the oldest.
    struct ReadObject
    {
        VObject* object = nullptr;                   // none: in a skipped part, or destroyed
        std::uint32_t previousId = VObjectIndex::none; // the same object's next older number
        bool forgotten = false;                      // destroyed while the stream was read
    };
    // Reading: objects and classes by number, and the object records being read.
    std::vector<ReadObject> readObjects_;
    std::size_t acceptedObjects_ = 0; // the numbers below it were accepted as a whole
    std::vector<const VClass*> readClasses_;
    std::vector<Frame> frames_;
    std::vector<VObject*> created_;
    // Reading: each object handed out, by address: its newest number and, for one
    // this stream made (and that still exists), its place in created_; and each
    // address a waiting link names, with the head of its links' chain (linkIndex_) and
    // the callback lists of the file's objects that callbacks wait to join since the
    // list's last notice. An object destroyed during a read is looked up once.
    VObjectIndex index_;
    // Reading: the end of the record being read (or of the items).
    std::size_t end_ = 0;
    std::uint32_t formatVersion_ = 0;
    bool sealed_ = false;
    bool image_ = false;
    bool registered_ = false;
    // The open reference zone: the class refused in full, below which frame depth.
    // The class of the items of the list read next (ListItems), at which frame depth.
    const VClass* nextListItems_ = nullptr;
    std::size_t nextListDepth_ = 0;
    const VClass* zoneRefused_ = nullptr;
    std::size_t zoneDepth_ = 0;
    VArchiver* nextReader_ = nullptr;
    // Reading: the links asked for while the stream holds them.
    struct Link
    {
        const VObject* requester = nullptr;
        const VObject* other = nullptr;
        std::function<void()> make;
        const void* callee = nullptr; // a callback link: the object the callback calls
    };
    void going(const VObject* object);
    void pushLink(Link link);
    // Forgets the waiting links: they are never made.
    void clearLinks();
    // Links asked for, in order; one that went meanwhile is left empty in its place.
    std::vector<Link> links_;
    std::size_t linksWaiting_ = 0;
    // Empties a waiting link in its place: it is never made.
    void dropLink(Link& link);
    // The chains of the waiting links by the addresses they name (either side, or the
    // callee), headed in index_: an object going or destroyed finds its own links, and
    // one that no link names has nothing to look for.
    LinkIndex linkIndex_;
    // The links of the address found last (reused, so a going allocates nothing).
    std::vector<std::uint32_t> found_;
    bool holdingLinks_ = false;
};
