/*
 * Builds the JSON body of a bug report, posts it once and turns an unexpected status into an
 * exception. The base address is read at construction and kept for the life of the service.
 * Nothing is retried here: the caller learns of a failure by awaiting the task.
 */
#include "features/profile/data/bug_report_service.h"

#include <QSysInfo>

#include "core/app_update/app_version.h"
#include "core/errors/app_exception.h"
#include "core/services/http_service.h"
#include "features/profile/profile_log.h"
#include "libs/dotenv/dotenv.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

BugReportService::BugReportService(HttpService& http)
    : http_(http), baseUrl_(dotenv::env().get(u"PROFILE_API_URL"_s, QString())) {}

QJsonObject BugReportService::deviceInfo() {
    // The kernel version serves as the build number in "os_version".
    const QString build = QSysInfo::kernelVersion();
    return {
        {u"platform"_s, u"windows"_s},
        {u"model"_s, QSysInfo::prettyProductName()},
        {u"os_version"_s, QString(QSysInfo::productVersion() + u" (build "_s + build + QLatin1Char(')'))}};
}

QCoro::Task<void> BugReportService::submitBugReport(QString description, QString languageTag) {
    const QJsonObject body{{u"description"_s, description.trimmed()},
                           {u"app_version"_s, AppVersion::current().versionHeader()},
                           {u"device_info"_s, deviceInfo()},
                           {u"locale"_s, languageTag}};
    const HttpResponse response = co_await http_.post(baseUrl_ + u"/profile/bug-report"_s, body);
    if (response.statusCode != 200 && response.statusCode != 201) {
        qCDebug(lcProfile) << "[BugReportService] submitBugReport failed:" << response.statusCode;
        // The text carries the status code alone; the response body is left out.
        throw Exception(u"Failed to submit bug report: "_s + QString::number(response.statusCode));
    }
}

}  // namespace zt
