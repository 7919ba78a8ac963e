#pragma once
// Boosting a listed chat: the sheet in which its owner sees the chat's discovery strength and what
// would raise it and buys (or extends) a boost, and the "Boosted" mark of rows, cards and sheets.
//
//     const bool boosted = co_await BoostSheet::show(this, chatId, BoostSheetServices::fromLocator());
//
// The sheet loads the chat's discovery score on opening (Retry after a failure, no Retry where boosts
// are not offered), ticks every second on the injectable clock while a boost runs (the time left and
// its bar move; a boost that ran out falls back to the plain view at the next tick), checks the
// balance before buying (the paywall first when it is short), repeats a purchase once after a 402
// once more credits were bought, and after a success clears the known balance and fetches it again
// without waiting. Work that ends after the sheet closed changes nothing. UI thread only.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/world/domain/world_values.h"

class QPainter;
class QVBoxLayout;

namespace zt {

class CreditsService;
class WorldService;
namespace async {
class Clock;
class Timer;
}  // namespace async

// The tips shown for a score's suggestions: known keys only, in the order received, at most four.
QStringList boostTips(const class AppLocalizations& texts, const QStringList& suggestions);

struct BoostSheetServices {
    WorldService* world = nullptr;
    CreditsService* credits = nullptr;  // none: no balance check
    // The not-enough-credits dialog: true once a fresh balance reaches the cost. None: a shortfall ends.
    std::function<QCoro::Task<bool>(QWidget* context, qint64 cost)> paywall;
    async::Clock* clock = nullptr;  // none: the default clock

    static BoostSheetServices fromLocator();
};

class BoostSheet : public QWidget {
    Q_OBJECT
public:
    BoostSheet(QString chatId, BoostSheetServices services, QWidget* parent = nullptr);
    ~BoostSheet() override;

    // Opens the sheet over `context`. True only when it was closed with Close after a boost was bought.
    static QCoro::Task<bool> show(QWidget* context, QString chatId, BoostSheetServices services);

    const std::optional<DiscoveryScore>& score() const { return score_; }
    const std::optional<QString>& errorText() const { return error_; }
    bool loading() const { return loading_; }
    bool unavailable() const { return unavailable_; }
    bool busy() const { return busy_; }
    bool boosted() const { return boosted_; }

    // The buy button's action.
    void buy();
    // Close: answers the boosted flag.
    void closeSheet();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> load();
    QCoro::Task<void> boost(bool isRetry);
    void tick();
    void rebuild();
    QDateTime now() const;

    QString chatId_;
    BoostSheetServices services_;
    std::optional<DiscoveryScore> score_;
    std::optional<QString> error_;
    bool loading_ = true;
    bool unavailable_ = false;
    bool busy_ = false;
    bool boosted_ = false;
    bool closed_ = false;
    bool wasBoosted_ = false;
    std::shared_ptr<bool> outcome_;
    std::unique_ptr<async::Timer> ticker_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
};

// The rocket and "Boosted" in the tertiary colour on a light tint of it, with a thin border.
class BoostBadge : public QWidget {
    Q_OBJECT
public:
    explicit BoostBadge(bool compact, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The badge's size and painting, shared with painted rows.
    static QSizeF naturalSize(const QString& text, const QFont& base, bool compact);
    static void paint(QPainter& painter, const QRectF& box, const QString& text, const QFont& base,
                      bool compact, const QColor& tertiary);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool compact_;
};

}  // namespace zt
