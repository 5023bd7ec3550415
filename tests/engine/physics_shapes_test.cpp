// The exact shape tests at their edges: touching surfaces overlap, a hair's gap does not; turned
// boxes, circles against corners, and the same through colliders in a scene.
#include "physics_fixture.h"

namespace rk::engine::test {
namespace {

using physics::MakeBox;
using physics::MakeRound;
using physics::Overlap2D;
using physics::Overlap3D;
using physics::Shape;

// A turn in the plane, in degrees, which is the only kind the 2-D cases use.
Quaternion Z(float deg) {
    return Quaternion::Euler(0.0f, 0.0f, deg);
}

TEST(PhysicsShapes, TwoDimensionalEdges) {
    // The gap must exceed any rounding slack in the overlap tests, or the cases a hair apart would
    // count as touching.
    const float gap = 1e-3f;
    const float diag = std::sqrt(2.0f) / 2.0f;  // half diagonal of a unit box
    struct Case {
        const char* name;
        Shape a, b;
        bool overlap;
    };
    // Spans -0.5..0.5 in x and y. The last argument makes it a 2-D shape.
    const Shape unit = MakeBox({0, 0, 0}, Quaternion::Identity(), {0.5f, 0.5f, 0}, true);
    // For the turned box at (0.9, 0.9), the bounds start at about 0.19 and so overlap the unit
    // box. Along the diagonal the unit box ends at 0.707 and the other begins at 1.273 - 0.5 =
    // 0.773, so they are apart. The circle at (0.85, 0.85) is 0.495 from the corner, just within
    // its radius of 0.5.
    const Case cases[] = {
        {"boxes sharing an edge", unit, MakeBox({1, 0, 0}, {}, {0.5f, 0.5f, 0}, true), true},
        {"boxes a hair apart", unit, MakeBox({1 + gap, 0, 0}, {}, {0.5f, 0.5f, 0}, true), false},
        {"boxes sharing a corner", unit, MakeBox({1, 1, 0}, {}, {0.5f, 0.5f, 0}, true), true},
        {"box turned 45 degrees, corner on the edge", unit,
         MakeBox({0.5f + diag, 0, 0}, Z(45), {0.5f, 0.5f, 0}, true), true},
        {"box turned 45 degrees, corner a hair off", unit,
         MakeBox({0.5f + diag + gap, 0, 0}, Z(45), {0.5f, 0.5f, 0}, true), false},
        {"turned boxes whose bounds overlap but shapes do not", unit,
         MakeBox({0.9f, 0.9f, 0}, Z(45), {0.5f, 0.5f, 0}, true), false},
        {"circles touching", MakeRound({0, 0, 0}, 0.5f, true), MakeRound({1, 0, 0}, 0.5f, true),
         true},
        {"circles a hair apart", MakeRound({0, 0, 0}, 0.5f, true),
         MakeRound({1 + gap, 0, 0}, 0.5f, true), false},
        {"circle on a box edge", unit, MakeRound({1, 0.3f, 0}, 0.5f, true), true},
        {"circle near a box corner but outside it", unit,
         MakeRound({0.5f + 0.36f, 0.5f + 0.36f, 0}, 0.5f, true), false},  // 0.509 from corner
        {"circle reaching a box corner", unit, MakeRound({0.85f, 0.85f, 0}, 0.5f, true), true},
        {"circle inside a box", unit, MakeRound({0.1f, 0, 0}, 0.1f, true), true},
        {"box inside a circle", MakeRound({0, 0, 0}, 5.0f, true), unit, true},
        // 2-D ignores depth: a box far away in z still touches.
        {"z is flattened", unit, MakeBox({0.5f, 0, 40}, {}, {0.5f, 0.5f, 0}, true), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Overlap2D(c.a, c.b), c.overlap) << c.name;
        // The answer must not depend on the order of the arguments, which matters most where a box
        // meets a circle.
        EXPECT_EQ(Overlap2D(c.b, c.a), c.overlap) << c.name << " (swapped)";
    }
}

TEST(PhysicsShapes, ThreeDimensionalEdges) {
    const float gap = 1e-3f;
    const Shape unit = MakeBox({0, 0, 0}, Quaternion::Identity(), {0.5f, 0.5f, 0.5f}, false);
    const Quaternion tilt = Quaternion::Euler(45, 0, 0);
    // The case using this turn sets the box at 0.5 + 0.8660254 + gap. That number is half the long
    // diagonal of a unit cube, the farthest any of its points lies from its centre, so the box
    // clears the face however it is turned.
    const Quaternion corner = Quaternion::Euler(35.26439f, 45, 0);
    // How far an edge reaches from the centre when a unit box is tilted by 45 degrees: half the
    // diagonal of a face.
    const float edgeReach = std::sqrt(2.0f) / 2.0f;
    struct Case {
        const char* name;
        Shape a, b;
        bool overlap;
    };
    // The sphere at (0.75, 0.75, 0.75) is 0.25 * sqrt(3) = 0.433 from the corner and reaches it
    // with a radius of 0.5. At 0.8 the distance is 0.3 * sqrt(3) = 0.52, which is too far.
    const Case cases[] = {
        {"boxes sharing a face", unit, MakeBox({0, 0, 1}, {}, {0.5f, 0.5f, 0.5f}, false), true},
        {"boxes a hair apart", unit, MakeBox({0, 0, 1 + gap}, {}, {0.5f, 0.5f, 0.5f}, false),
         false},
        {"boxes sharing an edge", unit, MakeBox({1, 1, 0}, {}, {0.5f, 0.5f, 0.5f}, false), true},
        {"tilted box, edge on the face", unit,
         MakeBox({0, 0.5f + edgeReach, 0}, tilt, {0.5f, 0.5f, 0.5f}, false), true},
        {"tilted box, edge a hair off", unit,
         MakeBox({0, 0.5f + edgeReach + gap, 0}, tilt, {0.5f, 0.5f, 0.5f}, false), false},
        {"turned box by an edge, bounds overlapping", unit,
         MakeBox({0.9f, 0.9f, 0}, Quaternion::Euler(0, 0, 45), {0.5f, 0.5f, 0.5f}, false), false},
        {"box standing on its corner, apart", unit,
         MakeBox({0, 0.5f + 0.8660254f + gap, 0}, corner, {0.5f, 0.5f, 0.5f}, false), false},
        {"spheres touching", MakeRound({0, 0, 0}, 1, false), MakeRound({0, 2, 0}, 1, false), true},
        {"spheres a hair apart", MakeRound({0, 0, 0}, 1, false),
         MakeRound({0, 2 + gap, 0}, 1, false), false},
        {"sphere on a box face", unit, MakeRound({0, 0, 1}, 0.5f, false), true},
        {"sphere by a box corner, outside", unit, MakeRound({0.8f, 0.8f, 0.8f}, 0.5f, false),
         false},  // 0.52 from the corner
        {"sphere reaching a box corner", unit, MakeRound({0.75f, 0.75f, 0.75f}, 0.5f, false), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Overlap3D(c.a, c.b), c.overlap) << c.name;
        EXPECT_EQ(Overlap3D(c.b, c.a), c.overlap) << c.name << " (swapped)";
    }
}

TEST(PhysicsShapes, BoundsEncloseTurnedBoxes) {
    // Turned by 45 degrees, the box reaches 0.707 from its centre along x and y, so its bounds run
    // from 0.293 in x and up to 2.707 in y. A 2-D shape has no depth, so z is compared exactly.
    const Shape s = MakeBox({1, 2, 0}, Z(45), {0.5f, 0.5f, 0}, true);
    const float d = std::sqrt(2.0f) / 2.0f;
    EXPECT_NEAR(s.min.x, 1 - d, 1e-5f);
    EXPECT_NEAR(s.max.y, 2 + d, 1e-5f);
    EXPECT_EQ(s.min.z, 0.0f);
    EXPECT_EQ(s.max.z, 0.0f);
}

// The same edges through components: a collider that only touches reports, one a hair away
// does not, in both dimensions.
TEST_F(PhysicsTest, CollidersAtTouchingEdgesReport) {
    SceneObject* a = Object("A");
    Add<BoxCollider2D>(a)->size = {2.0f, 2.0f};
    Add<BoxCollider>(a)->size = {2.0f, 2.0f, 2.0f};
    // Each dimension needs a body of its own; the 2-D one does nothing for the 3-D colliders.
    Add<Rigidbody2D>(a);
    Add<Rigidbody>(a);
    // A reaches x = 1, and B with its radius of 0.5 begins at 1.5 - 0.5 = 1. These values are
    // exact in floating point, so the surfaces truly touch.
    SceneObject* b = Object("B", {1.5f, 0.0f, 0.0f});
    Add<CircleCollider2D>(b);
    Add<SphereCollider>(b);
    EXPECT_EQ(Step(), (Lines{"A:CollisionEnter2D(B)", "B:CollisionEnter2D(A)",
                             "A:CollisionEnter(B)", "B:CollisionEnter(A)"}));
    // B now begins at about 1.001, which leaves a gap of 0.001 and ends both contacts in the same
    // step, the 2-D one first.
    b->transform()->SetPosition({1.501f, 0.0f, 0.0f});
    EXPECT_EQ(Step(), (Lines{"A:CollisionExit2D(B)", "B:CollisionExit2D(A)", "A:CollisionExit(B)",
                             "B:CollisionExit(A)"}));
}

}  // namespace
}  // namespace rk::engine::test
