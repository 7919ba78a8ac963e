/*
 * Turns the account code's messages, failures and breadcrumbs into calls on the process-wide crash
 * reporter. Messages and breadcrumbs are filled in field by field and passed on, while a failure
 * takes one of two routes depending on whether contexts come with it.
 */
#include "core/services/auth/auth_reports.h"

#include "libs/crash_reporting/crash_reporter.h"

namespace zt::auth_reports {

void message(const QString& text, crash_reporting::Level level, const crash_reporting::Tags& tags,
             const QJsonObject& contexts) {
    crash_reporting::Event event;
    event.level = level;
    event.message = text;
    event.tags = tags;
    event.contexts = contexts;
    crash_reporting::CrashReporter::instance().captureEvent(event);
}

void exception(const std::exception_ptr& failure, const crash_reporting::Tags& tags,
               const QJsonObject& contexts) {
    crash_reporting::CrashReporter& reporter = crash_reporting::CrashReporter::instance();
    // Without contexts the reporter's own exception call does the work.
    if (contexts.isEmpty()) {
        reporter.captureException(failure, tags);
        return;
    }
    // With contexts the event is built by hand: level error, one exception entry made of the type
    // name and description, and the failure itself attached as `throwable`.
    crash_reporting::Event event;
    event.level = crash_reporting::Level::error;
    event.exceptions.append(
        {crash_reporting::throwableTypeName(failure), crash_reporting::describeThrowable(failure), {}});
    event.throwable = failure;
    event.tags = tags;
    event.contexts = contexts;
    reporter.captureEvent(event);
}

void breadcrumb(const QString& text, const QString& category, crash_reporting::Level level) {
    crash_reporting::Breadcrumb crumb;
    crumb.message = text;
    crumb.category = category;
    crumb.level = level;
    crash_reporting::CrashReporter::instance().addBreadcrumb(crumb);
}

}  // namespace zt::auth_reports
