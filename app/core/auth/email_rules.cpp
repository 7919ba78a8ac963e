/*
 * Keeps one process-wide domain and compares trimmed, lower-cased text on both sides, while the
 * address to show is handed back untouched.
 */
#include "core/auth/email_rules.h"

namespace zt {

namespace {

QString& domainSetting() {
    static QString domain = QStringLiteral("placeholder.zantu.invalid");
    return domain;
}

}  // namespace

QString placeholderEmailDomain() {
    return domainSetting();
}

void setPlaceholderEmailDomain(const QString& domain) {
    domainSetting() = domain.trimmed().toLower();
}

bool isPlaceholderEmail(const std::optional<QString>& email) {
    if (!email) {
        return false;
    }
    const QString suffix = QLatin1Char('@') + placeholderEmailDomain();
    const QString address = email->trimmed().toLower();
    // The strict size test demands a local part, so "@" plus the domain alone is no placeholder.
    return address.size() > suffix.size() && address.endsWith(suffix);
}

std::optional<QString> shownEmail(const std::optional<QString>& email) {
    if (!email || email->trimmed().isEmpty() || isPlaceholderEmail(email)) {
        return std::nullopt;
    }
    return email;
}

}  // namespace zt
