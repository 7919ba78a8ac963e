#pragma once
// "profile.jellyfish": three translucent jellyfish swimming up the card among 14 rising motes. Each
// pulses (its bell contracts, surges ahead and coasts), wanders, leans into its drift and trails four
// frilled ribbons and 9 or 12 tentacles whose tips follow where the bell was a moment earlier.
//
//     JellyfishScene scene;                    // normally via profileEffectArtFor
//     scene.paint(canvas, size, t);
//
// The bell is a surface of revolution tilted 0.38 rad toward the viewer, so each ring shows as a flat
// ellipse: its profile, silhouette and surface points are rebuilt per jellyfish per frame into
// buffers made once. On dark surfaces every layer adds light; on light ones the same layers are
// painted normally in deeper colours. Strands of one lag share one track of 17 past poses, so a
// jellyfish costs 52 pose evaluations whatever its number of strands. UI thread only.

#include <QPointF>
#include <QRectF>
#include <array>
#include <map>
#include <span>
#include <vector>

#include "core/cosmetics/bubble_pixels.h"
#include "core/cosmetics/glow_batch.h"
#include "core/cosmetics/scene_art.h"
#include "core/cosmetics/soft_line.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics {

class JellyfishScene final : public SceneArt {
public:
    static constexpr int kRings = 22;
    static constexpr int kColumns = 40;
    static constexpr int kOutline = 78;
    static constexpr int kStrand = 17;

    struct Pose {
        QPointF centre;
        double contraction = 0;  // 0 relaxed .. 1 fully contracted
        double tilt = 0;         // radians
    };

    JellyfishScene();
    double stillTime() const override { return 6.4; }
    bool needsLayer() const override { return true; }
    bool behindContent() const override { return true; }
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

    // The 30-second lap of jellyfish a at t; laps of the three begin about ten seconds apart.
    static std::int64_t lap(int a, double t);
    // The pulse's lead w at phase r (0..1): the jellyfish stands at its mean rise where w = r.
    static double pulse(double r);
    // Jellyfish a's centre, contraction and tilt at t within `lap`, for a card, scale k and size s.
    static Pose pose(int a, std::int64_t lap, const QRectF& card, double t, double k, double s);

    // Fills the bell's profile for size s and contraction E, then its silhouette.
    void shape(double s, double contraction);
    void outline();
    // The projected bell surface point at a fractional ring (0 apex .. 21 rim) and an azimuth.
    QPointF onBell(double ring, double angle) const;
    double rimRadius() const { return radius_[kRings - 1]; }
    double apexHeight() const { return height_[0]; }
    std::span<const QPointF> silhouette() const { return outline_; }
    // The 17 points of strand `id` of jellyfish a (the tracks of the current jellyfish are kept).
    std::span<const QPointF> strand(int a, std::int64_t lap, int id, const QRectF& card, double t, double k,
                                    double s, double ring, double angle, double length, double lag,
                                    double wave, double lift = 0);
    // How many distinct accent glow ramps were made.
    int glowRamps() const { return int(glows_.size()); }
    // How many pose tracks were filled since the last jellyfish began.
    int tracksFilled() const { return trackCount_; }

private:
    void jelly(canvas::Canvas& canvas, int a, const QRectF& card, canvas::Color colour, canvas::Color accent,
               double t, double k, double s, double alpha, bool dark);
    const double* posesFor(int a, std::int64_t lap, const QRectF& card, double t, double k, double s,
                           double lag);
    void ribbon(canvas::Canvas& canvas, int id, canvas::Color colour, double s, double t, double alpha,
                bool plus);
    // A gradient stroke of scratch_ along spine_'s strand (open, round caps and joins) composed by hand.
    void strokeByHand(double width, const quint32* table, bool plus);
    // The shared table of a gradient of at most four stops, its pointer kept so that a frame does not
    // look it up by colour list.
    const quint32* tableOf(std::span<const canvas::Color> colours, std::span<const double> stops);
    void softStroke(canvas::Canvas& canvas, canvas::Color colour, double width, double sigma,
                    bool insideOnly);
    const GlowRamp& glowOf(canvas::Color colour);
    // An arc of the rim's ellipse stroked with line_ under the silhouette's clip.
    void arc(canvas::Canvas& canvas, const QRectF& ellipse, double start, double sweep, bool plus);
    void paintBell(canvas::Canvas& canvas, double contraction, canvas::Color colour, canvas::Color accent,
                   bool dark, double s, double alpha);

    canvas::Paint fill_;
    canvas::Paint line_;
    canvas::Paint soft_;
    canvas::Paint glow_;
    GlowRamp darkMote_;
    GlowRamp lightMote_;
    std::array<QPointF, kStrand> spine_{};
    // The frame's pieces composed by hand on a faded frame's image (`hand_` while it is open), and the
    // current bell's mapping from its own units to the canvas's.
    PassPixels pass_;
    bool hand_ = false;
    // The rim's arcs and the bell's ribs composed by hand on the same image, over the current bell's
    // pixels alone, and whether the bell's silhouette clips its fills yet.
    PassPixels rim_;
    bool rimOpen_ = false;
    bool rimClipped_ = false;
    QTransform bellAt_;
    struct KeptTable {
        std::array<quint32, 4> colours{};
        std::array<double, 4> stops{};
        int count = 0;
        const quint32* table = nullptr;
    };
    std::vector<KeptTable> tables_;
    std::array<QPointF, kStrand> left_{};
    std::array<QPointF, kStrand> right_{};
    std::vector<double> lags_;
    std::vector<std::array<double, 4 * kStrand>> tracks_;
    int trackCount_ = 0;

    std::array<double, kRings> radius_{};
    std::array<double, kRings> height_{};
    std::array<double, kColumns> columnX_{};
    std::array<double, kColumns> upper_{};
    std::array<double, kColumns> lower_{};
    std::array<QPointF, kOutline> outline_{};
    canvas::Path silhouettePath_;
    canvas::Path scratch_;
    SoftLine both_;
    SoftLine inside_;
    std::map<quint32, GlowRamp> glows_;
};

}  // namespace zt::cosmetics
