// Vectors, quaternions and die meshes: the edge cases of normalising, `between` and `slerp`, the text
// form; the numbering of every die as golden normals, the radii of each solid, windings and frames, and
// the mesh cache (one instance per count, unsupported counts as their own cubes).

#include "features/dice/presentation/painting/dice_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace zt {
namespace {

// Tolerance for values computed in double precision. The golden tables below are rounded to three
// or four decimals, so their tests pass wider ones.
constexpr double kEps = 1e-9;

// Checks the components one by one, so a failure names the axis that is off while still printing
// both vectors.
void expectNear(const Vec3& a, const Vec3& b, double eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps) << a.toString().toStdString() << " vs " << b.toString().toStdString();
    EXPECT_NEAR(a.y, b.y, eps) << a.toString().toStdString() << " vs " << b.toString().toStdString();
    EXPECT_NEAR(a.z, b.z, eps) << a.toString().toStdString() << " vs " << b.toString().toStdString();
}

TEST(DiceMath, ZeroValuesNormaliseSafely) {
    // A zero vector has no direction, so it must come back unchanged rather than as NaN from a
    // division by zero length.
    EXPECT_EQ(Vec3{}.normalized(), Vec3{});
    EXPECT_EQ((Quat{0, 0, 0, 0}).normalized(), Quat::identity);
    expectNear((Quat{0, 0, 0, 0}).rotate({1, 2, 3}), {1, 2, 3});
    // An axis of zero length leaves just w = cos(0.5) ≈ 0.878 and no vector part. That is not a
    // unit quaternion, yet rotating with it must still leave the vector in place.
    const Quat zeroAxis = Quat::axisAngle({}, 1.0);
    EXPECT_DOUBLE_EQ(zeroAxis.w, std::cos(0.5));
    EXPECT_EQ(zeroAxis.x, 0);
    expectNear(zeroAxis.rotate({0.3, -2, 1}), {0.3, -2, 1});
    // These two lines are checked at compile time, so a Vec3 or Quat that gains a non-trivial
    // copy, or a product that stops being constexpr, breaks the build instead of a test run.
    static_assert(std::is_trivially_copyable_v<Vec3> && std::is_trivially_copyable_v<Quat>);
    static_assert((Quat::identity * Quat::identity) == Quat::identity);
}

TEST(DiceMath, BetweenTurnsEveryDirectionOntoPlusZ) {
    EXPECT_EQ(Quat::between({0, 0, 1}), Quat::identity);
    // Straight away from the viewer: a half turn about +y (the x-axis cross product is (0, 1, 0)).
    for (const Vec3& back : {Vec3{0, 0, -1}, Vec3{1e-9, 0, -1}}) {
        // The second vector is 1e-9 off the exact opposite. A half turn about +y sends it to
        // (-1e-9, 0, 1), an error as large as kEps itself, hence the looser 1e-8 below.
        const Quat q = Quat::between(back);
        EXPECT_NEAR(q.w, 0, kEps);
        // The sign is left open because q and -q are the same rotation.
        EXPECT_NEAR(std::abs(q.y), 1, kEps);
        expectNear(q.rotate(back.normalized()), {0, 0, 1}, 1e-8);
    }
    // The inputs are not unit length; `between` has to cope with that. The last one is close to
    // straight away but must not be treated as such: a plain half turn about +y would land it at
    // (0, 1e-4, 1), far outside 1e-9.
    for (const Vec3& v : {Vec3{1, 0, 0}, Vec3{0.2, -3, 0.5}, Vec3{-1, -1, -1}, Vec3{0, 1e-4, -1}}) {
        expectNear(Quat::between(v).rotate(v.normalized()), {0, 0, 1}, 1e-9);
    }
}

