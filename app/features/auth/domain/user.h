#pragma once
// The signed-in user as every screen sees it.

#include <QString>
#include <optional>

namespace zt {

struct User {
    QString id;                       // the user-pool user's id, or the id the social sign-in gave
    QString email;                    // empty when unknown; may be a placeholder address
    std::optional<QString> name;      // display name
    std::optional<QString> username;  // the chosen username; none for social users
    std::optional<QString> picture;   // URL of the profile picture
    bool hasPasswordSet = false;      // the account has a password of its own

    bool operator==(const User&) const = default;
};

}  // namespace zt
