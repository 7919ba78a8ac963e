#pragma once
// The logging category of the backend transport ("zt.transport"): HTTP client, realtime socket,
// connectivity and connection state. Lines never carry a token: socket addresses and error texts pass
// through `redactSecrets` first.

#include <QLoggingCategory>
#include <QString>

namespace zt {

Q_DECLARE_LOGGING_CATEGORY(lcTransport)

// The text with the value of every "token=" query item (and a bearer token) replaced by "<redacted>".
QString redactSecrets(const QString& text);

}  // namespace zt
