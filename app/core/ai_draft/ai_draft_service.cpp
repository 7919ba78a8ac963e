/*
 * Asks a server for AI-written drafts of characters and chats and for their prices, and turns the
 * JSON answers into typed values. The two public draft calls build a body with requestBody, hand
 * it to requestDraft, and parse the object it returns with the type's fromJson. Prices are held
 * per kind in notifiers: refreshPrices fills them through fetchPrices, and requestDraft reads them
 * for its refusal and clears the free-draft flag. Price failures are logged and leave the held
 * prices standing, while failed draft requests reach the caller as AiDraftException types.
 * Coroutines check a QPointer after waiting, because the service can be destroyed meanwhile.
 */
#include "core/ai_draft/ai_draft_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "core/analytics/analytics.h"
#include "core/errors/app_exception.h"
#include "core/errors/error_messages.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "features/chat/domain/json_values.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/shared_result.h"
#include "libs/async/timeout.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcDrafts, "zt.ai.drafts")

namespace {

// The developer's lines; a release build does not write them out.
void note(const QString& line) {
    qCDebug(lcDrafts).noquote() << u"Drafts: "_s + line;
}

// An absent or null price keeps the fallback, so a server may leave prices out; a value of the
// wrong shape throws, which makes fetchPrices discard the whole answer.
int priceOf(const QJsonObject& json, QLatin1String key, int fallback) {
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull()) {
        return fallback;
    }
    // A price is whole credits from 0 up within 32 bits; a fraction or a number out of range is as
    // malformed as another type.
    const std::optional<int> n = wire::countInt(value);
    if (!n) {
        throw Exception(u"Malformed draft prices: \"%1\" is not a price"_s.arg(key));
    }
    return *n;
}

// Draft text is read leniently: a missing key or a value that is not a string gives an empty text,
// and one bad field does not lose the rest of the draft.
QString readText(const QJsonObject& json, QLatin1String key) {
    const QJsonValue value = json.value(key);
    return value.isString() ? value.toString().trimmed() : QString();
}

// Anything but an array reads as an empty list, and entries that are not objects are skipped
// without disturbing the order of the others.
QList<QJsonObject> objectsOf(const QJsonObject& json, QLatin1String key) {
    QList<QJsonObject> out;
    const QJsonValue value = json.value(key);
    if (!value.isArray()) {
        return out;
    }
    for (const QJsonValue& entry : value.toArray()) {
        if (entry.isObject()) {
            out.append(entry.toObject());
        }
    }
    return out;
}

void addName(QStringList& names, const QString& name) {
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty()) {
        names.append(trimmed);
    }
}

// Cuts by code points, not UTF-16 units, so an emoji counts once and is not split. With max 2,
// "a", an emoji and "b" take four units: the emoji moves i from 1 to 2 and points to 2, so at i =
// 3 the first three units are returned. A text of exactly max points comes back whole.
QString cutToCodePoints(const QString& text, int max) {
    int points = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (points == max) {
            return text.left(i);
        }
        // A surrogate without its partner falls through and counts as one point, so malformed text
        // still ends the loop normally.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        }
        ++points;
    }
    return text;
}

}  // namespace

QString aiDraftKindName(AiDraftKind kind) {
    return kind == AiDraftKind::character ? u"character"_s : u"chat"_s;
}

// Starts from the default prices, so each key missing from the answer keeps its default and not
// the price held before. It throws before returning anything, so a half-read set cannot reach the
// notifiers.
AiDraftPrices AiDraftPrices::fromJson(const QJsonObject& json) {
    AiDraftPrices prices;
    prices.full = priceOf(json, "full"_L1, prices.full);
    prices.field = priceOf(json, "field"_L1, prices.field);
    const QJsonValue free = json.value("free_draft"_L1);
    if (!free.isUndefined() && !free.isNull() && !free.isBool()) {
        throw Exception(u"Malformed draft prices: \"free_draft\" is not a boolean"_s);
    }
    prices.freeDraft = free.isBool() && free.toBool();
    return prices;
}

// These keys go out as the "field" of a request and as the keys of texts(), and they match the
// ones fromJson reads, so a change here must be made there too.
QString draftFieldKey(CharacterDraftField field) {
    switch (field) {
        case CharacterDraftField::name:
            return u"name"_s;
        case CharacterDraftField::description:
            return u"description"_s;
        case CharacterDraftField::personality:
            return u"personality"_s;
        case CharacterDraftField::background:
            return u"background"_s;
        case CharacterDraftField::appearance:
            return u"appearance"_s;
        case CharacterDraftField::basics:
            return u"basics"_s;
        case CharacterDraftField::people:
            return u"people"_s;
    }
    return {};
}

