#pragma once
// Writes a chunked answer (Reply::chunked) to a client connection piece by piece.

#include "testing/fake_service/routing.h"

class QTcpSocket;

namespace zt::fake {

// Starts writing; the writer lives on the connection and ends with it. `closeConnection` closes the
// connection after the last chunk.
void writeChunked(QTcpSocket* socket, const Reply& reply, bool closeConnection);

}  // namespace zt::fake
