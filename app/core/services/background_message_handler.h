#pragma once
// The entry point the mobile builds' messaging client runs in a background worker when a push
// arrives while the app is not in front: it copies the pushed chat message into the local cache and
// counts it on the chat's cached row, over a database connection of its own (the worker shares no
// memory with the app). Nothing in the desktop build registers or calls it.

#include <qcoro/qcorotask.h>

#include <QString>

#include "core/services/push_route.h"

namespace zt {

// Opens the cache in the application-support directory ("default.sqlite"); never fails (failures are
// logged and end the handler).
QCoro::Task<void> firebaseMessagingBackgroundHandler(PushMessage message);
// The same over the database file at `databasePath`.
void firebaseMessagingBackgroundHandler(const PushMessage& message, const QString& databasePath);

}  // namespace zt
