/*
 * Prices and writes made-up drafts for characters and chats, without any model behind them. Both
 * kinds run through the same two handlers, told apart by a flag: one quotes the prices, the other
 * records the request, takes the credits and builds the draft from fixed sentences mixed with the
 * request's idea and names. The switches and prices come from AiDraftsState, while the credits
 * come from the wallet in CosmeticsState, so a draft changes the balance the shop sees. Which
 * users have spent their free draft is kept by the state store.
 */
#include <QJsonArray>

#include "testing/fake_service/ai_drafts_state.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// Taken from the front, so the same request gets the same names again.
constexpr const char* kNames[] = {"Mara Quill",        "Tobin Ashgrove", "Ilse Varn",     "Corwin Hale",
                                  "Nessa Brightwater", "Edric Thorne",   "Saoirse Lark",  "Bram Holloway",
                                  "Yuna Kestrel",      "Oren Vale",      "Liesel Morrow", "Davin Cole"};

// The first names of the list that are neither to be avoided nor kept by the form.
QStringList freshNames(const QJsonObject& body, int count) {
    QStringList taken;
    for (const QJsonValue& v : body.value("avoid_names"_L1).toArray()) {
        taken.append(v.toString().trimmed().toLower());
    }
    // Without a fixed name this adds an empty string, which matches no name but still counts in
    // taken.size() below.
    taken.append(body.value("fixed"_L1).toObject().value("name"_L1).toString().trimmed().toLower());
    QStringList out;
    for (const char* name : kNames) {
        if (out.size() < count && !taken.contains(QString::fromUtf8(name).toLower())) {
            out.append(QString::fromUtf8(name));
        }
    }
    // Fills the list up to count, because the callers index it without checking its size. With all
    // twelve names avoided and none fixed, taken holds 13 entries and the first filler is
    // "Wanderer 14". Sending the fillers back in "avoid_names" makes taken longer and so moves the
    // numbers on.
    for (int i = out.size(); i < count; ++i) {
        out.append(u"Wanderer %1"_s.arg(taken.size() + i + 1));
    }
    return out;
}

// A missing or blank idea becomes a stock one, so the sentences built around it have no gap.
QString about(const QJsonObject& body) {
    const QString idea = body.value("idea"_L1).toString().trimmed();
    return idea.isEmpty() ? u"a quiet harbour town with a secret"_s : idea;
}

// Asks for three names: the first serves only when the form fixed none, the other two are for the
// people around the character.
QJsonObject characterDraft(const QJsonObject& body) {
    const QJsonObject fixed = body.value("fixed"_L1).toObject();
    const QStringList names = freshNames(body, 3);
    const QString name = fixed.contains("name"_L1) ? fixed.value("name"_L1).toString() : names[0];
    const QJsonObject chat = body.value("chat"_L1).toObject();
    // A draft for a chat is set in that chat's title; without a chat the idea stands in as the
    // setting.
    const QString setting = chat.isEmpty() ? about(body) : chat.value("title"_L1).toString();
    return {{"name"_L1, name},
            {"description"_L1, u"%1, shaped by %2."_s.arg(name, about(body))},
            {"personality"_L1, u"Curious, stubborn and kind to strangers."_s},
            {"background"_L1, u"Grew up in %1 and left to find what was missing."_s.arg(setting)},
            {"appearance"_L1, u"Wind-burnt cheeks, a patched grey coat."_s},
            {"basics"_L1, QJsonArray{QJsonObject{{"label"_L1, u"Age"_s}, {"value"_L1, u"29"_s}},
                                     QJsonObject{{"label"_L1, u"Home"_s}, {"value"_L1, setting}}}},
            {"people"_L1, QJsonArray{QJsonObject{{"name"_L1, names[1]},
                                                 {"relationship"_L1, u"old friend"_s},
                                                 {"note"_L1, u"owes them a favour"_s}},
                                     QJsonObject{{"name"_L1, names[2]},
                                                 {"relationship"_L1, u"rival"_s},
                                                 {"note"_L1, QString()}}}}};
}

QJsonObject chatDraft(const QJsonObject& body) {
    const QStringList names = freshNames(body, 2);
    const QString idea = about(body);
    // Sections 0 to 2 are the first three words, so the stock idea gives "Tides of a quiet
    // harbour".
    return {{"title"_L1, u"Tides of %1"_s.arg(idea.section(u' ', 0, 2))},
            {"tagline"_L1, u"Everyone in town is hiding something."_s},
            {"description"_L1, u"A story about %1."_s.arg(idea)},
            {"background_story"_L1, u"The lighthouse went dark a year ago, and nobody talks about why."_s},
            {"genre"_L1, u"mystery"_s},
            {"suggested_characters"_L1,
             QJsonArray{QJsonObject{{"name"_L1, names[0]}, {"hook"_L1, u"the keeper's daughter"_s}},
                        QJsonObject{{"name"_L1, names[1]}, {"hook"_L1, u"a smuggler with a debt"_s}}}}};
}

