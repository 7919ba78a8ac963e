// The stand-in's dice routes and dice, coin and game commands (dice_state.h).

#include <QRegularExpression>

#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/dice_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds one theme in the JSON form that clients receive. All parameters but the last are plain
// strings, so two swapped ones still compile. "custom" starts as false, and themes that belong to
// sets overwrite it.
QJsonObject theme(const char* id, const char* name, const char* body, const char* bodyAlt, const char* pip,
                  const char* edge, const char* pattern, const char* finish, const char* glyph, qint64 seed) {
    return QJsonObject{{"id"_L1, QLatin1String(id)},
                       {"name"_L1, QLatin1String(name)},
                       {"body"_L1, QLatin1String(body)},
                       {"body_alt"_L1, QLatin1String(bodyAlt)},
                       {"pip"_L1, QLatin1String(pip)},
                       {"edge"_L1, QLatin1String(edge)},
                       {"pattern"_L1, QLatin1String(pattern)},
                       {"finish"_L1, QLatin1String(finish)},
                       {"glyph"_L1, QLatin1String(glyph)},
                       {"seed"_L1, seed},
                       {"custom"_L1, false}};
}

// Gives a new array on each call, so editing a state's built-in list leaves this one intact. It
// serves both the first fill in DiceState and restoreStarters().
QJsonArray starters() {
    return QJsonArray{theme("classic-ivory", "Classic Ivory", "#f2ece0", "#d8cdb6", "#2b2b2b", "#bcae90",
                            "solid", "matte", "numerals", 470810337),
                      theme("obsidian", "Obsidian", "#22252b", "#0d0f13", "#f4f6fb", "#4a505c", "marble",
                            "gloss", "numerals", 189911456),
                      theme("ruby", "Ruby", "#8e1230", "#4a0716", "#ffe9ef", "#c0466a", "marble", "glass",
                            "numerals", 245832450)};
}

Reply refusal(int status, const QString& text) {
    return Reply::error(status, text);
}

// Returns the first match, or -1 when there is none, so callers test the sign before they index.
qsizetype indexOf(const QJsonArray& list, const QString& id) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).toObject().value("id"_L1).toString() == id) {
            return i;
        }
    }
    return -1;
}

// Themes from bought sets carry the prefix "custom:set-" and do not use up a place. With custom:1,
// custom:2 and custom:set-storm the count is 2. Uploaded themes count like painted ones.
int paintedCount(const DiceState& s) {
    int n = 0;
    for (const QJsonValue& t : s.custom) {
        n += t.toObject().value("id"_L1).toString().startsWith(u"custom:set-"_s) ? 0 : 1;
    }
    return n;
}

QJsonObject catalogue(const DiceState& s) {
    QJsonArray sets;
    for (const QJsonValue& v : s.sets) {
        QJsonObject set = v.toObject();
        // Worked out for each answer and not stored in the set. A set whose theme was deleted
        // still shows as owned, because deleteTheme() leaves ownedSets alone.
        set.insert("owned"_L1, s.ownedSets.contains(set.value("id"_L1)));
        sets.append(set);
    }
    return QJsonObject{{"builtin"_L1, s.builtin},
                       {"custom"_L1, s.custom},
                       {"cost_credits"_L1, s.costCredits},
                       {"max_custom"_L1, s.maxCustom},
                       {"regenerate_cost_credits"_L1, s.regenerateCostCredits},
                       {"upload_cost_credits"_L1, s.uploadCostCredits},
                       {"sets"_L1, sets}};
}

// A balance set in DiceState stands in for the wallet, whoever calls. Without one, the caller's
// own wallet counts. spend() has to make the same choice, or it would charge a different balance
// from the one checked.
qint64 balanceOf(FakeService& service, const Request& request) {
    const DiceState& s = service.state<DiceState>();
    return s.balance ? *s.balance : service.state<CosmeticsState>().balanceOf(bearerUser(request));
}

