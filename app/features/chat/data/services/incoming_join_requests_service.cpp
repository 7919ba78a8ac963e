/*
 * Keeps the list of pending join requests in step with the service and carries the user's answers
 * to it. Data flows from refresh through runLoad and load to show, which filters, sorts and
 * publishes it. Two fields shield the list from late results: generation_, raised by reset, makes
 * a running load drop what it read, and answering_ holds the keys of requests being answered,
 * which show leaves out. So a load that ends in the middle of an answer cannot bring the hidden
 * request back.
 */
#include "features/chat/data/services/incoming_join_requests_service.h"

#include <algorithm>
#include <exception>

#include "core/errors/app_exception.h"
#include "core/services/chat_services_log.h"
#include "core/services/websocket_service.h"
#include "libs/async/detach.h"
#include "libs/async/guard.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

IncomingJoinRequestsService::IncomingJoinRequestsService(std::unique_ptr<IncomingJoinRequestsApi> api,
                                                         QObject* parent)
    : QObject(parent), api_(std::move(api)) {}

IncomingJoinRequestsService::~IncomingJoinRequestsService() {
    dispose();
}

QString IncomingJoinRequestsService::keyOf(const JoinRequest& request) {
    return request.chatId + u'#' + request.invitedUserId;
}

void IncomingJoinRequestsService::listen(WebSocketService& events) {
    disconnect(subscription_);
    subscription_ =
        connect(&events, &WebSocketService::responses, this, [this](const WebSocketResponsePtr& r) {
            const auto* changed = r ? r->as<ChatParticipantChangedResponse>() : nullptr;
            if (changed && (changed->changeType == "join_requested"_L1 ||
                            changed->changeType == "join_request_withdrawn"_L1 ||
                            changed->changeType == "join_request_resolved"_L1)) {
                async::detach(refresh(), u"JoinRequests"_s);
            }
        });
}

int IncomingJoinRequestsService::pendingFor(const QString& chatId) const {
    return static_cast<int>(std::count_if(requests_.cbegin(), requests_.cend(),
                                          [&chatId](const JoinRequest& r) { return r.chatId == chatId; }));
}

QCoro::Task<> IncomingJoinRequestsService::refresh() {
    if (running_.isValid()) {
        reloadAgain_ = true;
        // runLoad clears running_ before this wait ends, so a local copy keeps hold of the shared
        // result. The caller returns when the current load ends and does not wait for the further
        // load that the flag causes.
        const async::SharedResult<void> running = running_;
        co_await running;
        co_return;
    }
    // The load may finish inside this call. runLoad has then already cleared running_, and setting
    // it afterwards would leave later refreshes joining a load that is over.
    const async::SharedResult<void> started = async::shared(runLoad());
    if (!started.isReady()) {  // a load that ended at once has nothing left to join
        running_ = started;
    }
    co_await started;
}

