/*
 * Turns a pose of an ear into a bent strip of points, and uses that one walk both for painting and
 * for the keep-clear region, so the two agree. A paint pass asks the kind for both poses, and the
 * strips then walk each spine and lay a pair of vertices at every sample. The region takes the
 * same walk through silhouettes, over a sampled set of poses, and needs no page. Finished regions
 * are shared by the painters of a thread, while poses and strip buffers belong to one painter and
 * are overwritten by its paint passes.
 */
#include "core/cosmetics/animal_ears/animal_ears_effect.h"

#include <QHash>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/animal_ears/ear_pages.h"
#include "core/cosmetics/borders_sets/still_art.h"
#include "core/cosmetics/picture_images.h"
#include "core/cosmetics/shader_images.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/vertices.h"

namespace zt::cosmetics {

namespace {

// Emptying the map drops only its own references: a region that a caller still holds stays alive.
QHash<QString, std::shared_ptr<HeadRoom>>& rooms() {
    thread_local QHash<QString, std::shared_ptr<HeadRoom>> map;  // per thread: a room memoises its turns
    return map;
}

}  // namespace

EarStrips::EarStrips() {
    paint_.filterQuality = canvas::FilterQuality::Medium;
}

// Treats (along, edge) as a point on the unbent ear, scales it to page pixels and rotates it by
// the rest angle about the root. With rest angle 0, length 0.5 and 180 per unit, d is 90, so along
// 1 and edge 0.1 land at root + (90, 9). The pose plays no part: bending moves the positions,
// never the picture's cut.
QPointF EarStrips::texturePoint(const EarSprite& sprite, const EarSample& sample, double edge,
                                double perUnit) {
    const QPointF root = perUnit == 180 ? sprite.cardRoot : sprite.chatRoot;
    const double phi = sprite.restAngle;
    const double d = sprite.length * perUnit;
    return root + QPointF(sample.along * d * std::cos(phi) - edge * d * std::sin(phi),
                          sample.along * d * std::sin(phi) + edge * d * std::cos(phi));
}

void EarStrips::draw(canvas::Canvas& canvas, QPointF centre, const EarSprite& left, const EarPose& leftPose,
                     const EarSprite& right, const EarPose& rightPose, double r) {
    const double ratio = PictureImages::ratioOf(canvas);
    // The page is chosen by the radius in device pixels and by the left ear alone, so both ears
    // must lie on the same page.
    const std::optional<EarPages::Page> page = EarPages::pageFor(left.page, ratio * r);
    if (!page) {
        return;
    }
    if (page->image != image_) {
        image_ = page->image;
        paint_.shader = image_->shader();
        ++shaderChanges_;
    }
    const size_t n = left.samples.size();
    // Sized once, on the first draw: 2 ears × n samples × 2 edges × 2 coordinates gives 8n floats.
    // The indices and colours never change afterwards; later draws rewrite only positions and
    // texture coordinates.
    if (positions_.empty()) {
        positions_.assign(8 * n, 0);
        textureCoordinates_.assign(8 * n, 0);
        // Opaque white leaves the page's colours unchanged under the Modulate blend below.
        colors_.assign(4 * n, qint32(0xFFFFFFFFu));
        for (size_t e = 0; e < 2; ++e) {
            for (size_t k = 0; k + 1 < n; ++k) {
                // Vertex d is edge A of sample k and d + 1 its edge B; the next sample follows at
                // d + 2. With n = 20, the second ear starts at 40, with triangles 40, 41, 42 and
                // 41, 43, 42. The inner loop stops one sample short, so no triangle joins the two
                // ears.
                const auto d = quint16(2 * (e * n + k));
                for (quint16 index :
                     {d, quint16(d + 1), quint16(d + 2), quint16(d + 1), quint16(d + 3), quint16(d + 2)}) {
                    indices_.push_back(index);
                }
            }
        }
    }
    const EarSprite* sprites[2] = {&left, &right};
    const EarPose* poses[2] = {&leftPose, &rightPose};
    for (size_t e = 0; e < 2; ++e) {
        const EarSprite& sprite = *sprites[e];
        // Narrowing scales the positions across the spine but not the texture points, so the whole
        // width of the picture is squeezed rather than cropped.
        const double w = sprite.length * r * poses[e]->narrow;
        const size_t first = 2 * e * n;
        AnimalEarsEffect::spine(sprite, centre, *poses[e], r,
                                [&](int i, const EarSample& s, QPointF at, double theta) {
                                    if (size_t(i) >= n) {
                                        return;
                                    }
                                    const size_t v = first + 2 * size_t(i);
                                    const double sn = std::sin(theta), cs = std::cos(theta);
                                    positions_[2 * v] = float(at.x() - sn * w * s.edgeA);
                                    positions_[2 * v + 1] = float(at.y() + cs * w * s.edgeA);
                                    positions_[2 * v + 2] = float(at.x() - sn * w * s.edgeB);
                                    positions_[2 * v + 3] = float(at.y() + cs * w * s.edgeB);
                                    const QPointF ta = texturePoint(sprite, s, s.edgeA, page->perUnit);
                                    const QPointF tb = texturePoint(sprite, s, s.edgeB, page->perUnit);
                                    textureCoordinates_[2 * v] = float(ta.x());
                                    textureCoordinates_[2 * v + 1] = float(ta.y());
                                    textureCoordinates_[2 * v + 2] = float(tb.x());
                                    textureCoordinates_[2 * v + 3] = float(tb.y());
                                });
    }
    const canvas::Vertices mesh = canvas::Vertices::raw(canvas::VertexMode::Triangles, positions_,
                                                        textureCoordinates_, colors_, indices_);
    canvas.drawVertices(mesh, canvas::BlendMode::Modulate, paint_);
}

AnimalEarsEffect::AnimalEarsEffect(EarKind kind) : kind_(kind) {}

bool AnimalEarsEffect::inFront() const {
    return EarSprite::ear(kind_, 0).inFront;
}

double AnimalEarsEffect::smooth(double a, double b, double x) {
    if (!(b > a)) {
        return x >= a ? 1 : 0;
    }
    const double u = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return u * u * (3 - 2 * u);
}

// The turn moves the whole ear, while the bend eases in from bendFrom to the tip; side mirrors
// both. With turn 0.1, bend 0.4 and bendFrom 0.5, along 0.75 is half way through the ease, so the
// offset is 0.1 + 0.2 = 0.3 times side.
double AnimalEarsEffect::angle(const EarSprite& sprite, const EarPose& pose, double along) {
    return sprite.restAngle + sprite.side * (pose.turn + pose.bend * smooth(pose.bendFrom, 1, along));
}

void AnimalEarsEffect::spine(const EarSprite& sprite, QPointF centre, const EarPose& pose, double r,
                             const Visitor& visit) {
    if (sprite.samples.empty()) {
        return;
    }
    const double length = sprite.length * r;
    const double a0 = sprite.samples.front().along;
    const double start = sprite.restAngle + sprite.side * pose.turn;
    // The first sample may have a negative along, which starts the strip on the head's side of the
    // anchor.
    QPointF at = centre + sprite.anchor * r + QPointF(std::cos(start), std::sin(start)) * (a0 * length);
    double reached = a0;
    for (size_t i = 0; i < sprite.samples.size(); ++i) {
        const EarSample& s = sprite.samples[i];
        if (s.along > reached) {
            // Each step takes the direction at the middle of its segment, which follows the curve
            // more closely than either end would. Along is held at 0 or more, so the part before
            // the anchor stays straight.
            const double a = angle(sprite, pose, std::max((s.along + reached) / 2, 0.0));
            at += QPointF(std::cos(a), std::sin(a)) * ((s.along - reached) * length);
            reached = s.along;
        }
        visit(int(i), s, at, angle(sprite, pose, std::max(s.along, 0.0)));
    }
}

std::vector<HeadRoom::Polygon> AnimalEarsEffect::outline(const EarSprite& sprite, const EarPose& pose,
                                                         double r) {
    const size_t n = sprite.samples.size();
    std::vector<QPointF> points(n);
    std::vector<double> angles(n);
    spine(sprite, QPointF(), pose, r, [&](int i, const EarSample&, QPointF at, double theta) {
        points[size_t(i)] = at;
        angles[size_t(i)] = theta;
    });
    std::vector<HeadRoom::Polygon> out;
    if (n < 2) {
        return out;
    }
    const double w = sprite.length * r * pose.narrow;
    const double a0 = sprite.samples[0].along, a1 = sprite.samples[1].along;
    for (const auto& polygon : sprite.outlines) {
        HeadRoom::Polygon mapped;
        for (const QPointF& uv : polygon) {
            // Finds the fractional sample index from the spacing of the first two samples, so
            // samples must be evenly spaced. With a0 = -0.1 and a1 = 0, a height of 0.25 gives
            // 3.5, half way between samples 3 and 4. The upper limit keeps k + 1 inside the
            // arrays: for n = 20 it is 18.999, so k is at most 18.
            const double s = std::clamp((uv.y() - a0) / (a1 - a0), 0.0, double(n) - 1.001);
            const auto k = size_t(std::floor(s));
            const double f = s - double(k);
            const QPointF p = points[k] + (points[k + 1] - points[k]) * f;
            const double theta = angles[k] + (angles[k + 1] - angles[k]) * f;
            mapped.emplace_back(p.x() - std::sin(theta) * w * uv.x(), p.y() + std::cos(theta) * w * uv.x());
        }
        out.push_back(std::move(mapped));
    }
    return out;
}

const std::vector<EarPose>& AnimalEarsEffect::roomPoses(int side) {
    auto& list = roomPoses_[size_t(std::clamp(side, 0, 1))];
    if (!list.empty()) {
        return list;
    }
    EarPose probe;
    for (int k = 0;; ++k) {
        const double t = 0.05 * k;
        // The small tolerance keeps the last step when 0.05 * k rounds to just above the span.
        if (t > poseSpan() + 1e-9) {
            break;
        }
        // The probe is reused from step to step, so a kind must write every field of the pose or
        // the previous time's value stays in it.
        pose(side, probe, t);
        const bool distinct =
            std::all_of(list.begin(), list.end(), [&](const EarPose& p) { return p.distance(probe) > 0.06; });
        if (distinct) {
            list.push_back(probe);
        }
    }
    return list;
}

std::shared_ptr<HeadRoom> AnimalEarsEffect::headRoom(double r) {
    const QString key = earKindName(kind_) + u'@' + StillArt::number(r);
    auto& map = rooms();
    if (auto it = map.constFind(key); it != map.cend()) {
        return it.value();
    }
    // Checked before the insert, so the map can hold 65 entries; the next new key empties it and
    // is then stored alone.
    if (map.size() > 64) {
        map.clear();
    }
    std::vector<HeadRoom::Polygon> poses;
    for (int side = 0; side < 2; ++side) {
        for (const EarPose& p : roomPoses(side)) {
            for (auto& polygon : outline(EarSprite::ear(kind_, side), p, r)) {
                poses.push_back(std::move(polygon));
            }
        }
    }
    std::shared_ptr<HeadRoom> room;
    if (!inFront()) {
        room = std::make_shared<HeadRoom>(poses, r);
    } else {
        // A kind drawn in front must have a root sprite for both sides, since the pointers are
        // dereferenced here and in the back pass.
        const auto left = outline(*EarSprite::root(kind_, 0), EarPose::rest(), r);
        const auto right = outline(*EarSprite::root(kind_, 1), EarPose::rest(), r);
        std::vector<HeadRoom::Polygon> roots = left;
        roots.insert(roots.end(), right.begin(), right.end());
        // The roots form the region proper; the moving flaps go in separately, as they also block
        // inside the avatar circle.
        room = std::make_shared<HeadRoom>(roots, r, poses);
        // Two roots, two gaps: the spans of each alone, never merged into one.
        room->crossings = HeadRoom(left, r).crossings;
        const auto second = HeadRoom(right, r).crossings;
        room->crossings.insert(room->crossings.end(), second.begin(), second.end());
    }
    map.insert(key, room);
    return room;
}

int AnimalEarsEffect::roomCount() {
    return int(rooms().size());
}

// Empties the calling thread's map only.
void AnimalEarsEffect::clearRooms() {
    rooms().clear();
}

void AnimalEarsEffect::paintBack(canvas::Canvas& canvas, QPointF centre, double r, double t) {
    if (inFront()) {
        backStrips_.draw(canvas, centre, *EarSprite::root(kind_, 0), EarPose::rest(),
                         *EarSprite::root(kind_, 1), EarPose::rest(), r);
        return;
    }
    pose(0, poses_[0], t);
    pose(1, poses_[1], t);
    backStrips_.draw(canvas, centre, EarSprite::ear(kind_, 0), poses_[0], EarSprite::ear(kind_, 1), poses_[1],
                     r);
}

void AnimalEarsEffect::paintFront(canvas::Canvas& canvas, QPointF centre, double r, double t) {
    if (!inFront()) {
        return;
    }
    // For these kinds the back pass draws resting roots and leaves poses_ alone, so both poses are
    // made here. The separate front strips also let roots and flaps differ in sample count, as
    // buffers keep the size of their first draw.
    pose(0, poses_[0], t);
    pose(1, poses_[1], t);
    frontStrips_.draw(canvas, centre, EarSprite::ear(kind_, 0), poses_[0], EarSprite::ear(kind_, 1),
                      poses_[1], r);
}

}  // namespace zt::cosmetics
