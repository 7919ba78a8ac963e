/*
 * Turns the settings JSON into a value and back, and answers from that value which model is in use
 * and what a request costs. Reading goes through small typed readers: a missing or null entry
 * takes its default, and a wrong kind throws, so a caller gets a complete value or an exception.
 * The pricing methods share one order: an own key in use costs nothing, then `picked()` supplies
 * the model's prices, and without one the standard price or the caller's base applies. The JSON
 * carries no restriction, so `withRestriction` has to follow a read before prices for a restricted
 * user are asked.
 */
#include "core/ai_features/model_settings.h"

#include <QJsonArray>
#include <QJsonValue>
#include <cmath>
#include <limits>

#include "core/errors/app_exception.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// The message names the key and leaves out the offending value. Since this never returns, the
// readers can go on to convert right after their kind check.
[[noreturn]] void wrongKind(QLatin1String key) {
    throw Exception(u"Malformed model settings: \"%1\" has the wrong kind"_s.arg(key));
}

// Missing and null both come back as an empty text, so callers cannot tell them from a stored "".
QString textOf(const QJsonObject& json, QLatin1String key) {
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull()) {
        return {};
    }
    if (!v.isString()) {
        wrongKind(key);
    }
    return v.toString();
}

// Any number, truncated toward zero (and held within int, so a huge price cannot overflow).
int integerOf(const QJsonObject& json, QLatin1String key, int fallback) {
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull()) {
        return fallback;
    }
    if (!v.isDouble()) {
        wrongKind(key);
    }
    const double d = std::trunc(v.toDouble());
    // NaN would answer false to both range checks below and reach the cast, so it has to leave
    // here.
    if (!std::isfinite(d)) {
        return fallback;
    }
    // The bounds are compared as doubles before the cast, because casting a double outside int's
    // range is undefined. 3e9 becomes 2147483647.
    if (d >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (d <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(d);
}

// Unlike `integerOf` this neither clamps nor rejects negative values; `tokenCredits` copes with
// those itself.
double realOf(const QJsonObject& json, QLatin1String key, double fallback) {
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull()) {
        return fallback;
    }
    if (!v.isDouble()) {
        wrongKind(key);
    }
    return v.toDouble();
}

// The objects of a list (other entries skipped); missing or null is empty.
QList<QJsonObject> objectsOf(const QJsonObject& json, QLatin1String key) {
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull()) {
        return {};
    }
    if (!v.isArray()) {
        wrongKind(key);
    }
    QList<QJsonObject> out;
    for (const QJsonValue& entry : v.toArray()) {
        if (entry.isObject()) {
            out.append(entry.toObject());
        }
    }
    return out;
}

// The values fill the fields by position and all four are texts, so a swapped pair would still
// compile.
ModelProvider providerOf(const QJsonObject& json) {
    return {textOf(json, "id"_L1), textOf(json, "name"_L1), textOf(json, "default_model"_L1),
            textOf(json, "keys_page"_L1)};
}

CharacterModelOption optionOf(const QJsonObject& json) {
    return {textOf(json, "id"_L1), textOf(json, "name"_L1), integerOf(json, "reply_credits"_L1, 1),
            realOf(json, "input_usd_per_m"_L1, 0), realOf(json, "output_usd_per_m"_L1, 0)};
}

}  // namespace

ModelSettings ModelSettings::fromJson(const QJsonObject& json) {
    ModelSettings s;
    for (const QJsonObject& p : objectsOf(json, "providers"_L1)) {
        s.providers.append(providerOf(p));
    }
    const QJsonValue key = json.value("key"_L1);
    // A `key` of another kind counts as no key, but inside an object the fields are strict: a
    // numeric hint throws.
    if (key.isObject()) {
        const QJsonObject k = key.toObject();
        s.key = SavedModelKey{textOf(k, "provider"_L1), textOf(k, "model"_L1), textOf(k, "hint"_L1)};
    }
    for (const QJsonObject& o : objectsOf(json, "character_models"_L1)) {
        s.characterModels.append(optionOf(o));
    }
    const QJsonValue picked = json.value("character_model"_L1);
    // An empty text is kept as a pick here, whereas an empty `minor_model` below leaves the
    // default in place.
    if (picked.isString()) {
        s.characterModel = picked.toString();
    } else if (!picked.isUndefined() && !picked.isNull()) {
        wrongKind("character_model"_L1);
    }
    s.standardReplyCredits = integerOf(json, "standard_reply_credits"_L1, kStandardReplyCredits);
    s.creditCoversUsd = realOf(json, "credit_covers_usd"_L1, kCreditCoversUsd);
    const QJsonValue minor = json.value("minor_model"_L1);
    if (minor.isString() && !minor.toString().isEmpty()) {
        s.minorModel = minor.toString();
    }
    return s;
}

