#pragma once
// The stand-in's web application: the desktop sign-in page that a browser sign-in opens. It plays the
// provider's part: the user picks an e-mail address and a name, and the page posts an unsigned provider
// token for them (which "/auth/social" of the stand-in accepts) with the hand-off's state to the app's
// loopback "/callback", as the real page does after the provider's sign-in.

#include <QJsonObject>
#include <QLatin1String>
#include <QString>

namespace zt::fake {

// The web application's base on the stand-in (WEB_APP_URL of the environment file).
inline constexpr QLatin1String kWebAppPath{"/web"};

// The provider identity token the page hands off for `email` (subject: the address in lower case).
QString providerIdentityToken(const QString& email, const QString& name = {});

}  // namespace zt::fake
