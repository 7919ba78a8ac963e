// The stand-in's cosmetics shop and balance on the credits interface (cosmetics_state.h).

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <cmath>

#include "testing/fake_service/appearance_state.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/service_clock.h"
#include "testing/fake_service/world.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs a small cosmetics shop from CosmeticsState: a list of offers, packs that group them at a
// discount, and each user's owned ids and credit balance. The shop answer prices every pack for
// the asking user, and the two unlock handlers check ownership, price and balance before they add
// items and take credits. Both reading and buying go through packPrice, so the quoted and the
// charged price share one formula. seedCosmetics fills the state from a catalogue file and adds
// the demo account's belongings. addCosmeticsRoutes sets up the paths and the saving.
std::optional<QJsonObject> offerOf(const CosmeticsState& state, const QString& id) {
    for (const QJsonValue& offer : state.offers) {
        if (offer.toObject().value("id"_L1).toString() == id) {
            return offer.toObject();
        }
    }
    return std::nullopt;
}

// An id without an offer costs 0, which looks the same as a free item. unlockItem therefore asks
// offerOf first, while in a pack such an item adds nothing to the price.
int priceOf(const CosmeticsState& state, const QString& id) {
    const std::optional<QJsonObject> offer = offerOf(state, id);
    return offer ? offer->value("credits"_L1).toInt() : 0;
}

// A pack's cost for one user: missing holds the ids not owned yet, single their sum at full price,
// price that sum after the discount, and all the discounted cost of the whole pack regardless of
// what is owned.
struct PackPrice {
    QStringList missing;
    int single = 0;
    int price = 0;
    int all = 0;
};

PackPrice packPrice(const CosmeticsState& state, const QJsonObject& pack, const QStringList& owned) {
    PackPrice p;
    const int discount = pack.value("discount_percent"_L1).toInt(30);
    int whole = 0;
    for (const QJsonValue& item : pack.value("items"_L1).toArray()) {
        const QString id = item.toString();
        whole += priceOf(state, id);
        if (!owned.contains(id)) {
            p.missing.append(id);
            p.single += priceOf(state, id);
        }
    }
    // Takes off the discount and rounds to the nearest multiple of 5 in whole numbers. The sum is
    // still in hundredths, so 500 stands for 5 credits and adding 250 rounds halves up. At 30
    // percent off 110: 70 * 110 + 250 = 7950, / 500 = 15, * 5 = 75. The division has to come
    // before the * 5, or the rounding is lost.
    p.price = ((100 - discount) * p.single + 250) / 500 * 5;
    p.all = ((100 - discount) * whole + 250) / 500 * 5;
    return p;
}

QJsonObject shopAnswer(const CosmeticsState& state, const QString& user) {
    // The state is const here, so a user without an entry is handled by count and at; a look at
    // the shop creates no record.
    const QStringList owned = state.owned.count(user) ? state.owned.at(user) : QStringList();
    QJsonArray packs;
    for (const QJsonValue& value : state.packs) {
        QJsonObject pack = value.toObject();
        const PackPrice p = packPrice(state, pack, owned);
        QJsonArray ownedHere;
        for (const QJsonValue& item : pack.value("items"_L1).toArray()) {
            if (owned.contains(item.toString())) {
                ownedHere.append(item);
            }
        }
        pack.insert("owned"_L1, ownedHere);
        pack.insert("credits_single"_L1, p.single);
        pack.insert("credits"_L1, p.price);
        pack.insert("credits_all"_L1, p.all);
        packs.append(pack);
    }
    return {{"shop"_L1, state.shopOpen},
            {"offers"_L1, state.offers},
            {"packs"_L1, packs},
            {"owned"_L1, QJsonArray::fromStringList(owned)},
            {"balance"_L1, state.balanceOf(user)}};
}