// Whether the caller can pay `cost` now (a scripted refusal counts as too little).
bool canPay(FakeService& service, const Request& request, qint64 cost) {
    DiceState& s = service.state<DiceState>();
    // Asking uses up one scripted refusal, so call this once per paid action and after all other
    // checks. With refusePaid at 1 the first request is refused and the next is judged by its
    // balance.
    if (s.refusePaid > 0) {
        --s.refusePaid;
        return false;
    }
    return balanceOf(service, request) >= cost;
}

// Subtracts without a check of its own, so canPay() has to come first.
void spend(FakeService& service, const Request& request, qint64 cost) {
    DiceState& s = service.state<DiceState>();
    if (s.balance) {
        *s.balance -= cost;
        return;
    }
    CosmeticsState& wallet = service.state<CosmeticsState>();
    const QString caller = bearerUser(request);
    wallet.balances[caller] = wallet.balanceOf(caller) - cost;
}

// Reads the balance at the moment of the call, so it belongs after spend(). Called earlier, it
// would report the amount before the charge.
QJsonObject purchase(FakeService& service, const Request& request, const QJsonObject& theme, qint64 spent) {
    return QJsonObject{
        {"theme"_L1, theme}, {"credits_spent"_L1, spent}, {"new_balance"_L1, balanceOf(service, request)}};
}

// Works on the caller's copy of the theme, which must already have its id and must be put into the
// custom list afterwards. The old texture goes away so that a pending theme does not show earlier
// art.
void startPainting(DiceState& s, QJsonObject& theme) {
    theme.insert("art_status"_L1, u"pending"_s);
    theme.remove("texture_url"_L1);
    // Sets how many fetches will still answer pending. The count is kept beside the theme and not
    // inside it, so clients do not see it.
    s.fetchesLeft[theme.value("id"_L1).toString()] = s.pendingFetches;
}

// Painting moves on by being fetched and not by time. With a count of 2, the first two fetches
// answer pending and the third answers ready with a texture. Built-in themes are returned as they
// are.
Reply getTheme(FakeService& service, const Request& request) {
    DiceState& s = service.state<DiceState>();
    const QString id = request.param(u"id"_s);
    const qsizetype i = indexOf(s.custom, id);
    if (i < 0) {
        const qsizetype b = indexOf(s.builtin, id);
        return b < 0 ? refusal(404, u"Theme not found"_s) : Reply::json(s.builtin.at(b).toObject());
    }
    QJsonObject t = s.custom.at(i).toObject();
    if (t.value("art_status"_L1) == QJsonValue(u"pending"_s)) {
        // An id without an entry starts at 0, so such a theme is ready on this very fetch.
        int& left = s.fetchesLeft[id];
        if (left > 0) {
            --left;
        } else {
            t.insert("art_status"_L1, u"ready"_s);
            t.insert("texture_url"_L1, diceArtPath(u"painted-%1.png"_s.arg(QString::number(qHash(id), 16))));
            // The theme above is a copy, so without this line the next fetch would find it pending
            // again.
            s.custom[i] = t;
            s.fetchesLeft.erase(id);
        }
    }
    return Reply::json(t);
}

// Refuses in a fixed order: empty prompt, full list, then too few credits. Payment comes last so
// that a request refused for another reason costs nothing and leaves a scripted refusal unused.
Reply createTheme(FakeService& service, const Request& request) {
    DiceState& s = service.state<DiceState>();
    const QString prompt =
        request.jsonObject().value_or(QJsonObject()).value("prompt"_L1).toString().trimmed();
    if (prompt.isEmpty()) {
        return refusal(400, u"Describe your dice first."_s);
    }
    if (paintedCount(s) >= s.maxCustom) {
        return refusal(409, u"You have the maximum number of dice themes."_s);
    }
    if (!canPay(service, request, s.costCredits)) {
        return refusal(402, u"Not enough credits."_s);
    }
    spend(service, request, s.costCredits);
    // Braced lists are evaluated from left to right, so the seed sees the counter after the id has
    // raised it. When nextId is 5, the id is custom:5 and the seed is 6 * 7919 = 47514.
    QJsonObject t{{"id"_L1, u"custom:%1"_s.arg(s.nextId++)},
                  {"name"_L1, prompt.left(24)},
                  {"body"_L1, u"#5a3d8a"_s},
                  {"pip"_L1, u"#f4f0ff"_s},
                  {"pattern"_L1, u"nebula"_s},
                  {"finish"_L1, u"gloss"_s},
                  {"seed"_L1, s.nextId * 7919},
                  {"custom"_L1, true},
                  {"prompt"_L1, prompt}};
    // Must run before the append, because the list stores a copy.
    startPainting(s, t);
    s.custom.append(t);
    return Reply::json(purchase(service, request, t, s.costCredits), 201);
}

