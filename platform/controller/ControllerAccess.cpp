#include "platform/controller/ControllerAccess.h"

#include "platform/controller/SimulatedController.h"
#include "platform/controller/Utf16.h"
#include "platform/controller/WithheldCalls.h"
#include "platform/controller/krm.h"

#include <thread>

namespace {
// How long the message wait sleeps between looks at the link, and how long it waits
// before it reports a lost link, so that a caller looping on it does not spin.
constexpr std::chrono::milliseconds kLinkPoll{50};
constexpr std::chrono::milliseconds kLostWait{100};
} // namespace

ControllerAccess& ControllerAccess::instance()
{
    // Never destroyed: the controller-event thread may still wait in the message queue
    // while the process ends, and must not find it gone.
    static ControllerAccess* access = new ControllerAccess;
    return *access;
}

ControllerAccess::ControllerAccess()
{
    auto simulation = std::make_unique<SimulatedController>(
        [this] { return profile_.dataBaseDir(); },
        [this](const std::string& section, const std::string& key) -> std::optional<std::string> {
            std::u16string value;
            if (profile_.read(utf16::fromUtf8(section), utf16::fromUtf8(key), value) != KRM_OK)
                return std::nullopt;
            return utf16::toUtf8(value);
        },
        [this](const std::string& line) { log_.write(u"CV", 73, utf16::fromUtf8(line)); },
        [this](const std::string& section, const std::string& key) { return profile_.place(section, key); });
    simulation_ = simulation.get();
    backend_ = std::move(simulation);
}

void ControllerAccess::installBackend(std::unique_ptr<ControllerBackend> backend)
{
    simulation_ = dynamic_cast<SimulatedController*>(backend.get());
    backend_ = std::move(backend);
}

bool ControllerAccess::isLocal(std::string_view name)
{
    for (std::string_view prefix : {"Prof", "Ml", "Sn", "List", "Intl", "Sa", "Flt", "Cal", "MciGetChanNum"})
        if (name.starts_with(prefix))
            return true;
    return false;
}

int16_t ControllerAccess::takeInjected(const std::string& name)
{
    std::lock_guard lock(mutex_);
    if (auto it = nextStatuses_.find(name); it != nextStatuses_.end() && !it->second.empty()) {
        const int16_t status = it->second.front();
        it->second.erase(it->second.begin());
        return status;
    }
    if (auto it = everyStatus_.find(name); it != everyStatus_.end())
        return it->second;
    return 0;
}

ControllerReply ControllerAccess::remote(const char* name, CallArgs args, int16_t* status)
{
    if (WithheldCalls::active() && !isLocal(name)) {
        if (status)
            *status = 0;
        return ControllerReply{};
    }
    ControllerCall call{name, std::move(args)};
    ControllerReply reply;
    if (const int16_t injected = takeInjected(call.name))
        reply = ControllerReply::failed(injected);
    else if (const int16_t lost = linkLost_.load(); lost && !isLocal(call.name))
        reply = ControllerReply::failed(lost);
    else
        reply = backend_->invoke(call);
    if (status)
        *status = reply.status;
    journal_.record(call, reply.status, reply.standTime);
    return reply;
}

ControllerAccess::LocalCall::LocalCall(const char* name, CallArgs args, int16_t* status)
    : call_{name, std::move(args)}, status_(status)
{
    injected_ = ControllerAccess::instance().takeInjected(call_.name);
    if (injected_)
        finish(injected_);
}

ControllerAccess::LocalCall::~LocalCall()
{
    if (!finished_)
        finish(KRM_OK);
}

void ControllerAccess::LocalCall::finish(int16_t code)
{
    if (finished_)
        return;
    finished_ = true;
    if (status_)
        *status_ = code;
    ControllerAccess::instance().journal_.record(call_, code);
}

