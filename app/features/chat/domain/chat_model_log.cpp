/*
 * Defines the logging category that the header declares for the chat model.
 */
#include "features/chat/domain/chat_model_log.h"

namespace zt {
Q_LOGGING_CATEGORY(lcChatModel, "zt.chat.model")
}
