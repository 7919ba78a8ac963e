#pragma once
// The realtime socket's connection status.

#include <QMetaType>
#include <QString>

namespace zt {

enum class WebSocketStatus { disconnected, connecting, connected, reconnecting, error };

// "WebSocketStatus." followed by the member name.
QString webSocketStatusText(WebSocketStatus status);

}  // namespace zt

Q_DECLARE_METATYPE(zt::WebSocketStatus)
