/*
 * Drives one pane of the hand-held display: it creates the pane, shows the lines of the chosen
 * objects and runs the action of the selected one. updateLines asks the objects for their text,
 * compares it with rowTexts (what the pane is taken to show) and writes the rows that differ. Soft
 * keys and channel keys arrive in paneEventCB, which moves the selection, runs the action or
 * redraws. create must have given a handle first; -1 stands for no pane and stops the drawing.
 * Outside the real controller mode the same state is kept but no pane call is made.
 */
#include "displays/PaneModel.h"

#include "core/objects/ControllerRefusal.h"
#include "core/objects/PaneVTGenList.h"
#include "core/objects/ValidFullGenList.h"
#include "core/system/RepairNotice.h"
#include "core/system/System.h"
#include "displays/ParameterUnlock.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(PaneModel, KRMValidObject)

namespace {
// Event ids of a pane, less its number.
constexpr int kSoftKey1 = 260;
constexpr int kSoftKey2 = 264;
constexpr int kSoftKey3 = 268;
// The bases 268, 270 and 272 lie two apart, so the ids stay distinct for two consecutive pane
// numbers. With a third they would meet: 268 + 3 equals 270 + 1.
constexpr int kPaneActive = 270;
constexpr int kPaneInactive = 272;
constexpr int kChannelKey = 39;


// A row as the pane shows it: cut or padded with blanks to the pane's width.
Text paneRow(const Text& text)
{
    // The padding blanks the tail of a longer text that stood in the row before, since a write
    // starts at column 0 and covers just the characters it is given.
    std::u16string row = text.str().substr(0, PaneModel::kColumns);
    row.resize(PaneModel::kColumns, u' ');
    return Text(std::move(row));
}
} // namespace

PaneModel::PaneModel()
{
    // There is no pane and no event yet: getFrom makes them once the pane number has been read.
    bindChoiceCBs();
}

PaneModel::PaneModel(System* owner, short number) : KRMValidObject(owner, nullptr), paneNumber(number)
{
    init(true);
}

PaneModel::PaneModel(int, System* owner, short number) : KRMValidObject(owner, nullptr), paneNumber(number)
{
    init(false);
}

PaneModel::~PaneModel()
{
    setDeletingFlag();
    // The callbacks, the selection's subscription and the events go first, so that nothing calls
    // into this object while its pane is being destroyed.
    whileUnlocked(displayList, [&] { displayList.clearSelectCB(); });
    whileUnlocked(linesList, [&] { linesList.clearSelectCB(); });
    setSelectedObject(nullptr);
    disconnectEvents();
    if (realMode() && paneHandle != -1)
        PaneDestroy(paneHandle, statusWord());
}

bool PaneModel::realMode() const
{
    return programRunMode == RealController;
}

void PaneModel::init(bool registerPane)
{
    paneHandle = -1;
    selectedRow = 0;
    selectedObject = nullptr;
    active = actionRunning = messageCleared = 0;
    enabled = 0;
    shownLines = 0;
    for (Text& row : rowTexts)
        row.clear();
    // The name must be set before create, which passes it to the controller as the pane's name.
    const Text name = Text::format(Text::resource(5020), static_cast<long>(paneNumber));
    setDefaultName(name);
    setNameDirect(name);
    create();
    displayList.setStateNames(Text::resource(5021), Text::resource(5022));
    // The state is set before connectEvents binds displayChoiceCB, so it does not switch the pane
    // here.
    displayList.setState(enabled ? 1 : 0);
    if (owner_ && owner_->paneDisplayList)
        linesList.setList(owner_->paneDisplayList);
    connectEvents();
    if (registerPane && owner_)
        owner_->registerPane(this);
}

