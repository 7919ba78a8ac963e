#pragma once
// What every user wears, kept fresh without making views wait.
//
//     const LookNotifier& look = appearance.lookOf(userId);   // at once: cached or empty
//     connect(&look, &LookNotifier::changed, view, &View::relayout);
//
// Other users: one observable look per user id, filled by batched requests (40 ms after the first new
// id, runs of 100 ids sent one after another, ids stamped before sending so a failed batch is not
// retried until the look is stale at 600 s) and by the realtime "appearanceUpdated" event (`apply`).
// The last 400 non-empty looks are kept in "avatar_looks_v1" (written 2 s after the last change), so a
// restart shows them at once. A batch answer never overwrites a look that an event or an own change
// set after the batch left: each user's changes are counted, and an answer entry counts only when
// the count is what it was when the request went out.
//
// The signed-in user: the whole appearance (`mine`), loaded at sign-in and changed on the service
// (`updateMine`, `uploadBanner`, `clearBanner`), which fail with AppearanceException,
// AnimatedPictureCreditsException or PictureNotAllowedException; everything else keeps what was
// known and writes a debug line. Observables are never replaced or removed, so views keep listening
// across `reset`. UI thread only; overlapping batches and updates are not serialised.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/cosmetics/appearance.h"

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class HttpService;
class PickedFile;
struct AppearanceUpdatedResponse;
struct HttpResponse;

class LookNotifier : public QObject {
    Q_OBJECT
public:
    explicit LookNotifier(AvatarLook look = {}) : look_(std::move(look)) {}
    const AvatarLook& value() const { return look_; }
    // Tells the listeners only about an unequal look; answers whether it changed.
    bool setValue(const AvatarLook& look);

Q_SIGNALS:
    void changed();

private:
    AvatarLook look_;
};

// The named values of `updateMine`: only those given are sent (an empty text clears).
struct AppearanceUpdate {
    std::optional<QString> bio;
    std::optional<QString> border;
    std::optional<QString> avatarEffect;
    std::optional<QString> profileEffect;
    std::optional<QString> bubble;
    std::optional<BannerFraming> bannerFraming;
    std::optional<bool> bannerHidden;
    std::optional<QString> cardFrame;
    std::optional<bool> bubbleOnCharacters;
    std::optional<QString> nameplate;

    QJsonObject toJson() const;
};

class AppearanceService : public QObject {
    Q_OBJECT

public:
    using BalanceRefresher = std::function<void()>;

    static constexpr qint64 kBatchDelayMs = 40;
    static constexpr int kIdsPerBatch = 100;
    static constexpr qint64 kFreshMs = 600'000;
    static constexpr int kStoredLooks = 400;
    static constexpr qint64 kSaveDelayMs = 2000;
    static constexpr qint64 kBannerRetryMs = 45'000;
    static inline const QString kLooksKey = QStringLiteral("avatar_looks_v1");

    // `clock` defaults to the default clock. `profileBase` is the profile interface's base URL.
    AppearanceService(BalanceRefresher refreshBalance, QString profileBase, HttpService& http,
                      prefs::Preferences& preferences, async::Clock* clock = nullptr);
    ~AppearanceService() override;

    // The user's observable look (made empty when new); asks for it when stale.
    const LookNotifier& lookOf(const QString& userId);
    void request(const QString& userId);
    void apply(const AppearanceUpdatedResponse& event);

    // The cached profile unless `refresh`; else asks. None when unknown.
    QCoro::Task<std::optional<PublicProfile>> profile(QString userId, bool refresh = false);
    std::optional<PublicProfile> cachedProfile(const QString& userId) const;

    // Loads the signed-in user's appearance; answers `mine` in every case.
    QCoro::Task<std::optional<ProfileAppearance>> loadMine(QString userId);
    QCoro::Task<ProfileAppearance> updateMine(AppearanceUpdate update);
    QCoro::Task<ProfileAppearance> uploadBanner(PickedFile file, std::optional<BannerFraming> framing);
    QCoro::Task<ProfileAppearance> clearBanner();
    const std::optional<ProfileAppearance>& mine() const { return mine_; }

    // Sign-out: forgets the account's state and the stored looks; observables stay and turn empty.
    void reset();

    // Min(round(1000 × 1.5^n), 4000) ms before attempt n + 1 of attaching a banner.
    static qint64 bannerWaitMs(int attempt);

Q_SIGNALS:
    void mineChanged();

private:
    LookNotifier& notifierOf(const QString& userId, const AvatarLook& initial);
    void set(const QString& userId, const AvatarLook& look);
    void changedBySource(const QString& userId);
    void scheduleSave();
    void save();
    void restore();
    void flush();
    QCoro::Task<void> sendBatch(QStringList ids);
    void makeMine(const ProfileAppearance& appearance);
    enum class Method { put, post, del };
    QCoro::Task<HttpResponse> guarded(Method method, QString path, QJsonValue body);
    QString url(const QString& path) const { return baseUrl_ + path; }

    BalanceRefresher refreshBalance_;
    QString baseUrl_;
    HttpService& http_;
    prefs::Preferences& preferences_;
    async::Clock& clock_;
    std::map<QString, std::unique_ptr<LookNotifier>> looks_;
    QStringList order_;  // user ids in the order first seen
    QHash<QString, qint64> fetchedAt_;
    QHash<QString, qint64> changes_;  // per user: events and own changes since start
    QStringList pending_;
    std::unique_ptr<async::Timer> flushTimer_;
    std::unique_ptr<async::Timer> saveTimer_;
    QHash<QString, PublicProfile> profiles_;
    std::optional<ProfileAppearance> mine_;
    std::optional<QString> myUserId_;
};

}  // namespace zt
