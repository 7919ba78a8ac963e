// The stand-in's translations (translation_state.h).

#include <QJsonArray>

#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/translation_state.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads the remaining count through leftFor, the same source translate checks and buyMore adds to,
// so the quota a client sees agrees with what the next request is allowed.
QJsonObject quotaOf(const TranslationState& state, const QString& userId) {
    return {{"daily_free"_L1, state.dailyFree},
            {"pack_size"_L1, state.packSize},
            {"pack_price"_L1, state.packPrice},
            {"left"_L1, state.leftFor(userId)}};
}

// Finds the message text by scanning the chat. An unknown chat or message is no error: message
// "m7" then yields "text of m7", so a translation can be made without seeding any messages.
QString contentOf(FakeService& service, const QString& chatId, const QString& messageId) {
    const auto& chats = service.state<MessagesState>().chats;
    if (const auto chat = chats.find(chatId); chat != chats.end()) {
        for (const QJsonObject& m : chat->second) {
            if (m.value("message_id"_L1).toString() == messageId) {
                return m.value("content"_L1).toString();
            }
        }
    }
    return u"text of "_s + messageId;
}

// Answers with one entry per requested id, in the order asked, each with its own status; running
// out of quota marks single entries and does not fail the request.
Reply translate(FakeService& service, const Request& request) {
    TranslationState& state = service.state<TranslationState>();
    const QString caller = bearerUser(request);
    const QString chatId = request.param(u"id"_s);
    // A body that isn't a JSON object becomes an empty one, so it ends in the same 400 as a
    // missing target.
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    const QString target = body.value("target"_L1).toString();
    if (target.isEmpty()) {
        return Reply::error(400, u"target is required"_s);
    }
    QJsonArray translations;
    for (const QJsonValue& id : body.value("message_ids"_L1).toArray()) {
        const QString messageId = id.toString();
        QString status = u"translated"_s;
        // A scripted outcome wins over the quota: it applies even when nothing is left, and it
        // uses up nothing, even if it says "translated".
        if (const auto scripted = state.outcomes.find(messageId); scripted != state.outcomes.end()) {
            status = scripted->second;
        } else if (state.leftFor(caller) <= 0) {
            status = u"limited"_s;
        } else {
            // Counts down inside the loop, so a batch can run dry midway: with 1 left and two
            // unscripted ids, the first is translated and the second limited.
            state.left[caller] = state.leftFor(caller) - 1;
        }
        QJsonObject entry{{"message_id"_L1, messageId}, {"status"_L1, status}};
        // Only translated entries carry text and source. For target "de" and content "Hello" the
        // text is "[de] Hello", which shows both the language asked for and the message used.
        if (status == "translated"_L1) {
            entry.insert("text"_L1,
                         QString(u"["_s + target + u"] "_s + contentOf(service, chatId, messageId)));
            entry.insert("source"_L1, u"en"_s);
        }
        translations.append(entry);
    }
    QJsonObject answer{{"translations"_L1, translations}};
    // Added after the loop so that "left" already counts this batch.
    if (state.sendQuota) {
        answer.insert("quota"_L1, quotaOf(state, caller));
    }
    return Reply::json(answer);
}

// Pays from the wallet that theme unlocks also use. A balance equal to the price is enough, and a
// refusal changes neither credits nor quota.
Reply buyMore(FakeService& service, const Request& request) {
    TranslationState& state = service.state<TranslationState>();
    CosmeticsState& wallet = service.state<CosmeticsState>();
    const QString caller = bearerUser(request);
    const qint64 balance = wallet.balanceOf(caller);
    if (balance < state.packPrice) {
        return Reply::error(402, u"Not enough credits"_s, u"insufficient_credits"_s);
    }
    wallet.balances[caller] = balance - state.packPrice;
    // The pack goes on top of what remains: 3 left and a pack of 50 make 53.
    state.left[caller] = state.leftFor(caller) + state.packSize;
    return Reply::json(QJsonObject{{"quota"_L1, quotaOf(state, caller)}});
}

// Saves the remaining counts alone; pack size, price, scripted outcomes and sendQuota are not
// written, so a restore leaves them as they are.
QJsonObject translationsToJson(const TranslationState& state) {
    QJsonObject left;
    for (const auto& [user, count] : state.left) {
        left.insert(user, count);
    }
    return {{"left"_L1, left}};
}

void translationsFromJson(TranslationState& state, const QJsonObject& json) {
    const QJsonObject left = json.value("left"_L1).toObject();
    for (auto it = left.constBegin(); it != left.constEnd(); ++it) {
        state.left[it.key()] = it.value().toInt();
    }
}

}  // namespace

void addTranslationRoutes(FakeService& service) {
    service.route(u"POST"_s, base::chat + "/chats/<id>/translate"_L1,
                  [&service](const Request& r) { return translate(service, r); });
    service.route(u"POST"_s, base::chat + "/translations/more"_L1,
                  [&service](const Request& r) { return buyMore(service, r); });
    service.persist<TranslationState>(u"translations"_s, translationsToJson, translationsFromJson);
}

}  // namespace zt::fake
