// The stand-in's link previews, chat activity and reports (chat_extras_state.h).

#include "testing/fake_service/chat_extras_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

Reply preview(FakeService& service, const Request& request) {
    ChatExtrasState& state = service.state<ChatExtrasState>();
    const QString url = request.jsonObject().value_or(QJsonObject()).value("url"_L1).toString();
    // Counted before any check, so refused, failing and empty addresses are included in the tally
    // as well.
    ++state.previewAsks[url];
    // The order of the checks sets which script wins when an address is in several sets: refused
    // beats failing, and failing beats noPreview.
    if (url.isEmpty() || state.refused.contains(url)) {
        return Reply::error(400, u"No preview for this address"_s);
    }
    if (state.failing.contains(url)) {
        return Reply::error(500, u"Preview failed"_s);
    }
    const auto it = state.previews.find(url);
    // An address nobody scripted and one marked noPreview look the same to the caller: a 200 with
    // an empty object. The mark also hides a preview that is stored for that address.
    if (it == state.previews.end() || state.noPreview.contains(url)) {
        return Reply::json(QJsonObject{});
    }
    return Reply::json(QJsonObject{{"preview"_L1, it->second}});
}

// The chat's messages newest first, without the system lines.
QList<QJsonObject> writtenNewestFirst(FakeService& service, const QString& chatId) {
    QList<QJsonObject> written;
    const auto& chats = service.state<MessagesState>().chats;
    // Uses find() instead of operator[], so asking about an unknown chat adds no entry to the
    // messages state and simply returns an empty list.
    if (const auto it = chats.find(chatId); it != chats.end()) {
        // Nothing is sorted by time: walking backwards gives newest first only as long as messages
        // are stored oldest first. Both callers rely on this order to stop at, or keep, the first
        // match.
        for (auto m = it->second.crbegin(); m != it->second.crend(); ++m) {
            if (m->value("message_type"_L1).toString() != "system"_L1) {
                written.append(*m);
            }
        }
    }
    return written;
}

Reply lastMessage(FakeService& service, const Request& request) {
    ChatExtrasState& state = service.state<ChatExtrasState>();
    const QString user = request.queryValue(u"user_id"_s);
    const QString character = request.queryValue(u"character_id"_s);
    // Exactly one of the two must be given. The comparison is true both when neither is present
    // and when both are, and either case is refused.
    if (user.isEmpty() == character.isEmpty()) {
        return Reply::error(400, u"Give user_id or character_id"_s);
    }
    // The prefix keeps a person and a character with the same id apart: user_id 5 looks up user:5,
    // character_id 5 looks up character:5. Scripted answers must be stored under these same keys.
    const QString key = user.isEmpty() ? u"character:"_s + character : u"user:"_s + user;
    // operator[] adds an empty entry for a chat not seen before. It is harmless to the answer, and
    // a saved empty entry disappears on loading because extrasFromJson only adds chats that have
    // at least one author.
    const auto& chat = state.lastMessages[request.param(u"id"_s)];
    if (const auto it = chat.find(key); it != chat.end()) {
        return Reply::json(QJsonObject{{"message_id"_L1, it->second}});
    }
    // Without a scripted answer: the newest message the author wrote in the chat.
    for (const QJsonObject& m : writtenNewestFirst(service, request.param(u"id"_s))) {
        const bool byAuthor = user.isEmpty() ? m.value("character_id"_L1).toString() == character
                                             : m.value("user_id"_L1).toString() == user;
        if (byAuthor) {
            return Reply::json(QJsonObject{{"message_id"_L1, m.value("message_id"_L1)}});
        }
    }
    // No match is an ordinary 200 with an explicit null, not a 404. An unknown chat ends up here
    // too.
    return Reply::json(QJsonObject{{"message_id"_L1, QJsonValue(QJsonValue::Null)}});
}

// A scripted entry replaces the computed answer entirely; the two are not merged, so people
// missing from the script are missing from the reply.
Reply activity(FakeService& service, const Request& request) {
    ChatExtrasState& state = service.state<ChatExtrasState>();
    const QString chatId = request.param(u"id"_s);
    if (const auto it = state.activity.find(chatId); it != state.activity.end()) {
        return Reply::json(QJsonObject{{"members"_L1, it->second}});
    }
    // Without a scripted answer: each person's newest message of the chat.
    QJsonObject members;
    for (const QJsonObject& m : writtenNewestFirst(service, chatId)) {
        const QString user = m.value("user_id"_L1).toString();
        // The first message seen for a person is their newest, so later ones must not overwrite
        // it. Messages from u1 at 10, u2 at 20 and u1 at 30 are walked as 30, 20, 10 and give u1:
        // 30, u2: 20. Entries without a user_id, or with "ai" as the user, are not counted as
        // people.
        if (!user.isEmpty() && user != "ai"_L1 && !members.contains(user)) {
            members.insert(user, m.value("created_at"_L1).toInteger());
        }
    }
    return Reply::json(QJsonObject{{"members"_L1, members}});
}

