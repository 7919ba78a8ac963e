/*
 * Sends dice theme and set requests below the configured base address and reads the answers into
 * catalogue, theme and purchase values. An empty base ends a call before any request; otherwise
 * judge() checks the awaited answer's status against the operation's table, and the body, where a
 * result is expected, is read afterwards. Whatever is thrown on the way passes through
 * translate(), which keeps a DiceException and replaces anything else with the operation's failure
 * text. Purchases are reported to analytics after their answer has been read, so a refused or
 * unreadable one reports nothing.
 */
#include "core/services/dice_service.h"

#include <QJsonDocument>
#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "core/analytics/analytics.h"
#include "core/errors/error_messages.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "libs/dotenv/dotenv.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// The operation tables below copy some of these strings when they are first asked for, so no table
// may be requested before this file's globals are initialised, for instance from another file's
// static initialiser.
const QString kThemesUnavailable = u"Dice themes are not available."_s;
const QString kSetsUnavailable = u"Dice sets are not available."_s;
const QString kTooFast = u"You are going too fast — please slow down."_s;
const QString kNoCredits = u"Not enough credits."_s;
const QString kThemeGone = u"That theme is gone."_s;

// A status the operation knows: its text (or the server's, when `serverMessage`) and kind.
struct Refusal {
    int status;
    QString text;
    DiceErrorKind kind;
    // Lets the answer's "error" text win, with `text` as the fallback. Left false, the body is
    // ignored: an upload refused with 402 and "server text" still reads "Not enough credits."
    bool serverMessage = false;
};

struct Operation {
    QString statusMessage;  // "Failed to … (" before the status and ")"
    QString failureText;    // any failure without an answer to judge
    // Searched in order, first match wins. A status without an entry ends as the generic text with
    // its number.
    std::vector<Refusal> refusals;
    // Checked before `refusals`, so a 429 entry there has no effect while this is true.
    bool rateLimited = true;  // 429 is "going too fast"
};

// Built on the first call and then shared by reference for the rest of the run, as are the other
// tables; nothing may depend on changing one per request.
const Operation& getThemesOp() {
    static const Operation op{u"Failed to load dice themes ("_s, u"Failed to load dice themes"_s, {}};
    return op;
}
const Operation& getThemeOp() {
    static const Operation op{u"Failed to load dice theme ("_s,
                              u"Failed to load dice theme"_s,
                              {{404, kThemeGone, DiceErrorKind::notFound}}};
    return op;
}
// Here 404 speaks of the whole feature rather than of one theme, hence its own text instead of
// kThemeGone. The other three refusals prefer the server's wording.
const Operation& createThemeOp() {
    static const Operation op{
        u"Failed to create dice theme ("_s,
        u"Failed to create dice theme"_s,
        {{400, u"That description could not be used."_s, DiceErrorKind::generic, true},
         {402, u"Not enough credits for a dice theme."_s, DiceErrorKind::insufficientCredits, true},
         {404, u"Dice themes are not available yet."_s, DiceErrorKind::notFound},
         {409, u"You have the maximum number of dice themes — delete one to make room."_s,
          DiceErrorKind::limitReached, true}}};
    return op;
}
// 404 has no entry, so it comes out as "Failed to upload dice theme (404)" with the generic kind.
const Operation& uploadThemeOp() {
    static const Operation op{
        u"Failed to upload dice theme ("_s,
        u"Failed to upload dice theme"_s,
        {{400, u"That picture can't be used."_s, DiceErrorKind::generic, true},
         {402, kNoCredits, DiceErrorKind::insufficientCredits},
         {409, u"You have the maximum number of dice."_s, DiceErrorKind::limitReached, true}}};
    return op;
}
const Operation& updateThemeOp() {
    static const Operation op{u"Failed to update dice theme ("_s,
                              u"Failed to update dice theme"_s,
                              {{400, u"Couldn't save"_s, DiceErrorKind::generic, true},
                               {404, kThemeGone, DiceErrorKind::notFound}}};
    return op;
}
// A repaint already under way (409) has the generic kind, so callers can tell it from other
// failures by its message alone.
const Operation& regenerateThemeOp() {
    static const Operation op{
        u"Failed to repaint dice theme ("_s,
        u"Failed to repaint dice theme"_s,
        {{402, kNoCredits, DiceErrorKind::insufficientCredits},
         {404, kThemeGone, DiceErrorKind::notFound},
         {409, u"These dice are already being painted."_s, DiceErrorKind::generic, true}}};
    return op;
}
const Operation& deleteThemeOp() {
    static const Operation op{u"Failed to delete dice theme ("_s,
                              u"Failed to delete dice theme"_s,
                              {{404, u"That theme is already gone."_s, DiceErrorKind::notFound}}};
    return op;
}
// With no refusals and the rate limit rule off, every status but the accepted one gives the
// numbered text, 429 included: "Failed to restore starter dice (429)".
const Operation& restoreStartersOp() {
    static const Operation op{
        u"Failed to restore starter dice ("_s, u"Failed to restore starter dice"_s, {}, false};
    return op;
}
// 409 is absent because buySet() answers it before judge() runs.
const Operation& buySetOp() {
    static const Operation op{u"Failed to buy dice set ("_s,
                              u"Failed to buy dice set"_s,
                              {{402, kNoCredits, DiceErrorKind::insufficientCredits},
                               {404, u"That set is not for sale."_s, DiceErrorKind::notFound}}};
    return op;
}

