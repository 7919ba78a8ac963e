// The stand-in's reads of one chat's contents (chats_state.h, messages_state.h):
//   GET /chats/<id>/messages/<mid>, GET /chats/<id>/read-receipts, GET /chats/<id>/read-receipts/<ms>,
//   GET /chats/<id>/reactions?since=<ms>, POST /chats/<id>/images/upload-url,
//   POST /chats/<id>/attachments/upload-url, PUT /chats/<id>/ai-context.
// The upload addresses point at the stand-in's own storage route (upload_store.h).

#include "testing/fake_service/chat_appearance_state.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/upload_store.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace chats;

// A linear scan over the chat's messages, where the first one with a matching message_id wins. An
// unknown chat id is not told apart from an unknown message: operator[] yields an empty list for
// it, the loop never runs, and the same 404 goes out.
Reply messageById(FakeService& service, const Request& request) {
    const QString id = request.param(u"mid"_s);
    for (const QJsonObject& m : service.state<MessagesState>().chats[request.param(u"id"_s)]) {
        if (m.value("message_id"_L1).toString() == id) {
            return Reply::json(QJsonObject{{"message"_L1, m}});
        }
    }
    return Reply::error(404, u"Message not found"_s, u"message_not_found"_s);
}

// No check with find() here, unlike in the handlers below that answer notFound(). A chat without
// receipts, or one that does not exist, gets a 200 with an empty object.
Reply readReceipts(FakeService& service, const Request& request) {
    return Reply::json(
        QJsonObject{{"readReceipts"_L1, service.state<ChatsState>().readReceipts[request.param(u"id"_s)]}});
}

// Picks out the receipts at or after the moment in the path. With receipts a: 900 and b: 1000,
// asking for 1000 lists only b, since the comparison includes equality. A path value that is not a
// number parses as 0.
Reply readers(FakeService& service, const Request& request) {
    const qint64 sentAt = request.param(u"ms"_s).toLongLong();
    QJsonArray list;
    const QJsonObject receipts = service.state<ChatsState>().readReceipts[request.param(u"id"_s)];
    for (auto it = receipts.begin(); it != receipts.end(); ++it) {
        if (it.value().toInteger() >= sentAt) {
            list.append(QJsonObject{{"user_id"_L1, it.key()}, {"read_at"_L1, it.value()}});
        }
    }
    return Reply::json(QJsonObject{{"readers"_L1, list}});
}

// Changes at or after "since", oldest first, a page at a time; "until" is the last change's time
// when more follow, else the newest known moment.
Reply reactions(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    const QString id = request.param(u"id"_s);
    if (!find(state, id)) {
        return notFound();
    }
    const qint64 since = request.queryValue(u"since"_s).toLongLong();
    QJsonArray page;
    // Starting from since means an empty page hands the caller's own value back, so its position
    // never moves backwards.
    qint64 until = since;
    bool more = false;
    for (const QJsonValue& v : state.reactionChanges[id]) {
        const qint64 at = v.toObject().value("at"_L1).toInteger();
        // The bound is inclusive, so a caller that continues from until sees the change at that
        // time again. With changes at 10, 20 and 30 and a page size of 2, since 0 gives 10 and 20
        // with until 20 and more true; since 20 then gives 20 and 30 with more false.
        if (at < since) {
            continue;
        }
        // Tested only once a further matching change has turned up, so a page that is exactly full
        // with nothing behind it still reports more as false. Entries are taken in stored order;
        // nothing here sorts them.
        if (page.size() >= state.reactionPageSize) {
            more = true;
            break;
        }
        page.append(v);
        until = std::max(until, at);
    }
    return Reply::json(QJsonObject{{"changes"_L1, page}, {"until"_L1, until}, {"more"_L1, more}});
}

// Takes a fresh number from the chats state for each slot, so two slots never share a key: nextId
// 7 gives obj_7 and leaves 8 behind. Upload and download use the same address, and image_id is the
// last part of it.
QJsonObject uploadSlot(FakeService& service, ChatsState& state) {
    const QString key = u"obj_%1"_s.arg(state.nextId++);
    const QString address = service.url(QString::fromLatin1(kUploadPath) + "/"_L1 + key).toString();
    return QJsonObject{{"upload_url"_L1, address}, {"cdn_url"_L1, address}, {"image_id"_L1, key}};
}

