#pragma once
// The account's AI features choice (on, off, or not chosen yet), kept on the device ("ai_features." +
// id) so it is known at once after a restart, and in step with the account's preferences document so
// the choice follows the user to every device. A blocked region counts as "AI off" whatever the choice.
//
//     if (aiFeaturesOn()) { ... show the AI control ... }
//     connect(aiFeaturesListenable(), &AiFeaturesChanges::changed, this, &Screen::rebuild);
//     const bool stored = co_await service.choose(true);   // false: kept on this device only
//
// Calls to the service (sync and every save) form one queue; each step that waited on the network
// compares the account afterwards and drops its result when it changed. An unreachable service keeps
// the choice on the device, flagged unsaved; the next sync sends it unless the service's is newer.
// Without a registered service, `aiFeaturesOn` is true and `aiFeaturesListenable` never fires.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "core/errors/app_exception.h"
#include "libs/async/serial_queue.h"

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
}

namespace zt {

class BoolNotifier;
class HttpService;

enum class AiChoice { unknown, undecided, on, off };

struct AiPreference {
    std::optional<bool> aiFeatures;  // "ai_features"; absent or null: never chosen
    qint64 aiFeaturesUpdatedAt = 0;  // "ai_features_updated_at", epoch ms
};

class AiPreferencesUnavailable : public Exception {
public:
    explicit AiPreferencesUnavailable(QString message)
        : Exception(std::move(message), FailureKind::service) {}
    QString typeName() const override { return QStringLiteral("AiPreferencesUnavailable"); }
    // "AiPreferencesUnavailable(<message>)".
    QString text() const {
        return QStringLiteral("AiPreferencesUnavailable(") + message() + QLatin1Char(')');
    }
};

class HttpAiPreferencesApi {
public:
    HttpAiPreferencesApi(HttpService& http, QString profileBase);
    virtual ~HttpAiPreferencesApi() = default;

    // GET {PROFILE_API_URL}/profile/preferences through PreferencesRead (shared for 10 s).
    virtual QCoro::Task<AiPreference> fetch();
    // PUT {"ai_features": on}; the answer is the whole document.
    virtual QCoro::Task<AiPreference> save(bool on);

private:
    HttpService& http_;
    QString base_;
};

// Fires when the choice or the region answer changes.
class AiFeaturesChanges : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void changed();
};

class AiFeaturesService : public QObject {
    Q_OBJECT
public:
    // Restores the cache of "cached_user_id" at once when it is a non-empty text.
    AiFeaturesService(std::unique_ptr<HttpAiPreferencesApi> api, prefs::Preferences& preferences,
                      BoolNotifier& regionBlocked, async::Clock* clock = nullptr, QObject* parent = nullptr);
    ~AiFeaturesService() override;

    // Restores the cache of `userId` when it is another account than the one held, then syncs.
    QCoro::Task<void> load(QString userId);
    QCoro::Task<void> sync();
    // True when the service has the choice (or a newer local choice superseded it).
    QCoro::Task<bool> choose(bool on);
    void reset();

    AiChoice choice() const { return choice_; }
    const std::optional<QString>& userId() const { return userId_; }
    bool unsaved() const { return unsaved_; }
    qint64 chosenAt() const { return chosenAt_; }
    bool blockedHere() const;
    bool enabled() const { return !blockedHere() && choice_ == AiChoice::on; }
    bool needsChoice() const { return !blockedHere() && choice_ == AiChoice::undecided; }
    // Fires when either the choice or the region answer changes.
    AiFeaturesChanges* changes();

Q_SIGNALS:
    void choiceChanged(zt::AiChoice choice);

private:
    void restore(const QString& userId);
    void setChoice(AiChoice choice);
    void writeCache(std::optional<bool> enabled);
    QCoro::Task<void> syncStep();
    QCoro::Task<bool> saveStep(bool value);

    std::unique_ptr<HttpAiPreferencesApi> api_;
    prefs::Preferences& preferences_;
    BoolNotifier& blocked_;
    async::Clock& clock_;
    async::SerialQueue queue_;
    AiChoice choice_ = AiChoice::unknown;
    std::optional<QString> userId_;
    bool unsaved_ = false;
    qint64 chosenAt_ = 0;
    AiFeaturesChanges* changes_ = nullptr;
};

// The registered service's `enabled`; true without one.
bool aiFeaturesOn();
// The registered service's `changes`; without one a notifier that never fires.
AiFeaturesChanges* aiFeaturesListenable();

}  // namespace zt
