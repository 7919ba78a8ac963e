#pragma once
// Placeholder e-mail addresses: accounts without an address of their own (HUAWEI ID accounts without
// e-mail) carry a made-up local part, "@" and the placeholder domain, a name under the reserved top-level
// domain "invalid". The domain is a setting that must match the one the service gives such accounts.

#include <QString>
#include <optional>

namespace zt {

// The placeholder domain in use ("placeholder.zantu.invalid" unless set).
QString placeholderEmailDomain();
// Replaces the placeholder domain (the composition root passes the configured one; tests).
void setPlaceholderEmailDomain(const QString& domain);

// True when the address, trimmed and lower-cased, ends with "@" and the placeholder domain.
bool isPlaceholderEmail(const std::optional<QString>& email);
// The address to show: none for none, a blank text or a placeholder; otherwise the address as given.
std::optional<QString> shownEmail(const std::optional<QString>& email);

}  // namespace zt
