#pragma once
// AI drafts for the user's forms: a whole character or chat from an optional idea (a full draft), or
// the text of one field (a field draft, which the forms call a suggestion), paid in credits at prices
// the service announces per kind, with one free full draft it may grant.
//
//     AiDraftService& drafts = locator().get<AiDraftService>();
//     const AiDraftPrices now = co_await drafts.refreshPrices(AiDraftKind::character);
//     AiDraftResult<CharacterDraft> r = co_await drafts.draftCharacter(chat, fields.written(), "en", idea);
//
// Prices: one observable value per kind, fetched at most every 300 s, concurrent refreshes sharing one
// GET; a failed fetch keeps the value and lets the next refresh try again. Drafts: one POST with a
// time limit of 30 s on the whole call; the answer's balance is handed to the credits service (or the
// balance reloaded after a charge); a full draft, answered or refused for lack of credits, ends the
// free offer of both kinds. Failures are AiDraftFailed, AiDraftInsufficientCredits (the price taken
// before sending) and AiDraftRateLimited. UI thread only; the instance lives for the process.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>
#include <exception>
#include <optional>

#include "core/utils/value_notifier.h"
#include "libs/async/single_flight.h"

namespace zt::async {
class Clock;
}

namespace zt {

class CreditsService;
class HttpService;

enum class AiDraftKind { character, chat };
// "character", "chat".
QString aiDraftKindName(AiDraftKind kind);

struct AiDraftPrices {
    int full = 8;
    int field = 2;
    bool freeDraft = false;

    // Prices are whole credits from 0 up within 32 bits (missing or null: the default), "free_draft"
    // true only for the boolean true. Any other value throws Exception.
    static AiDraftPrices fromJson(const QJsonObject& json);
    bool operator==(const AiDraftPrices&) const = default;
};

using AiDraftPricesNotifier = ValueNotifier<AiDraftPrices>;

// Texts by form key, in the caller's order.
using DraftTexts = QList<QPair<QString, QString>>;

struct DraftFact {
    QString label;
    QString value;
    bool operator==(const DraftFact&) const = default;
};

struct DraftPerson {
    QString name;
    QString relationship;
    QString note;
    bool operator==(const DraftPerson&) const = default;
};

struct DraftCharacterIdea {
    QString name;
    QString hook;
    bool operator==(const DraftCharacterIdea&) const = default;
};

// The fields of a character; `key` is the wire key and the form key of DraftFields.
enum class CharacterDraftField { name, description, personality, background, appearance, basics, people };
QString draftFieldKey(CharacterDraftField field);

enum class ChatDraftField { title, tagline, description, backgroundStory };
QString draftFieldKey(ChatDraftField field);

// What drafts have in common: the names they invented (blank ones left out, in order).
class AiDraft {
public:
    AiDraft() = default;
    AiDraft(const AiDraft&) = default;
    AiDraft& operator=(const AiDraft&) = default;
    virtual ~AiDraft() = default;
    virtual QStringList names() const = 0;
    bool operator==(const AiDraft&) const = default;
};

// Every text trimmed. Reading: a missing or non-text field is empty, a list that is not a list is
// empty, entries that are not objects are skipped, facts without a value and people without a name
// are dropped, unknown keys ignored.
class CharacterDraft final : public AiDraft {
public:
    QString name;
    QString description;
    QString personality;
    QString background;
    QString appearance;
    QList<DraftFact> basics;
    QList<DraftPerson> people;

    static CharacterDraft fromJson(const QJsonObject& json);
    // The name followed by every person's name.
    QStringList names() const override;
    // The field's text; the basics "label: value" and the people "name (relationship)", a line each.
    QString textOf(CharacterDraftField field) const;
    // The texts by form key, the way a form fills itself from a draft.
    DraftTexts texts() const;
    bool operator==(const CharacterDraft&) const = default;
};

class ChatDraft final : public AiDraft {
public:
    QString title;
    QString tagline;
    QString description;
    QString backgroundStory;
    std::optional<QString> genre;  // none when empty
    QList<DraftCharacterIdea> suggestedCharacters;