QString draftFieldKey(ChatDraftField field) {
    switch (field) {
        case ChatDraftField::title:
            return u"title"_s;
        case ChatDraftField::tagline:
            return u"tagline"_s;
        case ChatDraftField::description:
            return u"description"_s;
        case ChatDraftField::backgroundStory:
            return u"background_story"_s;
    }
    return {};
}

// Does not throw on missing or mistyped parts; an empty object gives a draft with empty texts and
// lists.
CharacterDraft CharacterDraft::fromJson(const QJsonObject& json) {
    CharacterDraft d;
    d.name = readText(json, "name"_L1);
    d.description = readText(json, "description"_L1);
    d.personality = readText(json, "personality"_L1);
    d.background = readText(json, "background"_L1);
    d.appearance = readText(json, "appearance"_L1);
    for (const QJsonObject& fact : objectsOf(json, "basics"_L1)) {
        DraftFact f{readText(fact, "label"_L1), readText(fact, "value"_L1)};
        // A fact needs a value but may lack its label; a person below needs a name but may lack
        // the relationship and the note.
        if (!f.value.isEmpty()) {
            d.basics.append(f);
        }
    }
    for (const QJsonObject& person : objectsOf(json, "people"_L1)) {
        DraftPerson p{readText(person, "name"_L1), readText(person, "relationship"_L1),
                      readText(person, "note"_L1)};
        if (!p.name.isEmpty()) {
            d.people.append(p);
        }
    }
    return d;
}

// The character's own name comes first, then the people in answer order. Blank names are left out,
// duplicates are kept.
QStringList CharacterDraft::names() const {
    QStringList out;
    addName(out, name);
    for (const DraftPerson& p : people) {
        addName(out, p.name);
    }
    return out;
}

// Single texts are returned as they are; the two lists become one line per entry, such as "Age:
// 30" or "Mara (sister)". An empty list gives an empty string.
QString CharacterDraft::textOf(CharacterDraftField field) const {
    QStringList lines;
    switch (field) {
        case CharacterDraftField::name:
            return name;
        case CharacterDraftField::description:
            return description;
        case CharacterDraftField::personality:
            return personality;
        case CharacterDraftField::background:
            return background;
        case CharacterDraftField::appearance:
            return appearance;
        case CharacterDraftField::basics:
            for (const DraftFact& f : basics) {
                lines.append(f.label + u": "_s + f.value);
            }
            break;
        case CharacterDraftField::people:
            for (const DraftPerson& p : people) {
                lines.append(p.name + u" ("_s + p.relationship + u")"_s);
            }
            break;
    }
    return lines.join(u'\n');
}

DraftTexts CharacterDraft::texts() const {
    DraftTexts out;
    for (const CharacterDraftField f :
         {CharacterDraftField::name, CharacterDraftField::description, CharacterDraftField::personality,
          CharacterDraftField::background, CharacterDraftField::appearance, CharacterDraftField::basics,
          CharacterDraftField::people}) {
        out.append({draftFieldKey(f), textOf(f)});
    }
    return out;
}

ChatDraft ChatDraft::fromJson(const QJsonObject& json) {
    ChatDraft d;
    d.title = readText(json, "title"_L1);
    d.tagline = readText(json, "tagline"_L1);
    d.description = readText(json, "description"_L1);
    d.backgroundStory = readText(json, "background_story"_L1);
    // An empty or missing genre leaves the field at its default, so no genre is not confused with
    // a genre of empty text.
    if (QString genre = readText(json, "genre"_L1); !genre.isEmpty()) {
        d.genre = genre;
    }
    for (const QJsonObject& idea : objectsOf(json, "suggested_characters"_L1)) {
        DraftCharacterIdea i{readText(idea, "name"_L1), readText(idea, "hook"_L1)};
        if (!i.name.isEmpty()) {
            d.suggestedCharacters.append(i);
        }
    }
    return d;
}

QStringList ChatDraft::names() const {
    QStringList out;
    for (const DraftCharacterIdea& i : suggestedCharacters) {
        addName(out, i.name);
    }
    return out;
}

DraftTexts ChatDraft::texts() const {
    return {{u"title"_s, title},
            {u"tagline"_s, tagline},
            {u"description"_s, description},
            {u"background_story"_s, backgroundStory}};
}

