/*
 * Turns either the client's user with its attribute list or the stored social info into one
 * UserModel, and writes that model as JSON. The two readers differ in strictness: attributes are
 * texts already and unknown keys are skipped, while the social info is loose JSON whose member
 * types are checked and refused with an exception.
 */
#include "features/auth/data/user_model.h"

#include "core/errors/app_exception.h"
#include "core/services/auth/ordered_json.h"

namespace zt {

namespace {

// None becomes a JSON null, so the key stays in the output; an empty text stays a text.
QJsonValue optionalText(const std::optional<QString>& value) {
    return value ? QJsonValue(*value) : QJsonValue();
}

// A member that must be a text when present.
std::optional<QString> textMember(const QJsonObject& info, const char* key) {
    // A missing key and an explicit null both mean none: {"name":null} gives none, while
    // {"userId":5} throws.
    const QJsonValue value = info.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        throw Exception(QStringLiteral("social user info: \"%1\" is not a text").arg(QLatin1String(key)));
    }
    return value.toString();
}

}  // namespace

UserModel UserModel::fromAuthUser(const cognito::AuthUser& user,
                                  const QList<cognito::UserAttribute>& attributes) {
    UserModel model;
    model.id = user.userId;
    // Each match overwrites the field, which is what lets the later of two equal keys win.
    for (const cognito::UserAttribute& attribute : attributes) {
        if (attribute.key == QLatin1String("email")) {
            model.email = attribute.value;
        } else if (attribute.key == QLatin1String("name")) {
            model.name = attribute.value;
        } else if (attribute.key == QLatin1String("preferred_username")) {
            model.username = attribute.value;
        } else if (attribute.key == QLatin1String("picture")) {
            model.picture = attribute.value;
        } else if (attribute.key == QLatin1String("custom:password_set")) {
            model.hasPasswordSet = attribute.value == QLatin1String("true");
        }
    }
    return model;
}

UserModel UserModel::fromSocialUserInfo(const QJsonObject& info) {
    UserModel model;
    // A missing id is no error here: it becomes an empty text.
    model.id = textMember(info, "userId").value_or(QString());
    model.email = textMember(info, "email").value_or(QString());
    model.name = textMember(info, "name");
    model.picture = textMember(info, "picture");
    const QJsonValue password = info.value(QLatin1String("hasPasswordSet"));
    // toBool would quietly turn "yes" into false, so a wrong type has to be caught before it.
    if (!password.isUndefined() && !password.isNull() && !password.isBool()) {
        throw Exception(QStringLiteral("social user info: \"hasPasswordSet\" is not a bool"));
    }
    model.hasPasswordSet = password.toBool(false);
    return model;
}

QString UserModel::toJson() const {
    // The members go in as a list because a QJsonObject would sort its keys and lose this order.
    return orderedJsonText({{QStringLiteral("id"), id},
                            {QStringLiteral("email"), email},
                            {QStringLiteral("name"), optionalText(name)},
                            {QStringLiteral("username"), optionalText(username)},
                            {QStringLiteral("picture"), optionalText(picture)},
                            {QStringLiteral("hasPasswordSet"), hasPasswordSet}});
}

}  // namespace zt
