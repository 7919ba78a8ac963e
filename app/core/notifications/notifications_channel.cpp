/*
 * Sends one named call over the notifications channel through the desktop window's messenger, and
 * tells answers that mean nobody handles it from the rest.
 */
#include "core/notifications/notifications_channel.h"

#include "core/desktop/desktop_window.h"
#include "engine/method_channel.h"

namespace zt {

QCoro::Task<engine::MethodResponse> invokeNotificationsChannel(QString method,
                                                               engine::EncodableValue arguments) {
    engine::BinaryMessenger* messenger = DesktopWindow::messenger();
    if (messenger == nullptr) {
        co_return engine::MethodResponse::unavailable();
    }
    // `channel`, `method` and `arguments` live in the coroutine frame, so they stay valid while
    // the call is suspended.
    const engine::MethodChannel channel(messenger, QString::fromLatin1(kNotificationsChannel));
    engine::MethodResponse response = co_await channel.invoke(method, arguments);
    co_return response;
}

bool isMissingHandler(const engine::MethodResponse& response) {
    return response.kind == engine::MethodResponse::Kind::NotImplemented ||
           response.kind == engine::MethodResponse::Kind::Unavailable;
}

}  // namespace zt
