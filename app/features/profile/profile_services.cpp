/*
 * Carries changes from two sources to the parts that depend on them: the app lock's state to a
 * locale refresh, and realtime profile events to the chat and appearance services. Both classes do
 * nothing until start() is called, hold plain references that must outlive them, and end their
 * connections when destroyed.
 */
#include "features/profile/profile_services.h"

#include "core/app_lock/app_lock.h"
#include "core/cosmetics/appearance_service.h"
#include "core/models/websocket_response.h"
#include "core/services/chat_service.h"
#include "core/services/websocket_service.h"

namespace zt {

AppLockPrivacy::AppLockPrivacy(AppLock& lock, LocaleRefresh refreshLocale)
    : lock_(lock), refreshLocale_(std::move(refreshLocale)), context_(std::make_unique<QObject>()) {}

AppLockPrivacy::~AppLockPrivacy() = default;

void AppLockPrivacy::start() {
    // Connects only on the first call; a later start() just syncs again. The context object owns
    // the connection, so the lambda cannot run once this object is gone.
    if (!started_) {
        QObject::connect(&lock_, &AppLock::changed, context_.get(), [this] { sync(); });
    }
    started_ = true;
    sync();
}

void AppLockPrivacy::sync() {
    const bool protecting = lock_.protecting();
    // An empty optional equals neither true nor false, so the first sync always passes. With false
    // applied, a further false stops here and only true goes on to the refresh.
    if (applied_ == protecting) {
        return;
    }
    const bool first = !applied_.has_value();
    applied_ = protecting;
    if (!first && refreshLocale_) {
        refreshLocale_();
    }
}

ProfileUpdateListener::ProfileUpdateListener(WebSocketService& socket, ChatService& chats,
                                             AppearanceService& appearances)
    : socket_(socket), chats_(chats), appearances_(appearances) {}

// The socket is the receiver of these connections, so they would outlive the listener unless cut
// here.
ProfileUpdateListener::~ProfileUpdateListener() {
    for (const QMetaObject::Connection& subscription : subscriptions_) {
        QObject::disconnect(subscription);
    }
}

void ProfileUpdateListener::start() {
    for (const QMetaObject::Connection& subscription : subscriptions_) {
        QObject::disconnect(subscription);
    }
    subscriptions_.clear();
    // The lambdas capture the services, not this listener, and each one ignores responses of
    // another type.
    ChatService* chats = &chats_;
    AppearanceService* appearances = &appearances_;
    subscriptions_.append(QObject::connect(
        &socket_, &WebSocketService::responses, &socket_, [chats](const WebSocketResponsePtr& response) {
            if (const auto* e = response->as<ProfilePictureUpdatedResponse>()) {
                chats->handleProfilePictureUpdate(e->pictureUrl, e->userId, e->username);
            }
        }));
    subscriptions_.append(QObject::connect(
        &socket_, &WebSocketService::responses, &socket_, [chats](const WebSocketResponsePtr& response) {
            if (const auto* e = response->as<UsernameUpdatedResponse>()) {
                chats->handleUsernameUpdate(e->newUsername, e->oldUsername, e->userId);
            }
        }));
    subscriptions_.append(QObject::connect(&socket_, &WebSocketService::responses, &socket_,
                                           [appearances](const WebSocketResponsePtr& response) {
                                               if (const auto* e =
                                                       response->as<AppearanceUpdatedResponse>()) {
                                                   appearances->apply(*e);
                                               }
                                           }));
    started_ = true;
}

}  // namespace zt
