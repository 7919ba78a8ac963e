#pragma once
// Reports about a chat, a user or a message to the moderation interface (MODERATION_API_URL).
//
//     QString id = co_await moderation.submitReport(report);
//
// A refusal of a "child_safety" report (400) is sent again once as "other" with "Child safety" in
// front of the description, without the user's involvement. Other refusals and failures reach the
// caller as ModerationException with a text for the user. UI thread only.

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>
#include <stdexcept>

namespace zt {

class HttpService;

class ModerationException : public std::runtime_error {
public:
    explicit ModerationException(QString message)
        : std::runtime_error(message.toStdString()), message_(std::move(message)) {}
    // What the report dialog shows.
    const QString& message() const { return message_; }

private:
    QString message_;
};

struct ModerationReport {
    std::optional<QString> chatId;
    QString contentId;
    QString contentType;
    std::optional<QString> description;
    QString reason;
    QString reportedUserId;
    QString reportedUsername;
};

class ModerationService {
public:
    // `baseUrl`: MODERATION_API_URL, "" when absent.
    ModerationService(HttpService& http, QString baseUrl);

    // The service's report id.
    QCoro::Task<QString> submitReport(ModerationReport report);

private:
    HttpService& http_;
    QString baseUrl_;
};

}  // namespace zt
