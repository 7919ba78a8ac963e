// The stand-in's slot pricing (slots_state.h) and the sticker interface's slot routes.

#include <QtMath>

#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/emojis_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/slots_state.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// Only a JSON number is read, with any fraction cut off; a missing key or a value of another type
// gives `fallback`.
qint64 number(const QJsonObject& report, QLatin1StringView key, qint64 fallback) {
    const QJsonValue v = report.value(key);
    return v.isDouble() ? qint64(v.toDouble()) : fallback;
}

}  // namespace

// Sums a rising series in closed form, the first pack at the current price and each further one a
// step dearer. With a cost of 100 and a step of 10, three packs are 300 + 10 * 3 * 2 / 2 = 330,
// that is 100 + 110 + 120.
qint64 slotPacksCost(const QJsonObject& report, int packs) {
    if (packs <= 0) {
        return 0;
    }
    const qint64 cost = number(report, "pack_cost_credits"_L1, 0);
    const qint64 step = number(report, "price_step"_L1, 0);
    return packs * cost + step * packs * (packs - 1) / 2;
}

// `report` and `balance` are changed in place. A refusal leaves the balance alone, and the report
// too unless a prepared change was waiting for this `kind`.
Reply buySlotPacks(SlotsState& slots, const QString& kind, QJsonObject& report, qint64& balance,
                   const Request& request) {
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    const int packs = body.value("packs"_L1).toInt();
    if (packs < 1) {
        return Reply::error(400, u"Buy at least one pack"_s, u"invalid_request"_s);
    }
    // A prepared change is merged into the report and answered with 409, with nothing sold. It is
    // erased at once, so it meets one attempt and a retry is judged by the new values.
    if (auto change = slots.changeBeforeBuy.find(kind); change != slots.changeBeforeBuy.end()) {
        for (auto it = change->second.begin(); it != change->second.end(); ++it) {
            report.insert(it.key(), it.value());
        }
        slots.changeBeforeBuy.erase(change);
        return Reply::json(QJsonObject{{"error"_L1, u"This limit changed"_s}}, 409);
    }
    const qint64 limit = number(report, "limit"_L1, 0);
    const qint64 max = number(report, "max"_L1, 0);
    const qint64 packSize = std::max<qint64>(1, number(report, "pack_size"_L1, 1));
    const bool stepped = report.contains("packs_left"_L1);
    // Without "packs_left" the count comes from the room below the maximum, rounded up: limit 45,
    // max 100 and packs of 10 give (55 + 9) / 10 = 6, the last one partial.
    const qint64 left = stepped ? std::max<qint64>(0, number(report, "packs_left"_L1, 0))
                                : (limit < max ? (max - limit + packSize - 1) / packSize : 0);
    if (limit >= max || left == 0) {
        return Reply::json(QJsonObject{{"error"_L1, u"You're at the maximum"_s}}, 409);
    }
    // The price is checked for the packs asked for, even if fewer can be sold. A missing
    // "expected_cost" reads as -1 and so never matches a price of zero or more.
    if (body.value("expected_cost"_L1).toInteger(-1) != slotPacksCost(report, packs)) {
        return Reply::json(
            QJsonObject{{"error"_L1, u"The price changed"_s}, {"credits"_L1, slotPacksCost(report, packs)}},
            409);
    }
    // The copy must be taken before the report changes, since answeredSlotReport replays it; the
    // 402 branch drops it again.
    if (slots.staleReadsAfterBuy.count(kind) > 0) {
        slots.beforeBuy[kind] = report;
    }
    // Only what fits below the maximum is sold and charged.
    const qint64 added = std::min<qint64>(qint64(std::min<qint64>(packs, left)) * packSize, max - limit);
    // A partial last pack counts as a whole one: 15 slots of room with packs of 10 are 2 packs
    // charged, 15 slots added.
    const int bought = int((added + packSize - 1) / packSize);
    const qint64 charged = slotPacksCost(report, bought);
    if (balance < charged) {
        slots.beforeBuy.erase(kind);
        return Reply::json(QJsonObject{{"error"_L1, u"Not enough credits"_s}, {"credits"_L1, balance}}, 402);
    }
    balance -= charged;
    report.insert("limit"_L1, limit + added);
    // Moves the price on to the next pack in the series: after three packs at 100, 110 and 120 it
    // stands at 130.
    report.insert("pack_cost_credits"_L1,
                  number(report, "pack_cost_credits"_L1, 0) + bought * number(report, "price_step"_L1, 0));
    if (stepped) {
        const qint64 rest = left - bought;
        if (rest < 1 && limit + added < max) {
            // The stepped packs are sold out: further packs cost the last price paid.
            report.insert("pack_cost_credits"_L1,
                          number(report, "pack_cost_credits"_L1, 0) - number(report, "price_step"_L1, 0));
            // With a zero step and no "packs_left", later purchases cost a flat price and are
            // bounded by the maximum alone.
            report.insert("price_step"_L1, 0);
            report.remove("packs_left"_L1);
        } else {
            report.insert("packs_left"_L1, std::max<qint64>(0, rest));
        }
    }
    return Reply::json(QJsonObject{{"limit"_L1, limit + added},
                                   {"added"_L1, added},
                                   {"credits_spent"_L1, charged},
                                   {"new_balance"_L1, balance}},
                       201);
}

