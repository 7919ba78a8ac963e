#pragma once
// The roles interface over the chat interface's HTTP routes (CHAT_API_URL):
//   GET    /chats/<chat>/roles                    200
//   POST   /chats/<chat>/roles                    200, 201   {"name","color","perms","request_id"}
//   PUT    /chats/<chat>/roles/<role>             200        only the given keys
//   DELETE /chats/<chat>/roles/<role>             200, 204
//   PUT    /chats/<chat>/roles/order              200        {"ids"}
//   PUT    /chats/<chat>/members/<user>/roles     200        {"role_ids"}
// Colours go as "#RRGGBB" (alpha dropped), permission sets as names in ascending order, ids in
// paths percent-encoded as one segment. Any other status is RoleException::of(answer); an answer that
// is not the object a call needs is RoleException(other) without status. Transport and token
// failures of HttpService pass on unchanged.

#include "features/chat/roles/data/roles_service.h"

namespace zt::dotenv {
class DotEnv;
}

namespace zt {

class HttpService;

class HttpRolesApi final : public RolesApi {
public:
    // The base is CHAT_API_URL of `env` ("" when it is not set); throws when `env` is not loaded.
    HttpRolesApi(HttpService& http, const dotenv::DotEnv& env);
    HttpRolesApi(HttpService& http, QString baseUrl);

    QCoro::Task<RolesSnapshot> getRoles(QString chatId, QString ownerId) override;
    QCoro::Task<ChatRole> createRole(QString chatId, std::optional<quint32> color, QString name,
                                     QSet<QString> perms, QString requestId) override;
    QCoro::Task<ChatRole> updateRole(QString chatId, QString roleId, bool clearColor,
                                     std::optional<quint32> color, std::optional<QString> name,
                                     std::optional<QSet<QString>> perms) override;
    QCoro::Task<void> deleteRole(QString chatId, QString roleId) override;
    QCoro::Task<QList<ChatRole>> reorderRoles(QString chatId, QStringList ids) override;
    QCoro::Task<QStringList> setMemberRoles(QString chatId, QString userId, QStringList roleIds) override;

    const QString& baseUrl() const { return base_; }

private:
    QString rolesUrl(const QString& chatId) const;

    HttpService& http_;
    QString base_;
};

}  // namespace zt