Reply uploadTheme(FakeService& service, const Request& request) {
    DiceState& s = service.state<DiceState>();
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    const QByteArray picture = QByteArray::fromBase64(body.value("image_base64"_L1).toString().toLatin1());
    // Text that is missing and text that decodes to no bytes both end here. The picture's format
    // is not examined.
    if (picture.isEmpty()) {
        return refusal(400, u"That picture can't be used."_s);
    }
    if (paintedCount(s) >= s.maxCustom) {
        return refusal(409, u"You have the maximum number of dice."_s);
    }
    if (!canPay(service, request, s.uploadCostCredits)) {
        return refusal(402, u"Not enough credits."_s);
    }
    spend(service, request, s.uploadCostCredits);
    // Id and file take their numbers on either side of the increment. When nextId is 5, they are
    // custom:5 and upload-6.png.
    const QString id = u"custom:%1"_s.arg(s.nextId++);
    const QString file = u"upload-%1.png"_s.arg(s.nextId);
    // Held as base64 text because the uploads are saved as JSON, which has no type for raw bytes.
    s.uploads.insert(file, QString::fromLatin1(picture.toBase64()));
    // Nothing is painted for an upload, so it is ready at once and gets no fetch count. "My dice"
    // is used when the name is missing or is not a string.
    const QJsonObject t{{"id"_L1, id},
                        {"name"_L1, body.value("name"_L1).toString(u"My dice"_s)},
                        {"body"_L1, u"#e8e2d4"_s},
                        {"custom"_L1, true},
                        {"origin"_L1, u"uploaded"_s},
                        {"art_status"_L1, u"ready"_s},
                        {"texture_url"_L1, diceArtPath(file)}};
    s.custom.append(t);
    return Reply::json(purchase(service, request, t, s.uploadCostCredits), 201);
}

// Looks in the custom list only, so a built-in id gets 404. Edits go into a copy that is stored at
// the end, which means a refused name leaves the whole theme unchanged.
Reply updateTheme(FakeService& service, const Request& request) {
    DiceState& s = service.state<DiceState>();
    const qsizetype i = indexOf(s.custom, request.param(u"id"_s));
    if (i < 0) {
        return refusal(404, u"Theme not found"_s);
    }
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    QJsonObject t = s.custom.at(i).toObject();
    if (body.contains("name"_L1)) {
        const QString name = body.value("name"_L1).toString().trimmed();
        if (name.isEmpty()) {
            return refusal(400, u"Give your dice a name."_s);
        }
        t.insert("name"_L1, name);
    }
    // Keys that the request leaves out keep their present value.
    for (QLatin1StringView key : {"finish"_L1, "glyph"_L1}) {
        if (body.contains(key)) {
            t.insert(key, body.value(key));
        }
    }
    // Tested first, because a request with "auto" contains the key too and would otherwise be
    // stored as an ink. It puts back the fixed dark ink and drops the mark for a chosen one, which
    // any other value sets.
    if (body.value("pip"_L1) == QJsonValue(u"auto"_s)) {
        t.insert("pip"_L1, u"#1a1a1a"_s);
        t.remove("custom_ink"_L1);
    } else if (body.contains("pip"_L1)) {
        t.insert("pip"_L1, body.value("pip"_L1));
        t.insert("custom_ink"_L1, true);
    }
    s.custom[i] = t;
    return Reply::json(t);
}

