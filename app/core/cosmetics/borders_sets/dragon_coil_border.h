#pragma once
// The dragon-coil border ("border.dragoncoil"): a green dragon coiled round the avatar ring (its
// geometry and drawing in dragon_shape.h), drawn over the avatar as one still picture per radius
// ("dragon:" + r) with four light layers on it: a sheen sweeping along the body from head to tail
// every 5.6 s (the "dragon-sheen:" + r picture through the sprite registry, skipped until it is
// ready and rebuilt when its image changes), a blink of the eye now and then, two swaying whiskers
// (drawn live from radius 30; baked into the still below it) and a puff of breath mist curling up
// from the nostril every 7.4 s. It leaves no room for headwear. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/borders_sets/dragon_shape.h"

namespace zt::cosmetics {

class ShaderImage;
class StillArt;

class DragonCoilBorder final : public SetBorder {
public:
    DragonCoilBorder();

    double stillTime() const override { return 7.8; }

    // How far the eyelids are closed at t, 0 (open) to 1 (shut).
    static double closed(double t);
    // The sheen band's centre along the body at t (u; beyond 1 is past the head).
    static double sheenCentre(double t);
    // The breath puff's age at t, 0..1, or none outside its window.
    static std::optional<double> mistAge(double t);

    bool small() const { return small_; }
    const DragonShape& shape() const { return *shape_; }
    const std::shared_ptr<const StillArt>& art() const { return art_; }
    const std::shared_ptr<const ShaderImage>& sheenImage() const { return sheenImage_; }
    const std::vector<std::int32_t>& stripColors() const { return stripColors_; }

protected:
    void build(const RingMetrics& m) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    void wave(canvas::Canvas& canvas, QPointF centre, double t);
    void blink(canvas::Canvas& canvas, QPointF centre, double t);
    void whiskers(canvas::Canvas& canvas, QPointF centre, double t);
    void breathMist(canvas::Canvas& canvas, QPointF centre, double t);

    std::unique_ptr<DragonShape> shape_;
    std::shared_ptr<const StillArt> art_;
    QString sheenKey_;
    std::vector<double> stationU_;
    std::vector<float> stripPositions_;
    std::vector<float> stripUvs_;
    std::vector<std::int32_t> stripColors_;
    canvas::Paint sheenPaint_;
    std::shared_ptr<const ShaderImage> sheenImage_;
    canvas::Paint lidPaint_;
    canvas::Paint lidLinePaint_;
    canvas::Paint whiskerPaint_;
    canvas::Paint mistPaint_;
    canvas::Path path_;
    bool small_ = false;
    canvas::MaskFilter mistGlow_;
    canvas::MaskFilter mistCore_;
};

}  // namespace zt::cosmetics