int PaneModel::create()
{
    // The pane calls report into this object's status word and isStatusOk reads it afterwards. It
    // is cleared first so that an older failure is not taken for one of this creation.
    clearStatus();
    if (realMode())
        PaneCreateW(&paneHandle, name_.gets(), 5023, statusWord());
    else
        paneHandle = paneNumber;
    if (!isStatusOk()) {
        // With the handle at -1 and active at 0, updateLines, moveSelection and the row writes do
        // nothing until a later create succeeds.
        paneHandle = -1;
        active = 0;
        return 0;
    }
    active = 1;
    if (realMode()) {
        // Keys 2 and 3 are the up and down arrows that paneEventCB turns into moveSelection(0) and
        // moveSelection(1). Key 1 gets its label from the selected object's action.
        PaneSetKeyLabelW(paneHandle, 2, u"/\\");
        PaneSetKeyLabelW(paneHandle, 3, u"\\/");
        PaneUpdate(paneHandle, statusWord());
    }
    return 1;
}

void PaneModel::bindChoiceCBs()
{
    whileUnlocked(displayList, [&] { displayList.setSelectCB(this, &PaneModel::displayChoiceCB); });
    whileUnlocked(linesList, [&] { linesList.setSelectCB(this, &PaneModel::addLine); });
}

void PaneModel::connectEvents()
{
    // getFrom clears both choice callbacks before it reads the choices; this call brings them
    // back.
    bindChoiceCBs();
    const EventCB cb(this, &PaneModel::paneEventCB);
    // Pane 1, for example, listens to 261, 265, 269, 271 and 273.
    for (int base : {kSoftKey1, kSoftKey2, kSoftKey3, kPaneActive, kPaneInactive})
        connectSystemEvent(base + paneNumber, cb);
    const int channels = owner_ ? owner_->numControlChannels : 0;
    // The channel keys carry no pane number, so panes of the same owner listen to the same ids: 39
    // and 40 with two channels.
    for (int i = 0; i < channels; ++i)
        connectSystemEvent(kChannelKey + i, cb);
}

void PaneModel::releaseLinks()
{
    if (linksReleased())
        return;
    whileUnlocked(displayList, [&] { displayList.clearSelectCB(); });
    whileUnlocked(linesList, [&] { linesList.clearSelectCB(); });
    // The destructor takes these steps again; by then the selection is already null, and
    // setSelectedObject returns at once.
    setSelectedObject(nullptr);
    disconnectEvents();
    KRMValidObject::releaseLinks();
}

void PaneModel::disconnectEvents()
{
    // The ids are computed again as in connectEvents, so paneNumber and the owner's channel count
    // must be the same as when the events were connected.
    const EventCB cb(this, &PaneModel::paneEventCB);
    for (int base : {kSoftKey1, kSoftKey2, kSoftKey3, kPaneActive, kPaneInactive})
        disconnectSystemEvent(base + paneNumber, cb);
    const int channels = owner_ ? owner_->numControlChannels : 0;
    for (int i = 0; i < channels; ++i)
        disconnectSystemEvent(kChannelKey + i, cb);
}

int PaneModel::lineCount() const
{
    // The cap at kRows keeps a row below this count a valid index into rowTexts, even if more
    // lines are chosen.
    return std::min(linesList.getSelectedCount(), kRows);
}

KRMValidObject* PaneModel::lineObject(int row) const
{
    return row >= 0 && row < lineCount() ? cvCast<KRMValidObject>(linesList.getSelectedAt(row)) : nullptr;
}

bool PaneModel::writeRow(int row, int16_t attribute, const Text& text)
{
    // Having no pane to write to counts as success, so callers treat false purely as a refusal by
    // the controller.
    if (!realMode() || paneHandle == -1)
        return true;
    // The text is the argument of the format, never the format itself.
    const Text shown = paneRow(text);
    if (PaneWriteAttrAtFW(paneHandle, attribute, static_cast<int16_t>(row), 0, u"%s", shown.gets()) == 0)
        return true;
    // The pod still shows what it showed: the row is written again at the next update
    // (no line's text is a line break alone).
    if (row >= 0 && row < kRows)
        rowTexts[static_cast<std::size_t>(row)] = Text(u"\n");
    return false;
}