Reply regenerateTheme(FakeService& service, const Request& request) {
    DiceState& s = service.state<DiceState>();
    const qsizetype i = indexOf(s.custom, request.param(u"id"_s));
    if (i < 0) {
        return refusal(404, u"Theme not found"_s);
    }
    QJsonObject t = s.custom.at(i).toObject();
    // Comes before the payment, so a second request during painting is not charged.
    if (t.value("art_status"_L1) == QJsonValue(u"pending"_s)) {
        return refusal(409, u"These dice are already being painted."_s);
    }
    if (!canPay(service, request, s.regenerateCostCredits)) {
        return refusal(402, u"Not enough credits."_s);
    }
    spend(service, request, s.regenerateCostCredits);
    startPainting(s, t);
    // Raises the seed by one, for example from 47514 to 47515. An uploaded theme has no seed,
    // which reads as 0 and becomes 1.
    t.insert("seed"_L1, t.value("seed"_L1).toInteger() + 1);
    // The answer is the bare theme, without the spent amount and new balance that createTheme()
    // reports.
    s.custom[i] = t;
    return Reply::json(t);
}

Reply deleteTheme(FakeService& service, const Request& request) {
    DiceState& s = service.state<DiceState>();
    const QString id = request.param(u"id"_s);
    // Custom themes are searched before built-in ones. Erasing the fetch count does nothing when
    // the theme has none.
    if (const qsizetype i = indexOf(s.custom, id); i >= 0) {
        s.custom.removeAt(i);
        s.fetchesLeft.erase(id);
        // The two kinds answer differently: a set's theme returns a JSON body with its id, others
        // an empty 204. Ownership of the set stays, so buySet() can bring the theme back.
        return id.startsWith(u"custom:set-"_s) ? Reply::json(QJsonObject{{"deleted"_L1, id}})
                                               : Reply::empty(204);
    }
    // A removed starter can return through restoreStarters(). The other built-ins are not brought
    // back by it.
    if (const qsizetype b = indexOf(s.builtin, id); b >= 0) {
        s.builtin.removeAt(b);
        return Reply::empty(204);
    }
    return refusal(404, u"Theme not found"_s);
}

Reply restoreStarters(FakeService& service) {
    DiceState& s = service.state<DiceState>();
    // The starters first, in their order, then the other built-ins as they were.
    QJsonArray restored = starters();
    for (const QJsonValue& t : s.builtin) {
        // Skips starters that were still present, so none is listed twice. From [ruby, emerald]
        // the result is classic-ivory, obsidian, ruby, emerald.
        if (indexOf(restored, t.toObject().value("id"_L1).toString()) < 0) {
            restored.append(t);
        }
    }
    s.builtin = restored;
    return Reply::json(catalogue(s));
}

// Handles three cases: a new set is paid for, an owned set with its theme in the list is refused,
// and an owned set whose theme was deleted is given again. Bought themes are not held to
// maxCustom.
Reply buySet(FakeService& service, const Request& request) {
    DiceState& s = service.state<DiceState>();
    const QString id = request.param(u"id"_s);
    const qsizetype i = indexOf(s.sets, id);
    if (i < 0) {
        return refusal(404, u"That set is not for sale."_s);
    }
    const QJsonObject set = s.sets.at(i).toObject();
    if (s.ownedSets.contains(id)) {
        const QJsonObject owned = set.value("theme"_L1).toObject();
        // Set and theme have separate ids, such as "storm" and "custom:set-storm". Ownership is
        // checked with the first, presence in the list with the second.
        if (indexOf(s.custom, owned.value("id"_L1).toString()) >= 0) {
            return refusal(409, u"You own that set already."_s);
        }
        // Bought before and hidden since: it comes back at no cost.
        s.custom.append(owned);
        return Reply::json(purchase(service, request, owned, 0));
    }
    // A set without a whole number as its cost is sold for 25.
    const int cost = set.value("cost_credits"_L1).toInt(25);
    if (!canPay(service, request, cost)) {
        return refusal(402, u"Not enough credits."_s);
    }
    spend(service, request, cost);
    s.ownedSets.append(id);
    const QJsonObject t = set.value("theme"_L1).toObject();
    s.custom.append(t);
    return Reply::json(purchase(service, request, t, cost));
}