QCoro::Task<> IncomingJoinRequestsService::runLoad() {
    const async::Guard guard(this);
    // However the load ends, its slot is freed: a load that failed is never joined by later calls.
    std::exception_ptr failure;
    try {
        co_await load();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard) {
        co_return;
    }
    // Freed before the follow-up refresh starts, or that refresh would find the slot taken and
    // join the load now ending.
    running_ = {};
    if (reloadAgain_) {
        reloadAgain_ = false;
        async::detach(refresh(), u"JoinRequests"_s);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> IncomingJoinRequestsService::load() {
    const async::Guard guard(this);
    const int generation = generation_;
    QList<JoinRequest> loaded;
    bool perChat = false;
    try {
        loaded = co_await api_->incoming();
    } catch (const IncomingJoinRequestsUnavailable&) {
        // A co_await is not allowed inside a catch handler, so the fallback is only noted here and
        // runs below.
        perChat = true;
    } catch (const std::exception& e) {
        chatServicesWarning(u"Incoming join requests unavailable: "_s + failureText(e));
        co_return;
    }
    if (perChat) {
        if (!guard) {
            co_return;
        }
        loaded = co_await readOwnedChats();
    }
    // The guard comes first, since generation_ may be read only while the service exists. A reset
    // during the wait has raised the number, so the result is dropped.
    if (guard && generation == generation_) {
        show(loaded);
    }
}

QCoro::Task<QList<JoinRequest>> IncomingJoinRequestsService::readOwnedChats() {
    const QStringList chats = ownedChats_ ? ownedChats_() : QStringList();
    // Every read starts before the first is awaited, so they run side by side.
    QList<async::SharedResult<QList<JoinRequest>>> reads;
    for (const QString& chatId : chats) {
        reads.append(async::shared(api_->forChat(chatId)));
    }
    QList<JoinRequest> joined;
    for (qsizetype i = 0; i < reads.size(); ++i) {
        // The try sits inside the loop so that one failed chat costs only its own requests. reads
        // and chats share their order, which lets the index name the chat in the log.
        try {
            const QList<JoinRequest> ofChat = co_await reads.at(i);
            joined.append(ofChat);
        } catch (const std::exception& e) {
            chatServicesWarning(u"Join requests for "_s + chats.at(i) + u" unavailable: "_s + failureText(e));
        }
    }
    co_return joined;
}

void IncomingJoinRequestsService::show(const QList<JoinRequest>& list) {
    QList<JoinRequest> shown;
    for (const JoinRequest& request : list) {
        if (request.isPending() && !answering_.contains(keyOf(request))) {
            shown.append(request);
        }
    }
    // Requests created at the same moment keep the order in which they were loaded, so equal times
    // do not make rows swap places between loads.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const JoinRequest& a, const JoinRequest& b) { return a.createdAt > b.createdAt; });
    if (shown != requests_) {
        requests_ = shown;
        Q_EMIT requestsChanged();
    }
}

template <typename T>
QCoro::Task<T> IncomingJoinRequestsService::answer(JoinRequest request,
                                                   std::function<QCoro::Task<T>()> call) {
    const async::Guard guard(this);
    const QString key = keyOf(request);
    const QList<JoinRequest> before = requests_;
    answering_.insert(key);
    // Runs the present list through the filter again, now that the key is in answering_; this is
    // what hides the request before the call is made.
    show(requests_);
    try {
        if constexpr (std::is_void_v<T>) {
            co_await call();
            if (guard) {
                answering_.remove(key);
                async::detach(refresh(), u"JoinRequests"_s);
            }
        } else {
            T value = co_await call();
            if (guard) {
                answering_.remove(key);
                async::detach(refresh(), u"JoinRequests"_s);
            }
            co_return value;
        }
    } catch (...) {
        if (guard) {
            // The key has to leave answering_ before show runs, or the restored request would be
            // filtered out again.
            answering_.remove(key);
            QList<JoinRequest> restored = before;
            if (!restored.contains(request)) {
                restored.append(request);
            }
            show(restored);
        }
        throw;
    }
}

QCoro::Task<std::optional<QString>> IncomingJoinRequestsService::approve(JoinRequest request,
                                                                         std::optional<ApproveInto> into) {
    std::function<QCoro::Task<std::optional<QString>>()> call = [this, request, into] {
        // The invited user's id is passed as the request id: within a chat it identifies the
        // request, as it does in keyOf.
        return api_->approve(request.chatId, request.invitedUserId, into);
    };
    co_return co_await answer(request, std::move(call));
}

QCoro::Task<> IncomingJoinRequestsService::decline(JoinRequest request) {
    std::function<QCoro::Task<>()> call = [this, request] {
        return api_->decline(request.chatId, request.invitedUserId);
    };
    co_await answer(request, std::move(call));
}

void IncomingJoinRequestsService::reset() {
    // A load still running keeps its slot. A refresh made after the reset joins it and sets
    // reloadAgain_, so a new load under the new generation follows.
    ++generation_;
    answering_.clear();
    reloadAgain_ = false;
    if (!requests_.isEmpty()) {
        requests_.clear();
        Q_EMIT requestsChanged();
    }
}

void IncomingJoinRequestsService::dispose() {
    disconnect(subscription_);
    subscription_ = {};
}

}  // namespace zt
