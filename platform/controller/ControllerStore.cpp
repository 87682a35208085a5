/*
 * Keeps the settings, handles, event bindings and message queue that the controller functions work
 * on. setter(), getter(), binder() and their Sgc variants each install a lambda in handlers under
 * a function's name; when called, it checks its arguments and then reads or changes props or
 * bindings. Settings lie in props under text keys built by key(), so a getter finds what a setter
 * stored only if both use the same property name and the same keys. No method here takes a lock.
 */
#include "platform/controller/ControllerStore.h"

#include <algorithm>
#include <charconv>

#include "platform/controller/SimulatedCalls.h"

#include <iterator>
#include <string_view>

using namespace simulated;

// Joins the name and the first `keys` arguments with slashes: "X" with the arguments 3 and 1 and
// two keys gives "X/3/1". With fewer arguments than keys the result is just shorter, so handlers
// check the count first.
std::string ControllerStore::key(const std::string& prop, const CallArgs& args, int keys)
{
    std::string out = prop;
    for (int i = 0; i < keys && i < static_cast<int>(args.size()); ++i) {
        out += '/';
        out += std::to_string(C::toInt(args[static_cast<std::size_t>(i)]));
    }
    return out;
}

CallArgs ControllerStore::prop(const std::string& name, const CallArgs& keys, CallArgs fallback) const
{
    const auto it = props.find(key(name, keys, static_cast<int>(keys.size())));
    return it == props.end() ? std::move(fallback) : it->second;
}

// Collects the settings of one name that have a single key, placed by that key, with null where
// nothing is set. The pointers lead into props itself, so they last only as long as those entries
// do.
std::vector<const CallArgs*> ControllerStore::byKey(const std::string& name, int count) const
{
    std::vector<const CallArgs*> out(static_cast<std::size_t>(std::max(count, 0)), nullptr);
    const std::string head = name + "/";
    for (auto it = props.lower_bound(head); it != props.end() && it->first.starts_with(head); ++it) {
        // Only a key as key() writes it: one whole number, no sign or leading zero.
        const char* first = it->first.data() + head.size();
        const char* last = it->first.data() + it->first.size();
        int k = -1;
        const auto [end, error] = std::from_chars(first, last, k);
        // A key with a second part, such as "X/3/1", stops the number at the slash, so end differs
        // from last and the entry is passed over.
        if (error != std::errc() || end != last || (*first == '0' && last - first > 1) || k < 0 || k >= count)
            continue;
        out[static_cast<std::size_t>(k)] = &it->second;
    }
    return out;
}

ControllerReply ControllerStore::checkKeys(const CallArgs& args, int keys, int minKey, int maxKey,
                                               const std::string& handleKind) const
{
    if (static_cast<int>(args.size()) < keys)
        return ControllerReply::failed(KRM_BAD_ARGUMENT);
    for (int i = 0; i < keys; ++i) {
        const int32_t k = intArg(args, static_cast<std::size_t>(i));
        // With a handle kind given, the first key is a handle: it must be open and of that kind,
        // and the range from minKey to maxKey applies only to the keys after it.
        if (i == 0 && !handleKind.empty()) {
            if (!handle(k, handleKind))
                return ControllerReply::failed(KRM_BAD_HANDLE);
            continue;
        }
        if (k < minKey || k > maxKey)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
    }
    return okReply();
}

void ControllerStore::setter(const std::string& name, const std::string& prop, int keys, int minKey,
                                 int maxKey, const std::string& handleKind)
{
    // The parameters are captured by copy because the handler runs long after this method has
    // returned. It also keeps `this`, so the store must stay where it is while its handlers are in
    // use.
    handlers[name] = [=, this](const CallArgs& args) {
        ControllerReply check = checkKeys(args, keys, minKey, maxKey, handleKind);
        if (!check.ok())
            return check;
        // checkKeys() has made sure that there are at least `keys` arguments, so the range is
        // valid. With one key, the arguments (3, 10, 20) store the values 10 and 20 under
        // "prop/3", replacing the whole former entry.
        props[key(prop, args, keys)] = CallArgs(args.begin() + keys, args.end());
        return okReply();
    };
}

void ControllerStore::getter(const std::string& name, const std::string& prop, int keys, CallArgs defaults,
                                 int minKey, int maxKey, const std::string& handleKind)
{
    handlers[name] = [=, this](const CallArgs& args) {
        ControllerReply check = checkKeys(args, keys, minKey, maxKey, handleKind);
        if (!check.ok())
            return check;
        const auto it = props.find(key(prop, args, keys));
        return okReply(it == props.end() ? defaults : it->second);
    };
}