// Checks in order that the item is on sale (404), not owned yet (409) and affordable (402), and
// changes nothing before all three pass. A balance equal to the price is enough and ends at 0.
Reply unlockItem(FakeService& service, const Request& request) {
    CosmeticsState& state = service.state<CosmeticsState>();
    const QString user = tokenUser(request);
    const QString id = request.param(u"id"_s);
    if (!offerOf(state, id)) {
        return Reply::error(404, u"This isn't on sale any more."_s, u"not_for_sale"_s);
    }
    QStringList& owned = state.owned[user];
    if (owned.contains(id)) {
        return Reply::error(409, u"Already owned"_s, u"already_owned"_s);
    }
    const int price = priceOf(state, id);
    const qint64 balance = state.balanceOf(user);
    if (balance < price) {
        return Reply::error(402, u"Not enough credits"_s, u"insufficient_credits"_s);
    }
    owned.append(id);
    state.balances[user] = balance - price;
    // Called after both the item and the balance have changed, so the state it reports is
    // complete.
    service.stateChanged();
    return Reply::json(QJsonObject{{"owned"_L1, QJsonArray::fromStringList(owned)},
                                   {"new_balance"_L1, state.balances[user]},
                                   {"credits_spent"_L1, price}});
}

// Sells the part of a pack the user lacks. The client sends the price it showed as expected_cost,
// and the sale goes through only if this matches the cost worked out now.
Reply unlockPack(FakeService& service, const Request& request) {
    CosmeticsState& state = service.state<CosmeticsState>();
    const QString user = tokenUser(request);
    const QString packId = request.param(u"id"_s);
    QJsonObject pack;
    for (const QJsonValue& value : state.packs) {
        if (value.toObject().value("id"_L1).toString() == packId) {
            pack = value.toObject();
        }
    }
    if (pack.isEmpty()) {
        return Reply::error(404, u"This pack isn't on sale any more."_s, u"not_for_sale"_s);
    }
    QStringList& owned = state.owned[user];
    const PackPrice p = packPrice(state, pack, owned);
    // A test switch: the same price_changed refusal as below but without the credits field, so a
    // client can be tried on an answer that names no new price.
    if (state.priceChangedWithoutCredits) {
        return Reply::json(QJsonObject{{"error"_L1, u"The price changed"_s}, {"code"_L1, u"price_changed"_s}},
                           409);
    }
    if (p.missing.isEmpty()) {
        return Reply::error(409, u"Nothing missing"_s, u"nothing_missing"_s);
    }
    const std::optional<QJsonObject> body = request.jsonObject();
    // A missing body, or an expected_cost that is missing or not a number, fails as a changed
    // price, since -1 matches no normal cost. The surcharge is not in the shop answer: at a shown
    // price of 75 and a surcharge of 10, sending 75 gets a 409 with credits 85, and sending 85
    // passes.
    if (!body || body->value("expected_cost"_L1).toInt(-1) != p.price + state.packSurcharge) {
        return Reply::json(QJsonObject{{"error"_L1, u"The price changed"_s},
                                       {"code"_L1, u"price_changed"_s},
                                       {"credits"_L1, p.price + state.packSurcharge}},
                           409);
    }
    const qint64 balance = state.balanceOf(user);
    const int cost = p.price + state.packSurcharge;
    if (balance < cost) {
        return Reply::error(402, u"Not enough credits"_s, u"insufficient_credits"_s);
    }
    // The missing list was worked out before this line, so it still names just the new items when
    // it is returned as granted.
    owned.append(p.missing);
    state.balances[user] = balance - cost;
    service.stateChanged();
    return Reply::json(QJsonObject{{"owned"_L1, QJsonArray::fromStringList(owned)},
                                   {"granted"_L1, QJsonArray::fromStringList(p.missing)},
                                   {"new_balance"_L1, state.balances[user]},
                                   {"credits_spent"_L1, cost}});
}

