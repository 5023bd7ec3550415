// Auto layout and rect masks as scripts see them: LayoutElement, the horizontal and vertical
// layout groups, ContentSizeFitter, RectMask2D (components by type name), RectOffset, the
// TextAnchor and FitMode enums, and the LayoutRebuilder / LayoutUtility statics.
#include <stdexcept>
#include <string>

#include "engine/ComponentRegistry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectMask2D.h"
#include "script/EngineSurface.h"

namespace rk::script {

using engine::ContentSizeFitter;
using engine::HorizontalLayoutGroup;
using engine::HorizontalOrVerticalLayoutGroup;
using engine::LayoutElement;
using engine::LayoutRebuilder;
using engine::LayoutUtility;
using engine::RectMask2D;
using engine::RectOffset;
using engine::RectTransform;
using engine::TextAnchor;
using engine::VerticalLayoutGroup;

namespace {

// Returns the axis it was given, so the check can stand inside the argument list of the engine
// call and a bad axis throws before that call is made. The caller passes its script name for the
// message: axis 2 gives "LayoutUtility.GetMinSize: axis 2 is neither 0 (horizontal) nor 1
// (vertical)".
int CheckedAxis(const char* where, int axis) {
    if (axis != 0 && axis != 1)
        throw std::invalid_argument(std::string(where) + ": axis " + std::to_string(axis) +
                                    " is neither 0 (horizontal) nor 1 (vertical)");
    return axis;
}

// Shared by the two fit setters of ContentSizeFitter, which pass their own property name so that
// the message says which one was being set.
ContentSizeFitter::FitMode CheckedFit(const char* where, int m) {
    // The bounds are written as numbers and rely on the three modes registered below having the
    // values 0, 1 and 2. A fourth mode would need both this bound and the FitMode table extended.
    if (m < 0 || m > 2)
        throw std::invalid_argument(std::string(where) + ": " + std::to_string(m) +
                                    " is not a FitMode");
    return ContentSizeFitter::FitMode(m);
}

}  // namespace

void RegisterEngineUiLayout(Registry& reg) {
    // Scripts handle an anchor as a number, and these nine names are the values childAlignment
    // accepts. Its setter tests for 0 to 8, so the engine's enumerators have to keep to that
    // range.
    reg.Enum("TextAnchor")
        .Value("UpperLeft", int(TextAnchor::UpperLeft))
        .Value("UpperCenter", int(TextAnchor::UpperCenter))
        .Value("UpperRight", int(TextAnchor::UpperRight))
        .Value("MiddleLeft", int(TextAnchor::MiddleLeft))
        .Value("MiddleCenter", int(TextAnchor::MiddleCenter))
        .Value("MiddleRight", int(TextAnchor::MiddleRight))
        .Value("LowerLeft", int(TextAnchor::LowerLeft))
        .Value("LowerCenter", int(TextAnchor::LowerCenter))
        .Value("LowerRight", int(TextAnchor::LowerRight));
    // The modes are nested in ContentSizeFitter in the engine but stand at the top level for
    // scripts, as FitMode.
    reg.Enum("FitMode")
        .Value("Unconstrained", int(ContentSizeFitter::FitMode::Unconstrained))
        .Value("MinSize", int(ContentSizeFitter::FitMode::MinSize))
        .Value("PreferredSize", int(ContentSizeFitter::FitMode::PreferredSize));

    // The four-number constructor takes left, right, top, bottom, with the two horizontal sides
    // first, so the order is not clockwise. The four sides are fields; horizontal and vertical are
    // bound with getters alone, so they are changed through the sides.
    reg.Class<RectOffset>("RectOffset", ObjectKind::Value)
        .Ctor<>()
        .Ctor<int, int, int, int>({"left", "right", "top", "bottom"})
        .Field("left", &RectOffset::left)
        .Field("right", &RectOffset::right)
        .Field("top", &RectOffset::top)
        .Field("bottom", &RectOffset::bottom)
        .Property("horizontal", &RectOffset::horizontal)
        .Property("vertical", &RectOffset::vertical);

    reg.Class<RectMask2D>("RectMask2D", ObjectKind::Handle)
        .Base<engine::Component>()
        .Property("screenRect", &RectMask2D::ScreenRect);

    // Each setting is bound as a getter and setter pair and not as a field, so a write from a
    // script goes through the engine's Set method and whatever that does besides storing the
    // value.
    reg.Class<LayoutElement>("LayoutElement", ObjectKind::Handle)
        .Base<engine::Component>()
        .Property("ignoreLayout", &LayoutElement::ignoreLayout, &LayoutElement::SetIgnoreLayout)
        .Property("minWidth", &LayoutElement::minWidth, &LayoutElement::SetMinWidth)
        .Property("minHeight", &LayoutElement::minHeight, &LayoutElement::SetMinHeight)
        .Property("preferredWidth", &LayoutElement::preferredWidth,
                  &LayoutElement::SetPreferredWidth)
        .Property("preferredHeight", &LayoutElement::preferredHeight,
                  &LayoutElement::SetPreferredHeight)
        .Property("flexibleWidth", &LayoutElement::flexibleWidth,
                  &LayoutElement::SetFlexibleWidth)
        .Property("flexibleHeight", &LayoutElement::flexibleHeight,
                  &LayoutElement::SetFlexibleHeight)
        .Property("layoutPriority", [](const LayoutElement& e) { return e.layoutPriority(); },
                  [](LayoutElement& e, int p) { e.SetLayoutPriority(p); });

    using Group = HorizontalOrVerticalLayoutGroup;
    // Both concrete groups get their members from this base, so it carries the whole script
    // interface and a member added here appears on the two of them. The size properties fix the
    // axis, 0 for widths and 1 for heights, and have no setters. On LayoutElement the same names
    // can be written, because there they are settings and here they are results read from the
    // group.
    reg.Class<Group>("HorizontalOrVerticalLayoutGroup", ObjectKind::Handle)
        .Base<engine::Component>()
        .Property("padding", &Group::padding, &Group::SetPadding)
        .Property("spacing", &Group::spacing, &Group::SetSpacing)
        .Property(
            "childAlignment", [](const Group& g) { return int(g.childAlignment()); },
            [](Group& g, int a) {
                // The check comes before the cast because the engine's setter takes the
                // enumeration and the script supplies a plain number. The last accepted value is
                // 8, matching the nine anchors registered above; 9 or -1 throws and the alignment
                // stays as it was.
                if (a < 0 || a > 8)
                    throw std::invalid_argument("childAlignment: " + std::to_string(a) +
                                                " is not a TextAnchor");
                g.SetChildAlignment(TextAnchor(a));
            })
        .Property("childControlWidth", &Group::childControlWidth, &Group::SetChildControlWidth)
        .Property("childControlHeight", &Group::childControlHeight,
                  &Group::SetChildControlHeight)
        .Property("childForceExpandWidth", &Group::childForceExpandWidth,
                  &Group::SetChildForceExpandWidth)
        .Property("childForceExpandHeight", &Group::childForceExpandHeight,
                  &Group::SetChildForceExpandHeight)
        .Property("reverseArrangement", &Group::reverseArrangement,
                  &Group::SetReverseArrangement)
        .Property("minWidth", [](const Group& g) { return g.minSize(0); })
        .Property("minHeight", [](const Group& g) { return g.minSize(1); })
        .Property("preferredWidth", [](const Group& g) { return g.preferredSize(0); })
        .Property("preferredHeight", [](const Group& g) { return g.preferredSize(1); })
        .Property("flexibleWidth", [](const Group& g) { return g.flexibleSize(0); })
        .Property("flexibleHeight", [](const Group& g) { return g.flexibleSize(1); })
        .Method("SetLayoutDirty", &Group::SetLayoutDirty);
    // Adds no members of its own. The registration gives the type its script name and links it to
    // the shared base, and VerticalLayoutGroup below does the same.
    reg.Class<HorizontalLayoutGroup>("HorizontalLayoutGroup", ObjectKind::Handle).Base<Group>();
    reg.Class<VerticalLayoutGroup>("VerticalLayoutGroup", ObjectKind::Handle).Base<Group>();

    // The two fit modes are read and written as the numbers of the FitMode table. The layout
    // methods are bound one per axis, so a script that wants both axes laid out has to call both.
    reg.Class<ContentSizeFitter>("ContentSizeFitter", ObjectKind::Handle)
        .Base<engine::Component>()
        .Property(
            "horizontalFit", [](const ContentSizeFitter& f) { return int(f.horizontalFit()); },
            [](ContentSizeFitter& f, int m) {
                // CheckedFit throws before the setter is entered, so a bad number leaves the
                // present mode in place.
                f.SetHorizontalFit(CheckedFit("ContentSizeFitter.horizontalFit", m));
            })
        .Property(
            "verticalFit", [](const ContentSizeFitter& f) { return int(f.verticalFit()); },
            [](ContentSizeFitter& f, int m) {
                f.SetVerticalFit(CheckedFit("ContentSizeFitter.verticalFit", m));
            })
        .Method("SetLayoutHorizontal", &ContentSizeFitter::SetLayoutHorizontal)
        .Method("SetLayoutVertical", &ContentSizeFitter::SetLayoutVertical);

    reg.StaticClass("LayoutRebuilder")
        .Static("ForceRebuildLayoutImmediate",
                [](RectTransform* rt) {
                    // A nil rect is reported under the script name of the function, so the error
                    // points at the call in the script and the engine is not entered with a null
                    // pointer.
                    if (!rt)
                        throw std::invalid_argument(
                            "LayoutRebuilder.ForceRebuildLayoutImmediate: the rect is nil");
                    LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
                },
                {"layoutRoot"})
        .Static("MarkLayoutForRebuild",
                [](RectTransform* rt) { LayoutRebuilder::MarkLayoutForRebuild(rt); }, {"rect"});

    reg.StaticClass("LayoutUtility")
        .Static("GetMinSize",
                [](RectTransform* rt, int axis) {
                    // The axis number is checked here, and the engine's result is returned
                    // unchanged. GetPreferredSize and GetFlexibleSize follow the same pattern with
                    // their own names in the message. GetPreferredWidth and GetPreferredHeight fix
                    // the axis at 0 and 1 themselves, so they need no check.
                    return LayoutUtility::GetMinSize(rt, CheckedAxis("LayoutUtility.GetMinSize", axis));
                },
                {"rect", "axis"})
        .Static("GetPreferredSize",
                [](RectTransform* rt, int axis) {
                    return LayoutUtility::GetPreferredSize(
                        rt, CheckedAxis("LayoutUtility.GetPreferredSize", axis));
                },
                {"rect", "axis"})
        .Static("GetFlexibleSize",
                [](RectTransform* rt, int axis) {
                    return LayoutUtility::GetFlexibleSize(
                        rt, CheckedAxis("LayoutUtility.GetFlexibleSize", axis));
                },
                {"rect", "axis"})
        .Static("GetPreferredWidth",
                [](RectTransform* rt) { return LayoutUtility::GetPreferredSize(rt, 0); }, {"rect"})
        .Static("GetPreferredHeight",
                [](RectTransform* rt) { return LayoutUtility::GetPreferredSize(rt, 1); },
                {"rect"});

    // The raycasters' question, for scripts too.
    reg.StaticClass("RectMaskUtility")
        .Static("IsPointVisibleThroughMasks",
                [](engine::Graphic* g, engine::Vector2 p) {
                    // The engine function takes the graphic by reference, and dereferencing a null
                    // pointer to make one is undefined behaviour, so nil has to be stopped before
                    // the next line.
                    if (!g) throw std::invalid_argument("IsPointVisibleThroughMasks: the graphic is nil");
                    return engine::IsPointVisibleThroughMasks(*g, p);
                },
                {"graphic", "screenPoint"});
}

}  // namespace rk::script
