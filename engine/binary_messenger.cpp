/*
 * Carries byte messages between two ends by posting each delivery and each answer to the UI
 * thread's event loop. Both ends share one core with a handler table per end; a send looks in the
 * other end's table when the posted task runs, then hands the handler a reply object. Copies of
 * that object share one state, which reports either the first answer or, once the last copy is
 * gone, a drop. Posted tasks hold the core weakly, so destroying the link silences whatever is
 * still queued.
 */
#include "engine/binary_messenger.h"

#include <atomic>
#include <unordered_map>

#include "engine/engine_log.h"
#include "libs/async/ui_thread.h"

namespace zt::engine {

namespace detail {

struct Registration {
    BinaryMessenger::HandlerId id = 0;
    BinaryMessageHandler handler;
};

struct LinkCore {
    // Handlers by channel, per end: [0] the platform end, [1] the application end.
    std::unordered_map<QString, Registration> handlers[2];
    // Starts at 1 because setMessageHandler() returns 0 for "no handler". Both ends draw from this
    // counter, so an id is never shared between them.
    BinaryMessenger::HandlerId nextId = 1;
};

struct ReplyState {
    BinaryReply callback;
    std::weak_ptr<LinkCore> link;
    // Atomic because the last copy, and with it the destructor that reads this flag, may be on
    // another thread than send().
    std::atomic<bool> answered{false};

    ~ReplyState() {
        if (answered.load() || !callback) {
            return;
        }
        // The last copy of an unanswered reply may go away on a worker thread; the sender still hears
        // of it on the UI thread.
        async::postToUiThread([callback = std::move(callback), link = std::move(link)] {
            if (link.lock()) {
                callback(BinaryResponse{BinaryResponse::Status::Dropped, {}});
            }
        });
    }
};

}  // namespace detail

void MessageReply::send(const QByteArray& reply) const {
    ZT_ASSERT_UI_THREAD();
    if (!state_) {
        return;
    }
    // Test and set in one step, before the callback is looked at: a message sent without a
    // callback still counts as answered, and the destructor will not report a drop.
    if (state_->answered.exchange(true)) {
        qCWarning(lcEngine) << "a message was answered twice; the second answer is dropped";
        return;
    }
    if (!state_->callback) {
        return;
    }
    // Moving the callback out frees its captures after delivery, even if the handler keeps a copy
    // of the reply for long.
    async::postToUiThread([callback = std::move(state_->callback), link = state_->link, reply] {
        if (link.lock()) {
            callback(BinaryResponse{BinaryResponse::Status::Answered, reply});
        }
    });
}

bool MessageReply::isAnswered() const {
    return state_ && state_->answered.load();
}

class MessengerLink::Endpoint final : public BinaryMessenger {
public:
    Endpoint(std::shared_ptr<detail::LinkCore> core, int side) : core_(std::move(core)), side_(side) {}

    void send(const QString& channel, const QByteArray& message, BinaryReply reply) override {
        ZT_ASSERT_UI_THREAD();
        // Weak, so a queued message cannot keep the core alive after the link is destroyed.
        std::weak_ptr<detail::LinkCore> weak = core_;
        // Sides are 0 and 1, so this gives the other end: 1 - 0 = 1 and 1 - 1 = 0.
        const int target = 1 - side_;
        async::postToUiThread([weak, target, channel, message, reply = std::move(reply)]() mutable {
            auto core = weak.lock();
            if (!core) {
                return;
            }
            // Looked up at delivery, not at sending: a handler installed after send() but before
            // this turn still gets the message.
            auto it = core->handlers[target].find(channel);
            if (it == core->handlers[target].end()) {
                if (reply) {
                    // Called directly, since this already is a later turn than the send().
                    reply(BinaryResponse{BinaryResponse::Status::NoHandler, {}});
                }
                return;
            }
            // A copy: the handler may replace or remove itself while it runs.
            BinaryMessageHandler handler = it->second.handler;
            // Let go before the handler runs: if the handler destroys the link, the core really
            // goes, and replies sent afterwards find it expired.
            core.reset();
            handler(message, makeReply(std::move(reply), weak));
        });
    }

    HandlerId setMessageHandler(const QString& channel, BinaryMessageHandler handler) override {
        ZT_ASSERT_UI_THREAD();
        auto& handlers = core_->handlers[side_];
        if (!handler) {
            handlers.erase(channel);
            return 0;
        }
        const HandlerId id = core_->nextId++;
        handlers[channel] = detail::Registration{id, std::move(handler)};
        return id;
    }

    void removeMessageHandler(const QString& channel, HandlerId id) override {
        ZT_ASSERT_UI_THREAD();
        auto& handlers = core_->handlers[side_];
        auto it = handlers.find(channel);
        // With handler 1 replaced by handler 2, removing 1 finds id 2 and leaves it in place.
        if (it != handlers.end() && it->second.id == id) {
            handlers.erase(it);
        }
    }

private:
    std::shared_ptr<detail::LinkCore> core_;
    int side_;
};

MessengerLink::MessengerLink()
    : core_(std::make_shared<detail::LinkCore>()),
      platform_(std::make_unique<Endpoint>(core_, 0)),
      app_(std::make_unique<Endpoint>(core_, 1)) {}

MessengerLink::~MessengerLink() {
    ZT_ASSERT_UI_THREAD();
    // Handlers may capture objects that send on this link when destroyed; clear them while both ends
    // still exist.
    auto handlers0 = std::move(core_->handlers[0]);
    auto handlers1 = std::move(core_->handlers[1]);
    // The two endpoints still hold the core here. The moved-out handlers die at the end of this
    // body, before the endpoints, so a send from their captures can be queued but finds the core
    // expired when its turn comes.
    core_.reset();
}

BinaryMessenger& MessengerLink::platform() {
    return *platform_;
}

BinaryMessenger& MessengerLink::app() {
    return *app_;
}

// The state is made even for an empty callback, so isAnswered() and the check for a second answer
// work the same for messages that want no reply.
MessageReply MessengerLink::makeReply(BinaryReply callback, std::weak_ptr<detail::LinkCore> link) {
    auto state = std::make_shared<detail::ReplyState>();
    state->callback = std::move(callback);
    state->link = std::move(link);
    return MessageReply(std::move(state));
}

}  // namespace zt::engine
