/*
 * Keeps the last known roles of each chat in observable slots and answers permission questions
 * from them. Roles enter through a fetch or a chat row, and both routes end in put, which fills
 * the slot and signals its watchers. A channel linked to a parent shares the parent's slot, owner
 * and visibility count, because lookups go through keyOf. A scope attached to a widget counts its
 * chat as visible for as long as it shows it, and that count decides whether a roles-changed event
 * refetches or merely drops the held value.
 */
#include "features/chat/roles/data/chat_roles_store.h"

#include <QWidget>

#include "core/services/websocket_service.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "features/chat/roles/data/roles_service.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

void ChatRolesSlot::setValue(std::optional<ChatRoles> value) {
    // Storing an equal value emits nothing, so a refetch that brings the same roles does not wake
    // the watchers.
    if (value == value_) {
        return;
    }
    value_ = std::move(value);
    Q_EMIT changed();
}

ChatRolesStore::ChatRolesStore(std::shared_ptr<RolesApi> api, WebSocketService* events)
    : api_(std::move(api)) {
    if (events != nullptr) {
        // Passing this as the context object ends the connection when the store is destroyed, so
        // the lambda cannot run on a dead store.
        connect(events, &WebSocketService::responses, this, [this](const WebSocketResponsePtr& response) {
            if (response) {
                handle(*response);
            }
        });
    }
}

ChatRolesStore::~ChatRolesStore() = default;

ChatRolesStore& ChatRolesStore::app() {
    locator::Locator& registry = locator::locator();
    if (registry.isRegistered<ChatRolesStore>()) {
        return registry.get<ChatRolesStore>();
    }
    // Never destroyed: widgets may still hold its slots while the process ends.
    static ChatRolesStore* const fallback = new ChatRolesStore(std::make_shared<NoRolesApi>());
    return *fallback;
}

QString ChatRolesStore::keyOf(const QString& chatId) const {
    // Follows one link only: with "side" linked to "main", "side" gives "main", while a chat
    // without a link gives its own id.
    return links_.value(chatId, chatId);
}

std::optional<ChatRoles> ChatRolesStore::peek(const QString& chatId) const {
    // Unlike watch, this creates no slot, so asking about an unknown chat leaves the store
    // unchanged.
    const ChatRolesSlot* slot = slots_.value(keyOf(chatId));
    return slot != nullptr ? slot->value() : std::nullopt;
}

ChatRolesSlot& ChatRolesStore::watch(const QString& chatId) {
    const QString key = keyOf(chatId);
    // The reference points into the map, where operator[] has just inserted a null entry for a new
    // key, so assigning to it stores the slot. The store is the slot's parent and owns it.
    ChatRolesSlot*& slot = slots_[key];
    if (slot == nullptr) {
        slot = new ChatRolesSlot(this);
    }
    return *slot;
}

// Parameters are taken by value because the coroutine outlives the caller's arguments once it
// suspends. The owner comes from the argument, then the remembered owners, then the held roles;
// with none of them no request is made. An empty result means no fresh roles, not that the slot
// was emptied.
QCoro::Task<std::optional<ChatRoles>> ChatRolesStore::refresh(QString chatId,
                                                              std::optional<QString> ownerId) {
    const QString key = keyOf(chatId);
    QString owner = ownerId.value_or(QString());
    if (owner.isEmpty()) {
        owner = owners_.value(key);
    }
    if (owner.isEmpty()) {
        if (const auto held = peek(chatId)) {
            owner = held->createdBy();
        }
    }
    if (owner.isEmpty()) {
        co_return std::nullopt;
    }
    // The store may be destroyed during the await. The guarded pointer detects that before put
    // touches any member, and the local shared pointer keeps the api alive until the call returns.
    const QPointer<ChatRolesStore> self(this);
    const std::shared_ptr<RolesApi> api = api_;
    try {
        RolesSnapshot snapshot = co_await api->getRoles(chatId, owner);
        if (!self) {
            co_return std::nullopt;
        }
        put(chatId, snapshot.roles);
        co_return snapshot.roles;
    } catch (...) {
        // A failed fetch is silent: the screens keep the roles they know.
    }
    co_return std::nullopt;
}

