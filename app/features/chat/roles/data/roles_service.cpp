/*
 * Turns refused service answers into typed exceptions and supplies the roles interface that
 * refuses everything. One table ties each error kind to its printable name and its service code,
 * and both lookups scan it. An answer is first tried as a content refusal, and only then is its
 * "code" looked up, so a refusal's details are not lost behind a plain kind.
 */
#include "features/chat/roles/data/roles_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <array>
#include <utility>

#include "core/services/http_response.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

struct KindName {
    RoleErrorKind kind;
    const char* name;
    const char* code;
};

// The array size must equal the number of rows. A spare entry would hold null pointers, and
// roleErrorKindOf dereferences `code` in each entry it passes.
constexpr std::array<KindName, 12> kKinds{{
    {RoleErrorKind::missingPermission, "missingPermission", "missing_permission"},
    {RoleErrorKind::outranked, "outranked", "outranked"},
    {RoleErrorKind::nameInvalid, "nameInvalid", "role_name_invalid"},
    {RoleErrorKind::nameTaken, "nameTaken", "role_name_taken"},
    {RoleErrorKind::limit, "limit", "role_limit"},
    {RoleErrorKind::permsNotYours, "permsNotYours", "perms_not_yours"},
    {RoleErrorKind::ownerHasNoRoles, "ownerHasNoRoles", "owner_has_no_roles"},
    {RoleErrorKind::notAMember, "notAMember", "not_a_member"},
    {RoleErrorKind::notFound, "notFound", "role_not_found"},
    {RoleErrorKind::changed, "changed", "roles_changed"},
    {RoleErrorKind::off, "off", "roles_off"},
    {RoleErrorKind::other, "other", ""},
}};

}  // namespace

QString roleErrorKindName(RoleErrorKind kind) {
    for (const KindName& k : kKinds) {
        if (k.kind == kind) {
            return QString::fromLatin1(k.name);
        }
    }
    return u"other"_s;
}

RoleErrorKind roleErrorKindOf(const QString& code) {
    for (const KindName& k : kKinds) {
        // The row without a code is skipped, so `other` is reached through the fallback below and
        // not by a match.
        if (*k.code && code == QLatin1String(k.code)) {
            return k.kind;
        }
    }
    return RoleErrorKind::other;
}

// `text_` is built by toString, which reads `kind_` and `status_`; both must stay declared before
// it in the class. Keeping the bytes as a member lets what() return a pointer that lives as long
// as the exception.
RoleException::RoleException(RoleErrorKind kind, std::optional<int> status,
                             std::optional<ContentRefusal> refusal)
    : kind_(kind), status_(status), refusal_(std::move(refusal)), text_(toString().toUtf8()) {}

QString RoleException::toString() const {
    return u"RoleException("_s + roleErrorKindName(kind_) + u", "_s +
           (status_ ? QString::number(*status_) : u"null"_s) + u")"_s;
}

RoleException RoleException::of(const HttpResponse& response) {
    const QByteArray body = response.body.toUtf8();
    if (std::optional<ContentRefusal> refusal = ContentRefusal::fromResponse(response.statusCode, body)) {
        return RoleException(RoleErrorKind::other, response.statusCode, std::move(refusal));
    }
    // Unreadable JSON gives an empty object here and so no string code. A body of
    // {"code":"role_limit"} with status 409 becomes (limit, 409).
    const QJsonValue code = QJsonDocument::fromJson(body).object().value("code"_L1);
    const RoleErrorKind kind = code.isString() ? roleErrorKindOf(code.toString()) : RoleErrorKind::other;
    return RoleException(kind, response.statusCode);
}

RolesApi::~RolesApi() = default;

namespace {
RoleException rolesOff() {
    return RoleException(RoleErrorKind::off, 400);
}
}  // namespace

// The co_return after the throw is never reached, but it makes the function a coroutine: the
// exception is kept in the task and rethrown when awaited, as with a real request. The other
// operations below do the same.
QCoro::Task<RolesSnapshot> NoRolesApi::getRoles(QString, QString) {
    throw rolesOff();
    co_return RolesSnapshot{};
}

QCoro::Task<ChatRole> NoRolesApi::createRole(QString, std::optional<quint32>, QString, QSet<QString>,
                                             QString) {
    throw rolesOff();
    co_return ChatRole{};
}

QCoro::Task<ChatRole> NoRolesApi::updateRole(QString, QString, bool, std::optional<quint32>,
                                             std::optional<QString>, std::optional<QSet<QString>>) {
    throw rolesOff();
    co_return ChatRole{};
}

QCoro::Task<void> NoRolesApi::deleteRole(QString, QString) {
    throw rolesOff();
    co_return;
}

QCoro::Task<QList<ChatRole>> NoRolesApi::reorderRoles(QString, QStringList) {
    throw rolesOff();
    co_return QList<ChatRole>{};
}

QCoro::Task<QStringList> NoRolesApi::setMemberRoles(QString, QString, QStringList) {
    throw rolesOff();
    co_return QStringList{};
}

}  // namespace zt
