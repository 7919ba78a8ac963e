#pragma once
// The grimoire card frame ("card.grimoire", still time 2.6, drawn in a layer, no back pass): the card
// sits in the cover of an old book. A band of grained oxblood leather runs round it, bevelled, tooled
// with two grooves and (from s 0.6) rows of diamond stitches along the top and bottom, carved with
// runes down both sides and edged with a gilt line; each corner carries a gilt cap with a filigree
// line, two nails and a green cabochon. The carved runes light up one after another (each glows for
// about 3 s of every 16 s, down the right side and up the left), and a glint passes over each
// cabochon once every 7.3 s.
//
// Caps shrink in steps of 0.05 (down to 0.6) until every placed corner clears the keep-clear
// ellipses; a corner blocked at every size has no cap. Everything still is baked in bands when the
// size, radius, surface colour or keep-clear rects change. UI thread only.

#include <QPointF>
#include <optional>
#include <vector>

#include "core/cosmetics/card_frames_c.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics {

class GrimoireFrame final : public CardArt {
public:
    bool bakesOnWorker() const override { return true; }
    struct Cap {
        int cx;  // 1 left, −1 right
        int cy;  // 1 top, −1 bottom
        double k;
    };
    struct RuneMark {
        QPointF centre;
        int rune;
        double size;
    };
    struct Jewel {
        QPointF centre;
        double radius;
    };

    GrimoireFrame();

    double stillTime() const override { return 2.6; }
    bool usesLayer() const override { return true; }
    void paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) override;

    // The glow of rune mark i at t, 0..1.
    static double runeGlow(int i, double t);
    // The cabochon glint of jewel i at t, 0..1.
    static double glint(int i, double t);
    // The rune as strokes in its unit box (x about −0.45..0.45, y −1..1, y down).
    static canvas::Path rune(int index, QPointF centre, double size);

    // The layout of the last build.
    const std::vector<Cap>& caps() const { return caps_; }
    const std::vector<RuneMark>& runeMarks() const { return runeMarks_; }
    const std::vector<Jewel>& jewels() const { return jewels_; }
    // How many stitches the last still layer drew.
    int stitches() const { return stitches_; }

private:
    void ensure(const CardShape& shape);
    void build(const CardShape& shape);
    bool capClear(const CardShape& shape, int cx, int cy, double k) const;
    canvas::Path capPath(const CardShape& shape, double k) const;
    void paintStill(canvas::Canvas& canvas, const CardShape& shape);
    void groove(canvas::Canvas& canvas, const canvas::Path& path, double width);
    void cabochon(canvas::Canvas& canvas, QPointF centre, double radius);
    void nail(canvas::Canvas& canvas, QPointF centre, double radius);
    std::shared_ptr<const canvas::Shader> gold() const;

    frames_c::Built built_;
    frames_c::Bake stillBake_;
    canvas::Paint fill_;
    canvas::Paint light_;
    canvas::Paint stroke_;
    double s_ = 1;
    double band_ = 12.5;
    bool dark_ = false;
    std::optional<canvas::Path> clearMask_;
    std::vector<Cap> caps_;
    std::vector<RuneMark> runeMarks_;
    std::vector<Jewel> jewels_;
    // Per rune mark and jewel, made with the layout: its strokes, and whether its drawing reaches
    // where the keep-clear mask is not fully open (only then is a frame clipped by it).
    std::vector<canvas::Path> runePaths_;
    std::vector<bool> runeNearClear_;
    std::vector<bool> jewelNearClear_;
    int stitches_ = 0;
};

}  // namespace zt::cosmetics
