/*
 * Reads the rich-push flag through the injected reader and hands it to the notifier; with no
 * reader, or when the read throws a standard exception, the value held so far stays.
 */
#include "core/notifications/notification_services.h"

#include <QLoggingCategory>

namespace zt {

Q_LOGGING_CATEGORY(lcRichPush, "zt.notifications.richpush")

QCoro::Task<void> RichPushOffered::refresh() {
    if (!reader_) {
        co_return;
    }
    try {
        const bool offered = co_await reader_();
        setValue(offered);
    } catch (const std::exception& error) {
        qCWarning(lcRichPush).noquote()
            << QStringLiteral("⚠️ Rich push switch not read: ") + QString::fromUtf8(error.what());
    }
}

}  // namespace zt
