#pragma once
// What the service says about the invitation code that brought a new user to the sign-up page.

#include <QString>

namespace zt {

struct InviteOffer {
    // "open", "used_up", "unknown"; other texts are treated like an open code but for the icon.
    QString status = QStringLiteral("open");
    // Empty when the inviter's name is not known.
    QString inviterName;
    int credits = 150;

    bool open() const { return status == QLatin1String("open"); }
    bool operator==(const InviteOffer&) const = default;
};

}  // namespace zt
