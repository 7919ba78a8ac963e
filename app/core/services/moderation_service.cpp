/*
 * Posts a report as JSON and turns the status of the answer into a report id or an exception. A
 * 201 ends the call with the id, a 400 is either sent again under another reason or passed on in
 * the service's words, and other statuses are logged before the general failure is thrown. An
 * exception from the HTTP call itself is not caught here.
 */
#include "core/services/moderation_service.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/services/chat_services_log.h"
#include "core/services/http_service.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

ModerationService::ModerationService(HttpService& http, QString baseUrl)
    : http_(http), baseUrl_(std::move(baseUrl)) {}

QCoro::Task<QString> ModerationService::submitReport(ModerationReport report) {
    QJsonObject body{{"content_type"_L1, report.contentType},
                     {"content_id"_L1, report.contentId},
                     {"reported_user_id"_L1, report.reportedUserId},
                     {"reported_username"_L1, report.reportedUsername},
                     {"reason"_L1, report.reason}};
    if (report.chatId) {
        body.insert("chat_id"_L1, *report.chatId);
    }
    if (report.description && !report.description->isEmpty()) {
        body.insert("description"_L1, *report.description);
    }
    const HttpResponse response = co_await http_.post(baseUrl_ + u"/reports"_s, body);
    // A body that is not a JSON object becomes an empty object, so a 201 without a report_id
    // returns an empty string.
    const QJsonObject answer = QJsonDocument::fromJson(response.body.toUtf8()).object();
    if (response.statusCode == 201) {
        co_return answer.value("report_id"_L1).toString();
    }
    // The repeat cannot loop: the copy's reason is "other", so a second 400 goes on to the next
    // branch and throws.
    if (response.statusCode == 400 && report.reason == "child_safety"_L1) {
        ModerationReport other = report;
        other.reason = u"other"_s;
        other.description = report.description && !report.description->isEmpty()
                                ? u"Child safety: "_s + *report.description
                                : u"Child safety"_s;
        co_return co_await submitReport(std::move(other));
    }
    if (response.statusCode == 400) {
        const QJsonValue message = answer.value("message"_L1);
        throw ModerationException(message.isString() ? message.toString() : u"Invalid report"_s);
    }
    qCWarning(lcChatServices).noquote() << u"[ModerationService] submitReport failed: "_s +
                                               QString::number(response.statusCode) + u" "_s + response.body;
    throw ModerationException(u"Failed to submit report"_s);
}

}  // namespace zt
