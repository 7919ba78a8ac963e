#pragma once
// The bytes of HTTP answers. The stand-in writes its answers itself rather than through
// QHttpServerResponder, which in Qt 6.4 throws on a status code missing from its table and cannot
// take a header list built at run time.

#include <QByteArray>

#include "testing/fake_service/routing.h"

namespace zt::fake {

// The standard reason phrase of `status`, or "Status" for codes without one.
QByteArray reasonPhrase(int status);

// Status line, the reply's headers, Content-Length (computed; a Content-Length or Connection header
// in the reply is ignored), an optional "Connection: close", then the body unless `headOnly`.
// Statuses that carry no body (1xx, 204, 304) get neither length nor body.
QByteArray encodeReply(const Reply& reply, bool headOnly = false, bool closeConnection = false);

}  // namespace zt::fake
