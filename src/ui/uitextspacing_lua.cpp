// Script surface of letter spacing: UITextSpacing, its line record (UITextSpacing.Line and the
// global Line) and HorizontalAligmentType (UITextSpacing.HorizontalAligmentType and the global
// UITextSpacingHorizontalAligmentType).
#include <map>
#include <string>

#include "engine/ComponentRegistry.h"
#include "script/Registry.h"
#include "ui/UITextSpacing.h"

namespace rk {

// Publishes the component and its two helper types. Each helper is reachable both as a global and
// through UITextSpacing, and both routes use the same C++ enumerators or the same Line
// constructor, so they give equal results.
void RegisterUITextSpacing(script::Registry& reg) {
    engine::RegisterComponentType<UITextSpacing>("UITextSpacing");
    using Align = UITextSpacing::HorizontalAligmentType;
    using Line = UITextSpacing::Line;

    reg.Enum("UITextSpacingHorizontalAligmentType")
        .Value("Left", int(Align::Left))
        .Value("Center", int(Align::Center))
        .Value("Right", int(Align::Right));

    // A value type, unlike the component, which is a handle. Its three properties have no setter,
    // so a script that needs a different range builds a new Line.
    reg.Class<Line>("Line", script::ObjectKind::Value)
        .Constructor(
            [](int startVertexIndex, int length) { return Line(startVertexIndex, length); },
            {"startVertexIndex", "length"})
        .Property("StartVertexIndex", &Line::StartVertexIndex)
        .Property("EndVertexIndex", &Line::EndVertexIndex)
        .Property("VertexCount", &Line::VertexCount);

    // Line is a static function here, so UITextSpacing.Line(0, 4) builds the same record as the
    // global Line(0, 4). Spacing is read straight from the field, but a write goes through
    // SetSpacing, so whatever that method does also happens for scripts.
    reg.Class<UITextSpacing>("UITextSpacing", script::ObjectKind::Handle)
        .Base<engine::Component>()
        .Constant("HorizontalAligmentType",
                  std::map<std::string, int>{{"Left", int(Align::Left)},
                                             {"Center", int(Align::Center)},
                                             {"Right", int(Align::Right)}})
        .Static("Line",
                [](int startVertexIndex, int length) { return Line(startVertexIndex, length); },
                {"startVertexIndex", "length"})
        .Property(
            "Spacing", [](const UITextSpacing& s) { return s.Spacing; },
            &UITextSpacing::SetSpacing);
}

}  // namespace rk
