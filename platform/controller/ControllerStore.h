#pragma once
// What the simulated controller keeps between calls, shared by its call families: the
// handler of each call, the stored settings (by property name and addressing keys),
// the handles given out, the bound event sources and the controller message queue.
//
// Most setters and getters are data-driven: a setter stores its value arguments under
// the property name and its addressing arguments (channel, input, handle, ...), and the
// matching getter reads them back or gives the property's default. The store's helpers
// define such calls. Everything here is used with the controller's lock held.

#include "platform/controller/ControllerReply.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class ControllerStore
{
public:
    using Handler = std::function<ControllerReply(const CallArgs&)>;
    struct Handle
    {
        std::string kind;
        int16_t a = 0; // slot, channel or buffer
        int16_t b = 0; // kind of segment generator, event id, ...
    };
    static constexpr int kMaxHandles = 4096;

    // "<prop>/<key>/<key>..." of the first `keys` arguments.
    static std::string key(const std::string& prop, const CallArgs& args, int keys);
    CallArgs prop(const std::string& name, const CallArgs& keys, CallArgs fallback) const;
    // The settings kept as <name>/<k> (one key) for k in [0, count), by k: none where
    // nothing is kept. One pass over the name's keys, for a caller that reads a setting of
    // every channel (the pointers hold until the settings next change).
    std::vector<const CallArgs*> byKey(const std::string& name, int count) const;

    // A setter storing args[keys..] under prop/args[0..keys); each key must lie in
    // [minKey, maxKey]. With a handle kind, the first key is a handle of that kind.
    void setter(const std::string& name, const std::string& prop, int keys, int minKey = 1, int maxKey = 64,
                const std::string& handleKind = {});
    void getter(const std::string& name, const std::string& prop, int keys, CallArgs defaults, int minKey = 1,
                int maxKey = 64, const std::string& handleKind = {});
    // A connect call: args[0..keys) address the source, args[idIndex] is the id (0 unbinds).
    void binder(const std::string& name, const std::string& prefix, int keys, int idIndex);
    void handleBinder(const std::string& name, const std::string& prefix, const std::vector<int>& idIndexes,
                      bool modeKey);
    // Segment-generator calls address their channel through a handle: the values are
    // kept by channel, so that every handle of the channel reads them back.
    void sgcSetter(const std::string& name, const std::string& prop, int extraKeys);
    void sgcGetter(const std::string& name, const std::string& prop, int extraKeys, CallArgs defaults);
    ControllerReply checkKeys(const CallArgs& args, int keys, int minKey, int maxKey,
                              const std::string& handleKind) const;

    // A new handle, 0 when the controller has no more.
    int16_t allocateHandle(Handle handle);
    const Handle* handle(int32_t id, const std::string& kind) const;
    // The handle goes, and the settings kept under it with it (a conditioner's Cond...
    // settings, a pane's name, rows and keys): a released handle leaves nothing behind.
    void forgetHandleLocked(int16_t id);
    // Properties named one of `names`, or starting with `prefix` when given, whose first
    // key is the handle.
    void eraseHandlePropsLocked(int16_t id, const std::string& prefix, std::initializer_list<const char*> names = {});
    void removeHandleLocked(int16_t id);

    void queueLocked(int16_t id);
    // Queues the id bound to the source; false when none is bound.
    bool fireLocked(const std::string& source);

    // The A/D channels the channel's present mode reads: a single-loop mode names its
    // feedback third, a cascaded one its outer and inner loops third and fourth.
    std::vector<int32_t> feedbackChannelsLocked(int32_t channel) const;

    // A freshly started controller: nothing stored, bound or queued, no handles.
    void clear();

    std::unordered_map<std::string, Handler> handlers;
    // How a call bears on the stand beyond the settings it keeps. A call of neither kind
    // only keeps or reads settings: the stand follows them before it next runs or is
    // read (standDirty).
    enum class StandUse
    {
        Reads, // reads or acts on the stand: the stand follows the settings first
        Loops, // may change the loop a channel closes: a changed loop starts at once
    };
    std::unordered_map<std::string, StandUse> standUse;
    void useStand(std::initializer_list<const char*> names, StandUse use)
    {
        for (const char* name : names)
            standUse[name] = use;
    }
    std::map<std::string, CallArgs> props;
    std::map<int16_t, Handle> handles;
    int16_t nextHandle = 1;
    std::map<std::string, int16_t> bindings;
    std::deque<int16_t> queue;
    std::size_t raised = 0; // the messages queued since the last clear, taken or not
    std::condition_variable messageReady;
    // The stand must follow the stored settings again before it runs on.
    bool standDirty = true;
};
