#pragma once
// The dice renderer's small values and its solids: `Vec3`, `Quat` and one `DiceMesh` per side count.
//
//     const DiceMesh& d20 = DiceMesh::forSides(20);
//     const Quat pose = d20.orientationForFace(roll.value - 1, 0.1);   // that face straight at the viewer
//
// Space: x to the right, y up, z towards the viewer; every vertex lies on the unit sphere. The face
// order is the numbering of the die: face i carries the value i + 1. Clients must agree on it to the
// last bit, so the hull below follows a fixed enumeration rather than a general-purpose algorithm.
//
// Meshes are built on first request and kept for the whole run (the interface thread only; no lock).

#include <QPointF>
#include <QString>
#include <cmath>
#include <vector>

namespace zt {

struct Vec3 {
    double x = 0;
    double y = 0;
    double z = 0;

    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    static constexpr double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static constexpr Vec3 cross(const Vec3& a, const Vec3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    double length() const { return std::sqrt(dot(*this, *this)); }
    // Divided by its length; a vector shorter than 1e-12 is returned unchanged (zero stays zero).
    Vec3 normalized() const;
    // "Vec3(1.000, 2.500, -0.250)": for diagnostics only.
    QString toString() const;

    constexpr bool operator==(const Vec3&) const = default;
};

// A rotation as a unit quaternion, scalar part first.
struct Quat {
    double w = 1;
    double x = 0;
    double y = 0;
    double z = 0;

    static const Quat identity;

    // The Hamilton product: rotating by p * q applies q first, then p.
    constexpr Quat operator*(const Quat& q) const {
        return {w * q.w - x * q.x - y * q.y - z * q.z, w * q.x + x * q.w + y * q.z - z * q.y,
                w * q.y - x * q.z + y * q.w + z * q.x, w * q.z + x * q.y - y * q.x + z * q.w};
    }
    constexpr Quat conjugate() const { return {w, -x, -y, -z}; }
    // A positive angle turns counter-clockwise seen from the axis's tip; a zero axis turns nothing.
    static Quat axisAngle(const Vec3& axis, double angle);
    // The shortest rotation turning direction `from` onto +z.
    static Quat between(const Vec3& from);
    // Along the shorter arc, normalised.
    static Quat slerp(const Quat& a, Quat b, double t);
    // Divided by its length; a quaternion shorter than 1e-12 becomes the identity.
    Quat normalized() const;
    // Rotates v by this rotation (normalised first).
    Vec3 rotate(const Vec3& v) const;

    constexpr bool operator==(const Quat&) const = default;
};

inline constexpr Quat Quat::identity{1, 0, 0, 0};

struct DiceFace {
    std::vector<int> indices;  // counter-clockwise seen from outside
    Vec3 normal;               // unit, outward
    Vec3 centre;               // mean of the face's vertices
};

// A face's two-dimensional frame in model units: when the die rests showing the face with no spin,
// `up` points up the screen and `right` to the right.
struct FaceFrame {
    Vec3 right;
    Vec3 up;
    std::vector<QPointF> outline;  // (p·right, p·up) of each vertex minus the centre; y grows along up
    double outerRadius = 0;
    double innerRadius = 0;
};

class DiceMesh {
public:
    // The one mesh for `sides`: 4, 6, 8, 10, 12, 20 and 100 (the icosahedron again) have their solids;
    // any other count is a cube with `sides` 6, kept under the count asked for. Never evicted.
    static const DiceMesh& forSides(int sides);

    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<DiceFace>& faces() const { return faces_; }
    int faceCount() const { return int(faces_.size()); }
    int sides() const { return sides_; }
    // Computed on first read, then kept.
    const std::vector<FaceFrame>& frames() const;

    // The rotation that shows face (index mod faces, never negative) to the viewer, then turns the die
    // by `spin` radians about the viewing axis.
    Quat orientationForFace(int index, double spin = 0) const;
    // `index` wrapped onto the faces, never negative.
    int wrapFace(qint64 index) const;

private:
    DiceMesh(std::vector<Vec3> vertices, std::vector<DiceFace> faces, int sides);
    static DiceMesh build(int sides);
    static DiceMesh fromNormals(const std::vector<Vec3>& normals, int sides, const std::vector<Vec3>& points);
    static DiceMesh pentagonalTrapezohedron();

    std::vector<Vec3> vertices_;
    std::vector<DiceFace> faces_;
    int sides_ = 6;
    mutable std::vector<FaceFrame> frames_;
    mutable bool framesReady_ = false;
};

namespace dice_mesh_detail {
// The outward face planes of the convex hull of `points`, in the order the triple enumeration first
// meets each one.
std::vector<Vec3> hullNormals(const std::vector<Vec3>& points);
// The plane's key: each of nx, ny, nz and w rounded to 6 decimals, written with exactly 6.
QString planeKey(const Vec3& n, double w);
// Newell's polygon normal, normalised.
Vec3 polygonNormal(const std::vector<Vec3>& points);
}  // namespace dice_mesh_detail

}  // namespace zt
