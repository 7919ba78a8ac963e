#pragma once
// The client of the character interface (CHARACTER_API_URL): characters, their avatar pictures and
// history, banners, worn cosmetics, image and character slots and AI portraits.
//
//     QJsonObject json = co_await service.getCharacter(id);          // CharacterGoneException on 404
//     QMap<QString, QJsonObject> found = co_await service.getCharactersByIds(ids);
//
// Failures: where an operation catches a failure and raises its own, the message is a fixed prefix
// ("Failed to load character: ") followed by the caught failure's text, so status numbers and the
// transport's words stay readable by the error rules; the kind of a lost connection is kept. The
// failures screens act on pass every wrapper unchanged: ContentRefusalException,
// SlotLimitReachedException, PictureNotAllowedException, AnimatedPictureCreditsException and
// CharacterGoneException. 502/503 repeats and the 401 re-send happen inside HttpService first.
//
// The batch route's switch is one flag for the process (`batchRouteAvailable`): a 404 or 405 from
// that route turns it off for good. Ids in paths go through HttpService::pathSegment. The waits of
// the banner attach and the portrait's time limit run on the injected clock. UI thread only.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>

#include "core/purchases/slot_purchase.h"
#include "features/character/domain/character.h"

namespace zt::async {
class Clock;
}

namespace zt {

enum class CreditItem;
class HttpService;
class PickedFile;
struct HttpResponse;

// The price of an AI portrait. Read from "credits" (10 when absent), "detailed_credits", "balance".
struct PortraitPrice {
    static constexpr int kDefaultCredits = 10;
    int credits = kDefaultCredits;
    std::optional<int> detailedCredits;
    std::optional<int> balance;

    static PortraitPrice fromJson(const QJsonObject& json);
    PortraitPrice withBalance(std::optional<int> newBalance) const;
    bool operator==(const PortraitPrice&) const = default;
};

// A painted portrait. "image_id" and "cdn_url" are required texts (JsonTypeError otherwise).
struct CharacterPortrait {
    QString imageId;
    QString cdnUrl;
    int creditsCharged = 0;
    int balance = 0;

    static CharacterPortrait fromJson(const QJsonObject& json);
    bool operator==(const CharacterPortrait&) const = default;
};

enum class PortraitTier { standard, detailed };
// The text a tier sends under "quality" (the standard tier sends none).
QString qualityOf(PortraitTier tier);

// The failures of a portrait request; the portrait sheet words each of them.
class PortraitException : public std::exception {
public:
    const char* what() const noexcept override { return name(); }
    virtual const char* name() const noexcept = 0;
};
class PortraitFailed : public PortraitException {
public:
    explicit PortraitFailed(bool network) : network_(network) {}
    bool network() const { return network_; }
    const char* name() const noexcept override { return "PortraitFailed"; }

private:
    bool network_;
};
class PortraitInsufficientCredits : public PortraitException {
public:
    explicit PortraitInsufficientCredits(int expectedCost) : expectedCost_(expectedCost) {}
    int expectedCost() const { return expectedCost_; }
    const char* name() const noexcept override { return "PortraitInsufficientCredits"; }

private:
    int expectedCost_;
};
#define ZT_PORTRAIT_FAILURE(Type)                                    \
    class Type : public PortraitException {                          \
    public:                                                          \
        const char* name() const noexcept override { return #Type; } \
    };
ZT_PORTRAIT_FAILURE(PortraitNoFreeSlot)
ZT_PORTRAIT_FAILURE(PortraitRateLimited)
ZT_PORTRAIT_FAILURE(PortraitNothingToDraw)
ZT_PORTRAIT_FAILURE(PortraitRefused)
ZT_PORTRAIT_FAILURE(PortraitRealPerson)
#undef ZT_PORTRAIT_FAILURE

// The worn-cosmetics change: each given value is sent (an empty text takes the cosmetic off), absent
// ones are left as they are.
struct CharacterStyleChange {
    std::optional<QString> avatarEffect;
    std::optional<BannerFraming> bannerFraming;
    std::optional<bool> bannerHidden;
    std::optional<QString> border;
    std::optional<QString> bubble;
    std::optional<QString> cardFrame;
    std::optional<QString> nameplate;
    std::optional<QString> profileEffect;
};

// The fields of a character change. Absent: not sent. For an update an empty text or an empty list is
// sent and clears the field; a create leaves empty values out.
struct CharacterFields {
    std::optional<QString> background;
    std::optional<QString> description;
    std::optional<QString> name;
    std::optional<QString> personality;
    std::optional<QList<ProfileSection>> profileSections;
    std::optional<ProsePositions> prosePositions;
    std::optional<QString> tag;
};

class CharacterService {
public:
    using BalanceRefresher = std::function<void()>;