void ControllerAccess::getMessage(int16_t* id, int16_t* messageStatus, int16_t* status)
{
    struct Waiting
    {
        std::atomic<int>& count;
        explicit Waiting(std::atomic<int>& c) : count(c) { ++count; }
        ~Waiting() { --count; }
    } waiting(messageWaiters_);
    int16_t got = 0;
    int16_t result = KRM_OK;
    for (;;) {
        const int16_t lost = linkLost_.load();
        if (lost) {
            // Messages already queued still arrive (the end request among them); then
            // the wait reports the lost link.
            if (backend_->takeMessage(got) || backend_->waitMessage(got, kLostWait))
                break;
            got = 0;
            result = lost;
            break;
        }
        // An injected status fails the wait while nothing is queued.
        if (backend_->takeMessage(got))
            break;
        if (const int16_t injected = takeInjected("MciGetMessage")) {
            got = 0;
            result = injected;
            break;
        }
        if (backend_->waitMessage(got, kLinkPoll))
            break;
    }
    if (id)
        *id = got;
    if (messageStatus)
        *messageStatus = result;
    if (status)
        *status = result;
}

void ControllerAccess::insertMessage(int16_t id, int16_t* status)
{
    // Never withheld: the program's own event thread ends on the message it posts here.
    ControllerCall call{"MciInsMessage", {int32_t(id)}};
    int16_t result = takeInjected(call.name);
    if (!result)
        backend_->postMessage(id);
    if (status)
        *status = result;
    journal_.record(call, result);
}

float* ControllerAccess::connectBufferChannel(int16_t buffer, int16_t channel, int32_t points)
{
    std::lock_guard lock(mutex_);
    // Moving the inner arrays as the list grows keeps their storage, so the pointers
    // given out stay valid until the buffer is released.
    auto& channels = buffers_[buffer];
    channels.emplace_back(channel, std::vector<float>(static_cast<std::size_t>(std::max<int32_t>(points, 1)), 0.0f));
    return channels.back().second.data();
}

int32_t ControllerAccess::refreshBuffer(int16_t buffer, int16_t* status)
{
    // With a status this is the caller's BufGetData; without, the quiet update that
    // comes with every BufCount.
    ControllerReply reply;
    if (status)
        reply = remote("BufGetData", {int32_t(buffer)}, status);
    else if (!linkLost_.load() && !WithheldCalls::active())
        reply = backend_->invoke(ControllerCall{"BufGetData", {int32_t(buffer)}});
    if (!reply.ok() || reply.out.empty())
        return 0;
    const int32_t count = reply.intAt(0);
    std::lock_guard lock(mutex_);
    auto it = buffers_.find(buffer);
    if (it == buffers_.end())
        return count;
    // The reply lists the samples channel after channel, in the order of connection.
    std::size_t at = 1;
    for (auto& [channel, samples] : it->second) {
        for (int32_t i = 0; i < count && at < reply.out.size(); ++i, ++at)
            if (static_cast<std::size_t>(i) < samples.size())
                samples[static_cast<std::size_t>(i)] = ControllerCall::toFloat(reply.out[at]);
    }
    return count;
}

void ControllerAccess::releaseBuffer(int16_t buffer)
{
    std::lock_guard lock(mutex_);
    buffers_.erase(buffer);
}

void ControllerAccess::injectStatus(const std::string& function, int16_t status, bool everyCall)
{
    std::lock_guard lock(mutex_);
    if (everyCall) {
        if (status)
            everyStatus_[function] = status;
        else
            everyStatus_.erase(function);
    } else {
        nextStatuses_[function].push_back(status);
    }
}

void ControllerAccess::clearInjections()
{
    std::lock_guard lock(mutex_);
    nextStatuses_.clear();
    everyStatus_.clear();
}

void ControllerAccess::loseLink(int16_t status)
{
    linkLost_.store(status ? status : int16_t(KRM_BOX_LOST));
}

void ControllerAccess::restoreLink()
{
    linkLost_.store(0);
}

void ControllerAccess::reset()
{
    clearInjections();
    restoreLink();
    backend_->reset();
    log_.reset();
    journal_.clear();
    std::lock_guard lock(mutex_);
    buffers_.clear();
}
