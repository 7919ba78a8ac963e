/*
 * Runs one dice theme job at a time, be it a new theme, an upload or a repaint, and holds its
 * outcome for takeOutcome. begin marks the controller busy, announces it and detaches run, which
 * awaits the service call, polls through awaitArtwork while the picture is pending, and then
 * settles balance, catalogue and outcome. reset raises generation_, and a job that resumes with an
 * older number drops its result. A detached job may outlast the controller, so the QPointer is
 * tested before members are used after a suspension.
 */
#include "features/dice/presentation/controllers/dice_theme_purchase_controller.h"

#include <QPointer>
#include <algorithm>

#include "core/errors/app_exception.h"
#include "features/shop/commerce_services.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/sleep.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// A repaint answers the theme alone; as a job it is a purchase without credits.
QCoro::Task<DiceThemePurchase> repaint(DiceService& dice, QString themeId) {
    const DiceThemeSpec repainted = co_await dice.regenerateTheme(themeId);
    co_return DiceThemePurchase{repainted, 0, 0};
}

}  // namespace

DiceThemePurchaseController::DiceThemePurchaseController(CreditsService& credits, DiceService& dice,
                                                         async::Clock* clock, QObject* parent)
    : QObject(parent), credits_(credits), dice_(dice), clock_(clock ? *clock : async::defaultClock()) {}

DiceThemePurchaseController::~DiceThemePurchaseController() = default;

void DiceThemePurchaseController::start(const QString& description) {
    begin(DiceThemeJobKind::generate, description, std::nullopt,
          [&dice = dice_, description] { return dice.createTheme(description); });
}

void DiceThemePurchaseController::upload(const QByteArray& picture, const QString& name) {
    begin(DiceThemeJobKind::upload, name, std::nullopt,
          [&dice = dice_, picture, name] { return dice.uploadTheme(picture, name); });
}

void DiceThemePurchaseController::regenerate(const DiceThemeSpec& theme) {
    begin(DiceThemeJobKind::regenerate, theme.prompt, theme.id,
          [&dice = dice_, id = theme.id] { return repaint(dice, id); });
}

void DiceThemePurchaseController::begin(DiceThemeJobKind kind, const QString& label,
                                        std::optional<QString> themeId, Call call) {
    if (busy_) {
        return;  // one job app-wide; the second asks for nothing
    }
    kind_ = kind;
    label_ = label;
    themeId_ = std::move(themeId);
    busy_ = true;
    // A listener that resets on this notice drops the job before it asks for anything.
    const int generation = generation_;
    Q_EMIT changed();
    if (generation != generation_) {
        return;
    }
    async::detach(run(generation, kind, std::move(call)), u"DiceThemePurchase"_s);
}

QCoro::Task<> DiceThemePurchaseController::run(int generation, DiceThemeJobKind kind, Call call) {
    QPointer<DiceThemePurchaseController> self(this);
    std::optional<DiceThemePurchase> purchase;
    std::optional<DiceException> error;
    try {
        const DiceThemePurchase first = co_await call();
        if (!self) {
            co_return;
        }
        purchase = co_await awaitArtwork(generation, first);
    } catch (const DiceException& e) {
        error = e;
    } catch (...) {
        // Other failures become a generic DiceException, so the code below still runs and clears
        // busy_; an exception escaping here would leave the controller busy until a reset.
        error = DiceException(failureText(std::current_exception()), DiceErrorKind::generic);
    }
    if (!self || generation != generation_) {
        co_return;  // signed out meanwhile: the result belongs to nobody
    }
    if (purchase) {
        credits_.setBalance(std::nullopt);  // the next balance read asks the server
        if (catalog_) {
            catalog_ = catalog_->withTheme(purchase->theme);
        }
        outcome_ = DiceThemeOutcome{kind, purchase, std::nullopt};
    } else {
        outcome_ = DiceThemeOutcome{kind, std::nullopt, error};
    }
    // The state is settled before the notice, so a listener can take the outcome and start the
    // next job from inside it.
    busy_ = false;
    kind_.reset();
    themeId_.reset();
    Q_EMIT changed();
}

QCoro::Task<DiceThemePurchase> DiceThemePurchaseController::awaitArtwork(int generation,
                                                                         DiceThemePurchase first) {
    if (first.theme.artStatus != DiceArtStatus::pending) {
        co_return first;
    }
    QPointer<DiceThemePurchaseController> self(this);
    // Local references, because the controller may be gone when a poll returns and the loop still
    // needs the clock for its next sleep. Clock and service must outlive the job.
    async::Clock& clock = clock_;
    DiceService& dice = dice_;
    const qint64 every = std::max<qint64>(1, kPollEveryMs);
    // Rounds up so the full waiting time is covered: 10000 ms in steps of 3000 ms would give 12999
    // / 3000 = 4 rounds. The minimum of 1 above rules out a division by zero.
    const qint64 rounds = (kPollForMs + every - 1) / every;
    DiceThemeSpec theme = first.theme;
    for (qint64 round = 0; round < rounds; ++round) {
        co_await async::sleep(clock, every);
        if (!self || generation != generation_) {
            break;  // reset: never ask for the old account's theme under the next one's token
        }
        try {
            const DiceThemeSpec fetched = co_await dice.getTheme(theme.id);
            theme = fetched;
        } catch (const DiceException& e) {
            // A theme the service cannot find will not become ready, so the error goes to run and
            // ends the job.
            if (e.kind() == DiceErrorKind::notFound) {
                throw;
            }
            continue;  // offline, too fast or a passing fault: the next round asks again
        }
        if (theme.artStatus != DiceArtStatus::pending) {
            break;
        }
    }
    // Cost and balance come from the first answer, since getTheme returns the theme alone. If the
    // rounds run out, the theme is still pending and counts as a purchase, not an error.
    co_return DiceThemePurchase{theme, first.creditsSpent, first.newBalance};
}

std::optional<DiceThemeOutcome> DiceThemePurchaseController::takeOutcome() {
    std::optional<DiceThemeOutcome> taken = std::move(outcome_);
    // Moving from an optional leaves it holding a moved-from value, so it is emptied explicitly
    // and a second call returns nothing.
    outcome_.reset();
    return taken;
}

void DiceThemePurchaseController::reset() {
    // Raised before the notice so that begin and a running job can see they are stale. The request
    // under way is not cancelled; its result is ignored.
    ++generation_;
    busy_ = false;
    label_.clear();
    kind_.reset();
    themeId_.reset();
    outcome_.reset();
    catalog_.reset();
    Q_EMIT changed();
}

}  // namespace zt