// Installs a function that binds a message id to an event source. The source is named by the
// prefix and the keys, such as "prefix:1:2", and fireLocked() must be given exactly that text to
// find it.
void ControllerStore::binder(const std::string& name, const std::string& prefix, int keys, int idIndex)
{
    handlers[name] = [=, this](const CallArgs& args) {
        ControllerReply check = checkKeys(args, keys, 0, 32767, {});
        if (!check.ok())
            return check;
        std::string source = prefix;
        for (int i = 0; i < keys; ++i) {
            source += ':';
            source += std::to_string(intArg(args, static_cast<std::size_t>(i)));
        }
        const int32_t id = intArg(args, static_cast<std::size_t>(idIndex));
        if (id < 0)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        // Id 0 removes the binding, so the source then fires nothing.
        if (id == 0)
            bindings.erase(source);
        else
            bindings[source] = static_cast<int16_t>(id);
        return okReply();
    };
}

// Like binder(), but the source is named by the `a` of the Sgc handle and not by the handle's
// number, so handles with the same `a` share their bindings. Without modeKey the second part is
// the position in idIndexes: for `a` 1 and two ids the sources are "prefix:1:0" and "prefix:1:1".
// With modeKey it is the second argument.
void ControllerStore::handleBinder(const std::string& name, const std::string& prefix,
                                       const std::vector<int>& idIndexes, bool modeKey)
{
    handlers[name] = [=, this](const CallArgs& args) {
        const Handle* h = handle(intArg(args, 0), "Sgc");
        if (!h)
            return ControllerReply::failed(KRM_BAD_HANDLE);
        for (std::size_t n = 0; n < idIndexes.size(); ++n) {
            const auto idIndex = static_cast<std::size_t>(idIndexes[n]);
            const std::string source = prefix + ":" + std::to_string(h->a) + ":" +
                                       std::to_string(modeKey ? intArg(args, 1) : static_cast<int32_t>(n));
            const int32_t id = intArg(args, idIndex);
            // Here 0 unbinds too, but a negative id leaves the binding as it was and the call
            // still succeeds.
            if (id == 0)
                bindings.erase(source);
            else if (id > 0)
                bindings[source] = static_cast<int16_t>(id);
        }
        return okReply();
    };
}

int16_t ControllerStore::allocateHandle(Handle h)
{
    if (static_cast<int>(handles.size()) >= kMaxHandles)
        return 0;
    // Passes over numbers still in use and wraps from 32767 to 1, since 0 means no handle.
    // Numbering goes on from the last one given, so a closed handle's number is not handed out
    // again at once.
    while (handles.count(nextHandle) || nextHandle <= 0)
        nextHandle = nextHandle >= 32767 || nextHandle <= 0 ? 1 : static_cast<int16_t>(nextHandle + 1);
    const int16_t id = nextHandle;
    handles[id] = std::move(h);
    nextHandle = id >= 32767 ? 1 : static_cast<int16_t>(id + 1);
    return id;
}

const ControllerStore::Handle* ControllerStore::handle(int32_t id, const std::string& kind) const
{
    // The range is tested before the cast to 16 bits; otherwise 65537 would be taken for handle 1.
    if (id <= 0 || id > 32767)
        return nullptr;
    const auto it = handles.find(static_cast<int16_t>(id));
    return it != handles.end() && it->second.kind == kind ? &it->second : nullptr;
}

void ControllerStore::queueLocked(int16_t id)
{
    queue.push_back(id);
    ++raised;
    messageReady.notify_one();
}

// Queues the message bound to the source; false means that nothing is bound and the queue is
// unchanged.
bool ControllerStore::fireLocked(const std::string& source)
{
    const auto it = bindings.find(source);
    if (it == bindings.end())
        return false;
    queueLocked(it->second);
    return true;
}

// Drops only the handle and keeps its settings, unlike forgetHandleLocked().
void ControllerStore::removeHandleLocked(int16_t id)
{
    handles.erase(id);
}

// Drops the handle together with the settings stored under its number, because allocateHandle()
// may give that number out again and the new handle would inherit them. Kinds other than Cond and
// Pane lose only the handle.
void ControllerStore::forgetHandleLocked(int16_t id)
{
    const auto it = handles.find(id);
    if (it == handles.end())
        return;
    if (it->second.kind == "Cond")
        eraseHandlePropsLocked(id, "Cond");
    else if (it->second.kind == "Pane") // its messages are kept by line, not by pane
        eraseHandlePropsLocked(id, {},
                               {"PaneName", "PaneRow", "PaneUpdates", "PaneEnabled", "PaneFocus", "PaneKeyLabel"});
    handles.erase(id);
}