// The answer's trimmed "error" text, when it has one.
std::optional<QString> serverMessage(const HttpResponse& response) {
    const QJsonDocument doc = QJsonDocument::fromJson(response.body.toUtf8());
    // An unparsable body gives a null document, whose object() is empty, so the lookup yields an
    // undefined value instead of throwing. An HTML error page therefore ends in the table's
    // fallback text.
    const QJsonValue error = doc.object().value("error"_L1);
    // Blank text counts as none: "   " gives nullopt, while "  Too dull  " gives "Too dull".
    if (doc.isObject() && error.isString() && !error.toString().trimmed().isEmpty()) {
        return error.toString().trimmed();
    }
    return std::nullopt;
}

// Throws the operation's DiceException unless the status is one of `ok`.
void judge(const Operation& op, const HttpResponse& response, std::initializer_list<int> ok) {
    const int status = response.statusCode;
    // Accepted statuses are exact, not the whole 2xx range: a 201 to a delete, which accepts 200
    // and 204, is a failure.
    if (std::find(ok.begin(), ok.end(), status) != ok.end()) {
        return;
    }
    if (status == 429 && op.rateLimited) {
        throw DiceException(kTooFast, DiceErrorKind::rateLimited);
    }
    for (const Refusal& r : op.refusals) {
        if (r.status == status) {
            throw DiceException(r.serverMessage ? serverMessage(response).value_or(r.text) : r.text, r.kind);
        }
    }
    // For status 402 on loading a theme the pieces join to "Failed to load dice theme (402)".
    throw DiceException(op.statusMessage + QString::number(status) + u')', DiceErrorKind::generic);
}

QJsonObject objectOf(const HttpResponse& response) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(response.body.toUtf8(), &error);
    // Stricter than serverMessage(): valid JSON of another shape, such as "[]", is refused too.
    // The exception's text does not reach the user, since translate() puts the operation's failure
    // text in its place.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        throw std::runtime_error("the answer is not a JSON object");
    }
    return doc.object();
}

// What a failure without an answer to judge becomes; a DiceException passes through unchanged.
DiceException translate(const Operation& op, const std::exception_ptr& failure) {
    try {
        // An exception_ptr does not reveal its type, so it is thrown again here to sort a verdict
        // of judge() from everything else.
        std::rethrow_exception(failure);
    } catch (const DiceException& e) {
        return e;
    } catch (...) {
    }
    return DiceException(op.failureText, ErrorMessages::isNetworkError(failure) ? DiceErrorKind::offline
                                                                                : DiceErrorKind::generic);
}

// Encoding the id as one segment keeps a slash inside it from adding a path level: "custom:a/b"
// becomes "custom%3Aa%2Fb".
QString themePath(const QString& id) {
    return u"/dice/themes/"_s + HttpService::pathSegment(id);
}

}  // namespace

// `what_` is made from the member, as the parameter has been moved from by then. This relies on
// `message_` being declared before `what_`. The bytes are stored because what() hands out a
// pointer into them.
DiceException::DiceException(QString message, DiceErrorKind kind)
    : message_(std::move(message)), kind_(kind), what_(message_.toUtf8()) {}

