/*
 * Sells credit packs in three ways that end in the same place: a checkout polled by the client, a
 * local page with a pay button, and a store receipt. Sessions, receipts and transactions live in
 * CreditsState, while the balances sit in CosmeticsState, so both states change with a purchase. A
 * checkout starts with a POST that stores a session, and credit() pays it out once, whether a poll
 * or the page reaches it first. The price list depends on whether a first purchase was made, so a
 * product has to be looked up before that flag is set.
 */
#include <QJsonDocument>
#include <QUrl>

#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/credits_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/service_clock.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// One row of the price list, with base and bonus counted in credits. The price is text because it
// goes into the answer as written, with no rounding.
struct Pack {
    const char* id;
    qint64 base;
    qint64 bonus;
    const char* price;
};

// Clients get the packs in this order. The id "credits_100" is also compared by name in
// creditProducts(), so renaming it here alone would drop the first purchase bonus.
constexpr Pack kPacks[] = {{"credits_100", 100, 0, "0.99"},
                           {"credits_300", 300, 30, "2.99"},
                           {"credits_500", 500, 75, "4.99"},
                           {"credits_1000", 1000, 200, "9.99"},
                           {"credits_5000", 5000, 1500, "39.99"}};

// Builds the product list afresh on each call, so the bonus found is the one that holds at this
// moment: 100 for credits_100 before the first purchase and 0 after it. An id that is not on the
// list gives nullopt.
std::optional<QJsonObject> productOf(const CreditsState& state, const QString& id) {
    for (const QJsonValue& product : creditProducts(state)) {
        if (product.toObject().value("productId"_L1).toString() == id) {
            return product.toObject();
        }
    }
    return std::nullopt;
}

// The account's balance after adding `amount`.
qint64 addCredits(FakeService& service, const QString& user, qint64 amount) {
    CosmeticsState& wallet = service.state<CosmeticsState>();
    const qint64 balance = wallet.balanceOf(user) + amount;
    wallet.balances[user] = balance;
    return balance;
}

// Takes the next number from nextId, which checkouts draw from too. Callers rebuild the new row's
// id as nextId - 1, so nothing may take a number between this call and their answer.
void addTransaction(FakeService& service, qint64 amount, qint64 balanceAfter, const QString& type,
                    const QString& description) {
    CreditsState& s = service.state<CreditsState>();
    const QJsonObject row{{"transaction_id"_L1, u"tx-%1"_s.arg(s.nextId++)},
                          {"amount"_L1, amount},
                          {"transaction_type"_L1, type},
                          {"description"_L1, description},
                          {"balance_after"_L1, balanceAfter},
                          {"balance_known"_L1, true},
                          {"created_at"_L1, service.state<ServiceClock>().nowSeconds()}};
    // The newest row goes to the front, because transactions() pages from index 0 onwards.
    s.transactions.prepend(row);
}

// Credits a paid session once and answers its purchase keys.
QJsonObject credit(FakeService& service, const QString& sessionId) {
    CreditsState& s = service.state<CreditsState>();
    // The index operator would create an empty session for an unknown id, so callers look the id
    // up first. The reference lets the changes below land in the stored session.
    QJsonObject& session = s.checkouts[sessionId];
    // Read before firstPurchaseDone is set below, or credits_100 would lose its bonus. The lookup
    // happens at payment and not at checkout: with two open sessions for credits_100, the first
    // one paid adds 200 and the second adds 100.
    const QJsonObject product =
        productOf(s, session.value("product_id"_L1).toString()).value_or(QJsonObject());
    const qint64 base = product.value("baseCredits"_L1).toInteger();
    const qint64 bonus = product.value("bonusCredits"_L1).toInteger();
    const bool first = !s.firstPurchaseDone;
    // The flag makes repeated calls harmless. Polling a paid session or posting the page again
    // skips this block and returns the stored result.
    if (!session.value("credited"_L1).toBool()) {
        session.insert("credited"_L1, true);
        const qint64 balance = addCredits(service, session.value("user"_L1).toString(), base + bonus);
        s.firstPurchaseDone = true;
        addTransaction(
            service, base + bonus, balance, u"purchase"_s,
            u"%1 credits [card] (%2)"_s.arg(base + bonus).arg(session.value("product_id"_L1).toString()));
        // Kept in the session so that later calls repeat the same keys. newBalance is therefore
        // the balance right after this purchase, even if credits were spent since.
        session.insert("result"_L1, QJsonObject{{"creditsAdded"_L1, base + bonus},
                                                {"bonusCredits"_L1, bonus},
                                                {"newBalance"_L1, balance},
                                                {"transactionId"_L1, u"tx-%1"_s.arg(s.nextId - 1)},
                                                {"firstPurchase"_L1, first}});
    }
    // Set on each call because the pay page arrives here with whatever status the script left.
    // Once it is paid, checkoutStatus() stops playing the script.
    session.insert("status"_L1, u"paid"_s);
    return session.value("result"_L1).toObject();
}

