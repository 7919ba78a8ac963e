/*
 * Turns role operations on a chat into HTTP calls and their answers back into role values. Each
 * call builds its address from the base and percent-encoded ids, awaits HttpService, and checks
 * the status with expect() before it looks at the body. The body then goes through objectOf() or
 * roleOf(), which turn an unusable answer into a RoleException. Two calls are more lenient:
 * reordering skips list items that are not roles, and setting a member's roles falls back to the
 * ids that were sent.
 */
#include "core/services/http_roles_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "core/services/http_service.h"
#include "features/chat/domain/json_values.h"
#include "libs/dotenv/dotenv.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// A QSet has no fixed order, so the names are sorted to give the same JSON for the same set: {"b",
// "a"} goes out as ["a","b"].
QJsonArray sortedPerms(const QSet<QString>& perms) {
    QStringList names(perms.begin(), perms.end());
    std::sort(names.begin(), names.end());
    return QJsonArray::fromStringList(names);
}

// An empty body, broken JSON and a top-level array all end in the exception, so callers can look
// up keys without checking again.
QJsonObject objectOf(const HttpResponse& response) {
    const QJsonDocument document = QJsonDocument::fromJson(response.body.toUtf8());
    if (!document.isObject()) {
        throw RoleException(RoleErrorKind::other);
    }
    return document.object();
}

// Takes the role either wrapped, as in {"role": {...}}, or as the body itself; a "role" that is
// not an object also leads to the body being read. The parser's JsonTypeError is translated so
// that callers meet one exception type for a bad answer.
ChatRole roleOf(const HttpResponse& response) {
    const QJsonObject body = objectOf(response);
    const QJsonValue nested = body.value("role"_L1);
    try {
        return ChatRole::fromJson(nested.isObject() ? nested.toObject() : body);
    } catch (const JsonTypeError&) {
        throw RoleException(RoleErrorKind::other);
    }
}

void expect(const HttpResponse& response, std::initializer_list<int> statuses) {
    if (std::find(statuses.begin(), statuses.end(), response.statusCode) == statuses.end()) {
        throw RoleException::of(response);
    }
}

}  // namespace

HttpRolesApi::HttpRolesApi(HttpService& http, const dotenv::DotEnv& env)
    : HttpRolesApi(http, env.get(u"CHAT_API_URL"_s, QString())) {}

// The service is held by reference and must outlive this object.
HttpRolesApi::HttpRolesApi(HttpService& http, QString baseUrl) : http_(http), base_(std::move(baseUrl)) {}

// The base is joined as it stands, without adding or removing a slash. An id that pathSegment
// refuses throws here, before anything is sent.
QString HttpRolesApi::rolesUrl(const QString& chatId) const {
    return base_ + u"/chats/"_s + HttpService::pathSegment(chatId) + u"/roles"_s;
}

QCoro::Task<RolesSnapshot> HttpRolesApi::getRoles(QString chatId, QString ownerId) {
    const HttpResponse response = co_await http_.get(rolesUrl(chatId));
    expect(response, {200});
    // The owner id is not part of the request; it is only handed to the parser along with the
    // answer.
    RolesSnapshot snapshot{rolesFromJson(objectOf(response), ownerId)};
    co_return snapshot;
}

QCoro::Task<ChatRole> HttpRolesApi::createRole(QString chatId, std::optional<quint32> color, QString name,
                                               QSet<QString> perms, QString requestId) {
    // Without a colour the key is still sent, as an explicit null, unlike in updateRole, where a
    // missing colour leaves the key out.
    const QJsonObject body{{"name"_L1, name},
                           {"color"_L1, color ? QJsonValue(roleColorToWire(*color)) : QJsonValue()},
                           {"perms"_L1, sortedPerms(perms)},
                           {"request_id"_L1, requestId}};
    const HttpResponse response = co_await http_.post(rolesUrl(chatId), body);
    expect(response, {200, 201});
    co_return roleOf(response);
}

QCoro::Task<ChatRole> HttpRolesApi::updateRole(QString chatId, QString roleId, bool clearColor,
                                               std::optional<quint32> color, std::optional<QString> name,
                                               std::optional<QSet<QString>> perms) {
    // A key that is left out means "not given", while a given but empty name or permission set is
    // still sent.
    QJsonObject body;
    if (name) {
        body.insert("name"_L1, *name);
    }
    // Clearing wins over a colour passed along with it: null is sent and the colour is ignored.
    if (clearColor) {
        body.insert("color"_L1, QJsonValue());
    } else if (color) {
        body.insert("color"_L1, roleColorToWire(*color));
    }
    if (perms) {
        body.insert("perms"_L1, sortedPerms(*perms));
    }
    const QString url = rolesUrl(chatId) + u"/"_s + HttpService::pathSegment(roleId);
    const HttpResponse response = co_await http_.put(url, body);
    expect(response, {200});
    co_return roleOf(response);
}

QCoro::Task<void> HttpRolesApi::deleteRole(QString chatId, QString roleId) {
    const QString url = rolesUrl(chatId) + u"/"_s + HttpService::pathSegment(roleId);
    const HttpResponse response = co_await http_.del(url);
    // The body is not read, since a 204 carries none.
    expect(response, {204, 200});
}

QCoro::Task<QList<ChatRole>> HttpRolesApi::reorderRoles(QString chatId, QStringList ids) {
    const QJsonObject body{{"ids"_L1, QJsonArray::fromStringList(ids)}};
    const HttpResponse response = co_await http_.put(rolesUrl(chatId) + u"/order"_s, body);
    expect(response, {200});
    const QJsonValue list = objectOf(response).value("roles"_L1);
    if (!list.isArray()) {
        throw RoleException(RoleErrorKind::other);
    }
    QList<ChatRole> roles;
    // The result keeps the order of the answer and can be shorter than the list of ids sent.
    for (const QJsonValue& item : list.toArray()) {
        if (!item.isObject()) {
            continue;
        }
        try {
            roles.append(ChatRole::fromJson(item.toObject()));
        } catch (const JsonTypeError&) {
            // Skipped like any other item that is not a role.
        }
    }
    co_return roles;
}

QCoro::Task<QStringList> HttpRolesApi::setMemberRoles(QString chatId, QString userId, QStringList roleIds) {
    const QString url = base_ + u"/chats/"_s + HttpService::pathSegment(chatId) + u"/members/"_s +
                        HttpService::pathSegment(userId) + u"/roles"_s;
    const QJsonObject body{{"role_ids"_L1, QJsonArray::fromStringList(roleIds)}};
    const HttpResponse response = co_await http_.put(url, body);
    expect(response, {200});
    // Parsed directly and not through objectOf(), because an unreadable body is no failure here:
    // the status has already confirmed the change.
    const QJsonDocument document = QJsonDocument::fromJson(response.body.toUtf8());
    const QJsonValue held = document.object().value("role_ids"_L1);
    if (!document.isObject() || !held.isArray()) {
        co_return roleIds;
    }
    // An empty array is a valid answer and gives an empty list, not the fallback.
    QStringList ids;
    for (const QJsonValue& id : held.toArray()) {
        ids.append(wire::textForm(id));
    }
    co_return ids;
}

}  // namespace zt
