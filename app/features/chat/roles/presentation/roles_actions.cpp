/*
 * Apart from a reorder's early put, an edit waits for the service's answer, then reads the store's
 * value, derives a new ChatRoles from it and puts that back. The value is read after the wait, so
 * changes that reached the store meanwhile are kept. Edits first copy the chat id, the store
 * pointer and the shared interface into locals, so that the code after a co_await does not touch
 * the RolesActions object. The store is not owned and must outlive every running edit. Failures
 * leave as exceptions, which roleErrorText turns into words.
 */
#include "features/chat/roles/presentation/roles_actions.h"

#include <QUuid>

#include "features/chat/roles/data/chat_roles_store.h"
#include "features/chat/roles/data/roles_service.h"
#include "l10n/app_localizations.h"

namespace zt {

RolesActions::RolesActions(QString chatId)
    : RolesActions(std::move(chatId), ChatRolesStore::app(), ChatRolesStore::app().api()) {}

RolesActions::RolesActions(QString chatId, ChatRolesStore& store, std::shared_ptr<RolesApi> api)
    : chatId_(std::move(chatId)), store_(&store), api_(std::move(api)) {}

// Empty means that the store knows nothing about the chat; a chat known to have no roles gives a
// ChatRoles with an empty list instead.
std::optional<ChatRoles> RolesActions::current() const {
    return store_->peek(chatId_);
}

QCoro::Task<std::optional<ChatRoles>> RolesActions::reload(std::optional<QString> ownerId) const {
    auto roles = co_await store_->refresh(chatId_, std::move(ownerId));
    co_return roles;
}

// The request id comes from the caller, so a second attempt can carry the id of the first.
QCoro::Task<ChatRole> RolesActions::create(std::optional<quint32> color, QString name, QSet<QString> perms,
                                           QString requestId) const {
    const QString chatId = chatId_;
    ChatRolesStore* store = store_;
    const std::shared_ptr<RolesApi> api = api_;
    ChatRole created =
        co_await api->createRole(chatId, color, std::move(name), std::move(perms), std::move(requestId));
    // With nothing held there is no list to extend, and a ChatRoles with just this role would pass
    // for the whole list. The put is skipped and the caller still gets the role.
    if (const auto held = store->peek(chatId)) {
        store->put(chatId, held->withRole(created));
    }
    co_return created;
}

// An empty optional leaves that property as it is. An empty `color` therefore cannot mean "no
// colour"; clearColor says that.
QCoro::Task<ChatRole> RolesActions::update(QString roleId, bool clearColor, std::optional<quint32> color,
                                           std::optional<QString> name,
                                           std::optional<QSet<QString>> perms) const {
    const QString chatId = chatId_;
    ChatRolesStore* store = store_;
    const std::shared_ptr<RolesApi> api = api_;
    ChatRole updated = co_await api->updateRole(chatId, std::move(roleId), clearColor, color, std::move(name),
                                                std::move(perms));
    // withRole replaces the role with the same id in its place: r1 renamed at index 1 stays at
    // index 1.
    if (const auto held = store->peek(chatId)) {
        store->put(chatId, held->withRole(updated));
    }
    co_return updated;
}

QCoro::Task<void> RolesActions::remove(QString roleId) const {
    const QString chatId = chatId_;
    ChatRolesStore* store = store_;
    const std::shared_ptr<RolesApi> api = api_;
    // The id is copied into the call, not moved, because withoutRole needs it after the answer.
    // That call also takes the role from its holders.
    co_await api->deleteRole(chatId, roleId);
    if (const auto held = store->peek(chatId)) {
        store->put(chatId, held->withoutRole(roleId));
    }
}

QCoro::Task<void> RolesActions::setMemberRoles(QString userId, QStringList roleIds) const {
    const QString chatId = chatId_;
    ChatRolesStore* store = store_;
    const std::shared_ptr<RolesApi> api = api_;
    // The answer is stored, not the request: if r1 and an unknown id are sent and the service
    // keeps only r1, the store gets only r1.
    const QStringList held = co_await api->setMemberRoles(chatId, userId, std::move(roleIds));
    if (const auto roles = store->peek(chatId)) {
        store->put(chatId, roles->withMemberRoles(userId, held));
    }
}

QCoro::Task<void> RolesActions::reorder(ChatRoles before, ChatRoles after) const {
    const QString chatId = chatId_;
    ChatRolesStore* store = store_;
    const std::shared_ptr<RolesApi> api = api_;
    // Put before the wait, so the screens show the new order at once. The ids sent below are the
    // whole list in that order, not just the moved role.
    store->put(chatId, after);
    QStringList ids;
    for (const ChatRole& role : after.roles()) {
        ids.append(role.id);
    }
    std::exception_ptr failure;
    try {
        QList<ChatRole> ordered = co_await api->reorderRoles(chatId, ids);
        // Only the roles and their order come from the answer; members and creator come from the
        // store as it is now. If the store was emptied during the wait, `after` stands in.
        const ChatRoles base = store->peek(chatId).value_or(after);
        store->put(chatId, ChatRoles(base.memberRoles(), base.createdBy(), std::move(ordered)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The old order goes back before the rethrow, so a caller handling the failure already
        // sees it. Rethrowing the exception_ptr keeps the exception's type, which roleErrorText
        // needs.
        store->put(chatId, before);
        std::rethrow_exception(failure);
    }
}

// `texts` is a reference and is read only before the wait; the name lives on as a copy. Each call
// makes its own request id, so two calls are two separate requests.
QCoro::Task<ChatRole> RolesActions::addModerator(const AppLocalizations& texts) const {
    const QString name = texts.rolesModeratorName();
    const QString requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ChatRole created = co_await create(kModeratorColor, name, moderatorPermissions(), requestId);
    co_return created;
}

// Holds wire names, the form in which a role keeps its permissions. editInfo, backgrounds,
// channels and roles are left out, so the preset does not let its holders manage roles.
QSet<QString> moderatorPermissions() {
    QSet<QString> perms;
    for (RolePermission p : {RolePermission::deleteMessages, RolePermission::kick, RolePermission::ban,
                             RolePermission::requests, RolePermission::characters, RolePermission::narrate}) {
        perms.insert(rolePermissionWireName(p));
    }
    return perms;
}

// Several kinds share a text: `off` reads like a missing permission, and ownerHasNoRoles like
// notAMember. `other` leaves the switch and gets the general text.
QString roleErrorText(const AppLocalizations& texts, const std::exception& failure) {
    const auto* role = dynamic_cast<const RoleException*>(&failure);
    if (role == nullptr) {
        return texts.somethingWentWrong();
    }
    switch (role->kind()) {
        case RoleErrorKind::nameInvalid:
            return texts.roleErrorNameInvalid();
        case RoleErrorKind::nameTaken:
            return texts.roleErrorNameTaken();
        case RoleErrorKind::outranked:
            return texts.roleErrorOutranked();
        case RoleErrorKind::changed:
            return texts.roleErrorChanged();
        case RoleErrorKind::missingPermission:
        case RoleErrorKind::off:
            return texts.roleErrorNoPermission();
        case RoleErrorKind::permsNotYours:
            return texts.roleErrorPermsNotYours();
        case RoleErrorKind::notAMember:
        case RoleErrorKind::ownerHasNoRoles:
            return texts.roleErrorNotMember();
        case RoleErrorKind::notFound:
            return texts.roleErrorNotFound();
        case RoleErrorKind::limit:
            return texts.rolesLimit(RolesActions::kRoleLimit);
        case RoleErrorKind::other:
            break;
    }
    return texts.somethingWentWrong();
}

// There is no default case, so a compiler can warn when a new permission has no text. `roles`
// leaves by break, which gives the function a return value on every path; the hints and group
// headings work the same way.
QString permissionLabel(const AppLocalizations& texts, RolePermission permission) {
    switch (permission) {
        case RolePermission::deleteMessages:
            return texts.rolePermDeleteMessages();
        case RolePermission::kick:
            return texts.rolePermKick();
        case RolePermission::ban:
            return texts.rolePermBan();
        case RolePermission::requests:
            return texts.rolePermRequests();
        case RolePermission::characters:
            return texts.rolePermCharacters();
        case RolePermission::narrate:
            return texts.rolePermNarrate();
        case RolePermission::editInfo:
            return texts.rolePermEditInfo();
        case RolePermission::backgrounds:
            return texts.rolePermBackgrounds();
        case RolePermission::channels:
            return texts.rolePermChannels();
        case RolePermission::roles:
            break;
    }
    return texts.rolePermRoles();
}

QString permissionHint(const AppLocalizations& texts, RolePermission permission) {
    switch (permission) {
        case RolePermission::deleteMessages:
            return texts.rolePermDeleteMessagesHint();
        case RolePermission::kick:
            return texts.rolePermKickHint();
        case RolePermission::ban:
            return texts.rolePermBanHint();
        case RolePermission::requests:
            return texts.rolePermRequestsHint();
        case RolePermission::characters:
            return texts.rolePermCharactersHint();
        case RolePermission::narrate:
            return texts.rolePermNarrateHint();
        case RolePermission::editInfo:
            return texts.rolePermEditInfoHint();
        case RolePermission::backgrounds:
            return texts.rolePermBackgroundsHint();
        case RolePermission::channels:
            return texts.rolePermChannelsHint();
        case RolePermission::roles:
            break;
    }
    return texts.rolePermRolesHint();
}

QString permissionGroupHeading(const AppLocalizations& texts, RolePermissionGroup group) {
    switch (group) {
        case RolePermissionGroup::people:
            return texts.rolePermGroupPeople();
        case RolePermissionGroup::messages:
            return texts.rolePermGroupMessages();
        case RolePermissionGroup::chat:
            break;
    }
    return texts.rolePermGroupChat();
}

}  // namespace zt
