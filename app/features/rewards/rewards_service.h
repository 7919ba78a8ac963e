#pragma once
// The client of the service's program for earning free credits: the rewards state (the user's invite
// code and the friends who joined, whether a friend's invite may still be claimed, one post state per
// social platform), invite lookups and kept codes, claims, social post proofs with an optional
// screenshot, the daily device pairing and the store's install referrer.
//
//     RewardsService& rewards = locator().get<RewardsService>();
//     connect(&rewards, &RewardsService::changed, this, &EarnCreditsScreen::rebuild);
//     co_await rewards.refresh();
//
// Claims and pairing need a proof of the device that only phones give: `PlatformDeviceIdentity` gives
// none here, so a claim ends "phone_only", pairing sends nothing and a code the user brought along is
// kept on the account instead (to be claimed on a phone). `refresh` and `inviteOffer` never fail;
// `claim`, `keepOnAccount`, `claimKeptInvite` and `submitPost` fail only with RewardsException. Refreshes
// may overlap: an answer to a request sent before the one whose answer was applied is dropped, so an
// answer older than a claim's or a post's own refresh never replaces it. UI thread only.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <exception>
#include <optional>

#include "features/auth/presentation/invite_offer.h"

class QNetworkAccessManager;

namespace zt::async {
class Clock;
}

namespace zt::prefs {
class Preferences;
}

namespace zt {

class AppLocalizations;
class CreditsService;
class HttpService;
struct CreditsChangedResponse;

struct InvitedFriend {
    QString name;
    qint64 joinedAt = 0;  // epoch seconds
    bool operator==(const InvitedFriend&) const = default;
};

enum class PostStatus { available, pending, approved, rejected };

struct SocialPlatformState {
    QString id;
    PostStatus status = PostStatus::available;
    std::optional<QString> reason;  // the refusal code of a rejected post

    // "id", "status" (one of the four names exactly, else available), "reason". Throws JsonTypeError
    // for a value of the wrong type.
    static SocialPlatformState fromJson(const QJsonObject& json);
    bool operator==(const SocialPlatformState&) const = default;
};

struct RewardsState {
    QString inviteCode;
    QString inviteLink;
    int inviteCredits = 150;  // per friend who joins, for each side
    int maxFriends = 3;
    QList<InvitedFriend> invitedFriends;
    bool canClaim = false;
    bool claimed = false;
    std::optional<QString> inviterName;
    std::optional<QString> keptCode;
    int socialCredits = 100;  // per approved post
    QList<SocialPlatformState> platforms;

    // The answer of GET /rewards; its objects "invite", "claim" and "social" may be absent or null.
    // Throws JsonTypeError for a value of the wrong type anywhere.
    static RewardsState fromJson(const QJsonObject& json);
    // More friends can join, a friend's invite can be claimed, or a post can be sent.
    bool canEarnMore() const;
    bool operator==(const RewardsState&) const = default;
};

struct ClaimResult {
    qint64 credits = 150;
    QString inviterName;
    bool kept = false;  // kept on the account to be claimed on a phone
    bool operator==(const ClaimResult&) const = default;
};

class RewardsException : public std::exception {
public:
    explicit RewardsException(QString reason);
    const QString& reason() const { return reason_; }
    const char* what() const noexcept override { return text_.constData(); }

private:
    QString reason_;
    QByteArray text_;  // "RewardsException(<reason>)"
};

struct DeviceProof {
    QString platform;
    QString deviceId;
    QString deviceCheckToken;
    bool emulator = false;
    QJsonObject toJson() const;
};

// The device's proof and the store's install referrer. Neither exists on the desktop; phones'
// builds answer them.
class PlatformDeviceIdentity {
public:
    virtual ~PlatformDeviceIdentity();
    virtual QCoro::Task<std::optional<DeviceProof>> proof();
    virtual QCoro::Task<std::optional<QString>> installReferrer();
    // Whether this device is a phone; false on the desktop.
    virtual bool isPhone() const { return false; }
};

class RewardsService : public QObject {
    Q_OBJECT
public:
    static constexpr int kInviteLookupMs = 8000;
    static inline const QString kInviteCodeKey = QStringLiteral("rewards.invite_code");
    static inline const QString kReferrerReadKey = QStringLiteral("rewards.referrer_read");
    static inline const QString kDeviceKeyPrefix = QStringLiteral("rewards.device.");

    // `baseUrl` none: CREDITS_API_URL, read once. `plain`: the client for requests without sign-in
    // headers (the invite lookup, the screenshot upload); none: the HttpService's own manager.
    RewardsService(CreditsService& credits, HttpService& http, PlatformDeviceIdentity& device,
                   prefs::Preferences& preferences, std::optional<QString> baseUrl = std::nullopt,
                   QNetworkAccessManager* plain = nullptr, async::Clock* clock = nullptr,
                   QObject* parent = nullptr);
    ~RewardsService() override;

    const QString& baseUrl() const { return base_; }
    const std::optional<RewardsState>& state() const { return state_; }

    // The current state after a GET /rewards (kept as it was when that fails).
    QCoro::Task<std::optional<RewardsState>> refresh();
    // Applies the event's balance, then refreshes.
    QCoro::Task<void> onCreditsChanged(CreditsChangedResponse event);
    void reset();

    // The code in `text` (a code or a whole invite link), in upper case without spaces and dashes,
    // when it is six of 2-9 and A-Z without I, L and O.
    static std::optional<QString> normalizeCode(const QString& text);
    QCoro::Task<InviteOffer> inviteOffer(QString code);
    QCoro::Task<void> keepInviteCode(QString code);
    std::optional<QString> keptInviteCode() const;
    QCoro::Task<void> forgetInviteCode();

    QCoro::Task<ClaimResult> claim(QString code);
    QCoro::Task<ClaimResult> keepOnAccount(QString code);
    // Claims (on a phone) or keeps on the account the code kept on the device; none without one.
    QCoro::Task<std::optional<ClaimResult>> claimKeptInvite();
    // At most once per UTC day and key; nothing without a device proof.
    QCoro::Task<void> pairDevice(QString key);
    // Once per installation: keeps an invite code found in the store's install referrer.
    QCoro::Task<void> readInstallReferrer();
    // Uploads `screenshot` (JPEG bytes) when given, then sends the proof; the platform's new state.
    QCoro::Task<SocialPlatformState> submitPost(QString platform, std::optional<QByteArray> screenshot,
                                                QString url);

Q_SIGNALS:
    void changed();

private:
    QString url(const QString& path) const { return base_ + path; }
    QCoro::Task<QString> uploadScreenshot(QByteArray bytes);
    void refreshLater();

    CreditsService& credits_;
    HttpService& http_;
    PlatformDeviceIdentity& device_;
    prefs::Preferences& preferences_;
    QString base_;
    QNetworkAccessManager* plain_;
    async::Clock& clock_;
    std::optional<RewardsState> state_;
    quint64 sent_ = 0;     // refresh requests sent
    quint64 applied_ = 0;  // the request whose answer the state holds
};

// The text of a refusal code; `platform` names the platform of a "bad_link".
QString rewardsRefusal(const AppLocalizations& texts, const QString& code,
                       const std::optional<QString>& platform = std::nullopt);
// The text of the reason a post was rejected.
QString rejectReason(const AppLocalizations& texts, const std::optional<QString>& code);
// "TikTok" for "tiktok" and the like; an id outside the table as itself.
QString platformName(const QString& id);

}  // namespace zt
