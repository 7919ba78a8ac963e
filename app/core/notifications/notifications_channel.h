#pragma once
// The mobile builds' notifications channel "com.zantu.zantu_app/notifications" (removing system
// notifications, the permission, rich-push taps). The desktop host does not serve it: every call
// answers "not implemented" (or "unavailable" without a messenger), which callers treat as a missing
// handler.

#include <qcoro/qcorotask.h>

#include <QString>

#include "engine/encodable_value.h"
#include "engine/method_codec.h"

namespace zt {

inline constexpr char kNotificationsChannel[] = "com.zantu.zantu_app/notifications";

// Calls `method` on the channel over the application's messenger; an Unavailable answer when there is
// no messenger at all.
QCoro::Task<engine::MethodResponse> invokeNotificationsChannel(QString method,
                                                               engine::EncodableValue arguments = {});

// Whether the answer says nobody serves the call.
bool isMissingHandler(const engine::MethodResponse& response);

}  // namespace zt
