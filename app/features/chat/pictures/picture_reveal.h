#pragma once
// The looks of an AI picture on its way: the painting placeholder that grows open and shimmers while
// the service draws, and the blur-to-sharp reveal when the picture arrives. Each look is a value of
// its time (`paintingLookAt`, `revealLookAt`) painted by a function, so list rows paint it from their
// context's time and the widgets below paint it from the clock.
//
//     ChatPictureSlot* slot = new ChatPictureSlot(messageId, body, parent);  // body + placeholder
//     PictureReveal* shown = new PictureReveal(messageId, picture, parent);  // joins the reveal
//     QWidget* sheetPicture = revealOnce(picture);                           // 900 ms, once
//
// Timing: the placeholder opens over 620 ms and pulses with a 1,700 ms period; a reveal lasts
// 900 ms, and a view built part-way through a message's reveal joins it at that progress (450 ms late
// starts at 0.5; 900 ms or more shows the picture and forgets the reveal). With reduced motion the
// placeholder stands still, fully open, and reveals are skipped. Time comes from the jobs' clock
// (ChatPictureJobs::clock). UI thread only.

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <memory>
#include <optional>

class QPainter;

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

struct ZtTokens;

// Whether animations should stand still: the platform's setting (PlatformMotion) unless a test set
// it here.
struct PictureMotion {
    static bool reduced();
    static void setReduced(bool reduced);
};

inline constexpr qint64 kPaintingOpenMs = 620;
inline constexpr qint64 kPaintingPeriodMs = 1700;
inline constexpr qint64 kRevealMs = 900;

struct PaintingLook {
    double grow = 1;      // 0..1: how far the box has opened downwards
    double phase = 0.35;  // 0..1 around the sweep
    double pulse = 0.5;   // 0..1
    double opacity = 1;
};
PaintingLook paintingLookAt(qint64 elapsedMs, bool reduced);

// The colours a placeholder reads from the theme.
struct PaintingColours {
    QColor surface;  // the highest surface container, else the surface
    QColor primary;
    QColor tertiary;  // else the secondary
    qreal radiusScale = 1;
};
PaintingColours paintingColoursOf(const QWidget* widget);

// The placeholder of `side` at the top centre of `area`.
void paintPaintingPicture(QPainter& painter, const QRectF& area, double side, const PaintingLook& look,
                          const PaintingColours& colours);

struct RevealLook {
    double blurSigma = 0;
    std::optional<double> glint;  // the glint's progress, while it shows
    double scale = 1;
    double opacity = 1;
};
RevealLook revealLookAt(double t);
// `child` (a snapshot of the picture) as it looks at `t` of the reveal, drawn into `box`.
void paintRevealFrame(QPainter& painter, const QImage& child, const QRectF& box, double t);

// Where a view built now stands in the message's reveal: none when there is no reveal to join (no
// record, or it is over), else the progress 0..1.
std::optional<double> revealJoinAt(std::optional<qint64> revealSinceMs, qint64 nowMs);

// The painting placeholder as a widget: `side` square, open since `startMs` (wall ms).
class PaintingPicture : public QWidget {
    Q_OBJECT
public:
    PaintingPicture(qint64 startMs, async::Clock& clock, double side, QWidget* parent = nullptr);
    ~PaintingPicture() override;

    PaintingLook lookNow() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void syncTicker();

    async::Clock& clock_;
    double side_;
    qint64 atMountMs_;
    qint64 tickerStartMs_ = 0;
    std::unique_ptr<async::Timer> ticker_;
};

// A message body, and under it the painting placeholder while the message's picture is painted.
class ChatPictureSlot : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPlaceholderSide = 200;

    ChatPictureSlot(QString messageId, QWidget* child, QWidget* parent = nullptr);
    PaintingPicture* placeholder() const { return placeholder_; }

private:
    void sync();

    QString messageId_;
    QWidget* child_;
    QPointer<PaintingPicture> placeholder_;
};

// Plays the reveal over a widget once: from `startAt` (0..1) to the end over what is left of 900 ms,
// then shows the child alone and calls `done`.
class RevealPlayer : public QWidget {
    Q_OBJECT
public:
    RevealPlayer(QWidget* child, QWidget* parent = nullptr);
    ~RevealPlayer() override;

    void play(double startAt, std::function<void()> done = {});
    // Shows the child alone at once.
    void finish();
    bool playing() const { return playing_; }
    double progress() const;
    QWidget* child() const { return child_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void tick();

    QWidget* child_;
    async::Clock& clock_;
    std::unique_ptr<async::Timer> ticker_;
    std::function<void()> done_;
    QImage snapshot_;
    qint64 startMs_ = 0;
    double startAt_ = 0;
    bool playing_ = false;
};

// A generated picture of a message row: joins the message's reveal (ChatPictureJobs::revealSince).
class PictureReveal : public RevealPlayer {
    Q_OBJECT
public:
    PictureReveal(QString messageId, QWidget* child, QWidget* parent = nullptr);

private:
    QString messageId_;
};

// The picture sheet's one-shot reveal around `picture` (a 900 ms reveal from the start, skipped with
// reduced motion).
RevealPlayer* revealOnce(QWidget* picture, QWidget* parent = nullptr);

}  // namespace zt