    static constexpr int kChunk = 50;
    static constexpr qint64 kBannerWindowMs = 45000;
    static constexpr qint64 kPortraitLimitMs = 35000;

    // Throws dotenv's NotInitializedError before the environment was loaded, and Exception when
    // CHARACTER_API_URL is missing or empty. `clock` defaults to the default clock.
    CharacterService(BalanceRefresher refreshBalance, HttpService& http, async::Clock* clock = nullptr);

    QString baseUrl() const { return baseUrl_; }

    // The process-wide batch switch, shared with the repository.
    static bool batchRouteAvailable();
    static void switchBatchRouteOff();
    // Turns it on again: tests only.
    static void resetBatchRouteForTests();

    // The wait before banner attach n (0, 1, …): 1000 × 1.5^n ms, rounded, at most 4000.
    static qint64 bannerRetryDelayMs(int attempt);

    QCoro::Task<QList<QJsonObject>> getCharacters();
    QCoro::Task<QJsonObject> getCharacter(QString id);
    // Throws CharacterBatchUnsupported for 404 and 405.
    QCoro::Task<CharacterBatch> getCharacterBatch(QStringList ids);
    // The objects found, by id; never fails for a single character.
    QCoro::Task<QMap<QString, QJsonObject>> getCharactersByIds(QStringList ids);
    QCoro::Task<QJsonObject> createCharacter(CharacterFields fields);
    QCoro::Task<QJsonObject> updateCharacter(QString id, CharacterFields fields);
    QCoro::Task<void> deleteCharacter(QString id);
    QCoro::Task<QJsonObject> duplicateCharacter(QString id, QString name, QString requestId);

    // {"upload_url", "cdn_url", "image_id" (text or null)}.
    QCoro::Task<QJsonObject> getAvatarUploadUrl(QString id, QString fileType);
    QCoro::Task<void> setCharacterAvatar(QString id, QString imageId);
    QCoro::Task<void> clearCharacterAvatar(QString id);
    QCoro::Task<QList<QJsonValue>> listAvatarHistory(QString id);
    QCoro::Task<void> deleteAvatarImage(QString id, QString imageId);

    QCoro::Task<QJsonObject> updateCharacterStyle(QString id, CharacterStyleChange change);
    QCoro::Task<QJsonObject> uploadCharacterBanner(QString id, PickedFile file,
                                                   std::optional<BannerFraming> framing);
    QCoro::Task<QJsonObject> clearCharacterBanner(QString id);

    QCoro::Task<SlotInfo> getImageSlots(QString id);
    QCoro::Task<SlotPurchaseResult> purchaseImageSlot(QString id, int expectedCost, int packs);
    QCoro::Task<SlotInfo> getCharacterSlots();
    QCoro::Task<SlotPurchaseResult> purchaseCharacterSlots(int expectedCost, int packs);

    QCoro::Task<PortraitPrice> getPortraitPrice(QString id);
    QCoro::Task<CharacterPortrait> createPortrait(QString id, std::optional<QString> description,
                                                  std::optional<QString> note,
                                                  std::optional<QString> personality, int expectedCost,
                                                  PortraitTier tier);

private:
    QString url(const QString& path) const;
    QString characterUrl(const QString& id, const QString& rest = {}) const;
    QCoro::Task<QJsonObject> style(QString method, QString url, QJsonObject body);
    QCoro::Task<SlotInfo> slotInfo(QString url, QString label);
    QCoro::Task<SlotPurchaseResult> buySlots(QString url, QString label, CreditItem item, int expectedCost,
                                             int packs);

    BalanceRefresher refreshBalance_;
    HttpService& http_;
    async::Clock& clock_;
    QString baseUrl_;
};

}  // namespace zt
