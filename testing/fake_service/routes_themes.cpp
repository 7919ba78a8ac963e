// The stand-in's app themes on the credits interface (themes_state.h).

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/themes_state.h"
#include "testing/fake_service/world.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// Walks the offers in order, so the first offer with this id sets the price. An empty result means
// the theme has no offer, which unlockTheme answers with 404.
std::optional<int> priceOf(const ThemesState& state, const QString& id) {
    for (const QJsonValue& offer : state.offers) {
        if (offer.toObject().value("id"_L1).toString() == id) {
            return offer.toObject().value("credits"_L1).toInt();
        }
    }
    return std::nullopt;
}

Reply unlockTheme(FakeService& service, const Request& request) {
    ThemesState& state = service.state<ThemesState>();
    CosmeticsState& wallet = service.state<CosmeticsState>();
    // A non-zero unlockStatus is sent back as the HTTP status with an empty object, before the
    // caller, price or balance is looked at, so such a request changes nothing.
    if (state.unlockStatus != 0) {
        return Reply::json(QJsonObject(), state.unlockStatus);
    }
    const QString user = tokenUser(request);
    const QString id = request.param(u"id"_s);
    const std::optional<int> price = priceOf(state, id);
    if (!price) {
        return Reply::error(404, u"This theme isn't for sale"_s, u"not_for_sale"_s);
    }
    // The index operator creates an empty list for a user without one, so even an unlock refused
    // below can leave an entry that themesToJson writes as an empty array.
    QStringList& owned = state.owned[user];
    // Ownership is tested before the balance, so a repeated unlock answers 409 even when the
    // wallet is now too small, and nothing is charged twice.
    if (owned.contains(id)) {
        return Reply::error(409, u"Already owned"_s, u"already_owned"_s);
    }
    const qint64 balance = wallet.balanceOf(user);
    // A balance equal to the price is enough: 300 credits buy a theme for 300 and leave 0.
    if (balance < *price) {
        return Reply::error(402, u"Not enough credits"_s, u"insufficient_credits"_s);
    }
    // Both writes wait until each check has passed, so a refusal never takes credits without
    // giving the theme.
    owned.append(id);
    wallet.balances[user] = balance - *price;
    service.stateChanged();
    return Reply::json(QJsonObject{{"owned"_L1, QJsonArray::fromStringList(owned)},
                                   {"new_balance"_L1, wallet.balances[user]},
                                   {"credits_spent"_L1, *price}});
}

QJsonObject themesToJson(const ThemesState& state) {
    QJsonObject owned;
    for (const auto& [user, ids] : state.owned) {
        owned.insert(user, QJsonArray::fromStringList(ids));
    }
    return {{"offers"_L1, state.offers}, {"owned"_L1, owned}};
}

// Replaces the offers as a whole, leaving none if the key is missing, but sets owned lists user by
// user, so users absent from the JSON keep what they have. The key names must match themesToJson.
void themesFromJson(ThemesState& state, const QJsonObject& json) {
    state.offers = json.value("offers"_L1).toArray();
    const QJsonObject owned = json.value("owned"_L1).toObject();
    for (auto it = owned.begin(); it != owned.end(); ++it) {
        QStringList ids;
        for (const QJsonValue& id : it.value().toArray()) {
            ids.append(id.toString());
        }
        state.owned[it.key()] = ids;
    }
}

}  // namespace

// Appends one offer per priced theme file, in file name order so that the list comes out the same
// on each run. Nothing removes earlier offers, so a second call would list them twice.
void seedThemes(FakeService& service) {
    ThemesState& state = service.state<ThemesState>();
    const QDir folder(QStringLiteral(ZT_FAKE_SERVICE_THEMES_DIR));
    for (const QString& name : folder.entryList({u"*.json"_s}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QJsonObject theme = QJsonDocument::fromJson(file.readAll()).object();
        const int price = theme.value("price"_L1).toInt();
        // An unparsable file gives an empty object, and a missing, non-numeric or fractional price
        // reads as 0, so both are passed over here, as are free themes.
        if (price > 0 && theme.value("id"_L1).isString()) {
            state.offers.append(QJsonObject{{"id"_L1, theme.value("id"_L1)}, {"credits"_L1, price}});
        }
    }
    service.stateChanged();
}

void addThemeRoutes(FakeService& service) {
    const QString base = QString(base::credits);
    service.route(u"GET"_s, base + "/themes"_L1, [&service](const Request& request) {
        const ThemesState& state = service.state<ThemesState>();
        const QString user = tokenUser(request);
        // Looks before it reads because the state is const here: a user who owns nothing gets an
        // empty list and no new entry.
        const QStringList owned = state.owned.count(user) ? state.owned.at(user) : QStringList();
        return Reply::json(QJsonObject{{"owned"_L1, QJsonArray::fromStringList(owned)},
                                       {"offers"_L1, state.offers},
                                       {"balance"_L1, service.state<CosmeticsState>().balanceOf(user)}});
    });
    service.route(u"POST"_s, base + "/themes/<id>/unlock"_L1,
                  [&service](const Request& request) { return unlockTheme(service, request); });
    service.persist<ThemesState>(u"themes"_s, themesToJson, themesFromJson);
}

}  // namespace zt::fake