// The offers and packs are saved along with what users own. The surcharge and the price_changed
// switch are left out, so they do not carry over to the next run.
QJsonObject cosmeticsToJson(const CosmeticsState& state) {
    QJsonObject owned;
    for (const auto& [user, ids] : state.owned) {
        owned.insert(user, QJsonArray::fromStringList(ids));
    }
    QJsonObject balances;
    for (const auto& [user, balance] : state.balances) {
        balances.insert(user, balance);
    }
    return {{"shop"_L1, state.shopOpen},
            {"offers"_L1, state.offers},
            {"packs"_L1, state.packs},
            {"owned"_L1, owned},
            {"balances"_L1, balances}};
}

// Offers and packs are replaced, so a save without them empties the shop, while a missing shop
// flag means open. Owned items and balances are set user by user.
void cosmeticsFromJson(CosmeticsState& state, const QJsonObject& json) {
    state.shopOpen = json.value("shop"_L1).toBool(true);
    state.offers = json.value("offers"_L1).toArray();
    state.packs = json.value("packs"_L1).toArray();
    const QJsonObject owned = json.value("owned"_L1).toObject();
    for (auto it = owned.begin(); it != owned.end(); ++it) {
        QStringList ids;
        for (const QJsonValue& id : it.value().toArray()) {
            ids.append(id.toString());
        }
        state.owned[it.key()] = ids;
    }
    const QJsonObject balances = json.value("balances"_L1).toObject();
    for (auto it = balances.begin(); it != balances.end(); ++it) {
        // Read as a double because toInt would give 0 for a balance beyond the int range; whole
        // numbers stay exact up to 2^53.
        state.balances[it.key()] = qint64(it.value().toDouble());
    }
}

}  // namespace