    static ChatDraft fromJson(const QJsonObject& json);
    // Every suggested character's name.
    QStringList names() const override;
    DraftTexts texts() const;
    bool operator==(const ChatDraft&) const = default;
};

// The chat a new character is drafted for.
struct DraftChatContext {
    QString title;
    QString description;
    std::optional<QString> genre;

    // {"title", "description", "genre"}, the genre "" when absent.
    QJsonObject toJson() const;
    bool operator==(const DraftChatContext&) const = default;
};

template <typename T>
struct AiDraftResult {
    T draft;
};

class AiDraftException : public std::exception {
public:
    virtual QString toString() const = 0;
    const char* what() const noexcept override;

private:
    mutable QByteArray what_;
};

// The call failed: `status` none when no answer came; `offline` when it looked like a lost connection.
class AiDraftFailed : public AiDraftException {
public:
    AiDraftFailed(std::optional<int> status, bool offline) : status_(status), offline_(offline) {}
    std::optional<int> status() const { return status_; }
    bool offline() const { return offline_; }
    // "AiDraftFailed(status: 500, offline: false)"; "null" for no status.
    QString toString() const override;

private:
    std::optional<int> status_;
    bool offline_;
};

class AiDraftInsufficientCredits : public AiDraftException {
public:
    explicit AiDraftInsufficientCredits(int needed) : needed_(needed) {}
    int needed() const { return needed_; }
    QString toString() const override;

private:
    int needed_;
};

class AiDraftRateLimited : public AiDraftException {
public:
    QString toString() const override { return QStringLiteral("AiDraftRateLimited"); }
};

class AiDraftService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPricesFreshMs = 300'000;
    static constexpr qint64 kDraftTimeLimitMs = 30'000;
    static constexpr int kIdeaMaxCodePoints = 300;

    // The character and chat interfaces' bases (an empty base: no requests; prices stay, drafts fail).
    // `clock` none: the default clock.
    AiDraftService(QString characterBase, QString chatBase, CreditsService& credits, HttpService& http,
                   async::Clock* clock = nullptr, QObject* parent = nullptr);

    AiDraftPricesNotifier& prices(AiDraftKind kind) { return *prices_[index(kind)]; }
    // The kind's prices, fetched when the last success is 300 s old or more. Never throws.
    QCoro::Task<AiDraftPrices> refreshPrices(AiDraftKind kind);

    // `field` none: a full draft. `fixed` entries that are blank are left out, the others trimmed.
    QCoro::Task<AiDraftResult<CharacterDraft>> draftCharacter(std::optional<DraftChatContext> chat,
                                                              DraftTexts fixed, QString language,
                                                              QString idea = {},
                                                              std::optional<CharacterDraftField> field = {},
                                                              QStringList avoidNames = {});
    QCoro::Task<AiDraftResult<ChatDraft>> draftChat(DraftTexts fixed, QString language, QString idea = {},
                                                    std::optional<ChatDraftField> field = {},
                                                    QStringList avoidNames = {});

    // Sign-out: fetch times and fetches in flight forgotten, both kinds back to the defaults.
    void reset();

    // The POST body (for tests and the stand-in's expectations).
    static QJsonObject requestBody(AiDraftKind kind, const QString& idea, std::optional<QString> field,
                                   const DraftTexts& fixed, const std::optional<DraftChatContext>& chat,
                                   const QStringList& avoidNames, const QString& language);

private:
    static int index(AiDraftKind kind) { return kind == AiDraftKind::character ? 0 : 1; }
    QString endpoint(AiDraftKind kind) const;
    QCoro::Task<AiDraftPrices> fetchPrices(AiDraftKind kind, quint64 generation);
    // The answer's "draft" object after the common handling of the answer.
    QCoro::Task<QJsonObject> requestDraft(AiDraftKind kind, QJsonObject body, bool fieldDraft);
    void markFreeDraftUsed();

    QString characterBase_;
    QString chatBase_;
    CreditsService& credits_;
    HttpService& http_;
    async::Clock& clock_;
    std::array<AiDraftPricesNotifier*, 2> prices_{};
    std::array<std::optional<qint64>, 2> fetchedAt_{};
    std::array<async::SingleFlight<AiDraftPrices>, 2> fetches_;
    // Bumped by reset, so a fetch that started before it neither notes a time nor sets a price.
    quint64 generation_ = 0;
};

}  // namespace zt