void ChatRolesStore::put(const QString& chatId, const ChatRoles& roles) {
    const QString key = keyOf(chatId);
    owners_.insert(key, roles.createdBy());
    watch(chatId).setValue(roles);
}

void ChatRolesStore::show(const QString& chatId) {
    ++visible_[keyOf(chatId)];
}

void ChatRolesStore::hide(const QString& chatId) {
    const QString key = keyOf(chatId);
    const auto it = visible_.find(key);
    if (it == visible_.end()) {
        return;
    }
    // The last viewer removes the entry instead of leaving a zero. Two scopes on one chat count 2,
    // so the first hide leaves 1 and the chat still counts as visible.
    if (*it <= 1) {
        visible_.erase(it);
    } else {
        --*it;
    }
}

void ChatRolesStore::linkChannel(const QString& channelId, const QString& parentId) {
    if (channelId == parentId) {
        return;
    }
    links_.insert(channelId, parentId);
}

void ChatRolesStore::ingestChatRow(const QJsonObject& row) {
    try {
        const QJsonValue id = row.value(QLatin1String("chat_id"));
        if (!id.isString()) {
            return;
        }
        const QString chatId = id.toString();
        const QJsonValue channel = row.value(QLatin1String("channel"));
        if (channel.isObject()) {
            const QJsonValue parent = channel.toObject().value(QLatin1String("parent_id"));
            if (parent.isString() && !parent.toString().isEmpty()) {
                // The link must be recorded before keyOf runs below, so that the channel's owner
                // and roles land under the parent's key.
                linkChannel(chatId, parent.toString());
            }
        }
        const QJsonValue createdBy = row.value(QLatin1String("created_by"));
        // A missing created_by is accepted and falls back to the known owner, but a present
        // non-string value, null included, ends the ingest here with the link already kept.
        if (!createdBy.isUndefined() && !createdBy.isString()) {
            return;
        }
        const QString key = keyOf(chatId);
        QString owner = createdBy.toString();
        if (owner.isEmpty()) {
            // A row that names no owner does not take away the one known for the chat.
            owner = owners_.value(key);
        } else {
            owners_.insert(key, owner);
        }
        if (auto roles = rolesFromChatJson(row, owner)) {
            put(chatId, *roles);
        }
    } catch (...) {
        // A malformed row never disturbs the chat service that hands it over.
    }
}

void ChatRolesStore::handle(const WebSocketResponse& response) {
    const auto* updated = response.as<ChatSettingsUpdatedResponse>();
    if (updated == nullptr || !updated->rolesChanged) {
        return;
    }
    const QString key = keyOf(updated->chatId);
    // Without a slot nobody has watched or loaded this chat, so there is nothing to bring up to
    // date.
    ChatRolesSlot* slot = slots_.value(key);
    if (slot == nullptr) {
        return;
    }
    if (visible_.value(key) < 1) {
        // Dropping the value of a chat that is not on screen defers the fetch: the next scope to
        // attach finds peek empty and requests the roles then.
        slot->setValue(std::nullopt);
        return;
    }
    async::detach(refresh(updated->chatId), QStringLiteral("ChatRolesStore"));
}

void ChatRolesStore::clear() {
    // Slots are emptied but not deleted, since references handed out by watch may still be in use;
    // their watchers are told that the roles are gone.
    for (ChatRolesSlot* slot : std::as_const(slots_)) {
        slot->setValue(std::nullopt);
    }
    links_.clear();
    owners_.clear();
}

ChatRolesScope::ChatRolesScope(QWidget* root, const Chat& chat, ChatRolesStore* store)
    : QObject(root), store_(store != nullptr ? store : &ChatRolesStore::app()) {
    setObjectName(QStringLiteral("ChatRolesScope"));
    attach(chat);
}

ChatRolesScope::~ChatRolesScope() {
    if (store_) {
        store_->hide(chatId_);
    }
}