// Each poll plays one step of the session's script. With ["open", "paid"] the first poll answers
// open and leaves ["paid"], and the second answers paid and credits the account. With an empty
// script the status stays as it is until the page is paid.
Reply checkoutStatus(FakeService& service, const Request& request) {
    CreditsState& s = service.state<CreditsState>();
    const QString id = request.param(u"id"_s);
    auto found = s.checkouts.find(id);
    if (found == s.checkouts.end()) {
        return Reply::error(404, u"no such checkout"_s);
    }
    QJsonObject& session = found->second;
    QJsonArray script = session.value("script"_L1).toArray();
    // Paid is final: without this test a leftover script step could turn a session paid on the
    // page back to open.
    if (!script.isEmpty() && session.value("status"_L1).toString() != "paid"_L1) {
        session.insert("status"_L1, script.first().toString());
        // The last step stays in the script, so it is repeated on further polls instead of running
        // out.
        if (script.size() > 1) {
            script.removeFirst();
        }
        session.insert("script"_L1, script);
    }
    const QString status = session.value("status"_L1).toString();
    QJsonObject answer{{"status"_L1, status}};
    if (status == "paid"_L1) {
        // The purchase keys are merged beside the status, and they appear only in a paid answer.
        const QJsonObject result = credit(service, id);
        for (auto it = result.begin(); it != result.end(); ++it) {
            answer.insert(it.key(), it.value());
        }
    }
    return Reply::json(answer);
}

// Shows either the pay form or the closing text. The product id is escaped for HTML and the
// session id is percent-encoded for the form's path. That path is spelled out here while the route
// is built from base::credits, so the two must be changed together.
QByteArray payPage(const QString& sessionId, const QString& productId, bool paid) {
    const QString escaped = productId.toHtmlEscaped();
    const QString body =
        paid ? u"<p id=\"done\">Paid. You can go back to the app.</p>"_s
             : u"<form method=\"post\" action=\"/credits/checkout-page/%1/pay\"><button id=\"pay\" "
               "type=\"submit\">Pay</button></form>"_s.arg(
                   QString::fromLatin1(QUrl::toPercentEncoding(sessionId)));
    // Both values go into one arg() call, which fills the places in a single pass. With chained
    // calls a "%2" inside the product id would be taken for a place of its own.
    return (u"<!doctype html><html><head><meta charset=\"utf-8\"><title>Checkout</title></head><body>"
            "<h1>Local checkout</h1><p>%1</p>%2</body></html>"_s.arg(escaped, body))
        .toUtf8();
}

Reply transactions(FakeService& service, const Request& request) {
    const CreditsState& s = service.state<CreditsState>();
    // A limit that does not parse reads as 0 and becomes 1, and 100 becomes 30.
    const int limit = std::clamp(request.queryValue(u"limit"_s).toInt(), 1, 30);
    int offset = 0;
    const QString token = request.queryValue(u"next_token"_s);
    if (!token.isEmpty()) {
        // "p+<offset>/<limit>": a token with the characters that break a carelessly re-encoded query.
        if (!token.startsWith("p+"_L1) || !token.contains(u'/')) {
            return Reply::error(400, u"bad next_token"_s);
        }
        // In "p+20/10" the slash is at index 4, so two characters from index 2 give 20. The part
        // after the slash is not read back; the page size comes from this request's own limit.
        offset = token.mid(2, token.indexOf(u'/') - 2).toInt();
    }
    QJsonArray page;
    for (int i = offset; i < s.transactions.size() && page.size() < limit; ++i) {
        page.append(s.transactions.at(i));
    }
    QJsonObject answer{{"transactions"_L1, page}};
    // A token is sent just while rows remain. With 25 rows and a limit of 10 the pages end with
    // p+10/10, then p+20/10, then no token, since 20 + 5 is not below 25.
    if (offset + page.size() < s.transactions.size()) {
        answer.insert("next_token"_L1, u"p+%1/%2"_s.arg(offset + page.size()).arg(limit));
    }
    return Reply::json(answer);
}

// Saves what purchases change. The settings that steer answers, such as cardAvailable,
// verifyStatus and checkoutScript, are left out, though each session keeps its own copy of the
// script.
QJsonObject creditsToJson(const CreditsState& s) {
    QJsonObject checkouts;
    for (const auto& [id, session] : s.checkouts) {
        checkouts.insert(id, session);
    }
    return {{"first_purchase_done"_L1, s.firstPurchaseDone},
            {"checkouts"_L1, checkouts},
            {"verified_receipts"_L1, QJsonArray::fromStringList(s.verifiedReceipts)},
            {"transactions"_L1, s.transactions},
            {"next_id"_L1, s.nextId}};
}