// A chat without a genre sends an empty string here, not null and not a missing key.
QJsonObject DraftChatContext::toJson() const {
    return {{"title"_L1, title}, {"description"_L1, description}, {"genre"_L1, genre.value_or(QString())}};
}

const char* AiDraftException::what() const noexcept {
    // The bytes are kept in a member because the caller gets a bare pointer; it holds until the
    // next what() on this object or the object's end.
    what_ = toString().toUtf8();
    return what_.constData();
}

QString AiDraftFailed::toString() const {
    return u"AiDraftFailed(status: %1, offline: %2)"_s.arg(status_ ? QString::number(*status_) : u"null"_s,
                                                           offline_ ? u"true"_s : u"false"_s);
}

QString AiDraftInsufficientCredits::toString() const {
    return u"AiDraftInsufficientCredits(%1)"_s.arg(needed_);
}

// credits and http are kept by reference, as is a clock that is passed in, so they must outlive
// the service. A null clock selects the default one.
AiDraftService::AiDraftService(QString characterBase, QString chatBase, CreditsService& credits,
                               HttpService& http, async::Clock* clock, QObject* parent)
    : QObject(parent),
      characterBase_(std::move(characterBase)),
      chatBase_(std::move(chatBase)),
      credits_(credits),
      http_(http),
      clock_(clock ? *clock : async::defaultClock()) {
    for (AiDraftPricesNotifier*& p : prices_) {
        // Parented to the service, so the notifiers are deleted with it and need no cleanup of
        // their own.
        p = new AiDraftPricesNotifier(AiDraftPrices{}, this);
    }
}

QString AiDraftService::endpoint(AiDraftKind kind) const {
    return kind == AiDraftKind::character ? characterBase_ + u"/characters/draft"_s
                                          : chatBase_ + u"/chats/draft"_s;
}

// Answers from the held prices while the last successful fetch of this kind is younger than
// kPricesFreshMs. The clock is monotonic, so a change of the system time does not stretch or cut
// that span.
QCoro::Task<AiDraftPrices> AiDraftService::refreshPrices(AiDraftKind kind) {
    const int i = index(kind);
    if (fetchedAt_[i] && clock_.monotonicMs() - *fetchedAt_[i] < kPricesFreshMs) {
        co_return prices_[i]->value();
    }
    // Taken before the request starts, so that a reset() during the wait can be noticed when the
    // answer arrives.
    const quint64 generation = generation_;
    async::SharedResult<AiDraftPrices> fetch =
        fetches_[i].join([this, kind, generation] { return fetchPrices(kind, generation); });
    const AiDraftPrices answer = co_await fetch;
    co_return answer;
}

// Failures do not reach the caller as exceptions of the std::exception family: they end in the
// prices held now. fetchedAt_ is set only on success, so after a failure the next refreshPrices
// asks again at once.
QCoro::Task<AiDraftPrices> AiDraftService::fetchPrices(AiDraftKind kind, quint64 generation) {
    const int i = index(kind);
    QPointer<AiDraftService> self(this);
    const QString name = aiDraftKindName(kind);
    try {
        // Thrown inside the try on purpose: a missing base address takes the same path as a failed
        // request, and nothing is sent.
        if (characterBase_.isEmpty() && kind == AiDraftKind::character) {
            throw Exception(u"no character interface"_s);
        }
        if (chatBase_.isEmpty() && kind == AiDraftKind::chat) {
            throw Exception(u"no chat interface"_s);
        }
        const HttpResponse response = co_await http_.get(endpoint(kind));
        // No member may be touched after the wait until this check passes; the catch block repeats
        // it because a failed request also resumes there.
        if (!self) {
            co_return AiDraftPrices{};
        }
        if (response.statusCode != 200) {
            note(u"prices of %1 answered %2"_s.arg(name).arg(response.statusCode));
            co_return prices_[i]->value();
        }
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(response.body.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            throw Exception(u"the prices are not a JSON object"_s);
        }
        const AiDraftPrices read = AiDraftPrices::fromJson(doc.object());
        // If reset() ran during the request, say from generation 0 to 1, this answer belongs to
        // the old state: it is not stored, and the caller gets the prices held since the reset.
        if (generation == generation_) {
            prices_[i]->setValue(read);
            fetchedAt_[i] = clock_.monotonicMs();
        }
    } catch (const std::exception& failure) {
        if (!self) {
            co_return AiDraftPrices{};
        }
        note(u"prices of %1 failed: %2"_s.arg(name, failureText(failure)));
    }
    co_return prices_[i]->value();
}

