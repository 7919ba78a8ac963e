/*
 * Turns the provider and failure enums into text through switches whose last case breaks out to
 * the return below, so each function returns a text on every path. toString keeps the enumerator's
 * spelling, and its output can be passed to snakeCase.
 */
#include "core/services/auth/social_provider.h"

namespace zt {

QString wireName(SocialProvider provider) {
    switch (provider) {
        case SocialProvider::apple:
            return QStringLiteral("apple");
        case SocialProvider::google:
            return QStringLiteral("google");
        // With no default label, compilers can warn when a new enumerator isn't handled.
        case SocialProvider::huawei:
            break;
    }
    return QStringLiteral("huawei");
}

QString displayName(SocialProvider provider) {
    switch (provider) {
        case SocialProvider::apple:
            return QStringLiteral("Apple");
        case SocialProvider::google:
            return QStringLiteral("Google");
        case SocialProvider::huawei:
            break;
    }
    return QStringLiteral("HUAWEI ID");
}

QString toString(SocialSignInFailure failure) {
    switch (failure) {
        case SocialSignInFailure::deviceClock:
            return QStringLiteral("deviceClock");
        case SocialSignInFailure::other:
            break;
    }
    return QStringLiteral("other");
}

QString snakeCase(const QString& name) {
    QString out;
    // Room for four added underscores; a name with more capitals just makes the string grow.
    out.reserve(name.size() + 4);
    for (const QChar c : name) {
        if (c.isUpper()) {
            out += QLatin1Char('_');
            out += c.toLower();
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace zt