Reply imageUploadUrls(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    if (!find(state, request.param(u"id"_s))) {
        return notFound();
    }
    // A scripted failure counter: a value of 2 makes two requests fail with 500 before the next
    // one succeeds. It comes after the chat lookup, so a request for an unknown chat does not use
    // up a failure.
    if (ChatAppearanceState& appearance = service.state<ChatAppearanceState>();
        appearance.failUploadUrls > 0) {
        --appearance.failUploadUrls;
        return Reply::error(500, u"Storage unavailable"_s);
    }
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    QJsonObject uploads;
    if (body.value("include_thumbnail"_L1).toBool()) {
        uploads.insert("thumbnail"_L1, uploadSlot(service, state));
    }
    // The clamp bounds how many slots one request can create: 12 becomes 10, giving background_0
    // to background_9, while -3 or a missing count becomes 0. Without a thumbnail either, uploads
    // is an empty object.
    const int count = std::clamp(body.value("background_count"_L1).toInt(), 0, 10);
    for (int i = 0; i < count; ++i) {
        uploads.insert(u"background_%1"_s.arg(i), uploadSlot(service, state));
    }
    return Reply::json(QJsonObject{{"uploads"_L1, uploads}});
}

Reply attachmentUploadUrl(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    if (!find(state, request.param(u"id"_s))) {
        return notFound();
    }
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    // The limit itself is accepted: 26214400 bytes pass and 26214401 are refused. A missing
    // file_size reads as 0 and passes. Size is tested before type, so a request that fails both
    // gets attachment_too_large.
    if (body.value("file_size"_L1).toInteger() > 25LL * 1024 * 1024) {
        return Reply::error(400, u"File is too large"_s, u"attachment_too_large"_s);
    }
    if (body.value("file_type"_L1).toString().isEmpty()) {
        return Reply::error(400, u"File type not allowed"_s, u"attachment_type"_s);
    }
    return Reply::json(uploadSlot(service, state));
}

// Changes only the caller's own entry among the chat's participants. A string, even an empty one,
// is stored; null, a missing key, another type or an unreadable body removes the field.
Reply aiContext(FakeService& service, const Request& request) {
    QJsonObject* row = find(service.state<ChatsState>(), request.param(u"id"_s));
    if (!row) {
        return notFound();
    }
    const QString caller = bearerUser(request);
    const QJsonValue text = request.jsonObject().value_or(QJsonObject()).value("ai_context"_L1);
    QJsonArray people = row->value("participants"_L1).toArray();
    for (int i = 0; i < people.size(); ++i) {
        QJsonObject p = people[i].toObject();
        if (p.value("user_id"_L1).toString() == caller) {
            if (text.isString()) {
                p.insert("ai_context"_L1, text);
            } else {
                p.remove("ai_context"_L1);
            }
            // toArray() and toObject() return copies, so the changed person has to go back into
            // the array and the array back into the row. Leaving out either step would lose the
            // change while still answering ok.
            people[i] = p;
            row->insert("participants"_L1, people);
            return Reply::json(QJsonObject{{"ok"_L1, true}});
        }
    }
    return forbidden(u"You are not in this chat"_s);
}

}  // namespace

void addChatContentsRoutes(FakeService& service) {
    const QString one = base::chat + "/chats/<id>"_L1;
    auto on = [&service](const QString& method, const QString& pattern, auto handler) {
        // The handler is captured by value because the parameter is gone by the time a request
        // arrives; the service is captured by reference, and each handler looks up its state anew
        // on every call.
        service.route(method, pattern, [&service, handler](const Request& r) { return handler(service, r); });
    };
    on(u"GET"_s, one + "/messages/<mid>"_L1, messageById);
    on(u"GET"_s, one + "/read-receipts"_L1, readReceipts);
    on(u"GET"_s, one + "/read-receipts/<ms>"_L1, readers);
    on(u"GET"_s, one + "/reactions"_L1, reactions);
    on(u"POST"_s, one + "/images/upload-url"_L1, imageUploadUrls);
    on(u"POST"_s, one + "/attachments/upload-url"_L1, attachmentUploadUrl);
    on(u"PUT"_s, one + "/ai-context"_L1, aiContext);
}

}  // namespace zt::fake
