/*
 * Checks both ways of building a UserModel and its JSON form against literal expectations. The
 * attribute reader runs through a table of cases with one fixed user id, the social reader through
 * small JSON texts, both good and of the wrong type. Results are compared as the base User, whose
 * defaulted equality covers all its fields.
 */
#include "features/auth/data/user_model.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "core/errors/app_exception.h"

namespace zt {
namespace {

using Attributes = QList<cognito::UserAttribute>;

TEST(UserModel, ReadsTheAttributesItKnowsAndTheLaterOfTwoEqualKeys) {
    // Each row holds a label for the failure message, the attributes and the whole expected user,
    // so a field filled by mistake fails as well as a missing one. The "locale" attribute in the
    // first row shows that unknown keys leave no trace.
    const struct {
        const char* name;
        Attributes attributes;
        User expected;
    } cases[] = {
        {"full",
         {{QStringLiteral("email"), QStringLiteral("a@x.test")},
          {QStringLiteral("name"), QStringLiteral("Ann")},
          {QStringLiteral("preferred_username"), QStringLiteral("ann")},
          {QStringLiteral("picture"), QStringLiteral("p")},
          {QStringLiteral("custom:password_set"), QStringLiteral("true")},
          {QStringLiteral("locale"), QStringLiteral("de")}},
         User{QStringLiteral("u"), QStringLiteral("a@x.test"), QStringLiteral("Ann"), QStringLiteral("ann"),
              QStringLiteral("p"), true}},
        {"no email",
         {},
         User{QStringLiteral("u"), QString(), std::nullopt, std::nullopt, std::nullopt, false}},
        {"password flag false",
         {{QStringLiteral("custom:password_set"), QStringLiteral("false")}},
         User{QStringLiteral("u"), QString(), std::nullopt, std::nullopt, std::nullopt, false}},
        {"password flag in capitals",
         {{QStringLiteral("custom:password_set"), QStringLiteral("TRUE")}},
         User{QStringLiteral("u"), QString(), std::nullopt, std::nullopt, std::nullopt, false}},
        {"twice",
         {{QStringLiteral("email"), QStringLiteral("old@x.test")},
          {QStringLiteral("email"), QStringLiteral("new@x.test")}},
         User{QStringLiteral("u"), QStringLiteral("new@x.test"), std::nullopt, std::nullopt, std::nullopt,
              false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cast cuts the model down to its User part, so that both sides have the type the
        // equality is defined for.
        EXPECT_EQ(static_cast<User>(
                      UserModel::fromAuthUser({QStringLiteral("u"), QStringLiteral("name")}, c.attributes)),
                  c.expected);
    }
}

TEST(UserModel, UsersDifferingOnlyInThePictureDiffer) {
    User a{QStringLiteral("u"), QStringLiteral("e"), std::nullopt, std::nullopt, QStringLiteral("p1"), false};
    User b = a;
    // The two users are copies up to here, so the inequality can come only from the picture;
    // dropping that field from the comparison would hide a changed photo.
    b.picture = QStringLiteral("p2");
    EXPECT_NE(a, b);
}

TEST(UserModel, TheSocialInfoIsReadWithTypeChecks) {
    // The null name and the absent "hasPasswordSet" are both accepted, giving none and false.
    const UserModel social = UserModel::fromSocialUserInfo(
        QJsonDocument::fromJson(R"({"userId":"g_1","email":"s@x.test","name":null,"picture":"p"})").object());
    EXPECT_EQ(static_cast<User>(social), (User{QStringLiteral("g_1"), QStringLiteral("s@x.test"),
                                               std::nullopt, std::nullopt, QStringLiteral("p"), false}));
    // The number 5 is refused, not converted to the text "5".
    EXPECT_THROW(UserModel::fromSocialUserInfo(QJsonDocument::fromJson(R"({"userId":5})").object()),
                 Exception);
    EXPECT_THROW(
        UserModel::fromSocialUserInfo(QJsonDocument::fromJson(R"({"hasPasswordSet":"yes"})").object()),
        Exception);
}

TEST(UserModel, TheJsonFormKeepsItsOrderAndWritesNulls) {
    // Name and username stay unset on purpose, to show that they are written as null and not left
    // out.
    UserModel model;
    model.id = QStringLiteral("u");
    model.email = QStringLiteral("a@x.test");
    model.picture = QStringLiteral("p");
    EXPECT_EQ(
        model.toJson(),
        QStringLiteral(
            R"({"id":"u","email":"a@x.test","name":null,"username":null,"picture":"p","hasPasswordSet":false})"));
}

}  // namespace
}  // namespace zt