// A null "field" asks for a full draft, a key asks for that one field.
QJsonObject AiDraftService::requestBody(AiDraftKind kind, const QString& idea, std::optional<QString> field,
                                        const DraftTexts& fixed, const std::optional<DraftChatContext>& chat,
                                        const QStringList& avoidNames, const QString& language) {
    QJsonObject kept;
    for (const auto& [key, value] : fixed) {
        const QString trimmed = value.trimmed();
        // Blank fields are left out, so only texts with content are sent as fixed. If a key occurs
        // twice, the later non-blank value replaces the earlier one.
        if (!trimmed.isEmpty()) {
            kept.insert(key, trimmed);
        }
    }
    // Trimmed before the cut, so leading spaces do not use up the limit.
    QJsonObject body{{"idea"_L1, cutToCodePoints(idea.trimmed(), kIdeaMaxCodePoints)},
                     {"field"_L1, field ? QJsonValue(*field) : QJsonValue(QJsonValue::Null)},
                     {"fixed"_L1, kept},
                     {"avoid_names"_L1, QJsonArray::fromStringList(avoidNames)},
                     {"language"_L1, language}};
    // Only character requests carry "chat"; it is null when the character is drafted without one.
    if (kind == AiDraftKind::character) {
        body.insert("chat"_L1, chat ? QJsonValue(chat->toJson()) : QJsonValue(QJsonValue::Null));
    }
    return body;
}

QCoro::Task<AiDraftResult<CharacterDraft>> AiDraftService::draftCharacter(
    std::optional<DraftChatContext> chat, DraftTexts fixed, QString language, QString idea,
    std::optional<CharacterDraftField> field, QStringList avoidNames) {
    const std::optional<QString> key = field ? std::optional<QString>(draftFieldKey(*field)) : std::nullopt;
    const QJsonObject body =
        requestBody(AiDraftKind::character, idea, key, fixed, chat, avoidNames, language);
    QCoro::Task<QJsonObject> asking = requestDraft(AiDraftKind::character, body, field.has_value());
    const QJsonObject draft = co_await std::move(asking);
    co_return AiDraftResult<CharacterDraft>{CharacterDraft::fromJson(draft)};
}

QCoro::Task<AiDraftResult<ChatDraft>> AiDraftService::draftChat(DraftTexts fixed, QString language,
                                                                QString idea,
                                                                std::optional<ChatDraftField> field,
                                                                QStringList avoidNames) {
    const std::optional<QString> key = field ? std::optional<QString>(draftFieldKey(*field)) : std::nullopt;
    const QJsonObject body =
        requestBody(AiDraftKind::chat, idea, key, fixed, std::nullopt, avoidNames, language);
    QCoro::Task<QJsonObject> asking = requestDraft(AiDraftKind::chat, body, field.has_value());
    const QJsonObject draft = co_await std::move(asking);
    co_return AiDraftResult<ChatDraft>{ChatDraft::fromJson(draft)};
}