ChatRolesScope* ChatRolesScope::of(const QWidget* widget) {
    // Climbs from the widget through its parents and looks at the direct children of each, so the
    // nearest enclosing scope wins.
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        for (QObject* child : w->children()) {
            if (auto* scope = qobject_cast<ChatRolesScope*>(child)) {
                return scope;
            }
        }
    }
    return nullptr;
}

std::optional<ChatRoles> ChatRolesScope::read(const QWidget* widget) {
    const ChatRolesScope* scope = of(widget);
    return scope != nullptr && scope->store_ ? scope->store_->peek(scope->chatId_) : std::nullopt;
}

ChatRolesSlot* ChatRolesScope::slotOf(const QWidget* widget) {
    const ChatRolesScope* scope = of(widget);
    return scope != nullptr && scope->store_ ? &scope->slot() : nullptr;
}

void ChatRolesScope::setChat(const Chat& chat) {
    if (chat.id == chatId_) {
        return;
    }
    if (store_) {
        store_->hide(chatId_);
    }
    attach(chat);
}

void ChatRolesScope::attach(const Chat& chat) {
    chatId_ = chat.id;
    if (!store_) {
        return;
    }
    if (chat.channel && !chat.channel->parentId.isEmpty()) {
        // Linking comes before show so that the visibility count goes to the parent's key, the one
        // handle looks up.
        store_->linkChannel(chat.id, chat.channel->parentId);
    }
    store_->show(chat.id);
    if (store_->peek(chat.id)) {
        return;
    }
    if (RolesSwitch::on().value() && chat.kind != ChatKind::direct && !chat.createdBy.isEmpty()) {
        async::detach(store_->refresh(chat.id, chat.createdBy), QStringLiteral("ChatRolesScope"));
    }
}

// The owner holds every permission without any roles loaded; anyone else is refused while the
// roles are unknown. Direct chats grant nothing.
bool chatMay(const Chat& chat, const QString& user, RolePermission permission,
             const std::optional<ChatRoles>& roles) {
    if (user.isEmpty() || chat.kind == ChatKind::direct) {
        return false;
    }
    if (!chat.createdBy.isEmpty() && chat.createdBy == user) {
        return true;
    }
    return roles && roles->can(user, permission);
}

// The order of checks matters: nobody may act on themselves, and nobody on the owner, whatever the
// roles say. With owner "a", "a" on "b" passes, "b" on "a" fails, and "b" on "c" depends on canOn.
bool chatMayOn(const Chat& chat, const QString& user, RolePermission permission, const QString& target,
               const std::optional<ChatRoles>& roles) {
    if (user.isEmpty() || user == target) {
        return false;
    }
    if (target == chat.createdBy || chat.kind == ChatKind::direct) {
        return false;
    }
    if (user == chat.createdBy) {
        return true;
    }
    return roles && roles->canOn(user, permission, target);
}

bool rolesRowShown(const Chat& chat, const QString& user, const std::optional<ChatRoles>& roles) {
    if (!RolesSwitch::on().value() || chat.kind == ChatKind::direct || chat.channel) {
        return false;
    }
    // Roles passed by the caller take precedence; the application's store is asked only when none
    // are given.
    return chatMay(chat, user, RolePermission::roles, roles ? roles : ChatRolesStore::app().peek(chat.id));
}

bool channelBackgroundsRowShown(const Chat& chat, const QString& user,
                                const std::optional<ChatRoles>& roles) {
    if (!chat.channel || !shownAsChannel(chat) || user.isEmpty()) {
        return false;
    }
    // The owner's check precedes the switch, so the owner sees the row even with roles turned off,
    // while others need both the switch and the permission.
    if (user == chat.createdBy) {
        return true;
    }
    if (!RolesSwitch::on().value()) {
        return false;
    }
    return chatMay(chat, user, RolePermission::backgrounds,
                   roles ? roles : ChatRolesStore::app().peek(chat.id));
}

}  // namespace zt
