/*
 * Turns the exception that ended a detached task into a single log line, picking level and text by
 * rethrowing it and seeing which handler matches.
 */
#include "libs/async/detach.h"

#include "libs/async/async_log.h"
#include "libs/async/guard.h"

namespace zt::async::detail {

void reportDetachedFailure(const QString& tag, const std::exception_ptr& error) noexcept {
    try {
        // OwnerGone derives from std::exception, so its handler has to come first; otherwise the
        // quiet end would be logged as a warning.
        std::rethrow_exception(error);
    } catch (const OwnerGone&) {
        qCDebug(lcAsync).noquote() << QStringLiteral("[%1] ended: its owner is gone").arg(tag);
    } catch (const std::exception& e) {
        qCWarning(lcAsync).noquote()
            << QStringLiteral("[%1] failed: %2").arg(tag, QString::fromUtf8(e.what()));
    } catch (...) {
        qCWarning(lcAsync).noquote() << QStringLiteral("[%1] failed with a non-standard exception").arg(tag);
    }
}

}  // namespace zt::async::detail
