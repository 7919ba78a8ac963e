#pragma once
// Crash-report calls of the account services in one place: messages, exceptions and breadcrumbs with the
// tags and contexts the sign-in code attaches. Texts passed here must not contain tokens or passwords
// (failure texts of the sign-in client and the profile interface do not).

#include <QJsonObject>
#include <QString>
#include <exception>

#include "libs/crash_reporting/event.h"

namespace zt::auth_reports {

void message(const QString& text, crash_reporting::Level level, const crash_reporting::Tags& tags,
             const QJsonObject& contexts = {});
void exception(const std::exception_ptr& failure, const crash_reporting::Tags& tags,
               const QJsonObject& contexts = {});
void breadcrumb(const QString& text, const QString& category, crash_reporting::Level level);

}  // namespace zt::auth_reports
