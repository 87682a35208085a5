/*
 * Fills the store's table of named calls with lambdas that stand in for the controller library. A
 * call finds its lambda by name, reads its arguments by position, and answers with okReply or a
 * failure code. What calls leave for one another lies in store_.props under text keys such as
 * "Cal/<handle>/AD/<channel>", with open handles in store_.handles; only the link's open,
 * responding and other-instance states are members here. The box reset checks its files through
 * isBoxFile and resolveFile before it clears anything. Calibration and stiffness data come from
 * ini files in the data folder.
 */
#include "platform/controller/SimulatedLink.h"

#include "platform/controller/SimulatedCalls.h"
#include "platform/controller/CalibrationFile.h"
#include "platform/controller/IniDocument.h"
#include "platform/controller/RegularFile.h"
#include "platform/controller/ProfileStore.h"
#include "platform/controller/Utf16.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

using namespace simulated;

// The lambdas hold this, and some hold helpers that hold it too, so the object has to outlive the
// handlers it puts in the store.
void SimulatedLink::define()
{
    // A second open without a MciClose between them gets the same answer as another running
    // instance.
    store_.handlers["MciCorvantaInitW"] = [this](const CallArgs&) {
        if (otherInstance_ || mciOpen_)
            return ControllerReply::failed(KRM_ALREADY_STARTED);
        mciOpen_ = true;
        return okReply();
    };
    store_.handlers["MciClose"] = [this](const CallArgs&) {
        mciOpen_ = false;
        return okReply();
    };
    // Kinds 2 to 5 take four numbers each: kind 3, n 2 gives 44 + 4 + 2 = 50, and kind 5, n 4 ends
    // the block at 60, just below the programmable sources at 61 to 66.
    // SimulatedStation::syncStandLocked turns 41 to 56 back into signal and channel with (c - 41)
    // / 4 and (c - 41) % 4 + 1, so the two must change together.
    store_.handlers["MciGetChanNum"] = [](const CallArgs& args) {
        // Inputs keep their numbers; the internal signals of the control channels
        // follow them below the end of the A/D value table; the six programmable
        // sources, which test applications drive and nothing reads, come after them.
        const int32_t kind = intArg(args, 0);
        const int32_t n = intArg(args, 1);
        // An unknown kind or a number out of range keeps -1, and the reply is still ok: the caller
        // has to test the channel, not the status.
        int32_t channel = -1;
        if (kind == 0 && n >= 0 && n <= 40)
            channel = n;
        else if (kind == 1 && n >= 1 && n <= 4)
            channel = kFirstChannelSignal + n;
        else if (kind >= 2 && kind <= 5 && n >= 1 && n <= 4)
            channel = 44 + (kind - 2) * 4 + n;
        else if (kind == 6 && n >= 1 && n <= 6)
            channel = 60 + n;
        return okReply({channel});
    };
    store_.setter("MciSetTimeout", "Timeout", 0);
    // The checks come first, so a reset refused for a silent box or a bad file leaves hydraulics,
    // properties and handles as they were.
    store_.handlers["MciResetBoxW"] = [this](const CallArgs& args) {
        if (!boxResponding_)
            return ControllerReply::failed(KRM_NO_RESPONSE);
        const std::u16string config = textArg(args, 0), skip = textArg(args, 1), firmware = textArg(args, 2);
        // The skip image is optional: an empty name or "none" passes unchecked, while the
        // configuration and firmware must always be there.
        if (!isBoxFile(config, kConfigurationHeader) || !isBoxFile(firmware, kImageHeader) ||
            (!skip.empty() && skip != u"none" && !isBoxFile(skip, kImageHeader)))
            return ControllerReply::failed(KRM_FILE_NOT_FOUND);
        // A reset box has its hydraulics off and its definition, events and handles gone:
        // no segment generator runs any more, none holds a loop, a mode switched in or
        // an error check armed. (The values a generator's compensators and loops were
        // given are kept: the program sends them again with the loops.)
        store_.props["Hydraulics"] = {0};
        // The properties are sorted by key, so the keys with one prefix lie together from
        // lower_bound on. The closing slash matters: "SgcMode/" does not match
        // "SgcModeDefinition/...". erase hands back the next element, which keeps the iterator
        // valid.
        for (const char* gone : {"SgcEnabled/", "SgcModeDefinition/", "SgcMode/", "SgcErrorActions/"})
            for (auto it = store_.props.lower_bound(gone); it != store_.props.end() && it->first.starts_with(gone);)
                it = store_.props.erase(it);
        store_.props["FirmwareFile"] = {firmware};
        // The count starts at 0 and goes up only for a reset that passed the checks.
        const int32_t resets = C::toInt(store_.prop("BoxResets", {}, {0})[0]);
        store_.props["BoxResets"] = {resets + 1};
        // begin() is taken afresh each time because forgetting a handle changes the map; the loop
        // ends only because each pass takes a handle out.
        while (!store_.handles.empty())
            store_.forgetHandleLocked(store_.handles.begin()->first);
        // The hook runs last, when the handles and loop settings are already gone. It may be
        // unset, and calling an empty std::function would throw.
        if (boxReset_)
            boxReset_();
        return okReply();
    };
    // A reset box's segment generators stop: their loops open at once.
    store_.useStand({"MciResetBoxW"}, ControllerStore::StandUse::Loops);
    store_.handlers["CdCorvantaInitW"] = [this](const CallArgs&) {
        store_.props["CdOpen"] = {1};
        return okReply();
    };
    store_.handlers["CdClose"] = [this](const CallArgs&) {
        store_.props["CdOpen"] = {0};
        return okReply();
    };
    for (const char* n : {"CdSetNumCtrlModes", "CdSetNumCompensators", "CdSetNumCtrl", "CdSetNumInputChans",
                          "CdSetNumOutputChan", "CdSetNumCalcConstants"}) {
        // The property name is the call's name without its first five letters, "CdSet":
        // CdSetNumCtrl writes "NumCtrl". Zero is a valid count, a negative one is refused.
        store_.handlers[n] = [this, name = std::string(n)](const CallArgs& args) {
            if (intArg(args, 0) < 0)
                return ControllerReply::failed(KRM_BAD_ARGUMENT);
            store_.props[name.substr(5)] = {intArg(args, 0)};
            return okReply();
        };
    }
    store_.binder("CdEventConnect", "Cd", 1, 1);
    store_.setter("CdSetCalcConstNameW", "ConstantName", 1);
    store_.setter("CdSetCalcConstDimW", "ConstantDim", 1);

    store_.handlers["CalCreate"] = [this](const CallArgs&) {
        // Handle 0 means that none could be allocated, so it is never given out as a valid one.
        const int16_t h = store_.allocateHandle({"Cal", 0, 0});
        if (!h)
            return ControllerReply::failed(KRM_NO_SEGMENT_GEN);
        return okReply({int32_t(h)});
    };
    // Why the last retrieval or look-up of the calibration failed (CalGetProblemW).
    auto calProblem = [this](const std::string& why) { store_.props["CalProblem"] = {utf16::fromUtf8(why)}; };
    // The handle is checked before the file is touched. The file is then read and parsed as a
    // whole, and properties are written only after both succeed, so a failed retrieval leaves the
    // handle's earlier data in place.
    store_.handlers["CalRetrieveData"] = [this, calProblem](const CallArgs& args) {
        const int32_t h = intArg(args, 0);
        if (!store_.handle(h, "Cal"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        // The folder is asked for on each call, so a changed data folder takes effect at the next
        // retrieval. Without a folder function the path is relative to the working directory.
        const std::filesystem::path file =
            (dataFolder_ ? dataFolder_() : std::filesystem::path()) / "calibration.ini";
        std::string text;
        if (const int16_t status = ProfileStore::readRegularFile(file, text)) {
            calProblem(file.string() + " " + regularfile::reason(status, ProfileStore::kMaxBytes));
            return ControllerReply::failed(status);
        }
        // File: [Calibration] OptionalDA=0|1; [AD] and [DA] ChannelN = code | a | b, each
        // value checked: a value out of reason is refused with its line and key, and
        // nothing of the file is taken.
        const std::optional<CalibrationFile> table = CalibrationFile::parse(text, file.string(), calProblem);
        if (!table)
            return ControllerReply::failed(KRM_READ_FAILED);
        // Clears the text of an earlier failure, which CalGetProblem would otherwise still report
        // after this success.
        calProblem({});
        const std::string prefix = "Cal/" + std::to_string(h) + "/";
        store_.props[prefix + "OptionalDA"] = {table->optionalDA};
        // Channel 5 of section AD under handle 3 becomes "Cal/3/AD/5" with code, a and b in that
        // order; the CalGet look-ups build the same key and return the three values as stored.
        for (const CalibrationFile::Entry& entry : table->entries)
            store_.props[prefix + entry.section + "/" + std::to_string(entry.channel)] = {entry.code, entry.a, entry.b};
        return okReply();
    };
    // Takes no handle: there is one problem text for all calibration handles, the latest one
    // written. Before any was written the answer is an empty text.
    store_.handlers["CalGetProblem"] = [this](const CallArgs&) {
        const auto it = store_.props.find("CalProblem");
        return okReply(it == store_.props.end() ? CallArgs{std::u16string()} : it->second);
    };
    // Defines CalGetADCal and CalGetDACal. The section is copied into each lambda as a string,
    // since it forms part of both the key and the problem text.
    for (const char* section : {"AD", "DA"}) {
        store_.handlers[std::string("CalGet") + section + "Cal"] = [this, calProblem, s = std::string(section)](
                                                                        const CallArgs& args) {
            if (!store_.handle(intArg(args, 0), "Cal"))
                return ControllerReply::failed(KRM_BAD_HANDLE);
            const auto it = store_.props.find("Cal/" + std::to_string(intArg(args, 0)) + "/" + s + "/" +
                                        std::to_string(intArg(args, 1)));
            if (it == store_.props.end()) {
                calProblem(((dataFolder_ ? dataFolder_() : std::filesystem::path()) / "calibration.ini").string() +
                           ": [" + s + "] Channel" + std::to_string(intArg(args, 1)) + " is missing");
                return ControllerReply::failed(KRM_NOT_FOUND);
            }
            return okReply(it->second);
        };
    }
    store_.handlers["CalGetOptDacStatus"] = [this](const CallArgs& args) {
        if (!store_.handle(intArg(args, 0), "Cal"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        const auto it = store_.props.find("Cal/" + std::to_string(intArg(args, 0)) + "/OptionalDA");
        if (it == store_.props.end())
            return ControllerReply::failed(KRM_NOT_FOUND); // data not retrieved
        return okReply(it->second);
    };
    store_.handlers["CalFree"] = [this](const CallArgs& args) {
        const int32_t h = intArg(args, 0);
        if (!store_.handle(h, "Cal"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        store_.removeHandleLocked(static_cast<int16_t>(h));
        // The closing slash keeps handle 1 from also erasing the data of handle 12, whose keys
        // begin with "Cal/12/".
        const std::string prefix = "Cal/" + std::to_string(h) + "/";
        for (auto it = store_.props.lower_bound(prefix); it != store_.props.end() && it->first.starts_with(prefix);)
            it = store_.props.erase(it);
        return okReply();
    };

    // Load-path-stiffness data sets: lpk.ini, one section per set with its Description.
    auto loadSets = [this] {
        // The file is read again on each call, so an edited lpk.ini shows at once. One that can't
        // be read counts as empty and gives no sets, not an error.
        const auto text = ProfileStore::readFile((dataFolder_ ? dataFolder_() : std::filesystem::path()) / "lpk.ini");
        return IniDocument::parse(text.value_or(""));
    };
    store_.handlers["LPKDataSetNameArray"] = [loadSets](const CallArgs&) {
        CallArgs names;
        for (const std::string& s : loadSets().sections())
            names.emplace_back(utf16::fromUtf8(s));
        return okReply(std::move(names));
    };
    store_.handlers["LpkStiffSetDataSetName"] = [this, loadSets](const CallArgs& args) {
        const std::u16string name = textArg(args, 0);
        // An empty name skips the look-up and is stored as it is, so a selection can be cleared
        // even when there is no lpk.ini.
        if (!name.empty()) {
            const auto sets = loadSets().sections();
            if (std::find(sets.begin(), sets.end(), utf16::toUtf8(name)) == sets.end())
                return ControllerReply::failed(KRM_NOT_FOUND);
        }
        store_.props["LpkDataSet"] = {name};
        return okReply();
    };
    store_.handlers["LpkStiffGetDataSetDesc"] = [loadSets](const CallArgs& args) {
        const std::string name = utf16::toUtf8(textArg(args, 0));
        const IniDocument sets = loadSets();
        const auto all = sets.sections();
        if (std::find(all.begin(), all.end(), name) == all.end())
            return ControllerReply::failed(KRM_NOT_FOUND);
        // A set without a Description still answers ok, with an empty text; only an unknown set is
        // KRM_NOT_FOUND.
        return okReply({utf16::fromUtf8(sets.value(name, "Description").value_or(""))});
    };
}

// Replaces the first data placeholder with the data folder, then places a path that is still
// relative in the folder's firmware directory: "box.img" with folder "/data" becomes
// "/data/firmware/box.img". An absolute path stays as it is.
std::filesystem::path SimulatedLink::resolveFile(std::u16string_view name) const
{
    std::u16string text(name);
    const auto at = text.find(ProfileStore::kDataPlaceholder);
    const std::filesystem::path folder = dataFolder_ ? dataFolder_() : std::filesystem::path();
    if (at != std::u16string::npos)
        text.replace(at, ProfileStore::kDataPlaceholder.size(), utf16::fromUtf8(folder.string()));
    std::filesystem::path path(utf16::toUtf8(text));
    if (path.is_relative() && !folder.empty())
        path = folder / "firmware" / path;
    return path;
}

bool SimulatedLink::isBoxFile(std::u16string_view name, std::string_view header) const
{
    if (name.empty())
        return false;
    // Only a regular file, and only its header line is read.
    const std::filesystem::path path = resolveFile(name);
    std::error_code ec;
    // The error_code overload returns false for a missing or unreachable path instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    // Two bytes more than the header leave room for its line end, CR LF at the longest: for the 12
    // characters of kImageHeader, 14 bytes are read.
    std::string line(header.size() + 2, '\0');
    in.read(line.data(), static_cast<std::streamsize>(line.size()));
    // Cut to what was really read, so that a short file isn't compared with its zero padding; a
    // file that didn't open leaves an empty line, which fails the test.
    line.resize(static_cast<std::size_t>(in.gcount()));
    // The header must be the whole line: end of file, LF or CR LF may follow it, but "#CVBOX
    // image2" is refused.
    return line.starts_with(header) && (line.size() == header.size() || line[header.size()] == '\n' ||
                                        line.substr(header.size()).starts_with("\r\n"));
}

// Puts back only the link's own flags; the store's properties, handles and handlers are not
// touched here.
void SimulatedLink::clear()
{
    mciOpen_ = false;
    boxResponding_ = true;
    otherInstance_ = false;
}