// Uses the key names `fromJson` reads, so a value that came from there reads back equal. A
// restriction set since then is lost.
QJsonObject ModelSettings::toJson() const {
    QJsonArray providerList;
    for (const ModelProvider& p : providers) {
        providerList.append(QJsonObject{{"id"_L1, p.id},
                                        {"name"_L1, p.name},
                                        {"default_model"_L1, p.defaultModel},
                                        {"keys_page"_L1, p.keysPage}});
    }
    QJsonArray options;
    for (const CharacterModelOption& o : characterModels) {
        options.append(QJsonObject{{"id"_L1, o.id},
                                   {"name"_L1, o.name},
                                   {"reply_credits"_L1, o.replyCredits},
                                   {"input_usd_per_m"_L1, o.inputUsdPerM},
                                   {"output_usd_per_m"_L1, o.outputUsdPerM}});
    }
    return QJsonObject{
        {"providers"_L1, providerList},
        {"key"_L1,
         key ? QJsonValue(QJsonObject{
                   {"provider"_L1, key->provider}, {"model"_L1, key->model}, {"hint"_L1, key->hint}})
             : QJsonValue(QJsonValue::Null)},
        {"character_models"_L1, options},
        {"character_model"_L1, characterModel ? QJsonValue(*characterModel) : QJsonValue(QJsonValue::Null)},
        {"standard_reply_credits"_L1, standardReplyCredits},
        {"credit_covers_usd"_L1, creditCoversUsd},
        {"minor_model"_L1, minorModel},
    };
}

// Two prices per million tokens follow the 1 credit per reply. A million tokens each way cost
// 0.34375 $, which at 0.002 $ a credit is 171.875, charged as 172.
CharacterModelOption ModelSettings::builtInMinorOption() {
    return {QString(kDefaultMinorModel), u"Mistral Small 3.2"_s, 1, 0.09375, 0.25};
}

ModelSettings ModelSettings::withRestriction(ModelRestriction r) const {
    if (restriction == r) {
        return *this;
    }
    ModelSettings copy = *this;
    copy.restriction = r;
    return copy;
}

std::optional<CharacterModelOption> ModelSettings::picked() const {
    const bool restricted = restriction != ModelRestriction::none;
    // A restriction overrides the user's pick without erasing it, so `characterModel` applies
    // again once the restriction is lifted.
    const std::optional<QString> wanted = restricted ? std::optional<QString>(minorModel) : characterModel;
    if (!wanted) {
        return std::nullopt;
    }
    for (const CharacterModelOption& o : characterModels) {
        if (o.id == *wanted) {
            return o;
        }
    }
    // The built-in option is reserved for restricted users. Someone unrestricted who picked this
    // id while the list lacks it falls back to the standard model.
    if (restricted && *wanted == kDefaultMinorModel) {
        return builtInMinorOption();
    }
    return std::nullopt;
}

// Ignores the restriction, so the minor model can be looked up for any user; for a restricted one
// the result equals `picked()`.
std::optional<CharacterModelOption> ModelSettings::minorOption() const {
    for (const CharacterModelOption& o : characterModels) {
        if (o.id == minorModel) {
            return o;
        }
    }
    if (minorModel == kDefaultMinorModel) {
        return builtInMinorOption();
    }
    return std::nullopt;
}

std::optional<ModelProvider> ModelSettings::provider(const QString& id) const {
    for (const ModelProvider& p : providers) {
        if (p.id == id) {
            return p;
        }
    }
    return std::nullopt;
}

int ModelSettings::replyCredits() const {
    if (usesOwnKey()) {
        return 0;
    }
    if (const std::optional<CharacterModelOption> option = picked()) {
        return option->replyCredits;
    }
    return standardReplyCredits;
}

qint64 ModelSettings::tokenCredits(qint64 base, qint64 inputTokens, qint64 outputTokens) const {
    if (usesOwnKey()) {
        return 0;
    }
    const std::optional<CharacterModelOption> option = picked();
    if (!option) {
        return base;
    }
    const qint64 floor = std::max<qint64>(base, 1);
    // Worked in doubles so large counts cannot overflow: 6000 in at 0.5 and 500 out at 1.5 give
    // 0.003 + 0.00075 = 0.00375 $, or 1.875 credits, charged as 2.
    const double cost = static_cast<double>(inputTokens) * option->inputUsdPerM / 1'000'000.0 +
                        static_cast<double>(outputTokens) * option->outputUsdPerM / 1'000'000.0;
    // The negated comparison also catches a NaN `creditCoversUsd`, which `creditCoversUsd <= 0`
    // would let through.
    if (!(creditCoversUsd > 0) || !std::isfinite(cost) || !std::isfinite(creditCoversUsd)) {
        return floor;
    }
    // A hair below the whole number, so 0.004 $ at 0.002 $ a credit is 2, not 3 from rounding noise.
    const double credits = std::ceil(cost / creditCoversUsd - 1e-9);
    // Past what a count can hold the price is beyond any balance anyway.
    if (!std::isfinite(credits) || credits >= 9.0e18) {
        return std::numeric_limits<qint64>::max();
    }
    // No tokens, or a negative price, give 0 or less here, and the floor takes over.
    return std::max(floor, static_cast<qint64>(credits));
}

}  // namespace zt