// Quotes what draft() would charge; "free_draft" uses the same test as there, so the two must
// change together.
Reply prices(FakeService& service, const Request& request, bool character) {
    AiDraftsState& s = service.state<AiDraftsState>();
    const bool free = s.freeDraftOffered && !s.freeDraftUsed.contains(bearerUser(request));
    return Reply::json(QJsonObject{{"full"_L1, character ? s.characterFull : s.chatFull},
                                   {"field"_L1, character ? s.characterField : s.chatField},
                                   {"free_draft"_L1, free}});
}

Reply draft(FakeService& service, const Request& request, bool character) {
    AiDraftsState& s = service.state<AiDraftsState>();
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    // Recorded before any refusal, so tests also see the requests that were turned down.
    s.requests.append(body);
    if (s.status != 0) {
        return Reply::json(QJsonObject{{"error"_L1, u"refused"_s}}, s.status);
    }
    const QString user = bearerUser(request);
    const QJsonValue field = body.value("field"_L1);
    // A request without "field", or with null there, wants the whole draft; any other value asks
    // for that one field alone.
    const bool full = field.isNull() || field.isUndefined();
    const bool free = full && s.freeDraftOffered && !s.freeDraftUsed.contains(user);
    // The free draft covers whole drafts only; a single field costs its field price even while the
    // free draft is unused.
    const int price = free   ? 0
                      : full ? (character ? s.characterFull : s.chatFull)
                             : (character ? s.characterField : s.chatField);
    CosmeticsState& wallet = service.state<CosmeticsState>();
    const qint64 balance = wallet.balanceOf(user);
    if (balance < price) {
        if (full && !s.freeDraftUsed.contains(user)) {
            s.freeDraftUsed.append(user);
        }
        return Reply::json(QJsonObject{{"error"_L1, u"insufficient_credits"_s}, {"credits"_L1, price}}, 402);
    }
    wallet.balances[user] = balance - price;
    // A paid whole draft uses up the free one as well, so an offer switched on later does not
    // reach this user.
    if (full && !s.freeDraftUsed.contains(user)) {
        s.freeDraftUsed.append(user);
    }
    QJsonObject made = character ? characterDraft(body) : chatDraft(body);
    // Cuts the draft down to the wanted key. Only text is passed on: "background" keeps its
    // sentence, while "basics", a list, or an unknown key is answered with the stock line.
    if (!full) {
        const QString key = field.toString();
        made =
            QJsonObject{{key, made.value(key).isString() ? made.value(key) : QJsonValue(u"A fresh take."_s)}};
    }
    QJsonObject answer{{"credits_charged"_L1, price}, {"free"_L1, free}};
    // Both switches only leave a key out of the answer; the credits are taken all the same.
    if (!s.withoutDraft) {
        answer.insert("draft"_L1, made);
    }
    if (!s.withoutBalance) {
        answer.insert("balance"_L1, wallet.balances[user]);
    }
    service.stateChanged();
    return Reply::json(answer);
}

// The prices, switches and recorded requests are not saved, only who has used the free draft.
QJsonObject draftsToJson(const AiDraftsState& s) {
    return {{"free_draft_used"_L1, QJsonArray::fromStringList(s.freeDraftUsed)}};
}

// Adds to the list without clearing it, so it expects a state that is still empty.
void draftsFromJson(AiDraftsState& s, const QJsonObject& json) {
    for (const QJsonValue& v : json.value("free_draft_used"_L1).toArray()) {
        s.freeDraftUsed.append(v.toString());
    }
}

}  // namespace

void addAiDraftRoutes(FakeService& service) {
    service.persist<AiDraftsState>(u"ai_drafts"_s, draftsToJson, draftsFromJson);
    const QString characters = base::character + "/characters/draft"_L1;
    const QString chats = base::chat + "/chats/draft"_L1;
    service.route(u"GET"_s, characters, [&service](const Request& r) { return prices(service, r, true); });
    service.route(u"POST"_s, characters, [&service](const Request& r) { return draft(service, r, true); });
    service.route(u"GET"_s, chats, [&service](const Request& r) { return prices(service, r, false); });
    service.route(u"POST"_s, chats, [&service](const Request& r) { return draft(service, r, false); });
}

}  // namespace zt::fake
