// Value types: copied into and out of scripts, with their arithmetic.
#include <cstdio>

#include "engine/Math.h"
#include "script/EngineSurface.h"

namespace rk::script {

using engine::Color;
using engine::Quaternion;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;

namespace {
std::string Fmt(const char* format, float a, float b, float c = 0, float d = 0) {
    char buf[128];
    // The size bound makes a longer text end after 127 characters plus the closing zero, instead
    // of running past the buffer.
    std::snprintf(buf, sizeof buf, format, a, b, c, d);
    return buf;
}
}  // namespace

// Each chain below describes one type to the registry. An operator name given twice, such as the
// two __mul entries, covers different operand types or orders, so a new operand combination needs
// an entry of its own.
void RegisterEngineValues(Registry& reg) {
    // Lua keeps the operands in written order, so v * 2 and 2 * v need separate __mul handlers;
    // the second swaps them and reuses the vector-by-number operator. Lua also hands __unm a dummy
    // second operand, which the optional parameter accepts and the handler ignores. The lambdas
    // behind zero and one return by value, so they hand out a copy and not a reference to an
    // engine constant.
    reg.Class<Vector2>("Vector2", ObjectKind::Value)
        .Ctor<>()
        .Ctor<float, float>({"x", "y"})
        .Field("x", &Vector2::x)
        .Field("y", &Vector2::y)
        .Property("magnitude", &Vector2::Magnitude)
        .Property("sqrMagnitude", &Vector2::SqrMagnitude)
        .Property("normalized", &Vector2::Normalized)
        .StaticProperty("zero", [] { return Vector2::Zero(); })
        .StaticProperty("one", [] { return Vector2::One(); })
        .Static("Dot", &Vector2::Dot)
        .Static("Distance", &Vector2::Distance)
        .Static("Lerp", &Vector2::Lerp)
        .Static("Scale", &Vector2::Scale)
        .Meta("__add", [](Vector2 a, Vector2 b) { return a + b; })
        .Meta("__sub", [](Vector2 a, Vector2 b) { return a - b; })
        .Meta("__mul", [](Vector2 a, float s) { return a * s; })
        .Meta("__mul", [](float s, Vector2 a) { return a * s; })
        .Meta("__div", [](Vector2 a, float s) { return a / s; })
        .Meta("__unm", [](Vector2 a, std::optional<Vector2>) { return -a; })
        .Meta("__eq", [](Vector2 a, Vector2 b) { return a == b; })
        .Meta("__tostring", [](Vector2 v) { return Fmt("(%.2f, %.2f)", v.x, v.y); });

    // Follows the Vector2 pattern with a third component; the two-number constructor leaves z to
    // the engine type. __eq uses the engine's own comparison, while __tostring rounds to two
    // decimals, so vectors that print alike may still be unequal: x values of 0.001 and 0.002 both
    // show as 0.00.
    reg.Class<Vector3>("Vector3", ObjectKind::Value)
        .Ctor<>()
        .Ctor<float, float>({"x", "y"})
        .Ctor<float, float, float>({"x", "y", "z"})
        .Field("x", &Vector3::x)
        .Field("y", &Vector3::y)
        .Field("z", &Vector3::z)
        .Property("magnitude", &Vector3::Magnitude)
        .Property("sqrMagnitude", &Vector3::SqrMagnitude)
        .Property("normalized", &Vector3::Normalized)
        .StaticProperty("zero", [] { return Vector3::Zero(); })
        .StaticProperty("one", [] { return Vector3::One(); })
        .StaticProperty("up", [] { return Vector3::Up(); })
        .StaticProperty("down", [] { return Vector3::Down(); })
        .StaticProperty("right", [] { return Vector3::Right(); })
        .StaticProperty("left", [] { return Vector3::Left(); })
        .StaticProperty("forward", [] { return Vector3::Forward(); })
        .StaticProperty("back", [] { return Vector3::Back(); })
        .Static("Dot", &Vector3::Dot)
        .Static("Cross", &Vector3::Cross)
        .Static("Distance", &Vector3::Distance)
        .Static("Lerp", &Vector3::Lerp)
        .Static("Scale", &Vector3::Scale)
        .Meta("__add", [](Vector3 a, Vector3 b) { return a + b; })
        .Meta("__sub", [](Vector3 a, Vector3 b) { return a - b; })
        .Meta("__mul", [](Vector3 a, float s) { return a * s; })
        .Meta("__mul", [](float s, Vector3 a) { return a * s; })
        .Meta("__div", [](Vector3 a, float s) { return a / s; })
        .Meta("__unm", [](Vector3 a, std::optional<Vector3>) { return -a; })
        .Meta("__eq", [](Vector3 a, Vector3 b) { return a == b; })
        .Meta("__tostring", [](Vector3 v) { return Fmt("(%.2f, %.2f, %.2f)", v.x, v.y, v.z); });

    // Euler accepts three numbers or one vector, and a lambda for each form selects the matching
    // C++ call. Lua tries the left operand's metamethod first, so the quaternion-by-vector product
    // has to be registered here and not on Vector3. Texts use three decimals, one more than the
    // vectors: the identity prints as "(0.000, 0.000, 0.000, 1.000)".
    reg.Class<Quaternion>("Quaternion", ObjectKind::Value)
        .Ctor<>()
        .Ctor<float, float, float, float>({"x", "y", "z", "w"})
        .Field("x", &Quaternion::x)
        .Field("y", &Quaternion::y)
        .Field("z", &Quaternion::z)
        .Field("w", &Quaternion::w)
        .Property("eulerAngles", &Quaternion::EulerAngles)
        .Property("normalized", &Quaternion::Normalized)
        .StaticProperty("identity", [] { return Quaternion::Identity(); })
        .Static("Euler", [](float x, float y, float z) { return Quaternion::Euler(x, y, z); })
        .Static("Euler", [](Vector3 deg) { return Quaternion::Euler(deg); })
        .Static("AngleAxis", &Quaternion::AngleAxis, {"angle", "axis"})
        .Static("Inverse", &Quaternion::Inverse)
        .Static("Angle", &Quaternion::Angle)
        .Static("Dot", &Quaternion::Dot)
        .Static("Slerp", &Quaternion::Slerp)
        .Meta("__mul", [](Quaternion a, Quaternion b) { return a * b; })
        .Meta("__mul", [](Quaternion q, Vector3 v) { return q * v; })
        .Meta("__eq", [](Quaternion a, Quaternion b) { return a == b; })
        .Meta("__tostring",
              [](Quaternion q) { return Fmt("(%.3f, %.3f, %.3f, %.3f)", q.x, q.y, q.z, q.w); });

    // Color has equality and text but no arithmetic handlers, so scripts blend colours through the
    // channel fields. The three-number constructor leaves alpha to the engine type.
    reg.Class<Color>("Color", ObjectKind::Value)
        .Ctor<>()
        .Ctor<float, float, float>({"r", "g", "b"})
        .Ctor<float, float, float, float>({"r", "g", "b", "a"})
        .Field("r", &Color::r)
        .Field("g", &Color::g)
        .Field("b", &Color::b)
        .Field("a", &Color::a)
        .StaticProperty("white", [] { return Color::White(); })
        .StaticProperty("black", [] { return Color::Black(); })
        .StaticProperty("clear", [] { return Color::Clear(); })
        .Meta("__eq", [](Color a, Color b) { return a == b; })
        .Meta("__tostring",
              [](Color c) { return Fmt("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a); });

    // The constructor takes a position and a size, while MinMaxRect takes two corners and maps to
    // the C++ function MinMax. The two are easy to mix up, as both accept four numbers: corners 1,
    // 2, 4, 6 describe the rectangle that the constructor takes as 1, 2, 3, 4.
    reg.Class<Rect>("Rect", ObjectKind::Value)
        .Ctor<>()
        .Ctor<float, float, float, float>({"x", "y", "width", "height"})
        .Field("x", &Rect::x)
        .Field("y", &Rect::y)
        .Field("width", &Rect::width)
        .Field("height", &Rect::height)
        .Property("xMin", &Rect::xMin)
        .Property("yMin", &Rect::yMin)
        .Property("xMax", &Rect::xMax)
        .Property("yMax", &Rect::yMax)
        .Property("center", &Rect::center)
        .Property("size", &Rect::size)
        .Property("position", &Rect::position)
        .Method("Contains", &Rect::Contains, {"point"})
        .Method("Overlaps", &Rect::Overlaps, {"other"})
        .Static("MinMaxRect", &Rect::MinMax, {"xmin", "ymin", "xmax", "ymax"})
        .Meta("__eq", [](Rect a, Rect b) { return a == b; })
        .Meta("__tostring", [](Rect r) {
            // The labels use 25 of the 127 characters Fmt can hold, leaving 102 for the four
            // numbers; longer labels would reduce that room.
            return Fmt("(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", r.x, r.y, r.width, r.height);
        });
}

}  // namespace rk::script