// Saves the themes, ownership and counters. Sets, prices, limits and the scripted refusals are not
// part of it. An unset balance is written as null, which keeps it apart from a balance of 0.
QJsonObject diceToJson(const DiceState& s) {
    QJsonObject painting;
    for (const auto& [id, left] : s.fetchesLeft) {
        painting.insert(id, left);
    }
    return {{"builtin"_L1, s.builtin},      {"custom"_L1, s.custom},
            {"owned_sets"_L1, s.ownedSets}, {"balance"_L1, s.balance ? QJsonValue(*s.balance) : QJsonValue()},
            {"painting"_L1, painting},      {"next_id"_L1, s.nextId},
            {"rolls"_L1, s.rolls},          {"flips"_L1, s.flips},
            {"games"_L1, s.games},          {"uploads"_L1, s.uploads}};
}

void diceFromJson(DiceState& s, const QJsonObject& json) {
    // An empty saved list still counts, so built-ins that were all deleted stay deleted. Without
    // the key, the list from the constructor remains.
    if (json.value("builtin"_L1).isArray()) {
        s.builtin = json.value("builtin"_L1).toArray();
    }
    // Unlike the built-ins, these are replaced outright, and a missing key leaves them empty.
    s.custom = json.value("custom"_L1).toArray();
    s.ownedSets = json.value("owned_sets"_L1).toArray();
    // JSON has one number type, so this is true for whole numbers too. Null fails the test and
    // leaves the wallet in use.
    if (json.value("balance"_L1).isDouble()) {
        s.balance = json.value("balance"_L1).toInteger();
    }
    const QJsonObject painting = json.value("painting"_L1).toObject();
    for (auto it = painting.constBegin(); it != painting.constEnd(); ++it) {
        s.fetchesLeft[it.key()] = it.value().toInt();
    }
    // Takes the higher of the two, so a missing or low saved value cannot move the counter back to
    // ids already used.
    s.nextId = std::max(s.nextId, json.value("next_id"_L1).toInt());
    s.rolls = json.value("rolls"_L1).toInt();
    s.flips = json.value("flips"_L1).toInt();
    s.games = json.value("games"_L1).toInt();
    s.uploads = json.value("uploads"_L1).toObject();
}

}  // namespace

void seedDice(FakeService& service, const QJsonObject& seed) {
    DiceState& s = service.state<DiceState>();
    for (const QJsonValue& t : seed.value("custom"_L1).toArray()) {
        // Compared by id, so seeding twice does not double a theme and a theme already in the list
        // keeps its edits.
        if (indexOf(s.custom, t.toObject().value("id"_L1).toString()) < 0) {
            s.custom.append(t);
        }
    }
    // Marks the set as owned without adding its theme. If the theme is not in the list, buySet()
    // then hands it over at no cost.
    for (const QJsonValue& id : seed.value("owned_sets"_L1).toArray()) {
        if (!s.ownedSets.contains(id)) {
            s.ownedSets.append(id);
        }
    }
    service.stateChanged();
}