void PaneModel::labelKey(int key, const Text& label)
{
    if (realMode() && paneHandle != -1)
        PaneSetKeyLabelW(paneHandle, static_cast<int16_t>(key), label.gets());
}

void PaneModel::clearMessage()
{
    // The flag spares the controller a second empty message on the following key presses; a new
    // action message sets it back to 0.
    if (realMode() && !messageCleared) {
        PaneWriteMessageW(1, u"", statusWord());
        messageCleared = 1;
    }
}

void PaneModel::setSelectedObject(KRMValidObject* object)
{
    // Leaving early on the same object keeps it from being subscribed twice. selectedRow is not
    // touched here: the caller has to keep it in step with the object.
    if (selectedObject == object)
        return;
    if (selectedObject)
        selectedObject->disconSetupChangeCB(this, &PaneModel::selectedObjectChangedCB);
    selectedObject = object;
    if (selectedObject)
        selectedObject->conSetupChangeCB(this, &PaneModel::selectedObjectChangedCB);
}

int PaneModel::selectedObjectChangedCB(Parameter& parameter, MStatus* status)
{
    auto* object = cvCast<KRMValidObject>(&parameter);
    if (!object)
        return 0;
    // Other setup changes of the selected object leave the selection alone. When the object is
    // being deleted or becomes undefined, the selection is dropped, before the pointer can go
    // stale, and key 1 loses its label.
    if (object == selectedObject && (object->isDeleting() || !object->isDefined())) {
        selectedRow = 0;
        setSelectedObject(nullptr);
        labelKey(1, Text(u" "));
    }
    if (status)
        status->clear();
    return 1;
}

// ---- soft keys and events ----

int PaneModel::paneEventCB(int eventId)
{
    const int channels = owner_ ? owner_->numControlChannels : 0;
    if (eventId >= kChannelKey && eventId < kChannelKey + channels) {
        // While this flag is set refresh returns at once, so a refresh that arrives during the
        // work does not start a second drawing of the same rows.
        actionRunning = 1;
        updateLines();
        actionRunning = 0;
    } else if (eventId == kSoftKey1 + paneNumber) {
        const bool panesListed = owner_ && owner_->paneValidList && owner_->paneValidList->getCount() > 0;
        if (selectedObject && realMode() && panesListed) {
            actionRunning = 1;
            // The text is unchanged and just the mark differs, so the row is written directly;
            // updateLines would skip it.
            writeRow(selectedRow, Acting, rowTexts[static_cast<std::size_t>(selectedRow)]);
            PaneUpdate(paneHandle, nullptr);
            Text message;
            selectedObject->doPaneAction(message);
            PaneWriteMessageW(1, message.gets(), statusWord());
            // The Selected mark must be put back before updateLines, which leaves a row with
            // unchanged text alone and would let the Acting mark stand.
            writeRow(selectedRow, Selected, rowTexts[static_cast<std::size_t>(selectedRow)]);
            updateLines();
            actionRunning = 0;
            messageCleared = 0;
        }
    } else if (eventId == kSoftKey2 + paneNumber) {
        moveSelection(0);
        clearMessage();
    } else if (eventId == kSoftKey3 + paneNumber) {
        moveSelection(1);
        clearMessage();
    } else if (eventId == kPaneActive + paneNumber) {
        clearMessage();
        active = 1;
    } else if (eventId == kPaneInactive + paneNumber) {
        clearMessage();
        active = 0;
    }
    return 1;
}

