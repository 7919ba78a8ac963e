#pragma once
// Procedural dice materials: a 512 × 512 height field from seeded value noise, cellular noise and soft
// puffs, one formula per surface pattern, encoded as a normal and height map.
//
//     const QImage material = co_await synthesizeMaterial(DicePattern::marble, theme.seed);
//
// Everything is deterministic: the same pattern and seed give the same bytes on every client and on
// every thread. Integer hashes wrap in 64 bits, shift arithmetically and use the mathematical modulo.
//
// Threads: `synthesizeMaterial` sends a plain request to `materialSynth` and decodes the bytes it gets
// back on the calling (interface) thread; the default `materialSynth` runs `synthesizeMaterialBytes`
// on a worker that shares nothing with the caller. `bakeNormalHeightMap` encodes on the calling thread.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "features/dice/domain/entities/dice_theme_spec.h"

namespace zt {

// The message to the worker: plain values only.
struct MaterialRequest {
    int patternIndex = 0;  // DicePattern's declaration position
    qint64 seed = 0;
    int size = 512;
};

using MaterialSynth = std::function<QFuture<QByteArray>(MaterialRequest)>;
// Replaceable (tests count or stall requests); the default runs on a worker thread.
extern MaterialSynth materialSynth;
QFuture<QByteArray> defaultMaterialSynth(MaterialRequest request);

// A 512 × 512 RGBA normal and height map for the pattern and seed.
QCoro::Task<QImage> synthesizeMaterial(DicePattern pattern, qint64 seed);
// The worker's whole job.
QByteArray synthesizeMaterialBytes(const MaterialRequest& request);
constexpr int kMaterialSize = 512;
// 512 × 512 heights in [0, 1], row-major, row 0 at the top.
std::vector<float> synthesizeHeightField(DicePattern pattern, qint64 seed);
// size × size × 4 bytes R, G, B, A: the unit normal mapped to 0 … 255 (+y down the image) and the
// height; the field tiles, so edges read their neighbours across.
QByteArray encodeNormalHeightBytes(const std::vector<float>& heights, int size);
// Encodes on the calling thread and decodes as a size × size image.
QCoro::Task<QImage> bakeNormalHeightMap(std::vector<float> heights, int size);

namespace dice_material_detail {

std::int64_t hash(std::int64_t i, std::int64_t j, std::int64_t s);
double unitHash(std::int64_t i, std::int64_t j, std::int64_t s);
double offsetX(std::int64_t h);
double offsetY(std::int64_t h);
std::int64_t floorMod(std::int64_t a, std::int64_t n);

// Bilinear value noise on a lattice that repeats every `period` cells.
class Noise {
public:
    Noise(std::int64_t seed, int period) : seed_(seed), period_(period) {}
    std::int64_t seed() const { return seed_; }
    double at(std::int64_t i, std::int64_t j) const { return unitHash(i, j, seed_); }
    double sample(double x, double y) const;
    double fbm(double x, double y, int octaves = 5) const;
    double turbulence(int octaves, double x, double y) const;

private:
    std::int64_t seed_;
    int period_;
};

// Cellular noise over a cells × cells grid of the unit square that repeats across its edges.
class Worley {
public:
    Worley(std::int64_t seed, int cells) : seed_(seed), cells_(cells) {}
    // The nearest and second-nearest feature point distances.
    std::pair<double, double> distances(double x, double y) const;

private:
    std::int64_t seed_;
    int cells_;
};

double puffs(int cells, std::int64_t seed, double x, double y, double rMin, double rMax, double probability);
double materialValue(DicePattern pattern, const Noise& n, const Noise& m, const Worley& w, const Worley& v,
                     double x, double y);

}  // namespace dice_material_detail

}  // namespace zt
