#pragma once
// Sends the user's bug reports to the profile interface (POST PROFILE_API_URL "/profile/bug-report")
// with the app version, the device and the interface language attached.
//
// The device part keeps saying "platform" "windows" (the service knows this client as its Windows
// client) while "model" and "os_version" describe the system it really runs on. 200 and 201 count as
// sent; any other status fails with zt::Exception "Failed to submit bug report: <status>"; transport
// failures pass on unchanged. UI thread only.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QString>

namespace zt {

class HttpService;

class BugReportService {
public:
    // Reads PROFILE_API_URL now ("" when absent).
    explicit BugReportService(HttpService& http);

    QString baseUrl() const { return baseUrl_; }

    // `description` is sent trimmed; `languageTag` is the interface language's tag.
    QCoro::Task<void> submitBugReport(QString description, QString languageTag);

    // {"platform": "windows", "model": <product name>, "os_version": "<version> (build <n>)"}.
    static QJsonObject deviceInfo();

private:
    HttpService& http_;
    QString baseUrl_;
};

}  // namespace zt