int PaneModel::moveSelection(int down)
{
    const int count = lineCount();
    if (paneHandle == -1 || count == 0)
        return 0;
    // The list may have become shorter since the row was selected; the search then starts from row
    // 0.
    if (selectedRow >= count)
        selectedRow = 0;
    // Without a selected object no row carries the mark, and -1 keeps the code below from
    // rewriting one as Plain.
    const long oldRow = selectedObject ? selectedRow : -1;
    const int step = down ? 1 : -1;
    KRMValidObject* found = nullptr;
    long foundRow = selectedRow;
    // At most one round over the lines, stopping short of the selected row.
    for (int k = 1; k < count && !found; ++k) {
        // The remainder of a negative number is negative in C++, hence the added count. With 4
        // lines, row 0 selected and a step up, -1 % 4 is -1, and (-1 + 4) % 4 gives row 3.
        const int row = static_cast<int>(((selectedRow + step * k) % count + count) % count);
        KRMValidObject* object = lineObject(row);
        if (object && object->hasPaneAction()) {
            found = object;
            foundRow = row;
        }
    }
    // The starting row comes last. This lets a single line with an action be selected at all; if
    // no line has one, the selection stays as it was.
    if (!found) {
        KRMValidObject* object = lineObject(static_cast<int>(selectedRow));
        if (object && object->hasPaneAction())
            found = object;
    }
    if (!found)
        return 1;
    setSelectedObject(found);
    selectedRow = foundRow;
    if (realMode()) {
        if (oldRow >= 0 && oldRow != selectedRow)
            writeRow(static_cast<int>(oldRow), Plain, rowTexts[static_cast<std::size_t>(oldRow)]);
        writeRow(static_cast<int>(selectedRow), Selected, rowTexts[static_cast<std::size_t>(selectedRow)]);
        Text label;
        found->getPaneActionLabel(label);
        labelKey(1, label);
        PaneUpdate(paneHandle, nullptr);
    }
    return 1;
}

// ---- rows ----

int PaneModel::updateLines()
{
    // A pane that is inactive, switched off or not created is no error, so the answer is 1.
    if (!active || !enabled || paneHandle == -1)
        return 1;
    clearStatus();
    bool changed = false;
    const long oldCount = shownLines;
    const int count = lineCount();
    // A selection whose object left the chosen lines is cleared; one that moved
    // follows its object.
    if (selectedObject) {
        int at = -1;
        for (int row = 0; row < count && at < 0; ++row)
            if (lineObject(row) == selectedObject)
                at = row;
        if (at < 0) {
            setSelectedObject(nullptr);
            selectedRow = 0;
            labelKey(1, Text(u" "));
        } else if (at != selectedRow) {
            selectedRow = at;
            rowTexts[static_cast<std::size_t>(at)] = Text(u"\n"); // rewritten below with its mark
        }
    }
    shownLines = 0;
    for (int row = 0; row < count; ++row) {
        KRMValidObject* object = lineObject(row);
        Text text;
        if (object)
            object->getPaneLine(text);
        ++shownLines;
        Text& stored = rowTexts[static_cast<std::size_t>(row)];
        if (text == stored)
            continue;
        // The text is stored before the write because a refused writeRow replaces it with the
        // line-break mark. In the other order the mark would be lost and the row not tried again.
        stored = text;
        writeRow(row, object && object == selectedObject ? Selected : Plain, text);
        changed = true;
    }
    // If 5 rows were shown and 3 are now, rows 3 and 4 are blanked. This follows the counting loop
    // because clearRows may raise shownLines.
    if (clearRows(static_cast<int>(oldCount), static_cast<int>(shownLines)))
        changed = true;
    if (realMode() && changed) {
        PaneUpdate(paneHandle, statusWord());
        // The pod did not take the rows: each is written again at the next update
        // (no row's text is a line break alone).
        if (!isStatusOk())
            for (int row = 0; row < count && row < kRows; ++row)
                rowTexts[static_cast<std::size_t>(row)] = Text(u"\n");
    }
    // The answer reflects PaneUpdate. A row that writeRow could not write does not turn it into 0;
    // it is retried through its mark in rowTexts.
    return isStatusOk();
}

int PaneModel::clearRows(int end, int start)
{
    if (start >= end)
        return 0;
    for (int row = std::max(start, 0); row < end && row < kRows; ++row) {
        rowTexts[static_cast<std::size_t>(row)].clear();
        // A blanking the controller did not take counts the row as shown, so that the
        // next update blanks it again.
        if (!writeRow(row, Plain, Text()))
            shownLines = std::max<long>(shownLines, row + 1);
    }
    return 1;
}

