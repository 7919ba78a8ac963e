/*
 * Constructs and destroys the friends, family-link and direct-chat services, and completes the
 * calls defined here at once, without a request: the blocked ids are an empty set, and refreshing
 * or loading has no effect. The HttpService and Preferences references are accepted but not kept.
 */
#include "features/friends/friends_services.h"

namespace zt {

FriendsService::FriendsService(UsernameLookup usernameOf, HttpService&, QObject* parent)
    : QObject(parent), usernameOf_(std::move(usernameOf)) {}

FriendsService::~FriendsService() = default;

QCoro::Task<QSet<QString>> FriendsService::getBlockedUserIds() {
    co_return QSet<QString>{};
}

FamilyLinksService::FamilyLinksService(std::unique_ptr<HttpFamilyLinksApi> api) : api_(std::move(api)) {}

FamilyLinksService::~FamilyLinksService() = default;

QCoro::Task<void> FamilyLinksService::refreshIncoming() {
    co_return;
}

DirectMessagesService::DirectMessagesService(std::unique_ptr<HttpDirectMessagesApi> api, prefs::Preferences&,
                                             QObject* parent)
    : QObject(parent), api_(std::move(api)) {}

DirectMessagesService::~DirectMessagesService() = default;

QCoro::Task<void> DirectMessagesService::load(QString) {
    co_return;
}

}  // namespace zt