// Keys that are absent leave the present values alone. Checkouts are merged by id and receipts are
// appended, while a saved transaction list replaces the present one.
void creditsFromJson(CreditsState& s, const QJsonObject& json) {
    s.firstPurchaseDone = json.value("first_purchase_done"_L1).toBool(s.firstPurchaseDone);
    const QJsonObject checkouts = json.value("checkouts"_L1).toObject();
    for (auto it = checkouts.begin(); it != checkouts.end(); ++it) {
        s.checkouts[it.key()] = it.value().toObject();
    }
    for (const QJsonValue& receipt : json.value("verified_receipts"_L1).toArray()) {
        s.verifiedReceipts.append(receipt.toString());
    }
    if (json.value("transactions"_L1).isArray()) {
        s.transactions = json.value("transactions"_L1).toArray();
    }
    // The counter has to be restored with the rest, or new checkouts and transactions would reuse
    // saved ids.
    s.nextId = json.value("next_id"_L1).toInt(s.nextId);
}

}  // namespace

// Before the first purchase credits_100 is listed as 100 + 100 = 200, and afterwards as 100 + 0 =
// 100. The other packs keep their own bonus.
QJsonArray creditProducts(const CreditsState& state) {
    QJsonArray products;
    for (const Pack& pack : kPacks) {
        // The first pack doubles for a first purchase.
        const bool first = QLatin1String(pack.id) == "credits_100"_L1 && !state.firstPurchaseDone;
        const qint64 bonus = first ? pack.base : pack.bonus;
        // Eligibility is reported on each pack, although just credits_100 gets a different bonus
        // from it.
        products.append(QJsonObject{{"productId"_L1, QString::fromLatin1(pack.id)},
                                    {"baseCredits"_L1, pack.base},
                                    {"bonusCredits"_L1, bonus},
                                    {"totalCredits"_L1, pack.base + bonus},
                                    {"firstPurchaseEligible"_L1, !state.firstPurchaseDone},
                                    {"priceUsd"_L1, QString::fromLatin1(pack.price)}});
    }
    // This entry lacks the bonus, total and price keys. productOf() still finds it, and a missing
    // bonus reads as 0, so buying it adds 1 credit.
    if (state.malformedProduct) {
        products.append(QJsonObject{{"productId"_L1, u"credits_broken"_s}, {"baseCredits"_L1, 1}});
    }
    return products;
}

void seedCredits(FakeService& service, const QJsonObject& seed) {
    CreditsState& s = service.state<CreditsState>();
    const qint64 now = service.state<ServiceClock>().nowSeconds();
    // Rows are seeded into an empty list only, so existing transactions are kept and a second
    // seeding does not double them.
    if (s.transactions.isEmpty()) {
        for (const QJsonValue& value : seed.value("transactions"_L1).toArray()) {
            QJsonObject row = value.toObject();
            if (row.contains("created_ago_min"_L1)) {
                // The age in minutes becomes a time in seconds: 5 gives now - 300. take() also
                // removes the relative key, so it does not show up in answers.
                row.insert("created_at"_L1, now - row.take("created_ago_min"_L1).toInteger() * 60);
            }
            if (!row.contains("transaction_id"_L1)) {
                row.insert("transaction_id"_L1, u"tx-%1"_s.arg(s.nextId++));
            }
            // Appended in seed order, so the seed should list its newest row first to match what
            // addTransaction() does.
            s.transactions.append(row);
        }
    }
    service.stateChanged();
}

