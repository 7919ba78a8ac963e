#pragma once
// The application-wide store of chat roles: one observable slot per chat (a channel shares its main
// chat's), fed by the chat rows the chat service reads, by fetches while a screen shows the chat, and
// by the "roles changed" notices of the realtime stream. The roles scope hands a chat's slot to the
// widgets below a screen, and the predicates add the rules of chat kind, owner and roles switch.
//
//     auto* scope = new ChatRolesScope(chatScreen, chat);         // shows the chat, fetches if needed
//     // in a row below it:
//     const auto roles = ChatRolesScope::of(this);                  // current value, or none
//     connect(ChatRolesScope::slotOf(this), &ChatRolesSlot::changed, this, &Row::rebuild);
//     if (chatMay(chat, me, RolePermission::ban, roles)) ...
//
// UI thread only. Nothing is persisted.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "core/models/websocket_response.h"
#include "features/chat/domain/chat.h"
#include "features/chat/roles/domain/chat_roles.h"

class QWidget;

namespace zt {

class RolesApi;
class WebSocketService;

// One chat's roles, or none while they are not known; `changed` only on a real change.
class ChatRolesSlot : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const std::optional<ChatRoles>& value() const { return value_; }
    void setValue(std::optional<ChatRoles> value);

    // Moves `receiver` from the slot it follows (`followed`) to `slot`, either of them null, so that
    // each change of `slot` calls `onChanged`; false when it follows that slot already.
    template <typename Receiver>
    static bool follow(QPointer<ChatRolesSlot>& followed, ChatRolesSlot* slot, Receiver* receiver,
                       void (Receiver::*onChanged)()) {
        if (slot == followed) {
            return false;
        }
        if (followed) {
            QObject::disconnect(followed, nullptr, receiver, nullptr);
        }
        followed = slot;
        if (followed) {
            QObject::connect(followed, &ChatRolesSlot::changed, receiver, onChanged);
        }
        return true;
    }

Q_SIGNALS:
    void changed();

private:
    std::optional<ChatRoles> value_;
};

class ChatRolesStore : public QObject {
    Q_OBJECT

public:
    // `events`, when given, is listened to for roles-changed notices.
    explicit ChatRolesStore(std::shared_ptr<RolesApi> api, WebSocketService* events = nullptr);
    ~ChatRolesStore() override;

    // The registered store; without one a process-wide store over NoRolesApi, built on first use.
    static ChatRolesStore& app();

    // The interface the store fetches with; role edits go through the same one.
    const std::shared_ptr<RolesApi>& api() const { return api_; }

    // The main chat's id for a linked channel, else the id itself.
    QString keyOf(const QString& chatId) const;
    // Without creating a slot.
    std::optional<ChatRoles> peek(const QString& chatId) const;
    // The slot of the chat's key, created when missing and kept for the life of the store.
    ChatRolesSlot& watch(const QString& chatId);

    // Fetches with the given owner, else the one last learned for the chat, else the owner of the
    // roles held; none known, or any failure: none, and the slot keeps its value. Never throws.
    QCoro::Task<std::optional<ChatRoles>> refresh(QString chatId,
                                                  std::optional<QString> ownerId = std::nullopt);
    // Records the roles' owner for the chat; the slot changes only when the value does.
    void put(const QString& chatId, const ChatRoles& roles);

    // One scope more or less shows the chat.
    void show(const QString& chatId);
    void hide(const QString& chatId);
    int visibleCount(const QString& chatId) const { return visible_.value(keyOf(chatId)); }

    // Ignored when both ids are equal; a later link replaces an earlier one.
    void linkChannel(const QString& channelId, const QString& parentId);
    // Takes the channel link, the owner and the roles a raw chat row tells; a bad row is ignored. A row
    // without "created_by" keeps the owner already known for the chat.
    void ingestChatRow(const QJsonObject& row);
    // A realtime response: a roles-changed notice clears the chat's slot while nobody shows it and
    // refreshes it while somebody does; a chat without a slot is left alone.
    void handle(const WebSocketResponse& response);
    // Sign-out: every slot becomes none and links and owners are forgotten; slots and visible counts
    // stay, so scopes still shown keep working after the next sign-in.
    void clear();

private:
    std::shared_ptr<RolesApi> api_;
    QHash<QString, ChatRolesSlot*> slots_;  // children of the store
    QHash<QString, QString> links_;
    QHash<QString, QString> owners_;
    QHash<QString, int> visible_;
};

// A chat's roles above a widget subtree. Lives as a child of `root`; shows the chat in the store for
// as long as it lives and fetches its roles when none are known, the roles switch is on, the chat is a
// group chat and its owner is known.
class ChatRolesScope : public QObject {
    Q_OBJECT

public:
    ChatRolesScope(QWidget* root, const Chat& chat, ChatRolesStore* store = nullptr);
    ~ChatRolesScope() override;

    // The nearest scope at or above `widget`; null outside any.
    static ChatRolesScope* of(const QWidget* widget);
    // Its chat's current roles; none outside a scope or while not known.
    static std::optional<ChatRoles> read(const QWidget* widget);
    // Its chat's slot, to follow changes; null outside a scope.
    static ChatRolesSlot* slotOf(const QWidget* widget);

    // Another chat id hides the old chat and attaches the new one; the same id changes nothing.
    void setChat(const Chat& chat);
    const QString& chatId() const { return chatId_; }
    ChatRolesStore& store() const { return *store_; }
    ChatRolesSlot& slot() const { return store_->watch(chatId_); }

private:
    void attach(const Chat& chat);

    QPointer<ChatRolesStore> store_;
    QString chatId_;
};

// Never in a direct chat or for nobody; always for the chat's owner; else what the roles allow.
bool chatMay(const Chat& chat, const QString& user, RolePermission permission,
             const std::optional<ChatRoles>& roles);
// Never on oneself, on the chat's owner or in a direct chat; the owner on everyone else; else the
// roles' `canOn`.
bool chatMayOn(const Chat& chat, const QString& user, RolePermission permission, const QString& target,
               const std::optional<ChatRoles>& roles);
// The chat settings' roles row: roles switch on, a group chat that is not a channel, and the
// permission to manage roles (the given roles, else the app store's).
bool rolesRowShown(const Chat& chat, const QString& user,
                   const std::optional<ChatRoles>& roles = std::nullopt);
// A channel's own backgrounds row: a channel shown as one, and its creator (even with the roles switch
// off) or, with the switch on, whoever may change backgrounds.
bool channelBackgroundsRowShown(const Chat& chat, const QString& user,
                                const std::optional<ChatRoles>& roles = std::nullopt);

}  // namespace zt
