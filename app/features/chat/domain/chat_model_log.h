#pragma once
// The logging category of the chat domain model ("zt.chat.model"). Debug lines only; never payloads.

#include <QLoggingCategory>

namespace zt {
Q_DECLARE_LOGGING_CATEGORY(lcChatModel)
}