DiceService::DiceService(HttpService& http, const dotenv::DotEnv& env)
    : DiceService(http, env.isLoaded() ? env.get(u"CHAT_API_URL"_s, QString()) : QString()) {}

// Paths are appended as they stand and begin with a slash, so the base is expected without a
// trailing one. `http` is kept by reference and must outlive the service.
DiceService::DiceService(HttpService& http, QString baseUrl) : http_(http), base_(std::move(baseUrl)) {}

// Unlike the other operations, an empty base, a 404 and a lost connection give the offline
// catalogue here instead of an exception. Other statuses and unreadable bodies still throw.
QCoro::Task<DiceThemeCatalog> DiceService::getThemes() {
    if (base_.isEmpty()) {
        co_return DiceThemeCatalog::offline();
    }
    std::exception_ptr failure;
    try {
        const HttpResponse response = co_await http_.get(url(u"/dice/themes"_s));
        // Has to come before judge(), which would turn 404 into "Failed to load dice themes
        // (404)".
        if (response.statusCode == 404) {
            co_return DiceThemeCatalog::offline();
        }
        judge(getThemesOp(), response, {200});
        co_return DiceThemeCatalog::fromJson(objectOf(response));
    } catch (...) {
        failure = std::current_exception();
    }
    // Tested before translate(), which would make the lost connection an exception of kind
    // `offline`.
    if (ErrorMessages::isNetworkError(failure)) {
        co_return DiceThemeCatalog::offline();
    }
    throw translate(getThemesOp(), failure);
}

// The id is taken by value, here and in the other operations, so the coroutine owns its copy while
// it is suspended and the caller's string may go away.
QCoro::Task<DiceThemeSpec> DiceService::getTheme(QString id) {
    if (base_.isEmpty()) {
        throw DiceException(kThemesUnavailable, DiceErrorKind::notFound);
    }
    try {
        const HttpResponse response = co_await http_.get(url(themePath(id)));
        judge(getThemeOp(), response, {200});
        co_return DiceThemeSpec::fromJson(objectOf(response));
    } catch (...) {
        throw translate(getThemeOp(), std::current_exception());
    }
}

QCoro::Task<DiceThemePurchase> DiceService::createTheme(QString description) {
    if (base_.isEmpty()) {
        throw DiceException(kThemesUnavailable, DiceErrorKind::notFound);
    }
    try {
        // The text is trimmed but not checked: a blank description is sent as an empty prompt and
        // left to the server to judge.
        const QJsonObject body{{"prompt"_L1, description.trimmed()}};
        const HttpResponse response = co_await http_.post(url(u"/dice/themes"_s), body);
        judge(createThemeOp(), response, {200, 201});
        const DiceThemePurchase purchase = DiceThemePurchase::fromJson(objectOf(response));
        Analytics::creditsSpent(CreditItem::diceTheme, purchase.creditsSpent);
        co_return purchase;
    } catch (...) {
        throw translate(createThemeOp(), std::current_exception());
    }
}

QCoro::Task<DiceThemePurchase> DiceService::uploadTheme(QByteArray picture, QString name) {
    if (base_.isEmpty()) {
        throw DiceException(kThemesUnavailable, DiceErrorKind::notFound);
    }
    try {
        // Base64 is plain ASCII, so the Latin-1 conversion loses nothing. Three bytes become four
        // characters, which makes the body about a third larger than the picture.
        QJsonObject body{{"image_base64"_L1, QString::fromLatin1(picture.toBase64())}};
        // A blank name leaves the key out altogether instead of sending an empty string.
        if (!name.trimmed().isEmpty()) {
            body.insert("name"_L1, name.trimmed());
        }
        const HttpResponse response = co_await http_.post(url(u"/dice/themes/upload"_s), body);
        judge(uploadThemeOp(), response, {200, 201});
        const DiceThemePurchase purchase = DiceThemePurchase::fromJson(objectOf(response));
        Analytics::creditsSpent(CreditItem::diceTheme, purchase.creditsSpent);
        co_return purchase;
    } catch (...) {
        throw translate(uploadThemeOp(), std::current_exception());
    }
}