// The handlers hold the service by reference and fetch the state on each request, so they see
// changes made after registration.
void addCreditsRoutes(FakeService& service) {
    service.persist<CreditsState>(u"credits"_s, creditsToJson, creditsFromJson);
    // The local name hides the namespace of the same name, yet base::credits still resolves, since
    // a lookup before "::" ignores variables.
    const QString base = QString(base::credits);

    service.route(u"GET"_s, base + "/products"_L1, [&service](const Request&) {
        return Reply::json(QJsonObject{{"products"_L1, creditProducts(service.state<CreditsState>())}});
    });
    service.route(u"GET"_s, base + "/purchase/checkout"_L1, [&service](const Request&) {
        return Reply::json(QJsonObject{{"available"_L1, service.state<CreditsState>().cardAvailable}});
    });
    service.route(u"POST"_s, base + "/purchase/checkout"_L1, [&service, base](const Request& request) {
        CreditsState& s = service.state<CreditsState>();
        const QJsonObject body = request.jsonObject().value_or(QJsonObject());
        const QString productId = body.value("product_id"_L1).toString();
        // Checked before a number is taken from nextId. A body that is not a JSON object was
        // turned into an empty one above and ends here as well.
        if (!productOf(s, productId)) {
            return Reply::error(400, u"unknown product"_s);
        }
        const QString id = u"cs_local_%1"_s.arg(s.nextId++);
        // The user is stored because credit() pays the one who opened the session, whoever polls
        // it or posts the page later. The script is copied, so each session steps through its own.
        s.checkouts[id] = QJsonObject{{"product_id"_L1, productId},
                                      {"user"_L1, bearerUser(request)},
                                      {"status"_L1, u"open"_s},
                                      {"script"_L1, QJsonArray::fromStringList(s.checkoutScript)},
                                      {"client"_L1, body.value("client"_L1).toString()},
                                      {"lang"_L1, body.value("lang"_L1).toString()}};
        const QString page = service.url(base + u"/checkout-page/"_s + id).toString();
        return Reply::json(QJsonObject{{"sessionId"_L1, id}, {"url"_L1, page}});
    });
    service.route(u"GET"_s, base + "/purchase/checkout/<id>"_L1,
                  [&service](const Request& request) { return checkoutStatus(service, request); });
    service.route(u"GET"_s, base + "/checkout-page/<id>"_L1, [&service](const Request& request) {
        CreditsState& s = service.state<CreditsState>();
        const auto found = s.checkouts.find(request.param(u"id"_s));
        if (found == s.checkouts.end()) {
            return Reply::error(404, u"no such checkout"_s);
        }
        // Viewing the page reads the status without moving the script or crediting anything.
        return Reply::text(payPage(found->first, found->second.value("product_id"_L1).toString(),
                                   found->second.value("status"_L1).toString() == "paid"_L1),
                           200, "text/html; charset=utf-8");
    });
    service.route(u"POST"_s, base + "/checkout-page/<id>/pay"_L1, [&service](const Request& request) {
        CreditsState& s = service.state<CreditsState>();
        const QString id = request.param(u"id"_s);
        const auto found = s.checkouts.find(id);
        // An expired session is answered like an unknown one. Any other status can still be paid
        // here.
        if (found == s.checkouts.end() || found->second.value("status"_L1).toString() == "expired"_L1) {
            return Reply::error(404, u"no such checkout"_s);
        }
        // Posting again for a paid session adds nothing, but the broadcast below is sent again
        // with the stored balance.
        const QJsonObject result = credit(service, id);
        service.sockets().broadcastJson(QJsonObject{
            {"action"_L1, u"creditsChanged"_s},
            {"data"_L1,
             QJsonObject{{"balance"_L1, result.value("newBalance"_L1)}, {"reason"_L1, u"purchase"_s}}}});
        return Reply::text(payPage(id, found->second.value("product_id"_L1).toString(), true), 200,
                           "text/html; charset=utf-8");
    });
    service.route(u"POST"_s, base + "/purchase/verify"_L1, [&service](const Request& request) {
        CreditsState& s = service.state<CreditsState>();
        // A status other than 200 refuses each receipt before the body is looked at, so no receipt
        // is used up.
        if (s.verifyStatus != 200) {
            return Reply::error(s.verifyStatus, u"not verified"_s);
        }
        const QJsonObject body = request.jsonObject().value_or(QJsonObject());
        const QString receipt = body.value("receipt"_L1).toString();
        // This copy keeps the bonus as it was before firstPurchaseDone changes below.
        const std::optional<QJsonObject> product = productOf(s, body.value("product_id"_L1).toString());
        if (!product || receipt.isEmpty()) {
            return Reply::error(400, u"invalid receipt"_s);
        }
        // Receipts are compared by text alone, so a used one gets 409 even when sent with another
        // product.
        if (s.verifiedReceipts.contains(receipt)) {
            return Reply::error(409, u"already processed"_s);
        }
        s.verifiedReceipts.append(receipt);
        const qint64 bonus = product->value("bonusCredits"_L1).toInteger();
        const qint64 added = product->value("baseCredits"_L1).toInteger() + bonus;
        const bool first = !s.firstPurchaseDone;
        const qint64 balance = addCredits(service, bearerUser(request), added);
        s.firstPurchaseDone = true;
        addTransaction(service, added, balance, u"purchase"_s, u"%1 credits (store)"_s.arg(added));
        return Reply::json(QJsonObject{{"creditsAdded"_L1, added},
                                       {"bonusCredits"_L1, bonus},
                                       {"newBalance"_L1, balance},
                                       {"transactionId"_L1, u"tx-%1"_s.arg(s.nextId - 1)},
                                       {"firstPurchase"_L1, first}});
    });
    service.route(u"GET"_s, base + "/transactions"_L1,
                  [&service](const Request& request) { return transactions(service, request); });
}

}  // namespace zt::fake