// Checks the required fields first, then the scripted refusals, and stores the report only when
// all of them pass. A refused report therefore leaves no trace in the list and uses no number.
Reply report(FakeService& service, const Request& request) {
    ChatExtrasState& state = service.state<ChatExtrasState>();
    QJsonObject body = request.jsonObject().value_or(QJsonObject());
    for (const QLatin1String key : {"content_type"_L1, "content_id"_L1, "reason"_L1}) {
        // Only the first missing field is named, in the order of the list above. A value that is
        // not a string reads as empty and counts as missing.
        if (body.value(key).toString().isEmpty()) {
            return Reply::json(QJsonObject{{"message"_L1, QString(u"Missing "_s + key)}}, 400);
        }
    }
    // Zero means no refusal; any other value is sent as the HTTP status itself. The message key is
    // left out entirely when no text is set.
    if (state.refuseReportsWith != 0) {
        QJsonObject answer;
        if (!state.refusalMessage.isEmpty()) {
            answer.insert("message"_L1, state.refusalMessage);
        }
        return Reply::json(answer, state.refuseReportsWith);
    }
    if (state.refuseChildSafety && body.value("reason"_L1).toString() == "child_safety"_L1) {
        return Reply::json(QJsonObject{{"message"_L1, u"Use the child safety form"_s}}, 400);
    }
    // The number is taken and the counter moved on in one step, so nextReport 1 gives report-1 and
    // leaves 2. The id is added to the body before storing, so the kept report can be matched to
    // the reply.
    const QString id = u"report-%1"_s.arg(state.nextReport++);
    body.insert("report_id"_L1, id);
    state.reports.append(body);
    return Reply::json(QJsonObject{{"report_id"_L1, id}}, 201);
}

// QSet has no defined iteration order; sorting makes the same set give the same saved text every
// time.
QJsonArray setToJson(const QSet<QString>& set) {
    QStringList sorted(set.cbegin(), set.cend());
    sorted.sort();
    return QJsonArray::fromStringList(sorted);
}

// The reverse of setToJson. A missing key or a value that is not an array gives an empty set, and
// repeated entries collapse into one.
QSet<QString> setFromJson(const QJsonValue& value) {
    QSet<QString> set;
    for (const QJsonValue& v : value.toArray()) {
        set.insert(v.toString());
    }
    return set;
}

// The seeded previews and what users made (activity, last messages, reports) last across runs.
QJsonObject extrasToJson(const ChatExtrasState& state) {
    // The keys written here must match those read in extrasFromJson, so a new field needs a line
    // in both. The previewAsks counts are not among them.
    QJsonObject previews;
    for (const auto& [url, preview] : state.previews) {
        previews.insert(url, preview);
    }
    QJsonObject activity;
    for (const auto& [chat, members] : state.activity) {
        activity.insert(chat, members);
    }
    QJsonObject last;
    for (const auto& [chat, authors] : state.lastMessages) {
        QJsonObject byAuthor;
        for (const auto& [author, id] : authors) {
            byAuthor.insert(author, id);
        }
        last.insert(chat, byAuthor);
    }
    return {{"previews"_L1, previews},
            {"no_preview"_L1, setToJson(state.noPreview)},
            {"refused"_L1, setToJson(state.refused)},
            {"failing"_L1, setToJson(state.failing)},
            {"activity"_L1, activity},
            {"last_messages"_L1, last},
            {"reports"_L1, state.reports},
            {"refuse_child_safety"_L1, state.refuseChildSafety},
            {"refuse_reports_with"_L1, state.refuseReportsWith},
            {"refusal_message"_L1, state.refusalMessage},
            {"next_report"_L1, state.nextReport}};
}

// Previews, activity and last messages are added to what the state already holds, overwriting
// equal keys. The sets, reports and plain values are replaced instead, and a missing key resets
// them to empty, false or zero.
void extrasFromJson(ChatExtrasState& state, const QJsonObject& json) {
    const QJsonObject previews = json.value("previews"_L1).toObject();
    for (auto it = previews.constBegin(); it != previews.constEnd(); ++it) {
        state.previews[it.key()] = it.value().toObject();
    }
    state.noPreview = setFromJson(json.value("no_preview"_L1));
    state.refused = setFromJson(json.value("refused"_L1));
    state.failing = setFromJson(json.value("failing"_L1));
    const QJsonObject activity = json.value("activity"_L1).toObject();
    for (auto it = activity.constBegin(); it != activity.constEnd(); ++it) {
        state.activity[it.key()] = it.value().toObject();
    }
    const QJsonObject last = json.value("last_messages"_L1).toObject();
    for (auto it = last.constBegin(); it != last.constEnd(); ++it) {
        const QJsonObject byAuthor = it.value().toObject();
        for (auto a = byAuthor.constBegin(); a != byAuthor.constEnd(); ++a) {
            // Rebuilds the two levels, chat and then prefixed author key, with operator[] creating
            // the inner map on first use.
            state.lastMessages[it.key()][a.key()] = a.value().toString();
        }
    }
    state.reports = json.value("reports"_L1).toArray();
    state.refuseChildSafety = json.value("refuse_child_safety"_L1).toBool();
    state.refuseReportsWith = json.value("refuse_reports_with"_L1).toInt();
    state.refusalMessage = json.value("refusal_message"_L1).toString();
    // Keeps numbering at 1 or above: a missing or unreadable value defaults to 1, and a saved 0 or
    // -4 is raised to 1. A saved 8 stays 8, so new ids continue after the loaded reports.
    state.nextReport = std::max(1, json.value("next_report"_L1).toInt(1));
}

}  // namespace

void addChatExtrasRoutes(FakeService& service) {
    // Hands the service the pair of functions that turn this state into JSON and back, under the
    // name chat_extras. Changing that name would detach the state from what was saved under it.
    service.persist<ChatExtrasState>(u"chat_extras"_s, extrasToJson, extrasFromJson);
    service.route(u"POST"_s, base::chat + "/links/preview"_L1,
                  [&service](const Request& r) { return preview(service, r); });
    service.route(u"GET"_s, base::chat + "/chats/<id>/last-message"_L1,
                  [&service](const Request& r) { return lastMessage(service, r); });
    service.route(u"GET"_s, base::chat + "/chats/<id>/activity"_L1,
                  [&service](const Request& r) { return activity(service, r); });
    service.route(u"POST"_s, base::moderation + "/reports"_L1,
                  [&service](const Request& r) { return report(service, r); });
}

}  // namespace zt::fake
