#pragma once
// The soft ring round the composer's speaker face while the user writes as one of their characters.
//
//     auto* glow = new SpeakerGlow(clock, face, parent);  // the face is its child, centred
//     glow->setSpeaker(characterId, chatId);               // on every speaker or chat change
//
// Levels: 0 = no glow, 1 = resting, up to 1.5 while swelling. Choosing a character in the same chat
// swells from the current level to 1.5 over the first 30 % of 900 ms (ease-out cubic) and settles to
// 1 over the rest (ease-in-out sine); clearing it fades from the current level to 0 over 220 ms
// (ease-out). Another chat, or reduced motion, jumps to the resting level. Frames run on the given
// clock only while the level moves; the painter draws beyond the face (nothing is clipped).

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

// Draws the glow for a level into a face's box: a radial halo outside the face and a ring 2 px out.
class SpeakerGlowPainter {
public:
    SpeakerGlowPainter(double level, QColor colour) : level_(level), colour_(std::move(colour)) {}
    // The halo's width for a level: 5 v up to 1, then 5 + 6 (v - 1).
    static double haloWidth(double level);
    // The ring's opacity factor: 0.8 v up to 1, then 0.8 + 0.4 (v - 1), within 0..1.
    static double ringOpacity(double level);
    void paint(QPainter& painter, const QRectF& face) const;
    bool shouldRepaint(const SpeakerGlowPainter& old) const {
        return old.level_ != level_ || old.colour_ != colour_;
    }

private:
    double level_;
    QColor colour_;
};

class SpeakerGlow : public QWidget {
    Q_OBJECT
public:
    // The glow reaches this far beyond the face on every side.
    static constexpr int kReach = 12;
    static constexpr qint64 kOutMs = 220;
    static constexpr qint64 kInMs = 900;

    SpeakerGlow(async::Clock& clock, QWidget* face, QWidget* parent = nullptr);
    ~SpeakerGlow() override;

    // The first call sets the resting level at once; later ones animate as described above.
    void setSpeaker(const std::optional<QString>& speakerId, const std::optional<QString>& chatId);
    void setReducedMotion(std::function<bool()> reduced) { reduced_ = std::move(reduced); }

    // The level now.
    double level() const;
    bool isAnimating() const;
    QWidget* face() const { return face_; }
    // Replaces the face (the old one is deleted); the level carries on.
    void setFace(QWidget* face);
    // The face's box inside this widget.
    QRect faceRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void tick();

    async::Clock& clock_;
    QWidget* face_;
    std::unique_ptr<async::Timer> ticker_;
    std::function<bool()> reduced_;
    bool started_ = false;
    std::optional<QString> speakerId_;
    std::optional<QString> chatId_;
    // The running motion: from `from_` towards `target_` since `startMs_`; none at rest.
    std::optional<qint64> startMs_;
    double from_ = 0;
    double target_ = 0;
    double rest_ = 0;
};

// The level of a motion `elapsedMs` after it started from `from` towards `target` (0 or 1).
double speakerGlowLevel(double from, double target, qint64 elapsedMs);

}  // namespace zt
