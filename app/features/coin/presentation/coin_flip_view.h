#pragma once
// A coin-flip message: a small gold coin tossed once when the flip arrives live (else lying at rest)
// and beside it the flip's label, the "Coin flip" tag and the result word, which pops in as the coin
// lands. The toss is a pure function of the flip's side and seed, so every client plays the same one,
// and it always comes to rest on the side the service decided.
//
//     CoinFlipView view(flip, /*animate=*/true, [&] { tracker.thrown(rowKey); });
//     view.paint(painter, topLeft, width, nowMs, tokens, CoinFlipTexts::of(l10n));   // each frame
//
// The view is a paint form: it draws inside its message row of the list (no widget per row), on the
// list's clock; the first paint starts the toss. The row kind keeps one view per row key, so a later
// rebuild with another flip or `animate` changes nothing; dropping the view before the toss ends never
// calls `onDone`. UI thread only.

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "features/coin/domain/coin_flip.h"
#include "features/coin/presentation/coin_painter.h"

class QPainter;

namespace zt {

class AppLocalizations;
struct ZtTokens;

struct CoinToss {
    double restAngle = 0.52;  // 0.52 heads, 0.52 + π tails
    int halfTurns = 6;        // 6, 7 or 8
    double tilt = 0;          // −0.32 … 0.32
    double wobble = 0.2;      // 0.2 … 0.3

    // The generator's mix and its zero-state replacement are the flip's own, deliberately not the dice
    // tumble's: every client must toss the same coin for the same seed.
    static constexpr std::uint32_t kSeedMix = 0x5BD1E995;
    static constexpr std::uint32_t kZeroStateReplacement = 0x2545F491;

    static CoinToss forFlip(const CoinFlip& flip);
    // The pose at clock value t (clamped to 0 … 1); the rest pose at 1.
    CoinPose at(double t) const;
    bool operator==(const CoinToss&) const = default;
};

struct CoinFlipTexts {
    QString name;  // "Coin flip"
    QString heads;
    QString tails;
    static CoinFlipTexts of(const AppLocalizations& l10n);
};

class CoinFlipView {
public:
    static constexpr qint64 kDurationMs = 1300;
    static constexpr double kMaxWidth = 360;
    static constexpr double kCoinWidth = 67.5;  // 2.5 × the radius 27
    static constexpr double kCoinHeight = 66.15;
    static constexpr double kGap = 10;

    CoinFlipView(CoinFlip flip, bool animate, std::function<void()> onDone = {});

    const CoinFlip& flip() const { return flip_; }
    const CoinToss& toss() const { return toss_; }
    bool animates() const { return animate_; }

    // The clock value at `nowMs`: a toss starts at the first call and reports `onDone` once at its end;
    // without `animate` always 1.
    double valueAt(qint64 nowMs);
    // Still tossing at `nowMs` (a toss not yet started counts as tossing).
    bool moving(qint64 nowMs) const;

    // The size for at most `width` (never more than 360 wide).
    QSizeF sizeFor(double width, const CoinFlipTexts& texts) const;
    void paint(QPainter& painter, QPointF topLeft, double width, qint64 nowMs, const ZtTokens& tokens,
               const CoinFlipTexts& texts);
    // The painter of the coin at clock value t (dark themes cast a stronger shadow).
    CoinPainter painterAt(double t, bool dark) const;

    // The one label assistive technology reads: tag, ": ", result word and, with a label, ", " label.
    QString accessibleLabel(const CoinFlipTexts& texts) const;
    QString resultWord(const CoinFlipTexts& texts) const;

    // The result word's opacity and scale at clock value t: it pops in from t = 0.66 on.
    static double wordOpacity(double t);
    static double wordScale(double t);

private:
    CoinFlip flip_;
    bool animate_;
    std::function<void()> onDone_;
    CoinToss toss_;
    std::optional<qint64> startedAt_;
    bool done_ = false;
};

}  // namespace zt
