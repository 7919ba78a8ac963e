#pragma once
// `User` built from the sign-in client's user and attributes, or from the social user info the social
// sign-in stored, with its JSON form.

#include <QJsonObject>
#include <QList>

#include "features/auth/domain/user.h"
#include "libs/cognito/auth_types.h"

namespace zt {

struct UserModel : User {
    // The attributes "email" (empty when absent), "name", "preferred_username", "picture" and
    // "custom:password_set" (true exactly for "true"); the later of two equal keys wins.
    static UserModel fromAuthUser(const cognito::AuthUser& user,
                                  const QList<cognito::UserAttribute>& attributes);
    // {"userId", "email", "name", "picture", "hasPasswordSet"}; throws zt::Exception when a member has
    // the wrong type.
    static UserModel fromSocialUserInfo(const QJsonObject& info);

    // {"id", "email", "name", "username", "picture", "hasPasswordSet"} in that order, nulls as null.
    QString toJson() const;
};

}  // namespace zt