QCoro::Task<DiceThemeSpec> DiceService::updateTheme(QString id, DiceThemeUpdate options) {
    if (base_.isEmpty()) {
        throw DiceException(kThemesUnavailable, DiceErrorKind::notFound);
    }
    try {
        QJsonObject body;
        // A given name is sent even when trimming leaves it empty; to keep the current name the
        // option must be unset.
        if (options.name) {
            body.insert("name"_L1, options.name->trimmed());
        }
        if (options.finish) {
            body.insert("finish"_L1, wireName(*options.finish));
        }
        if (options.glyph) {
            body.insert("glyph"_L1, wireName(*options.glyph));
        }
        // Both options write the same key, and `autoInk` wins when both are set. Otherwise
        // 0xFFABCDEF is sent as "#abcdef", without its alpha.
        if (options.autoInk) {
            body.insert("pip"_L1, u"auto"_s);
        } else if (options.pip) {
            body.insert("pip"_L1, dice::hexColor(*options.pip));
        }
        const HttpResponse response = co_await http_.patch(url(themePath(id)), body);
        judge(updateThemeOp(), response, {200});
        co_return DiceThemeSpec::fromJson(objectOf(response));
    } catch (...) {
        throw translate(updateThemeOp(), std::current_exception());
    }
}

QCoro::Task<DiceThemeSpec> DiceService::regenerateTheme(QString id) {
    if (base_.isEmpty()) {
        throw DiceException(kThemesUnavailable, DiceErrorKind::notFound);
    }
    try {
        // The suffix is added after the id has been encoded, so its slash still separates path
        // levels.
        const HttpResponse response =
            co_await http_.post(url(themePath(id) + u"/regenerate"_s), QJsonObject());
        judge(regenerateThemeOp(), response, {200});
        co_return DiceThemeSpec::fromJson(objectOf(response));
    } catch (...) {
        throw translate(regenerateThemeOp(), std::current_exception());
    }
}

QCoro::Task<void> DiceService::deleteTheme(QString id) {
    if (base_.isEmpty()) {
        throw DiceException(kThemesUnavailable, DiceErrorKind::notFound);
    }
    try {
        const HttpResponse response = co_await http_.del(url(themePath(id)));
        // No body is read, which lets an empty 204 pass.
        judge(deleteThemeOp(), response, {200, 204});
    } catch (...) {
        throw translate(deleteThemeOp(), std::current_exception());
    }
}

// Returns a catalogue like getThemes() but has no offline fallback: a lost connection reaches the
// caller as an exception.
QCoro::Task<DiceThemeCatalog> DiceService::restoreStarters() {
    if (base_.isEmpty()) {
        throw DiceException(kThemesUnavailable, DiceErrorKind::notFound);
    }
    try {
        const HttpResponse response =
            co_await http_.post(url(u"/dice/themes/restore-starters"_s), QJsonObject());
        judge(restoreStartersOp(), response, {200});
        co_return DiceThemeCatalog::fromJson(objectOf(response));
    } catch (...) {
        throw translate(restoreStartersOp(), std::current_exception());
    }
}

QCoro::Task<DiceSetPurchase> DiceService::buySet(QString setId) {
    if (base_.isEmpty()) {
        throw DiceException(kSetsUnavailable, DiceErrorKind::notFound);
    }
    try {
        const HttpResponse response = co_await http_.post(
            url(u"/dice/sets/"_s + HttpService::pathSegment(setId) + u"/buy"_s), QJsonObject());
        // An already owned set is a success with an empty purchase, so callers must check for a
        // theme before using it. No spend is reported.
        if (response.statusCode == 409) {
            co_return DiceSetPurchase{};  // owned already
        }
        judge(buySetOp(), response, {200, 201});
        const DiceSetPurchase purchase = DiceSetPurchase::fromJson(objectOf(response));
        // A purchase that cost nothing leaves no analytics event; createTheme() and uploadTheme()
        // report without this check.
        if (purchase.creditsSpent > 0) {
            Analytics::creditsSpent(CreditItem::diceSet, purchase.creditsSpent);
        }
        co_return purchase;
    } catch (...) {
        throw translate(buySetOp(), std::current_exception());
    }
}

}  // namespace zt
