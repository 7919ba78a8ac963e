#pragma once
// "profile.lightleak": a beam of warm light leaking in from just outside the card's top-left corner,
// swinging slowly and breathing; a warm shaft near its source that fans into a band of spectral
// colours and fades out along the second half of its length.
//
//     LightLeakScene scene;                    // normally via profileEffectArtFor
//     scene.paint(canvas, size, t);
//
// On dark surfaces the light adds to what lies below and a few dust motes glint inside the beam; on
// light ones the beam is painted normally in deeper tones, without motes. The beam is one mesh of 16
// rows of 13 vertices whose positions and colours are written into buffers made once; its tones are
// remade only when the surface's darkness changes. UI thread only.

#include <QPointF>
#include <QRectF>
#include <array>
#include <optional>
#include <vector>

#include "core/cosmetics/glow_batch.h"
#include "core/cosmetics/scene_art.h"
#include "libs/canvas/paint.h"

namespace zt::cosmetics {

class LightLeakScene final : public SceneArt {
public:
    static constexpr int kRows = 16;
    static constexpr int kColumns = 13;
    static constexpr int kMotes = 14;

    LightLeakScene();
    double stillTime() const override { return 6; }
    bool needsLayer() const override { return true; }
    bool behindContent() const override { return true; }
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

    // The beam's source: just outside the card's left edge, near its top.
    static QPointF sourceOf(const QRectF& card);
    // The beam's angle below the horizontal, swinging between 0.3 and 0.9 rad every 20 s.
    static double angleAt(double t);
    // 1.05 times the card's diagonal, so the far end always lies outside the card.
    static double lengthFor(const QRectF& card);
    // Where dust mote j floats at t.
    static QPointF mote(int j, const QRectF& card, double t);
    // The 208 mesh indices (triangles of neighbouring rows and columns), made once per process.
    static const std::vector<quint16>& indices();

    // The beam's 208 red-green-blue tones for a dark or a light card (0xRRGGBB, row by row).
    const std::vector<quint32>& tonesFor(bool dark);
    // How often the tones have been made.
    int tonesMade() const { return tonesMade_; }

private:
    GlowRamp darkSource_;
    GlowRamp lightSource_;
    GlowRamp moteRamp_;
    canvas::Paint beam_;
    canvas::Paint source_;
    canvas::Paint motePaint_;
    std::array<float, 2 * kRows * kColumns> positions_{};
    std::array<qint32, kRows * kColumns> colours_{};
    std::optional<std::vector<quint32>> tones_;
    bool tonesDark_ = true;
    int tonesMade_ = 0;
    std::optional<GlowBatch> motes_;
};

}  // namespace zt::cosmetics
