// The UI toolkit as scripts see it: canvases and the graphics under them (components, reached
// through handles), the image types, and the RectTransform helpers the UI adds.
#include <stdexcept>
#include <string>

#include "engine/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtil.h"
#include "script/EngineSurface.h"

namespace rk::script {

using engine::Canvas;
using engine::CanvasGroup;
using engine::Color;
using engine::Graphic;
using engine::Image;
using engine::RawImage;
using engine::Rect;
using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;

namespace {
// Gives the vertex getters of Graphic one shared lookup. The script's index goes to the mesh
// unchanged, with no shift from Lua's habit of counting from 1. The result is a copy, so a script
// that changes what it got does not change the mesh, and reading the position and then the colour
// of one vertex does two lookups.
engine::Vertex VertexAt(const Graphic& g, int index) {
    engine::Vertex v;
    // GetVertex reports a bad index by returning false, which would leave v at its defaults.
    // Throwing keeps such a made-up vertex from reaching the script. Index 7 in a mesh of 4 gives
    // "vertex 7 is not in the mesh (4 vertices)".
    if (!g.mesh().GetVertex(index, v))
        throw std::out_of_range("vertex " + std::to_string(index) + " is not in the mesh (" +
                                std::to_string(g.mesh().currentVertCount()) + " vertices)");
    return v;
}
}  // namespace

// Declared by hand, so the signature and namespace must match the definition in the other source
// file. A mismatch shows up as a link error and not as a compile error here.
void RegisterEngineUiLayout(Registry& reg);  // ui_layout_lua.cpp
void RegisterEngineUiText(Registry& reg);    // ui_text_lua.cpp

// Enum properties cross to Lua as plain ints: getters cast with int(...), and setters take an int
// that could hold anything. That is why each enum setter below tests the number before casting it
// back. A rejected value throws before the object is touched, so the old setting stays.
void RegisterEngineUi(Registry& reg) {
    // The Image.type setter uses Simple and Filled as its lower and upper bounds. A new type has
    // to lie between them in value, or the bounds must move with it, and it needs a line here to
    // have a name in scripts.
    reg.Enum("ImageType")
        .Value("Simple", int(Image::Type::Simple))
        .Value("Sliced", int(Image::Type::Sliced))
        .Value("Tiled", int(Image::Type::Tiled))
        .Value("Filled", int(Image::Type::Filled));
    // Horizontal and Radial360 are likewise the bounds that the Image.fillMethod setter tests
    // against.
    reg.Enum("FillMethod")
        .Value("Horizontal", int(Image::FillMethod::Horizontal))
        .Value("Vertical", int(Image::FillMethod::Vertical))
        .Value("Radial90", int(Image::FillMethod::Radial90))
        .Value("Radial180", int(Image::FillMethod::Radial180))
        .Value("Radial360", int(Image::FillMethod::Radial360));

    // The Canvas.renderMode setter compares against these two modes by name, so a further mode
    // needs both a Value line here and another comparison there.
    reg.Enum("RenderMode")
        .Value("ScreenSpaceOverlay", int(Canvas::RenderMode::ScreenSpaceOverlay))
        .Value("ScreenSpaceCamera", int(Canvas::RenderMode::ScreenSpaceCamera));

    // Properties without a setter lambda or setter function, such as graphicCount and rootCanvas,
    // are given to the registry as getters alone. The Field entries bind the C++ members directly,
    // so no code in this function runs when a script assigns them.
    reg.Class<Canvas>("Canvas", ObjectKind::Handle)
        .Base<engine::Component>()
        .Property("graphicCount", [](const Canvas& c) { return int(c.Graphics().size()); })
        .Property(
            "renderMode", [](const Canvas& c) { return int(c.renderMode); },
            [](Canvas& c, int m) {
                // Compares with the named modes instead of a range, so the test holds whatever
                // numbers the enumerators have.
                if (m != int(Canvas::RenderMode::ScreenSpaceOverlay) &&
                    m != int(Canvas::RenderMode::ScreenSpaceCamera))
                    throw std::invalid_argument("Canvas.renderMode: " + std::to_string(m) +
                                                " is not a RenderMode");
                // renderMode is a plain member. The assignment is the whole effect of the setter,
                // with no call that reacts to the change.
                c.renderMode = Canvas::RenderMode(m);
            })
        .Property(
            "worldCamera", [](const Canvas& c) { return c.worldCamera.Get(); },
            [](Canvas& c, engine::Camera* cam) { c.worldCamera = cam; })
        .Field("planeDistance", &Canvas::planeDistance)
        .Field("sortOrder", &Canvas::sortOrder)
        .Field("overrideSorting", &Canvas::overrideSorting)
        .Property("rootCanvas", &Canvas::rootCanvas)
        // The frame does both steps; these let a script see the result without waiting a frame.
        .Method("RebuildGraphics", &Canvas::RebuildGraphics)
        .Method("Draw",
                [](Canvas& c, std::shared_ptr<engine::RenderTexture> target) {
                    // Must come first, because the next line already dereferences the pointer.
                    if (!target) throw std::invalid_argument("Canvas.Draw: the target is nil");
                    // The && skips Create for a target that already exists, so a script can draw
                    // into the same texture repeatedly. A target that is not yet created is
                    // created here, and a failure stops the call before anything is drawn.
                    if (!target->IsCreated() && !target->Create())
                        throw std::runtime_error("Canvas.Draw: the target could not be created");
                    // The lambda holds its own shared_ptr, so the texture stays alive for the
                    // whole draw. This binding does not call RebuildGraphics; a script that wants
                    // both steps calls both.
                    c.Draw(*target);
                },
                {"target"});

    // Alpha is written through SetAlpha, while the three flags are bound as bare members.
    reg.Class<CanvasGroup>("CanvasGroup", ObjectKind::Handle)
        .Base<engine::Component>()
        .Property("alpha", &CanvasGroup::alpha, &CanvasGroup::SetAlpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);

    // Colour and material go through setters, while raycastTarget, maskable and
    // cullTransparentMesh are written straight to the member. SetAllDirty and SetVerticesDirty are
    // two script names for the same C++ call. vertexCount reads the same mesh as the GetVertex
    // methods, so it tells a script how many vertices it can ask for.
    reg.Class<Graphic>("Graphic", ObjectKind::Handle)
        .Base<engine::Component>()
        .Property("color", &Graphic::color, &Graphic::SetColor)
        .Property(
            "material", [](const Graphic& g) { return g.material(); },
            [](Graphic& g, std::shared_ptr<engine::Material> m) { g.SetMaterial(std::move(m)); })
        .Field("raycastTarget", &Graphic::raycastTarget)
        .Field("maskable", &Graphic::maskable)
        .Field("cullTransparentMesh", &Graphic::cullTransparentMesh)
        .Property("mainTexture", [](const Graphic& g) { return g.mainTexture(); })
        .Property("rectTransform", &Graphic::rectTransform)
        .Property("isDirty", &Graphic::IsDirty)
        .Property("vertexCount", [](const Graphic& g) { return g.mesh().currentVertCount(); })
        .Property("indexCount", [](const Graphic& g) { return g.mesh().currentIndexCount(); })
        .Method("GetVertexPosition",
                [](const Graphic& g, int index) { return VertexAt(g, index).position; },
                {"index"})
        .Method("GetVertexColor",
                [](const Graphic& g, int index) { return VertexAt(g, index).color; }, {"index"})
        .Method("GetVertexUV", [](const Graphic& g, int index) { return VertexAt(g, index).uv; },
                {"index"})
        .Method("GetVertexUV1",
                [](const Graphic& g, int index) { return VertexAt(g, index).uv1; }, {"index"})
        .Method("SetAllDirty", &Graphic::SetVerticesDirty)
        .Method("SetVerticesDirty", &Graphic::SetVerticesDirty);

    // Image names Graphic as its base, so colour, material and the vertex getters are not repeated
    // here. Sprites arrive as shared pointers and are moved into the setter, which saves a
    // reference count change.
    reg.Class<Image>("Image", ObjectKind::Handle)
        .Base<Graphic>()
        .Property(
            "sprite", [](const Image& i) { return i.sprite(); },
            [](Image& i, std::shared_ptr<engine::Sprite> s) { i.SetSprite(std::move(s)); })
        .Property(
            "type", [](const Image& i) { return int(i.type()); },
            [](Image& i, int t) {
                // A range test is enough only while the enumerators between Simple and Filled have
                // no gaps; a number in a gap would pass and be cast to a type that does not exist.
                if (t < int(Image::Type::Simple) || t > int(Image::Type::Filled))
                    throw std::invalid_argument("Image.type: " + std::to_string(t) +
                                                " is not an ImageType");
                // Reached with a tested value, so the cast yields a type within the bounds.
                i.SetType(Image::Type(t));
            })
        .Property("fillCenter", &Image::fillCenter, &Image::SetFillCenter)
        .Property(
            "fillMethod", [](const Image& i) { return int(i.fillMethod()); },
            [](Image& i, int m) {
                // Same scheme as Image.type: both ends are accepted, and one below Horizontal or
                // one above Radial360 throws with the number in the message.
                if (m < int(Image::FillMethod::Horizontal) ||
                    m > int(Image::FillMethod::Radial360))
                    throw std::invalid_argument("Image.fillMethod: " + std::to_string(m) +
                                                " is not a FillMethod");
                i.SetFillMethod(Image::FillMethod(m));
            })
        .Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount)
        .Property("fillClockwise", &Image::fillClockwise, &Image::SetFillClockwise)
        .Property("fillOrigin", &Image::fillOrigin, &Image::SetFillOrigin)
        .Property("preserveAspect", &Image::preserveAspect, &Image::SetPreserveAspect)
        .Method("SetNativeSize", &Image::SetNativeSize);

    // Takes a Texture where Image takes a Sprite. uvRect has a setter of its own, so a script has
    // to assign a whole rect for the change to pass through SetUvRect.
    reg.Class<RawImage>("RawImage", ObjectKind::Handle)
        .Base<Graphic>()
        .Property(
            "texture", [](const RawImage& r) { return r.texture(); },
            [](RawImage& r, std::shared_ptr<engine::Texture> t) { r.SetTexture(std::move(t)); })
        .Property("uvRect", &RawImage::uvRect, &RawImage::SetUvRect);

    // Called after Graphic is registered above, which the Text class names as its base.
    RegisterEngineUiLayout(reg);
    RegisterEngineUiText(reg);
    // Unlike the two functions before it, this one is not declared by hand above; its declaration
    // comes in through an included header.
    RegisterEngineUiEvents(reg);
}

}  // namespace rk::script
