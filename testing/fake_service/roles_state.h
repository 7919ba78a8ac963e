#pragma once
// The stand-in's roles of chats (the roles routes of the chat interface). One instance per service
// (`service.state<RolesState>()`); tests seed chats and read what the routes did.
//
//   GET    base::chat/chats/<id>/roles                    → 200 {"roles", "member_roles", "roles_rev"}
//   POST   base::chat/chats/<id>/roles                    → 201 {"role"}; the same "request_id" again → 200
//   PUT    base::chat/chats/<id>/roles/<roleId>           → 200 {"role"}
//   DELETE base::chat/chats/<id>/roles/<roleId>           → 204
//   PUT    base::chat/chats/<id>/roles/order              → 200 {"roles"}
//   PUT    base::chat/chats/<id>/members/<userId>/roles   → 200 {"role_ids"}
//
// Refusals carry the service's codes: "role_name_invalid" (400: a name of 1 to 24 characters other
// than "Owner"), "role_name_taken" (409), "role_limit" (409, 25 roles), "role_not_found" (404),
// "roles_changed" (409: an order that is not the chat's roles), "roles_off" (404: a chat unknown here).

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <map>

namespace zt::fake {

struct RolesState {
    struct ChatRoles {
        QJsonArray roles;         // role objects, highest first
        QJsonObject memberRoles;  // user id → list of role ids
        int rev = 1;
    };
    std::map<QString, ChatRoles> chats;
    std::map<QString, QString> byRequestId;  // request id → role id
    int nextId = 1;

    static constexpr int kLimit = 25;
};

}  // namespace zt::fake
