/*
 * Gives levels their wire words, reads the text out of a thrown object and compares events field
 * by field.
 */
#include "libs/crash_reporting/event.h"

namespace zt::crash_reporting {

QString levelName(Level level) {
    switch (level) {
        case Level::debug:
            return QStringLiteral("debug");
        case Level::info:
            return QStringLiteral("info");
        case Level::warning:
            return QStringLiteral("warning");
        case Level::error:
            return QStringLiteral("error");
        case Level::fatal:
            return QStringLiteral("fatal");
    }
    // Reached only by a value outside the enum, which then counts as an error.
    return QStringLiteral("error");
}

QString describeThrowable(const std::exception_ptr& thrown) {
    if (!thrown) {
        return {};
    }
    try {
        // An exception_ptr can't be looked into directly, so the object is thrown again and caught
        // here; nothing escapes to the caller.
        std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return {};
    }
}

QString Event::throwableText() const {
    return describeThrowable(throwable);
}

bool Event::operator==(const Event& other) const {
    // The throwable compares by identity: two separately made exceptions with the same text are
    // not equal.
    return eventId == other.eventId && timestamp == other.timestamp && level == other.level &&
           message == other.message && logger == other.logger && exceptions == other.exceptions &&
           tags == other.tags && breadcrumbs == other.breadcrumbs && environment == other.environment &&
           release == other.release && contexts == other.contexts && throwable == other.throwable;
}

}  // namespace zt::crash_reporting
