/*
 * Turns a side count into a cached solid whose faces carry vertex loops, outward normals and
 * centres, then derives poses and flat face frames from them. Apart from the ten-sided die, a
 * solid starts as a vertex list: hullNormals finds its face planes in a fixed order, and
 * fromNormals collects and orders the vertices on each plane. The ten-sided die writes out its
 * faces directly. Reordering a vertex list or an enumeration loop therefore renumbers the die.
 * Poses come from Quat::between, and frames() undoes those same poses, so the two must stay in
 * step.
 */
#include "features/dice/presentation/painting/dice_mesh.h"

#include <QHash>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <numeric>
#include <unordered_map>

namespace zt {

Vec3 Vec3::normalized() const {
    const double len = length();
    if (len < 1e-12) {
        return *this;
    }
    return {x / len, y / len, z / len};
}

QString Vec3::toString() const {
    return QStringLiteral("Vec3(%1, %2, %3)")
        .arg(QString::number(x, 'f', 3), QString::number(y, 'f', 3), QString::number(z, 'f', 3));
}

// A zero axis leaves only the scalar part, cos(angle / 2), so the result is not of unit length;
// rotate() normalises it back to a rotation that turns nothing.
Quat Quat::axisAngle(const Vec3& axis, double angle) {
    const Vec3 a = axis.normalized();
    const double s = std::sin(angle / 2);
    return {std::cos(angle / 2), a.x * s, a.y * s, a.z * s};
}

Quat Quat::between(const Vec3& from) {
    const Vec3 f = from.normalized();
    const Vec3 t = Vec3{0, 0, 1}.normalized();
    const double d = Vec3::dot(f, t);
    // Within about 4.5e-5 radians of +z the cross product is too short to give a dependable axis,
    // so the direction counts as already aligned.
    if (d >= 0.999999999) {
        return identity;
    }
    if (d > -0.999999999) {
        return axisAngle(Vec3::cross(f, t), std::acos(std::clamp(d, -1.0, 1.0)));
    }
    // Opposite directions have no unique shortest turn, so any perpendicular axis serves for the
    // half turn. For from = (0, 0, -1) this gives (0, 1, 0).
    Vec3 axis = Vec3::cross({1, 0, 0}, f);
    if (axis.length() < 1e-6) {
        axis = Vec3::cross({0, 1, 0}, f);
    }
    return axisAngle(axis, std::numbers::pi);
}

Quat Quat::slerp(const Quat& a, Quat b, double t) {
    double d = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    // q and -q are the same rotation; negating b when the dot product is negative picks the
    // shorter arc.
    if (d < 0) {
        b = {-b.w, -b.x, -b.y, -b.z};
        d = -d;
    }
    // For nearly equal rotations sin(theta) approaches zero and the divisions below lose
    // precision, so a normalised linear blend stands in.
    if (d > 0.9995) {
        return Quat{a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                    a.z + (b.z - a.z) * t}
            .normalized();
    }
    const double theta = std::acos(std::clamp(d, -1.0, 1.0));
    const double wa = std::sin((1 - t) * theta) / std::sin(theta);
    const double wb = std::sin(t * theta) / std::sin(theta);
    return Quat{a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb}
        .normalized();
}

Quat Quat::normalized() const {
    const double len = std::sqrt(w * w + x * x + y * y + z * z);
    if (len < 1e-12) {
        return identity;
    }
    return {w / len, x / len, y / len, z / len};
}

// Expands q * v * conjugate(q) into vector form, which holds only for a unit quaternion, hence the
// normalisation first.
Vec3 Quat::rotate(const Vec3& v) const {
    const Quat n = normalized();
    const Vec3 u{n.x, n.y, n.z};
    const double s = n.w;
    return u * (2 * Vec3::dot(v, u)) + v * (s * s - Vec3::dot(u, u)) + Vec3::cross(u, v) * (2 * s);
}

namespace dice_mesh_detail {

// Clearing the sign of zero matters because -0.0000001 rounds to -0 and would print as
// "-0.000000", giving one plane two keys.
QString planeKey(const Vec3& n, double w) {
    auto part = [](double v) {
        double r = std::round(v * 1e6) / 1e6;  // std::round rounds halves away from zero
        if (r == 0) {
            r = 0;  // a negative zero is written as 0
        }
        char buf[48];
        std::snprintf(buf, sizeof buf, "%.6f", r);
        return QString::fromLatin1(buf);
    };
    return part(n.x) + u',' + part(n.y) + u',' + part(n.z) + u',' + part(w);
}

// Tries each vertex triple i < j < k and keeps the planes that have no vertex outside them. For
// the cube, triple (0, 1, 2) gives -x, (0, 1, 4) gives -y and (0, 2, 4) gives -z, so these become
// values 1, 2 and 3. The work grows with the fourth power of the vertex count, which is acceptable
// for at most 20 vertices built once per side count.
std::vector<Vec3> hullNormals(const std::vector<Vec3>& raw) {
    std::vector<Vec3> p;
    p.reserve(raw.size());
    for (const Vec3& v : raw) {
        p.push_back(v.normalized());
    }
    std::vector<Vec3> ordered;
    std::unordered_map<QString, size_t> position;
    const size_t count = p.size();
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = i + 1; j < count; ++j) {
            for (size_t k = j + 1; k < count; ++k) {
                Vec3 n = Vec3::cross(p[j] - p[i], p[k] - p[i]);
                const double len = n.length();
                // Collinear or coinciding points span no plane, and dividing by their length would
                // blow up.
                if (len < 1e-9) {
                    continue;
                }
                n = n * (1 / len);
                double w = Vec3::dot(p[i], n);
                if (w < 0) {
                    n = -n;
                    w = -w;
                }
                // A plane through the origin has no outward side. The solids here contain the
                // origin, so such a plane cuts through the inside and is no face.
                if (w <= 1e-9) {
                    continue;
                }
                // The 1e-9 slack lets the plane's own vertices pass despite rounding.
                const bool supporting = std::none_of(
                    p.begin(), p.end(), [&](const Vec3& q) { return Vec3::dot(q, n) > w + 1e-9; });
                if (!supporting) {
                    continue;
                }
                const QString key = planeKey(n, w);
                const auto found = position.find(key);
                if (found == position.end()) {
                    position.emplace(key, ordered.size());
                    ordered.push_back(n);
                } else {
                    // A face with more than three vertices is met by several triples. The first
                    // fixes its number, while the last supplies the stored normal, which may
                    // differ in its final bits.
                    ordered[found->second] = n;
                }
            }
        }
    }
    return ordered;
}