DiceState::DiceState() {
    // Placed first so that a new state has the same order that restoreStarters() produces.
    builtin = starters();
    for (const QJsonObject& t : {theme("emerald", "Emerald", "#12603f", "#04301d", "#e6fff2", "#3fa377",
                                       "crystal", "glass", "numerals", 14891549),
                                 theme("sapphire-frost", "Sapphire Frost", "#1b3f7a", "#0a1c3d", "#eaf3ff",
                                       "#6f9ede", "frost", "glass", "numerals", 95393297),
                                 theme("arcane-runes", "Arcane Runes", "#3a2c62", "#191233", "#d8c7ff",
                                       "#7d64c4", "runes", "matte", "runic", 170697952),
                                 theme("golden-dragon", "Golden Dragon", "#b8860b", "#6b4a05", "#fff6d8",
                                       "#e8c25c", "scales", "metallic", "runic", 101569702),
                                 theme("void-nebula", "Void Nebula", "#2a1a4a", "#080414", "#ffe9ff",
                                       "#8a5cd8", "nebula", "gloss", "numerals", 243377417),
                                 theme("old-bone", "Old Bone", "#ddd2b8", "#a8987a", "#3d3123", "#8f8064",
                                       "wood", "matte", "pips", 11554355),
                                 theme("ember", "Ember", "#7a2410", "#2e0b04", "#ffd9a8", "#d5622a", "flame",
                                       "gloss", "numerals", 238752261)}) {
        builtin.append(t);
    }
    // The "custom:set-" prefix is needed in the three themes below: paintedCount() uses it to
    // leave them out of the limit, and deleteTheme() uses it to choose its answer.
    QJsonObject storm = theme("custom:set-storm", "Storm Caller", "#2f3d4f", "#121a24", "#e6f4ff", "#7fb2e5",
                              "lightning", "metallic", "numerals", 5550123);
    // Overwrites the false that theme() wrote, since the theme joins the custom list once bought.
    storm.insert("custom"_L1, true);
    QJsonObject reef = theme("custom:set-reef", "Coral Reef", "#f27f6b", "#b8433a", "#fff4e8", "#ffb59f",
                             "swirl", "glass", "pips", 7310044);
    reef.insert("custom"_L1, true);
    QJsonObject meadow = theme("custom:set-meadow", "Spring Meadow", "#7fb069", "#3d6b35", "#fffbe6",
                               "#c9e4a7", "clouds", "matte", "numerals", 4410217);
    meadow.insert("custom"_L1, true);
    // Each set carries its whole theme, which buySet() copies into the custom list. Later edits
    // change that copy, so a theme deleted and claimed again comes back in its first form.
    sets = QJsonArray{
        QJsonObject{{"id"_L1, u"storm"_s},
                    {"name"_L1, u"Storm Caller"_s},
                    {"theme"_L1, storm},
                    {"cost_credits"_L1, 30}},
        QJsonObject{
            {"id"_L1, u"reef"_s}, {"name"_L1, u"Coral Reef"_s}, {"theme"_L1, reef}, {"cost_credits"_L1, 25}},
        QJsonObject{{"id"_L1, u"meadow"_s},
                    {"name"_L1, u"Spring Meadow"_s},
                    {"theme"_L1, meadow},
                    {"cost_credits"_L1, 20}}};
}

// Registers the saved state and then the routes. The handlers hold the service by reference and
// read the state anew on each request.
void addDiceRoutes(FakeService& service) {
    service.persist<DiceState>(u"dice"_s, diceToJson, diceFromJson);
    const QString themes = base::chat + "/dice/themes"_L1;
    service.route(u"GET"_s, themes,
                  [&service](const Request&) { return Reply::json(catalogue(service.state<DiceState>())); });
    service.route(u"POST"_s, themes, [&service](const Request& r) { return createTheme(service, r); });
    service.route(u"GET"_s, themes + "/<id>"_L1,
                  [&service](const Request& r) { return getTheme(service, r); });
    service.route(u"PATCH"_s, themes + "/<id>"_L1,
                  [&service](const Request& r) { return updateTheme(service, r); });
    service.route(u"DELETE"_s, themes + "/<id>"_L1,
                  [&service](const Request& r) { return deleteTheme(service, r); });
    // No POST route here takes a bare <id>, so the fixed names "upload" and "restore-starters" do
    // not compete with a theme id.
    service.route(u"POST"_s, themes + "/upload"_L1,
                  [&service](const Request& r) { return uploadTheme(service, r); });
    service.route(u"POST"_s, themes + "/restore-starters"_L1,
                  [&service](const Request&) { return restoreStarters(service); });
    service.route(u"POST"_s, themes + "/<id>/regenerate"_L1,
                  [&service](const Request& r) { return regenerateTheme(service, r); });
    // The <id> is that of the set, such as "storm", and not that of the theme it contains.
    service.route(u"POST"_s, base::chat + "/dice/sets/<id>/buy"_L1,
                  [&service](const Request& r) { return buySet(service, r); });
}

}  // namespace zt::fake
