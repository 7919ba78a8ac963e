#pragma once
// The realtime socket's envelope: the actions the client writes and the events it reads, and the
// message payload of a "newMessage" event.

#include "core/models/websocket_action.h"           // IWYU pragma: export
#include "core/models/websocket_message_payload.h"  // IWYU pragma: export
#include "core/models/websocket_response.h"         // IWYU pragma: export