// Summing over all edges, rather than crossing two of them, uses every vertex. The result points
// towards the side from which the points run counter-clockwise; an empty list gives the zero
// vector.
Vec3 polygonNormal(const std::vector<Vec3>& points) {
    Vec3 sum;
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec3& a = points[i];
        const Vec3& b = points[(i + 1) % points.size()];
        sum = sum + Vec3{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
    }
    return sum.normalized();
}

}  // namespace dice_mesh_detail

namespace {

using dice_mesh_detail::polygonNormal;

constexpr double kPhi = 1.6180339887498948482;

std::vector<Vec3> unitAll(const std::vector<Vec3>& points) {
    std::vector<Vec3> out;
    out.reserve(points.size());
    for (const Vec3& v : points) {
        out.push_back(v.normalized());
    }
    return out;
}

std::vector<Vec3> tetrahedron() {
    return {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
}

// Corners come out with c changing fastest, so index 1 is (-1, -1, 1) and index 4 is (1, -1, -1).
std::vector<Vec3> cube() {
    std::vector<Vec3> out;
    for (double a : {-1.0, 1.0}) {
        for (double b : {-1.0, 1.0}) {
            for (double c : {-1.0, 1.0}) {
                out.push_back({a, b, c});
            }
        }
    }
    return out;
}

std::vector<Vec3> octahedron() {
    return {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
}

std::vector<Vec3> icosahedronVertices(double phi) {
    std::vector<Vec3> out;
    for (double s : {-1.0, 1.0}) {
        for (double t : {-phi, phi}) {
            out.push_back({0, s, t});
            out.push_back({s, t, 0});
            out.push_back({t, 0, s});
        }
    }
    return out;
}

// The eight cube corners come first, then twelve points on three mutually perpendicular
// rectangles, 20 in all. Every one has length √3 before scaling.
std::vector<Vec3> dodecahedron() {
    std::vector<Vec3> out = cube();
    for (double a : {-1 / kPhi, 1 / kPhi}) {
        for (double b : {-kPhi, kPhi}) {
            out.push_back({0, a, b});
            out.push_back({a, b, 0});
            out.push_back({b, 0, a});
        }
    }
    return out;
}

// Crossing with an axis far from parallel to n keeps the product well away from zero.
Vec3 anyPerpendicular(const Vec3& n) {
    const Vec3 r = std::abs(n.x) >= 0.9 ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    return Vec3::cross(n, r).normalized();
}

std::vector<Vec3> facePoints(const std::vector<Vec3>& vertices, const std::vector<int>& indices) {
    std::vector<Vec3> out;
    out.reserve(indices.size());
    for (int i : indices) {
        out.push_back(vertices[size_t(i)]);
    }
    return out;
}

}  // namespace

DiceMesh::DiceMesh(std::vector<Vec3> vertices, std::vector<DiceFace> faces, int sides)
    : vertices_(std::move(vertices)), faces_(std::move(faces)), sides_(sides) {}

// Each mesh sits behind its own pointer and is never replaced, so a returned reference stays valid
// while other side counts are added.
const DiceMesh& DiceMesh::forSides(int sides) {
    // Keyed by the count asked for, so an unsupported count gets its own cube that says `sides` 6.
    static std::map<int, std::unique_ptr<DiceMesh>> cache;
    auto& slot = cache[sides];
    if (!slot) {
        slot.reset(new DiceMesh(build(sides)));
    }
    return *slot;
}

DiceMesh DiceMesh::build(int sides) {
    using dice_mesh_detail::hullNormals;
    auto solid = [](const std::vector<Vec3>& points, int s) {
        return fromNormals(hullNormals(points), s, points);
    };
    switch (sides) {
        case 4:
            return solid(tetrahedron(), 4);
        case 8:
            return solid(octahedron(), 8);
        case 10:
            return pentagonalTrapezohedron();
        case 12:
            return solid(dodecahedron(), 12);
        case 20:
        // A count of 100 shares the 20 faces but keeps `sides` at 100, so faceCount() and sides()
        // differ here.
        case 100:
            return solid(icosahedronVertices(kPhi), sides);
        default:
            return solid(cube(), 6);
    }
}

// Faces come out in the order of `normals`, and their indices refer to `points` in its given
// order, since scaling to unit length does not reorder them.
DiceMesh DiceMesh::fromNormals(const std::vector<Vec3>& normals, int sides, const std::vector<Vec3>& points) {
    std::vector<Vec3> v = unitAll(points);
    std::vector<DiceFace> faces;
    for (Vec3 n : normals) {
        if (n.length() >= 1e-12) {
            n = n * (1 / n.length());
        }
        // h is the furthest reach of the solid along n; vertices within 1e-6 of it form the face.
        // The slack absorbs rounding in both the normal and the vertices.
        double h = -std::numeric_limits<double>::infinity();
        for (const Vec3& p : v) {
            h = std::max(h, Vec3::dot(p, n));
        }
        std::vector<int> idx;
        for (size_t i = 0; i < v.size(); ++i) {
            if (Vec3::dot(v[i], n) >= h - 1e-6) {
                idx.push_back(int(i));
            }
        }
        if (idx.size() < 3) {
            continue;
        }
        Vec3 centre;
        for (int i : idx) {
            centre = centre + v[size_t(i)];
        }
        centre = centre * (1.0 / double(idx.size()));
        const Vec3 r = std::abs(n.x) >= 0.9 ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
        // u, w and n form a right-handed set, so rising angles around the centre run
        // counter-clockwise seen from outside.
        const Vec3 u = Vec3::cross(r, n).normalized();
        const Vec3 w = Vec3::cross(n, u).normalized();
        auto angle = [&](int i) {
            const Vec3 d = v[size_t(i)] - centre;
            return std::atan2(Vec3::dot(d, w), Vec3::dot(d, u));
        };
        std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return angle(a) < angle(b); });
        // The loop direction is checked against n and reversed if needed, because DiceFace
        // promises counter-clockwise indices.
        if (Vec3::dot(polygonNormal(facePoints(v, idx)), n) < 0) {
            std::reverse(idx.begin(), idx.end());
        }
        faces.push_back({std::move(idx), n, centre});
    }
    return DiceMesh(std::move(v), std::move(faces), sides);
}

