#pragma once
// The stand-in's link previews, chat activity and moderation reports. One instance per service
// (`service.state<ChatExtrasState>()`).
//
//   POST base::chat/links/preview {"url"}   → 200 {"preview": {...}} for a known address, 200 {} for an
//                                             address in `noPreview`, 400 for one in `refused`, 500 for
//                                             one in `failing`, else 200 {} ; every ask is counted
//   GET  base::chat/chats/<id>/last-message?user_id=<id> | ?character_id=<id>
//                                           → 200 {"message_id"} (null when the author never wrote)
//   GET  base::chat/chats/<id>/activity     → 200 {"members": {user id: epoch seconds}}
//   Both answer from `lastMessages` / `activity` when the chat is there, else from the chat's messages
//   (messages_state.h), system lines left out.
//   POST base::moderation/reports           → 201 {"report_id"}; 400 {"message"} when a field is
//                                             missing, or for "child_safety" while `refuseChildSafety`;
//                                             every report answers `refuseReportsWith` (400 or 500)
//                                             while it is set, with a "message" only while
//                                             `refusalMessage` is non-empty

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <map>

namespace zt::fake {

struct ChatExtrasState {
    std::map<QString, QJsonObject> previews;  // address → preview object
    QSet<QString> noPreview;
    QSet<QString> refused;
    QSet<QString> failing;
    std::map<QString, int> previewAsks;  // address → asks

    std::map<QString, QJsonObject> activity;  // chat id → members object
    // chat id → "user:<id>" or "character:<id>" → message id
    std::map<QString, std::map<QString, QString>> lastMessages;

    QJsonArray reports;  // every accepted report body, with its "report_id"
    bool refuseChildSafety = false;
    int refuseReportsWith = 0;  // 0: answer normally
    QString refusalMessage;
    int nextReport = 1;
};

}  // namespace zt::fake