void ControllerStore::eraseHandlePropsLocked(int16_t id, const std::string& prefix,
                                             std::initializer_list<const char*> names)
{
    // A key reads <name>/<first key>[/<more keys>]; keys sort by name, so only the keys
    // of the names asked for are looked at, not every setting the controller holds.
    const std::string handleKey = std::to_string(id);
    // The first key must match as a whole: for handle 12, "X/12" and "X/12/3" belong to it, while
    // "X/123" does not.
    const auto ofHandle = [&handleKey](const std::string& key, std::size_t slash) {
        return slash != std::string::npos && key.compare(slash + 1, handleKey.size(), handleKey) == 0 &&
               (key.size() == slash + 1 + handleKey.size() || key[slash + 1 + handleKey.size()] == '/');
    };
    // An empty prefix must be skipped, as every key starts with it and the walk would cover all
    // names.
    if (!prefix.empty())
        for (auto it = props.lower_bound(prefix); it != props.end() && it->first.starts_with(prefix);)
            it = ofHandle(it->first, it->first.find('/')) ? props.erase(it) : std::next(it);
    for (const char* n : names) {
        const std::string head = std::string(n) + "/";
        for (auto it = props.lower_bound(head); it != props.end() && it->first.starts_with(head);)
            it = ofHandle(it->first, head.size() - 1) ? props.erase(it) : std::next(it);
    }
}

// Installs a setter whose first key is the `a` of the Sgc handle in place of the handle's number,
// so the setting outlives the handle. With one extra key and a handle 5 whose `a` is 2, the
// arguments (5, 1, 70) store 70 under "prop/2/1".
void ControllerStore::sgcSetter(const std::string& name, const std::string& prop, int extraKeys)
{
    handlers[name] = [=, this](const CallArgs& args) {
        const Handle* h = handle(intArg(args, 0), "Sgc");
        if (!h)
            return ControllerReply::failed(KRM_BAD_HANDLE);
        // Guards the iterator ranges below, which reach past the handle and the extra keys.
        if (static_cast<int>(args.size()) < 1 + extraKeys)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        CallArgs keys{int32_t(h->a)};
        keys.insert(keys.end(), args.begin() + 1, args.begin() + 1 + extraKeys);
        props[key(prop, keys, static_cast<int>(keys.size()))] = CallArgs(args.begin() + 1 + extraKeys, args.end());
        return okReply();
    };
}

void ControllerStore::sgcGetter(const std::string& name, const std::string& prop, int extraKeys,
                                    CallArgs defaults)
{
    handlers[name] = [=, this](const CallArgs& args) {
        const Handle* h = handle(intArg(args, 0), "Sgc");
        if (!h)
            return ControllerReply::failed(KRM_BAD_HANDLE);
        CallArgs keys{int32_t(h->a)};
        for (int i = 1; i <= extraKeys; ++i)
            keys.emplace_back(std::in_place_type<int32_t>, intArg(args, static_cast<std::size_t>(i)));
        // The parameter prop hides the method of that name, hence `this->`.
        return okReply(this->prop(prop, keys, defaults));
    };
}

// Finds the feedback channels of the channel's current mode, taken as 1 when none is set. Type 0
// gives the third value of the mode's definition, type 2 the third and fourth; another type, or a
// definition of fewer than four values, gives an empty list.
std::vector<int32_t> ControllerStore::feedbackChannelsLocked(int32_t channel) const
{
    const int32_t mode = C::toInt(prop("SgcMode", {channel}, {1})[0]);
    const CallArgs definition = prop("SgcModeDefinition", {channel, mode}, {});
    std::vector<int32_t> out;
    if (definition.size() >= 4) {
        const int32_t type = C::toInt(definition[0]);
        if (type == 0 || type == 2)
            out.push_back(C::toInt(definition[2]));
        if (type == 2)
            out.push_back(C::toInt(definition[3]));
    }
    return out;
}

// Empties the state but leaves handlers alone, so the installed functions go on working. Handle
// numbers start at 1 again.
void ControllerStore::clear()
{
    props.clear();
    handles.clear();
    nextHandle = 1;
    bindings.clear();
    queue.clear();
    raised = 0;
    standDirty = true;
}