// Replays the report from before a purchase for a set number of reads, with "used" kept current.
QJsonObject answeredSlotReport(SlotsState& slots, const QString& kind, QJsonObject current) {
    const auto stale = slots.beforeBuy.find(kind);
    const auto reads = slots.staleReadsAfterBuy.find(kind);
    if (stale == slots.beforeBuy.end() || reads == slots.staleReadsAfterBuy.end() || reads->second < 1) {
        return current;
    }
    QJsonObject answer = stale->second;
    answer.insert("used"_L1, current.value("used"_L1));
    // The last stale read erases the counter too, so later purchases keep no copy until a new
    // count is set.
    if (--reads->second < 1) {
        slots.staleReadsAfterBuy.erase(reads);
        slots.beforeBuy.erase(stale);
    }
    return answer;
}

void addSlotRoutes(FakeService& service) {
    const QString path = base::sticker + "/emojis/slots"_L1;
    // The report counts the caller's own emojis as used.
    service.route(u"GET"_s, path, [&service](const Request& request) {
        // This is a copy, so the caller's "used" never enters the stored report.
        QJsonObject report = service.state<SlotsState>().emojis;
        report.insert("used"_L1, service.state<EmojisState>().ownedBy(bearerUser(request)));
        return Reply::json(answeredSlotReport(service.state<SlotsState>(), u"emojis"_s, report));
    });
    service.route(u"POST"_s, path, [&service](const Request& request) {
        CosmeticsState& wallet = service.state<CosmeticsState>();
        const QString caller = bearerUser(request);
        qint64 balance = wallet.balanceOf(caller);
        SlotsState& slots = service.state<SlotsState>();
        Reply reply = buySlotPacks(slots, u"emojis"_s, slots.emojis, balance, request);
        // buySlotPacks worked on a local balance, so the charge takes effect only here.
        wallet.balances[caller] = balance;
        return reply;
    });
    // Only the emojis report is saved, not prepared changes or stale reads; a saved value that is
    // no object leaves the current report in place.
    service.persist<SlotsState>(
        u"slots"_s,
        [](const SlotsState& s) {
            return QJsonObject{{"emojis"_L1, s.emojis}};
        },
        [](SlotsState& s, const QJsonObject& json) {
            if (json.value("emojis"_L1).isObject()) {
                s.emojis = json.value("emojis"_L1).toObject();
            }
        });
}

}  // namespace zt::fake