void PaneModel::clearAllRows()
{
    // The count is reset before the clearing, since clearRows raises it for a row that was
    // refused.
    shownLines = 0;
    clearRows(kRows, 0);
}

int PaneModel::refresh()
{
    if (actionRunning)
        return 1;
    return updateLines();
}

// ---- display and lines choices ----

int PaneModel::setEnabled(int enable, MStatus* status)
{
    clearStatus();
    // The old value is needed to go back if the controller refuses the change.
    const long old = enabled;
    enabled = enable ? 1 : 0;
    if (realMode() && paneHandle != -1) {
        if (enabled) {
            PaneSetEnabled(paneHandle, 1, statusWord());
            const bool switchedOn = ControllerRefusal::took(*this);
            // Each further step runs only while the status is good, so the first failure is the
            // one that gets reported.
            if (isStatusOk())
                PaneUpdate(paneHandle, statusWord());
            if (isStatusOk())
                PaneSetFocus(paneHandle, statusWord());
            // A pane switched on that could not be shown is switched off again, as the
            // display choice goes back; one the pod keeps on is taken as on, and the
            // operator is told.
            if (switchedOn && !isStatusOk() && !old) {
                // The first refusal is saved because switching off needs a clean status word. If
                // switching off works, the refusal is put back and the block below restores
                // enabled. If it fails too, the status is cleared and the pane goes on as enabled.
                const int16_t refused = getStatus();
                clearStatus();
                PaneSetEnabled(paneHandle, 0, statusWord());
                if (!isStatusOk()) {
                    ControllerRefusal::refuse(1311, refused, nullptr);
                    clearStatus();
                } else {
                    setStatus(refused);
                }
            }
        } else {
            // This also empties rowTexts, so after a later switch-on updateLines finds the lines
            // with text changed and writes them again.
            clearAllRows();
            PaneUpdate(paneHandle, statusWord());
            if (isStatusOk())
                PaneSetEnabled(paneHandle, 0, statusWord());
        }
    }
    if (!isStatusOk()) {
        enabled = old;
        return ControllerRefusal::refuse(1311, *this, status);
    }
    // The pane counts as defined exactly while its display is switched on.
    setDefined(enabled);
    if (status)
        status->clear();
    return 1;
}

int PaneModel::displayChoiceCB(ListItem& item, MStatus* status)
{
    // The choice is told by its shown name: resource 5022 is the on state given to displayList in
    // init, and another name means off.
    return setEnabled(item.getName() == Text::resource(5022) ? 1 : 0, status);
}

int PaneModel::addLine(ListItem&, MStatus* status)
{
    // Once kRows lines are chosen a further one is refused with 1313, as the pane has no row for
    // it.
    if (linesList.getSelectedCount() >= kRows)
        return MStatus::refuse(1313, status);
    if (status)
        status->clear();
    return 1;
}

// ---- after reading ----

void PaneModel::buildLines()
{
    // The pane must exist before the rows are written. If it cannot be made, the error set here
    // leads getErrorStatus to switch the display off and remove the lines.
    if (!create()) {
        setInError(ControllerRefusal::status(1310, getStatus()));
        return;
    }
    const int count = lineCount();
    shownLines = 0;
    for (int row = 0; row < count; ++row) {
        Text text;
        if (KRMValidObject* object = lineObject(row))
            object->getPaneLine(text);
        rowTexts[static_cast<std::size_t>(row)] = text;
        ++shownLines;
        writeRow(row, selectedObject && row == selectedRow ? Selected : Plain, text);
    }
    if (selectedObject) {
        KRMValidObject* object = selectedObject;
        // getFrom stored the pointer without subscribing to the object. It is set to null first,
        // as setSelectedObject would otherwise see the same object and return without subscribing.
        selectedObject = nullptr;
        setSelectedObject(object);
        Text label;
        object->getPaneActionLabel(label);
        labelKey(1, label);
    }
    // The pane just made is off on the pod: a display the pod would not switch on
    // stays off there, and the pane is in error.
    const long wanted = enabled;
    // setEnabled takes this 0 as the old value to go back to. With a recorded 1 that the
    // controller refuses, enabled ends at 0 and matches the pane.
    enabled = 0;
    MStatus status;
    if (!setEnabled(wanted, &status))
        setInError(status);
}