TEST(DiceMath, SlerpEndsAndShorterArc) {
    const Quat a = Quat::axisAngle({1, 2, 3}, 0.7);
    const Quat b = Quat::axisAngle({-1, 0, 2}, 2.1);
    const Quat at0 = Quat::slerp(a, b, 0);
    const Quat at1 = Quat::slerp(a, b, 1);
    EXPECT_NEAR(at0.w, a.w, kEps);
    EXPECT_NEAR(at0.x, a.x, kEps);
    // Taking the shorter arc may negate one end, so the far end is compared up to sign and then by
    // what it does to a vector.
    EXPECT_NEAR(std::abs(at1.w), std::abs(b.w), kEps);
    expectNear(at1.rotate({1, 0, 0}), b.rotate({1, 0, 0}));
    // The negated quaternion is the same rotation, but its dot product with a is -1. Blending
    // straight across would pass through zero at t = 0.5; with the shorter arc the result stays at
    // a for each t.
    const Quat minusA{-a.w, -a.x, -a.y, -a.z};
    for (double t : {0.0, 0.3, 0.5, 1.0}) {
        const Quat q = Quat::slerp(a, minusA, t);
        EXPECT_NEAR(q.w, a.w, kEps);
        EXPECT_NEAR(q.x, a.x, kEps);
        EXPECT_NEAR(q.y, a.y, kEps);
        EXPECT_NEAR(q.z, a.z, kEps);
    }
    // Rotating by p * q applies q first.
    const Quat p = Quat::axisAngle({0, 0, 1}, std::numbers::pi / 2);
    const Quat q = Quat::axisAngle({1, 0, 0}, std::numbers::pi / 2);
    // Here q takes +y to +z, and p leaves +z alone, giving (0, 0, 1). The opposite order would
    // give (-1, 0, 0), so this input tells the two apart.
    expectNear((p * q).rotate({0, 1, 0}), p.rotate(q.rotate({0, 1, 0})));
    // Fixes the sense of rotation: a positive quarter turn about +z carries +x to +y.
    expectNear(p.rotate({1, 0, 0}), {0, 1, 0});
}

TEST(DiceMath, TextForm) {
    EXPECT_EQ((Vec3{1, 2.5, -0.25}).toString(), QStringLiteral("Vec3(1.000, 2.500, -0.250)"));
}

TEST(DiceMesh, PlaneKeysRoundHalfAwayAndDropNegativeZero) {
    // The first component rounds to zero at six decimals. If its minus sign survived, two texts
    // for one plane would differ and no longer match as keys.
    EXPECT_EQ(dice_mesh_detail::planeKey({-0.0000004, 0.5773502691896258, -1}, 0.3333333),
              QStringLiteral("0.000000,0.577350,-1.000000,0.333333"));
    // Both inputs lie halfway between two six-decimal values. Rounding half to even would turn the
    // second into -0.000002, so -0.000003 is what proves rounding away from zero.
    EXPECT_EQ(dice_mesh_detail::planeKey({0.0000015, -0.0000025, 0}, 1),
              QStringLiteral("0.000002,-0.000003,0.000000,1.000000"));
}

// Entry i of normals is the outward normal of the face that carries value i + 1, so the order of
// the list is the numbering itself.
struct Numbering {
    int sides;
    std::vector<Vec3> normals;
};