// Appends its offers and packs, so it expects a state that has none yet; a second run would list
// everything twice.
void seedCosmetics(FakeService& service) {
    CosmeticsState& state = service.state<CosmeticsState>();
    // Days relative to the service's today, so the shop always has new and seasonal pieces.
    const QDate today = QDateTime::fromSecsSinceEpoch(service.state<ServiceClock>().nowSeconds()).date();
    // Gives a date as year-month-day text, counted from today: day(20) lies twenty days ahead and
    // day(-5) five days back.
    const auto day = [&today](int offset) { return today.addDays(offset).toString(Qt::ISODate); };
    const QStringList seasonal{u"border.holly"_s, u"bubble.snowcap"_s, u"nameplate.glacier"_s,
                               u"avatar.antlers"_s};
    const QStringList fresh{u"border.aurora"_s,  u"avatar.halo"_s,  u"bubble.starlit"_s,
                            u"card.starlight"_s, u"profile.snow"_s, u"nameplate.nebula"_s};
    const QStringList still{u"bubble.letter"_s, u"bubble.comic"_s, u"card.polaroid"_s,
                            u"nameplate.village"_s};
    QFile file(QStringLiteral(ZT_FAKE_SERVICE_COSMETICS_CATALOG));
    // If the catalogue can't be opened, seeding goes on without an error: the shop then has the
    // one offer added after this block, and the packs' items have no price.
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonArray items = QJsonDocument::fromJson(file.readAll()).object().value("items"_L1).toArray();
        int index = 0;
        for (const QJsonValue& value : items) {
            const QJsonObject item = value.toObject();
            const QString id = item.value("id"_L1).toString();
            // The owner count is made up from the position in the catalogue, so it looks scattered
            // but is the same on every run: the first item gets 0, the second 7919 % 1200 = 719,
            // the third 238.
            QJsonObject offer{{"id"_L1, id},
                              {"credits"_L1, item.value("price"_L1)},
                              {"kind"_L1, item.value("kind"_L1)},
                              {"name"_L1, item.value("name"_L1)},
                              {"owners"_L1, (index * 7919) % 1200}};
            ++index;
            if (seasonal.contains(id)) {
                offer.insert("until"_L1, day(20));
                offer.insert("added"_L1, day(-5));
            } else if (fresh.contains(id)) {
                // Spreads the arrival dates by place in the list, nine days apart: border.aurora
                // is added today, avatar.halo nine days ago and nameplate.nebula, the sixth, 45
                // days ago.
                offer.insert("added"_L1, day(-int(fresh.indexOf(id)) * 9));
            }
            if (still.contains(id)) {
                offer.insert("still"_L1, true);
            }
            state.offers.append(offer);
        }
    }
    // A picture item that only the shop knows: it reaches the catalogue as an offer.
    state.offers.append(QJsonObject{{"id"_L1, u"bubble.washi"_s},
                                    {"credits"_L1, 90},
                                    {"kind"_L1, u"bubble"_s},
                                    {"name"_L1, u"Washi Tape"_s},
                                    {"added"_L1, u"2026-12-01"_s}});
    state.packs.append(
        QJsonObject{{"id"_L1, u"pack.frost"_s},
                    {"name"_L1, u"Frost set"_s},
                    {"items"_L1, QJsonArray{u"border.frost"_s, u"bubble.frost"_s, u"card.frost"_s}},
                    {"discount_percent"_L1, 30}});
    // Shares bubble.frost with the frost set, so a user who has bought that set pays here for the
    // other three items alone.
    state.packs.append(QJsonObject{{"id"_L1, u"pack.christmas"_s},
                                   {"name"_L1, u"Winter Festival"_s},
                                   {"items"_L1, QJsonArray{u"border.holly"_s, u"avatar.antlers"_s,
                                                           u"nameplate.glacier"_s, u"bubble.frost"_s}},
                                   {"discount_percent"_L1, 35},
                                   {"until"_L1, day(20)}});
    state.packs.append(
        QJsonObject{{"id"_L1, u"pack.night"_s},
                    {"name"_L1, u"Night Sky"_s},
                    {"items"_L1, QJsonArray{u"border.galaxy"_s, u"avatar.moonglow"_s, u"profile.starfall"_s,
                                            u"nameplate.midnightsparks"_s}},
                    {"discount_percent"_L1, 30}});
    const DemoAccount& demo = service.state<DemoAccount>();
    if (demo.exists()) {
        state.owned[demo.userId] = {u"border.gold"_s, u"bubble.aqua"_s, u"nameplate.aurora"_s, u"font.bold"_s,
                                    u"frame.stars"_s};
        state.balances[demo.userId] = 500;
        // The demo account wears what it owns, with a banner and a bio.
        QJsonObject& look = service.state<AppearanceState>().byUserId[demo.userId];
        // A look that is already there is kept; the default is written only when the account has
        // none.
        if (look.isEmpty()) {
            look = QJsonObject{
                {"border"_L1, u"border.gold"_s},
                {"bubble"_L1, u"bubble.aqua"_s},
                {"nameplate"_L1, u"nameplate.aurora"_s},
                {"bio"_L1, u"Courier of the eastern roads. Ask me about maps."_s},
                {"banner_url"_L1, u"/files/seed/picture_dusk.png"_s},
                {"banner_framing"_L1, QJsonObject{{"x"_L1, 0.5}, {"y"_L1, 0.4}, {"zoom"_L1, 1.2}}}};
        }
    }
    service.stateChanged();
}

void addCosmeticsRoutes(FakeService& service) {
    const QString base = QString(base::credits);
    // The user comes from the request's token and not from the path, so the answer is for the
    // caller's own items and balance.
    service.route(u"GET"_s, base + "/cosmetics"_L1, [&service](const Request& request) {
        return Reply::json(shopAnswer(service.state<CosmeticsState>(), tokenUser(request)));
    });
    service.route(u"POST"_s, base + "/cosmetics/packs/<id>/unlock"_L1,
                  [&service](const Request& request) { return unlockPack(service, request); });
    service.route(u"POST"_s, base + "/cosmetics/<id>/unlock"_L1,
                  [&service](const Request& request) { return unlockItem(service, request); });
    service.route(u"GET"_s, base + "/balance"_L1, [&service](const Request& request) {
        return Reply::json(
            QJsonObject{{"balance"_L1, service.state<CosmeticsState>().balanceOf(tokenUser(request))}});
    });
    service.persist<CosmeticsState>(u"cosmetics"_s, cosmeticsToJson, cosmeticsFromJson);
}

}  // namespace zt::fake