// Sends one draft request and returns the "draft" object of the answer, or throws an
// AiDraftException type for a missing base, a failure, a timeout or a refusal. Along the way it
// updates the balance and the free-draft flag, which depends on whether fieldDraft is set.
QCoro::Task<QJsonObject> AiDraftService::requestDraft(AiDraftKind kind, QJsonObject body, bool fieldDraft) {
    // Copied before the wait, so a refusal names the price that was held when the draft was asked
    // for, even if a refresh or reset() changes it meanwhile.
    const AiDraftPrices snapshot = prices_[index(kind)]->value();
    const QString name = aiDraftKindName(kind);
    const QString base = kind == AiDraftKind::character ? characterBase_ : chatBase_;
    if (base.isEmpty()) {
        note(u"%1 draft: no interface to ask"_s.arg(name));
        throw AiDraftFailed(std::nullopt, false);
    }
    QPointer<AiDraftService> self(this);
    auto abort = std::make_shared<HttpAbort>();
    async::SharedResult<HttpResponse> call = async::shared(http_.post(endpoint(kind), body, abort));
    std::optional<HttpResponse> answer;
    try {
        answer = co_await async::waitAtMost(clock_, kDraftTimeLimitMs, call);
    } catch (const std::exception& failure) {
        // Only locals are used here and in the timeout branch, because the service may be gone by
        // now and self is checked further down.
        note(u"%1 draft failed: %2"_s.arg(name, failureText(failure)));
        throw AiDraftFailed(std::nullopt, ErrorMessages::isNetworkError(failure));
    }
    // No answer means the time limit passed, not that the call failed. The request is aborted so
    // it does not run on with nobody waiting.
    if (!answer) {
        abort->abort();
        note(u"%1 draft took longer than 30 s"_s.arg(name));
        // A timeout goes through the same classification as a real network error, so both set the
        // offline flag by one rule.
        throw AiDraftFailed(std::nullopt,
                            ErrorMessages::isNetworkError(NetworkException(u"timed out"_s, true)));
    }
    if (!self) {
        throw AiDraftFailed(std::nullopt, false);
    }
    const int status = answer->statusCode;
    if (status == 402) {
        // A refused full draft shows that no free one is left, so the flag is cleared; a field
        // draft says nothing about it.
        if (!fieldDraft) {
            markFreeDraftUsed();
        }
        note(u"%1 draft refused: not enough credits"_s.arg(name));
        throw AiDraftInsufficientCredits(fieldDraft ? snapshot.field : snapshot.full);
    }
    if (status == 429) {
        note(u"%1 draft refused: too many drafts"_s.arg(name));
        throw AiDraftRateLimited();
    }
    if (status != 200) {
        note(u"%1 draft answered %2"_s.arg(name).arg(status));
        throw AiDraftFailed(status, false);
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(answer->body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        note(u"%1 draft answer is not a JSON object"_s.arg(name));
        // The server answered 200, so credits may have been spent, but the body cannot tell how
        // many; the balance is fetched in the background while the failure is thrown.
        async::detach(credits_.getBalance(), u"Drafts"_s);
        throw AiDraftFailed(200, false);
    }
    const QJsonObject object = doc.object();
    // A charge or balance that is not a number reads as absent: the balance is then fetched afresh.
    // (A fraction or a number beyond 64 bits is no number here either.)
    const QJsonValue chargedValue = object.value("credits_charged"_L1);
    const std::optional<qint64> chargedNumber = wire::wholeNumber(chargedValue);
    const qint64 charged = chargedNumber.value_or(0);
    const bool free = object.value("free"_L1).toBool(false);
    const QJsonValue balanceValue = object.value("balance"_L1);
    // A readable balance is applied directly. Without one, a charge of 5, a charge that is present
    // but unreadable, or an unreadable balance triggers a fetch; a charge of 0 or none, with the
    // balance absent or null, leaves the known balance alone.
    if (const std::optional<qint64> balance = wire::wholeNumber(balanceValue)) {
        credits_.applyBalance(*balance);
    } else if (charged > 0 || (!chargedValue.isUndefined() && !chargedNumber) ||
               (!balanceValue.isUndefined() && !balanceValue.isNull())) {
        async::detach(credits_.getBalance(), u"Drafts"_s);
    }
    // Done before the draft itself is checked, since a 200 answer to a full request uses up the
    // free draft even when its "draft" value is malformed.
    if (!fieldDraft) {
        markFreeDraftUsed();
    }
    const QJsonValue draft = object.value("draft"_L1);
    // An absent or null draft passes and becomes an empty object, so the caller gets a draft with
    // empty fields; another type is a failure.
    if (!draft.isUndefined() && !draft.isNull() && !draft.isObject()) {
        note(u"%1 draft answer holds no draft object"_s.arg(name));
        throw AiDraftFailed(200, false);
    }
    // Counted only once the answer has passed every check, so failed drafts do not appear in the
    // analytics.
    Analytics::aiDraft(name, fieldDraft ? u"field"_s : u"full"_s, free);
    if (charged > 0) {
        Analytics::creditsSpent(CreditItem::aiDraft, charged);
    }
    co_return draft.toObject();
}

// The free draft is shared by both kinds: a full chat draft also clears the flag on the character
// prices. Notifiers whose flag is already off are not set again.
void AiDraftService::markFreeDraftUsed() {
    for (AiDraftPricesNotifier* p : prices_) {
        if (p->value().freeDraft) {
            AiDraftPrices next = p->value();
            next.freeDraft = false;
            p->setValue(next);
        }
    }
}

// Returns both kinds to default prices. Raising the generation keeps requests still under way from
// storing their answers, and clearing fetchedAt_ makes the next refreshPrices ask the server.
void AiDraftService::reset() {
    ++generation_;
    for (int i = 0; i < 2; ++i) {
        fetchedAt_[i].reset();
        fetches_[i].drop();
        prices_[i]->setValue(AiDraftPrices{});
    }
}

}  // namespace zt