// 1/√3 to three decimals: the component of a unit vector along a cube diagonal. The d4, the d8 and
// eight faces of the d20 use it.
constexpr double a = 0.577;
const std::vector<Numbering>& numbering() {
    // Reordering a row changes which face shows which number. On the cube, opposite faces add up
    // to 7: value 1 is -x and 6 is +x, 2 is -y and 5 is +y, 3 is -z and 4 is +z.
    static const std::vector<Numbering> table = {
        {4, {{a, a, -a}, {a, -a, a}, {-a, a, a}, {-a, -a, -a}}},
        {6, {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}}},
        {8,
         {{a, a, a},
          {a, a, -a},
          {a, -a, a},
          {a, -a, -a},
          {-a, a, a},
          {-a, a, -a},
          {-a, -a, a},
          {-a, -a, -a}}},
        {10,
         {{0.602, 0.437, 0.669},
          {-0.230, 0.707, 0.669},
          {-0.743, 0, 0.669},
          {-0.230, -0.707, 0.669},
          {0.602, -0.437, 0.669},
          {0.230, 0.707, -0.669},
          {-0.602, 0.437, -0.669},
          {-0.602, -0.437, -0.669},
          {0.230, -0.707, -0.669},
          {0.743, 0, -0.669}}},
        {12,
         {{-0.851, -0.526, 0},
          {-0.526, 0, -0.851},
          {0, -0.851, -0.526},
          {-0.526, 0, 0.851},
          {0, -0.851, 0.526},
          {-0.851, 0.526, 0},
          {0, 0.851, -0.526},
          {0, 0.851, 0.526},
          {0.851, -0.526, 0},
          {0.526, 0, -0.851},
          {0.526, 0, 0.851},
          {0.851, 0.526, 0}}},
        {20, {{-a, -a, -a},      {0, -0.934, -0.357}, {-0.357, 0, -0.934}, {0.357, 0, -0.934},
              {a, -a, -a},       {-0.934, -0.357, 0}, {0, -0.934, 0.357},  {-a, -a, a},
              {-a, a, -a},       {-0.934, 0.357, 0},  {a, -a, a},          {-0.357, 0, 0.934},
              {0.357, 0, 0.934}, {0, 0.934, -0.357},  {-a, a, a},          {0, 0.934, 0.357},
              {a, a, -a},        {0.934, -0.357, 0},  {0.934, 0.357, 0},   {a, a, a}}},
    };
    return table;
}

TEST(DiceMesh, NumberingMatchesTheGoldenNormals) {
    for (const Numbering& n : numbering()) {
        SCOPED_TRACE(n.sides);
        const DiceMesh& mesh = DiceMesh::forSides(n.sides);
        // Stops the test on a wrong count, because the loop indexes the mesh's faces by the length
        // of the golden list.
        ASSERT_EQ(mesh.faceCount(), int(n.normals.size()));
        for (size_t i = 0; i < n.normals.size(); ++i) {
            SCOPED_TRACE(i + 1);
            // Three-decimal goldens can be off by 0.0005 per component, so the tolerance sits just
            // above that.
            expectNear(mesh.faces()[i].normal, n.normals[i], 0.0006);
        }
    }
    // The d100 shares the icosahedron's numbering.
    const DiceMesh& d100 = DiceMesh::forSides(100);
    ASSERT_EQ(d100.faceCount(), 20);
    for (int i = 0; i < 20; ++i) {
        expectNear(d100.faces()[size_t(i)].normal, DiceMesh::forSides(20).faces()[size_t(i)].normal);
    }
}

TEST(DiceMesh, RadiiOfEachSolid) {
    struct Row {
        int sides, faces;
        double outer, inner, centre;
    };
    // In the rows other than the d10's, outer² + centre² is 1, so the corners lie one model unit
    // from the middle: for the cube 0.6667 + 0.3333. The d10 gives about 1.447. The last row asks
    // for 7 sides and gets the cube's numbers.
    const Row rows[] = {
        {4, 4, 0.9428, 0.4714, 0.3333},    {6, 6, 0.8165, 0.5774, 0.5774},   {8, 8, 0.8165, 0.4082, 0.5774},
        {10, 10, 0.9732, 0.4253, 0.7071},  {12, 12, 0.6071, 0.4911, 0.7947}, {20, 20, 0.6071, 0.3035, 0.7947},
        {100, 20, 0.6071, 0.3035, 0.7947}, {7, 6, 0.8165, 0.5774, 0.5774},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sides);
        const DiceMesh& mesh = DiceMesh::forSides(row.sides);
        ASSERT_EQ(mesh.faceCount(), row.faces);
        for (int i = 0; i < row.faces; ++i) {
            const FaceFrame& f = mesh.frames()[size_t(i)];
            EXPECT_NEAR(f.outerRadius, row.outer, 1e-4);
            EXPECT_NEAR(f.innerRadius, row.inner, 1e-4);
            EXPECT_NEAR(mesh.faces()[size_t(i)].centre.length(), row.centre, 1e-4);
        }
    }
}

