/*
 * Sends the chat services' warnings unquoted, behind one sign, to one category.
 */
#include "core/services/chat_services_log.h"

namespace zt {

Q_LOGGING_CATEGORY(lcChatServices, "zt.chat.services")

void chatServicesWarning(const QString& text) {
    qCWarning(lcChatServices).noquote() << QStringLiteral("⚠️ ") + text;
}

}  // namespace zt