int PaneModel::getErrorStatus(MStatus* out)
{
    if (isInError() || paneHandle == -1) {
        // What the pane showed is gone from the hand-held display: the operator is told.
        if (enabled || linesList.getSelectedCount() > 0)
            RepairNotice::add(getName(), RepairNotice::refusal(isInError() ? errorStatus() : MStatus(1310)) +
                                             Text(u"; its display was disabled and its lines removed."));
        MStatus scratch;
        whileUnlocked(displayList, [&] {
            // The callback is off so that setting the state does not run displayChoiceCB, which
            // would call the controller for a pane that failed. bindChoiceCBs binds it again
            // below.
            displayList.clearSelectCB();
            displayList.setState(0, &scratch);
        });
        enabled = 0;
        setDefined(0);
        linesList.clearSelection(&scratch);
        bindChoiceCBs();
    } else {
        dispatchSetupChanges();
    }
    if (out)
        out->clear();
    return 1;
}

// ---- record ----

int PaneModel::isEqual(const VObject* other) const
{
    const PaneModel* o = cvCast<PaneModel>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    // The handle, the row texts and the active flag describe the present display and do not count
    // as differences.
    return KRMValidObject::isEqual(other) && o->paneNumber == paneNumber && o->enabled == enabled &&
           o->displayList.isEqual(&displayList) && o->linesList.isEqual(&linesList) &&
           o->selectedRow == selectedRow && sameOrEqual(o->selectedObject, selectedObject);
}

void PaneModel::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    KRMValidObject::putTo(archiver);
    // What the pod shows now (the pane active, its selected row) is not a setting: an
    // image compared for changes leaves it out.
    const bool save = !archiver.isImage();
    // getFrom reads the fields in this order and expects active, selectedRow and selectedObject to
    // be there, so it fits the full record and not an image.
    archiver.putLong(paneNumber);
    if (save)
        archiver.putLong(active);
    archiver.putObject(&displayList);
    archiver.putLong(enabled);
    archiver.putObject(&linesList);
    if (save) {
        archiver.putLong(selectedRow);
        archiver.putObject(selectedObject);
    }
}

void PaneModel::getFrom(VArchiver& archiver)
{
    const long version = readVersionAndBase(archiver, [&] { KRMValidObject::getFrom(archiver); });
    if (version != 1) {
        reportInvalidVersion(archiver, PaneModel::classInfo());
        return;
    }
    paneNumber = static_cast<short>(archiver.getLong());
    // The value is read to keep its place in the record; create, called from buildLines, sets
    // active anew.
    active = archiver.getLong();
    whileUnlocked(displayList, [&] {
        displayList.clearSelectCB();
        archiver.getObject(&displayList);
    });
    enabled = archiver.getLong();
    whileUnlocked(linesList, [&] {
        linesList.clearSelectCB();
        archiver.getObject(&linesList);
    });
    selectedRow = archiver.getLong();
    // The row indexes rowTexts, so a recorded number outside 0 to kRows - 1 falls back to row 0.
    if (selectedRow < 0 || selectedRow >= kRows)
        selectedRow = 0;
    selectedObject = archiver.getObjectAs<KRMValidObject>();
    setDefaultName(Text::format(Text::resource(5020), static_cast<long>(paneNumber)));
    if (owner_ && owner_->paneDisplayList)
        linesList.setList(owner_->paneDisplayList);
    // The rows are built while the choice callbacks are still off, and connectEvents follows, so
    // that callbacks and events meet a finished pane.
    buildLines();
    connectEvents();
}