TEST(DiceMesh, FacesWindOutwardAndFramesAreRightHanded) {
    for (int sides : {4, 6, 8, 10, 12, 20, 100}) {
        SCOPED_TRACE(sides);
        const DiceMesh& mesh = DiceMesh::forSides(sides);
        for (int i = 0; i < mesh.faceCount(); ++i) {
            SCOPED_TRACE(i);
            const DiceFace& face = mesh.faces()[size_t(i)];
            ASSERT_GE(face.indices.size(), 3u);
            std::vector<Vec3> pts;
            for (int vi : face.indices) {
                pts.push_back(mesh.vertices()[size_t(vi)]);
            }
            // The normal computed from the corner order must match the stored one to within about
            // 2.6 degrees. A face wound the other way would give roughly -1.
            EXPECT_GT(Vec3::dot(dice_mesh_detail::polygonNormal(pts), face.normal), 0.999);
            EXPECT_GT(Vec3::dot(face.normal, face.centre), 0);
            const FaceFrame& frame = mesh.frames()[size_t(i)];
            expectNear(Vec3::cross(frame.right, frame.up), face.normal);
            // Checking all three axes leaves no room for a leftover twist: without a roll argument
            // the face looks at the viewer with its up axis pointing up.
            const Quat q = mesh.orientationForFace(i);
            expectNear(q.rotate(face.normal), {0, 0, 1});
            expectNear(q.rotate(frame.up), {0, 1, 0});
            expectNear(q.rotate(frame.right), {1, 0, 0});
        }
    }
}

TEST(DiceMesh, CacheKeepsOneInstancePerRequestedCount) {
    EXPECT_EQ(&DiceMesh::forSides(6), &DiceMesh::forSides(6));
    const DiceMesh& seven = DiceMesh::forSides(7);
    const DiceMesh& zero = DiceMesh::forSides(0);
    // An unsupported count reports 6 sides, not the number asked for, although 7 and 0 each keep a
    // mesh of their own.
    EXPECT_EQ(seven.sides(), 6);
    EXPECT_EQ(zero.sides(), 6);
    EXPECT_NE(&seven, &zero);
    EXPECT_NE(&seven, &DiceMesh::forSides(6));
    EXPECT_EQ(&seven, &DiceMesh::forSides(7));
    // The d100 has 20 faces but reports 100 sides; the renderer's labelFor relies on that gap to
    // number the faces in steps of five.
    EXPECT_EQ(DiceMesh::forSides(100).sides(), 100);
    EXPECT_EQ(DiceMesh::forSides(20).sides(), 20);
    EXPECT_NE(&DiceMesh::forSides(100), &DiceMesh::forSides(20));
}

TEST(DiceMesh, OrientationWrapsIndices) {
    const DiceMesh& d20 = DiceMesh::forSides(20);
    // 25 wraps to 5, and -1 below wraps to 19. The C++ remainder of -1 by 20 would be -1, so
    // negative indices need the floored form.
    expectNear(d20.orientationForFace(25).rotate(d20.faces()[5].normal), {0, 0, 1});
    expectNear(d20.orientationForFace(-1).rotate(d20.faces()[19].normal), {0, 0, 1});
    // The extra 0.2 turns the die about the viewing axis, so the chosen face still points at the
    // viewer.
    const Quat spun = d20.orientationForFace(3, 0.2);
    expectNear(spun.rotate(d20.faces()[3].normal), {0, 0, 1});
    // The cube's value 2 rests as a square of half-side 0.5774.
    const FaceFrame& two = DiceMesh::forSides(6).frames()[1];
    ASSERT_EQ(two.outline.size(), 4u);
    for (const QPointF& p : two.outline) {
        EXPECT_NEAR(std::abs(p.x()), 0.5774, 1e-4);
        EXPECT_NEAR(std::abs(p.y()), 0.5774, 1e-4);
    }
}

}  // namespace
}  // namespace zt