// Points 0 and 1 are the poles, 2 to 6 the upper ring and 7 to 11 the lower ring, turned by 36
// degrees against the upper one.
DiceMesh DiceMesh::pentagonalTrapezohedron() {
    const double c = std::cos(std::numbers::pi / 5);
    // This height makes each kite flat: the pole, the midpoint of two ring neighbours and the
    // opposite corner are collinear when 1 - h = c(1 + h). With c ≈ 0.809, h ≈ 0.106 and a ≈
    // 0.994, which keeps the ring on the unit sphere.
    const double h = (1 - c) / (1 + c);
    const double a = std::sqrt(1 - h * h);
    std::vector<Vec3> points{{0, 0, 1}, {0, 0, -1}};
    for (int k = 0; k < 5; ++k) {
        const double t = 2 * k * std::numbers::pi / 5;
        points.push_back({a * std::cos(t), a * std::sin(t), h});
    }
    for (int k = 0; k < 5; ++k) {
        const double t = (2 * k + 1) * std::numbers::pi / 5;
        points.push_back({a * std::cos(t), a * std::sin(t), -h});
    }
    std::vector<Vec3> v = unitAll(points);
    std::vector<DiceFace> faces;
    auto kite = [&](std::vector<int> idx) {
        const std::vector<Vec3> pts = facePoints(v, idx);
        Vec3 centre;
        for (const Vec3& p : pts) {
            centre = centre + p;
        }
        centre = centre * (1.0 / double(pts.size()));
        Vec3 normal = polygonNormal(pts);
        // The origin lies inside, so an outward normal agrees in direction with the face's centre;
        // otherwise the normal and the loop flip together.
        if (Vec3::dot(normal, centre) < 0) {
            normal = -normal;
            std::reverse(idx.begin(), idx.end());
        }
        faces.push_back({std::move(idx), normal, centre});
    };
    // Faces 0 to 4 meet at the top pole and 5 to 9 at the bottom one. The modulo closes the ring:
    // j = 4 gives {0, 6, 11, 2}.
    for (int j = 0; j < 5; ++j) {
        kite({0, 2 + j, 7 + j, 2 + (j + 1) % 5});
    }
    for (int k = 0; k < 5; ++k) {
        kite({1, 7 + (k + 1) % 5, 2 + (k + 1) % 5, 7 + k});
    }
    return DiceMesh(std::move(v), std::move(faces), 10);
}

