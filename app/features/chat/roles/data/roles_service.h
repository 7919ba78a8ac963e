#pragma once
// The roles interface of a chat: reading a chat's roles and who holds them, creating, changing,
// deleting and reordering roles, and setting a member's roles. Every failure the interface reports
// itself is a RoleException whose kind says what the service refused.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

#include "features/chat/domain/chat.h"
#include "features/chat/domain/content_refusal.h"
#include "features/chat/roles/domain/chat_roles.h"

namespace zt {

struct HttpResponse;

enum class RoleErrorKind {
    missingPermission,
    outranked,
    nameInvalid,
    nameTaken,
    limit,
    permsNotYours,
    ownerHasNoRoles,
    notAMember,
    notFound,
    changed,
    off,
    other,
};

QString roleErrorKindName(RoleErrorKind kind);
// The kind of a service code ("missing_permission", "outranked", "role_name_invalid",
// "role_name_taken", "role_limit", "perms_not_yours", "owner_has_no_roles", "not_a_member",
// "role_not_found", "roles_changed", "roles_off"); any other code is `other`.
RoleErrorKind roleErrorKindOf(const QString& code);

class RoleException : public std::exception {
public:
    explicit RoleException(RoleErrorKind kind, std::optional<int> status = std::nullopt,
                           std::optional<ContentRefusal> refusal = std::nullopt);

    // A refused answer: a content refusal in it gives `other` with that refusal; otherwise the body's
    // "code" picks the kind (an unreadable body or a missing code gives `other`). The status is kept.
    static RoleException of(const HttpResponse& response);

    RoleErrorKind kind() const { return kind_; }
    const std::optional<int>& status() const { return status_; }
    const std::optional<ContentRefusal>& refusal() const { return refusal_; }

    // "RoleException(<kind>, <status>)".
    QString toString() const;
    const char* what() const noexcept override { return text_.constData(); }

private:
    RoleErrorKind kind_;
    std::optional<int> status_;
    std::optional<ContentRefusal> refusal_;
    QByteArray text_;
};

struct RolesSnapshot {
    ChatRoles roles;
    bool operator==(const RolesSnapshot&) const = default;
};

class RolesApi {
public:
    virtual ~RolesApi();

    virtual QCoro::Task<RolesSnapshot> getRoles(QString chatId, QString ownerId) = 0;
    virtual QCoro::Task<ChatRole> createRole(QString chatId, std::optional<quint32> color, QString name,
                                             QSet<QString> perms, QString requestId) = 0;
    // Only what is given changes; `clearColor` removes the colour (and wins over a given one).
    virtual QCoro::Task<ChatRole> updateRole(QString chatId, QString roleId, bool clearColor,
                                             std::optional<quint32> color, std::optional<QString> name,
                                             std::optional<QSet<QString>> perms) = 0;
    virtual QCoro::Task<void> deleteRole(QString chatId, QString roleId) = 0;
    // The roles in the order the service now holds.
    virtual QCoro::Task<QList<ChatRole>> reorderRoles(QString chatId, QStringList ids) = 0;
    // The role ids the member now holds.
    virtual QCoro::Task<QStringList> setMemberRoles(QString chatId, QString userId, QStringList roleIds) = 0;
};

// The roles interface while there is no service to ask (the fallback store): every operation fails at
// once with RoleException(off, 400).
class NoRolesApi final : public RolesApi {
public:
    QCoro::Task<RolesSnapshot> getRoles(QString chatId, QString ownerId) override;
    QCoro::Task<ChatRole> createRole(QString chatId, std::optional<quint32> color, QString name,
                                     QSet<QString> perms, QString requestId) override;
    QCoro::Task<ChatRole> updateRole(QString chatId, QString roleId, bool clearColor,
                                     std::optional<quint32> color, std::optional<QString> name,
                                     std::optional<QSet<QString>> perms) override;
    QCoro::Task<void> deleteRole(QString chatId, QString roleId) override;
    QCoro::Task<QList<ChatRole>> reorderRoles(QString chatId, QStringList ids) override;
    QCoro::Task<QStringList> setMemberRoles(QString chatId, QString userId, QStringList roleIds) override;
};

}  // namespace zt
