#pragma once
// The paid dice jobs of the whole app: painting a theme from a description, repainting one and
// turning a picture into dice. One job at a time; it outlives the screen that started it, waits
// until the service has painted the artwork, and keeps the outcome until the tray or the studio,
// whichever is shown when it ends, takes it.
//
//     controller.start(u"molten gold with runes"_s);   // dropped while another job runs
//     connect(&controller, &DiceThemePurchaseController::changed, …);
//     if (auto outcome = controller.takeOutcome()) …     // once
//
// Contract:
// - Never throws to its callers: every failure of a job ends in an error outcome.
// - The artwork wait asks for the theme every 2 s (on the injected clock), at most 50 times. A theme
//   that is gone fails the job; other dice failures (offline, too fast) only skip a round; a theme
//   still being painted after the last round counts as a success.
// - `reset` (sign-out) bumps `generation`: a running job's result is dropped, and its artwork wait
//   stops at its next round, so it never asks for the old account's theme under the next account.
// - `changed` is emitted when a job starts, when it ends (after its outcome is stored) and on reset;
//   never by `takeOutcome`. UI thread only.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "core/services/dice_service.h"

namespace zt::async {
class Clock;
}

namespace zt {

class CreditsService;

enum class DiceThemeJobKind { generate, regenerate, upload };

// Exactly one of `purchase` and `error`, and the kind of job it came from.
struct DiceThemeOutcome {
    DiceThemeJobKind kind = DiceThemeJobKind::generate;
    std::optional<DiceThemePurchase> purchase;
    std::optional<DiceException> error;
};

class DiceThemePurchaseController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPollEveryMs = 2000;
    static constexpr qint64 kPollForMs = 100000;

    // `clock` defaults to the default clock.
    DiceThemePurchaseController(CreditsService& credits, DiceService& dice, async::Clock* clock = nullptr,
                                QObject* parent = nullptr);
    ~DiceThemePurchaseController() override;

    bool busy() const { return busy_; }
    const std::optional<DiceThemeJobKind>& kind() const { return kind_; }
    // The running or last job's description or name; kept after the job ends, "" after a reset.
    const QString& label() const { return label_; }
    const std::optional<QString>& themeId() const { return themeId_; }
    const std::optional<DiceThemeOutcome>& outcome() const { return outcome_; }
    int generation() const { return generation_; }

    // The last catalogue known to the app; screens store what they load, each successful job adds
    // its theme.
    const std::optional<DiceThemeCatalog>& catalog() const { return catalog_; }
    void setCatalog(std::optional<DiceThemeCatalog> catalog) { catalog_ = std::move(catalog); }

    void start(const QString& description);
    void upload(const QByteArray& picture, const QString& name);
    void regenerate(const DiceThemeSpec& theme);

    // The outcome, cleared; no notification.
    std::optional<DiceThemeOutcome> takeOutcome();
    void reset();

Q_SIGNALS:
    void changed();

private:
    using Call = std::function<QCoro::Task<DiceThemePurchase>()>;
    void begin(DiceThemeJobKind kind, const QString& label, std::optional<QString> themeId, Call call);
    QCoro::Task<> run(int generation, DiceThemeJobKind kind, Call call);
    QCoro::Task<DiceThemePurchase> awaitArtwork(int generation, DiceThemePurchase first);

    CreditsService& credits_;
    DiceService& dice_;
    async::Clock& clock_;
    bool busy_ = false;
    std::optional<DiceThemeJobKind> kind_;
    QString label_;
    std::optional<QString> themeId_;
    std::optional<DiceThemeOutcome> outcome_;
    std::optional<DiceThemeCatalog> catalog_;
    int generation_ = 0;
};

}  // namespace zt