// C++ remainders keep the dividend's sign, hence the second addition: with 6 faces, -1 gives 5 and
// 13 gives 1. The lower bound of 1 avoids dividing by zero on an empty mesh.
int DiceMesh::wrapFace(qint64 index) const {
    const qint64 n = std::max<qint64>(1, qint64(faces_.size()));
    return int(((index % n) + n) % n);
}

Quat DiceMesh::orientationForFace(int index, double spin) const {
    if (faces_.empty()) {
        return Quat::identity;
    }
    const Quat q = Quat::between(faces_[size_t(wrapFace(index))].normal);
    if (spin == 0) {
        return q;
    }
    // The spin stands on the left so that it applies after the face has reached +z; the other
    // order would turn the die about its own z axis and move the face away.
    return Quat::axisAngle({0, 0, 1}, spin) * q;
}

// The ready flag is set last, so a build interrupted by an exception starts afresh on the next
// call.
const std::vector<FaceFrame>& DiceMesh::frames() const {
    if (framesReady_) {
        return frames_;
    }
    frames_.clear();
    frames_.reserve(faces_.size());
    for (size_t i = 0; i < faces_.size(); ++i) {
        const DiceFace& face = faces_[i];
        // The conjugate inverts the resting pose, carrying the viewer's up direction back into
        // model space.
        const Quat inverse = orientationForFace(int(i)).conjugate();
        const Vec3 u0 = inverse.rotate({0, 1, 0});
        const Vec3& n = face.normal;
        // Removing the part along n keeps `up` exactly in the face plane despite rounding.
        const Vec3 u = u0 - n * Vec3::dot(u0, n);
        FaceFrame frame;
        frame.up = u.length() >= 1e-6 ? u.normalized() : anyPerpendicular(n);
        frame.right = Vec3::cross(frame.up, n).normalized();
        for (int vi : face.indices) {
            const Vec3 d = vertices_[size_t(vi)] - face.centre;
            frame.outline.emplace_back(Vec3::dot(d, frame.right), Vec3::dot(d, frame.up));
        }
        for (const QPointF& p : frame.outline) {
            frame.outerRadius = std::max(frame.outerRadius, std::hypot(p.x(), p.y()));
        }
        double inner = std::numeric_limits<double>::infinity();
        for (size_t k = 0; k < frame.outline.size(); ++k) {
            const QPointF a = frame.outline[k];
            const QPointF e = frame.outline[(k + 1) % frame.outline.size()] - a;
            const double len = std::hypot(e.x(), e.y());
            if (len < 1e-9) {
                continue;
            }
            // The cross product divided by the edge length is the distance from the centre to that
            // edge's line, and the smallest one is the inner radius. A cube face has half-side
            // 0.577, giving an inner radius of 0.577 and an outer one of 0.816.
            inner = std::min(inner, std::abs(e.x() * a.y() - e.y() * a.x()) / len);
        }
        frame.innerRadius = std::isinf(inner) ? frame.outerRadius : inner;
        frames_.push_back(std::move(frame));
    }
    framesReady_ = true;
    return frames_;
}

}  // namespace zt
