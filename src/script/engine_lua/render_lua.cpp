// The renderer as scripts see it: textures' sampling, render textures, sprites, shaders by name,
// materials, the drawing entry points (Graphics, GL) and cameras. Textures, sprites, shaders and
// materials are plain objects shared with Lua's collector; cameras are components (handles).
#include "engine/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Sprite.h"
#include "script/EngineSurface.h"

namespace rk::script {

using engine::Camera;
using engine::Color;
using engine::Graphics;
using engine::Material;
using engine::Rect;
using engine::RenderTexture;
using engine::RenderTextureFormat;
using engine::Shader;
using engine::Sprite;
using engine::Texture;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using ShaderPtr = std::shared_ptr<Shader>;
using TexturePtr = std::shared_ptr<Texture>;
using MaterialPtr = std::shared_ptr<Material>;

namespace {
// The registry holds shaders as immutable; scripts only read them.
ShaderPtr Mutable(std::shared_ptr<const Shader> s) {
    // The cast makes no copy: the result shares ownership with the registry's own shader, and a
    // null pointer comes through as null. Both Shader.Find and the Material "shader" property go
    // through here. The Shader class below exposes just getters, which is what keeps dropping the
    // const harmless; a setter added there would write to the object the registry also holds.
    return std::const_pointer_cast<Shader>(std::move(s));
}
}  // namespace

// Each statement below opens one script type on the registry and chains its members. A member
// pointer is bound directly where the C++ signature suits Lua as it stands. A lambda steps in
// where it doesn't: to fill in optional arguments, to pick one overload, to turn an enum into a
// number or to stop a nil before it is dereferenced.
void RegisterEngineRender(Registry& reg) {
    // This call doesn't take reg: it ties the name "Camera" to the C++ type in the engine's own
    // component registry. The script class of the same name is described separately at the end of
    // this function, so renaming one means renaming the other.
    engine::RegisterEngineComponentType<Camera>("Camera");

    // The numbers in these enums are literals, with nothing at compile time to tie them to a C++
    // enum. Renumbering on the engine side has to be repeated here by hand.
    reg.Enum("FilterMode").Value("Point", 0).Value("Bilinear", 1).Value("Trilinear", 2);
    reg.Enum("TextureWrapMode").Value("Repeat", 0).Value("Clamp", 1);
    // The values are not consecutive (2 is left out), so scripts should go by name and not count
    // through them.
    reg.Enum("TextureFormat")
        .Value("Alpha8", 1)
        .Value("RGB24", 3)
        .Value("RGBA32", 4)
        .Value("ARGB32", 5);
    // The RenderTexture constructor below casts the number a script passes straight to the C++
    // enum, so these values must equal the engine's. R8, for example, arrives as 16 and becomes
    // RenderTextureFormat(16). Default is a value of its own, and not what an omitted format turns
    // into.
    reg.Enum("RenderTextureFormat")
        .Value("ARGB32", 0)
        .Value("Depth", 1)
        .Value("ARGBHalf", 2)
        .Value("Default", 7)
        .Value("R8", 16);
    // Camera.clearFlags converts these numbers to and from engine::CameraClearFlags with a plain
    // cast, so they must match the C++ values. Counting starts at 1; 0 has no name here.
    reg.Enum("CameraClearFlags")
        .Value("Skybox", 1)
        .Value("SolidColor", 2)
        .Value("Depth", 3)
        .Value("Nothing", 4);

    // Constructors take zero, two, three or four floats, and components that are not given are
    // left to the matching C++ constructor. The __mul handler expects the vector first and the
    // number second, which is the order in which Lua passes the operands of v * 2.
    reg.Class<Vector4>("Vector4", ObjectKind::Value)
        .Ctor<>()
        .Ctor<float, float>({"x", "y"})
        .Ctor<float, float, float>({"x", "y", "z"})
        .Ctor<float, float, float, float>({"x", "y", "z", "w"})
        .Field("x", &Vector4::x)
        .Field("y", &Vector4::y)
        .Field("z", &Vector4::z)
        .Field("w", &Vector4::w)
        .StaticProperty("zero", [] { return Vector4::Zero(); })
        .StaticProperty("one", [] { return Vector4::One(); })
        .Meta("__add", [](Vector4 a, Vector4 b) { return a + b; })
        .Meta("__sub", [](Vector4 a, Vector4 b) { return a - b; })
        .Meta("__mul", [](Vector4 a, float s) { return a * s; })
        .Meta("__eq", [](Vector4 a, Vector4 b) { return a == b; });

    // With Texture as its base, a render texture can go wherever a TexturePtr is asked for, such
    // as the source of Graphics.Blit or a material's mainTexture. "active" is static: it reads and
    // sets one current target for the whole engine, not a property of a single texture, and its
    // setter moves the script's shared pointer on to SetActive.
    reg.Class<RenderTexture>("RenderTexture", ObjectKind::Plain)
        .Base<Texture>()
        .Constructor(
            [](int width, int height, std::optional<int> depth, std::optional<int> format) {
                // Leaving out depth gives 0 and leaving out format gives ARGB32.
                // RenderTexture(256, 256) is thus a 256 by 256 target with depth 0, while
                // RenderTexture(256, 256, 24, 16) asks for depth 24 and the format that scripts
                // know as R8. Format is the fourth argument, so a script that wants one has to
                // fill the depth position first.
                return std::make_shared<RenderTexture>(
                    width, height, depth.value_or(0),
                    RenderTextureFormat(format.value_or(int(RenderTextureFormat::ARGB32))));
            },
            {"width", "height", "depth", "format"})
        .Property("depth", &RenderTexture::depth)
        .Property("format", [](const RenderTexture& r) { return int(r.renderFormat()); })
        .Field("useMipMap", &RenderTexture::useMipMap)
        .Method("Create", &RenderTexture::Create)
        .Method("IsCreated", &RenderTexture::IsCreated)
        .Method("Release", &RenderTexture::ReleaseTarget)
        .Method("DiscardContents", &RenderTexture::DiscardContents)
        .Method("ReadPixels", &RenderTexture::ReadPixels)
        .StaticProperty(
            "active", [] { return RenderTexture::active(); },
            [](std::shared_ptr<RenderTexture> rt) { RenderTexture::SetActive(std::move(rt)); });

    // Sprites have no constructor here; scripts make them with Create. Apart from name, the
    // members have getters and no setters, so a different rectangle, pivot or border means
    // creating a new sprite.
    reg.Class<Sprite>("Sprite", ObjectKind::Plain)
        .Static("Create",
                [](TexturePtr texture, Rect rect, Vector2 pivot, std::optional<float> pixelsPerUnit,
                   std::optional<Vector4> border) {
                    // Missing trailing arguments are filled in here: Create(texture, rect, pivot)
                    // uses 100 pixels per unit and a default-constructed border. A border sent
                    // without a scale still needs its place after pixelsPerUnit.
                    return Sprite::Create(std::move(texture), rect, pivot,
                                          pixelsPerUnit.value_or(100.0f),
                                          border.value_or(Vector4{}));
                },
                {"texture", "rect", "pivot", "pixelsPerUnit", "border"})
        .Field("name", &Sprite::name)
        .Property("texture", [](const Sprite& s) { return s.texture(); })
        .Property("rect", &Sprite::rect)
        .Property("pivot", &Sprite::pivot)
        .Property("pixelsPerUnit", &Sprite::pixelsPerUnit)
        .Property("border", &Sprite::border)
        .Property("outerUV", &Sprite::outerUV)
        .Property("innerUV", &Sprite::innerUV);

    // PropertyToID forwards to Material, so the number it returns is the kind that the nameID
    // overloads of Material take. A script can look a name up once, keep the number and use it for
    // later calls.
    reg.Class<Shader>("Shader", ObjectKind::Plain)
        .Static("Find", [](std::string name) { return Mutable(Shader::Find(name)); }, {"name"})
        .Static("PropertyToID", [](std::string name) { return Material::PropertyToID(name); },
                {"name"})
        .Property("name", [](const Shader& s) { return s.name(); })
        .Property("passCount", &Shader::passCount);

    // The argument's type picks the constructor: a shader starts a new material, while a material
    // is copy-constructed into a separate object. Most accessors come in pairs, one taking a
    // numeric id and one a name, and each lambda fixes the argument type so that both can share
    // one script name. Materials are held by shared pointer, so a change made through one
    // reference is seen through the others.
    reg.Class<Material>("Material", ObjectKind::Plain)
        .Constructor([](ShaderPtr shader) { return std::make_shared<Material>(shader); },
                     {"shader"})
        .Constructor([](MaterialPtr source) { return std::make_shared<Material>(*source); },
                     {"source"})
        .Field("name", &Material::name)
        .Property(
            "shader", [](const Material& m) { return Mutable(m.shader()); },
            [](Material& m, ShaderPtr s) { m.SetShader(std::move(s)); })
        .Property("passCount", &Material::passCount)
        .Property(
            "mainTexture", [](const Material& m) { return m.mainTexture(); },
            [](Material& m, TexturePtr t) { m.SetMainTexture(std::move(t)); })
        .Property(
            "color", [](const Material& m) { return m.color(); },
            [](Material& m, Color c) { m.SetMainColor(c); })
        .Method("HasProperty", [](const Material& m, int id) { return m.HasProperty(id); },
                {"nameID"})
        .Method("HasProperty", [](const Material& m, std::string n) { return m.HasProperty(n); },
                {"name"})
        .Method("SetFloat", [](Material& m, int id, float v) { m.SetFloat(id, v); },
                {"nameID", "value"})
        .Method("SetFloat", [](Material& m, std::string n, float v) { m.SetFloat(n, v); },
                {"name", "value"})
        .Method("GetFloat", [](const Material& m, int id) { return m.GetFloat(id); }, {"nameID"})
        .Method("GetFloat", [](const Material& m, std::string n) { return m.GetFloat(n); },
                {"name"})
        .Method("SetInt", [](Material& m, int id, int v) { m.SetInt(id, v); }, {"nameID", "value"})
        .Method("SetInt", [](Material& m, std::string n, int v) { m.SetInt(n, v); },
                {"name", "value"})
        .Method("GetInt", [](const Material& m, int id) { return m.GetInt(id); }, {"nameID"})
        .Method("GetInt", [](const Material& m, std::string n) { return m.GetInt(n); }, {"name"})
        .Method("SetVector", [](Material& m, int id, Vector4 v) { m.SetVector(id, v); },
                {"nameID", "value"})
        .Method("SetVector", [](Material& m, std::string n, Vector4 v) { m.SetVector(n, v); },
                {"name", "value"})
        .Method("GetVector", [](const Material& m, int id) { return m.GetVector(id); }, {"nameID"})
        .Method("GetVector", [](const Material& m, std::string n) { return m.GetVector(n); },
                {"name"})
        .Method("SetColor", [](Material& m, int id, Color v) { m.SetColor(id, v); },
                {"nameID", "value"})
        .Method("SetColor", [](Material& m, std::string n, Color v) { m.SetColor(n, v); },
                {"name", "value"})
        .Method("GetColor", [](const Material& m, int id) { return m.GetColor(id); }, {"nameID"})
        .Method("GetColor", [](const Material& m, std::string n) { return m.GetColor(n); },
                {"name"})
        .Method("SetTexture",
                [](Material& m, int id, TexturePtr t) { m.SetTexture(id, std::move(t)); },
                {"nameID", "value"})
        .Method("SetTexture",
                [](Material& m, std::string n, TexturePtr t) { m.SetTexture(n, std::move(t)); },
                {"name", "value"})
        .Method("GetTexture", [](const Material& m, int id) { return m.GetTexture(id); },
                {"nameID"})
        .Method("GetTexture", [](const Material& m, std::string n) { return m.GetTexture(n); },
                {"name"})
        .Method("EnableKeyword", [](Material& m, std::string k) { m.EnableKeyword(k); },
                {"keyword"})
        .Method("DisableKeyword", [](Material& m, std::string k) { m.DisableKeyword(k); },
                {"keyword"})
        .Method("IsKeywordEnabled",
                [](const Material& m, std::string k) { return m.IsKeywordEnabled(k); }, {"keyword"})
        .Property("shaderKeywords", [](const Material& m) { return m.shaderKeywords(); })
        .Method("SetPass", &Material::SetPass, {"pass"});

    // Blit and CopyTexture each have two forms that differ in their argument lists. The lambdas
    // take shared pointers, which keep the textures alive until the engine call returns, and hand
    // the engine plain pointers or references.
    reg.StaticClass("Graphics")
        .Static("Blit",
                [](TexturePtr source, std::shared_ptr<RenderTexture> dest) {
                    // Blit takes pointers, so a nil source or dest is passed on as null and left
                    // to the engine. CopyTexture takes references and has to refuse nil before the
                    // call.
                    Graphics::Blit(source.get(), dest.get());
                },
                {"source", "dest"})
        .Static("Blit",
                [](TexturePtr source, std::shared_ptr<RenderTexture> dest, MaterialPtr mat,
                   std::optional<int> pass) {
                    // The engine wants the material by reference, so nil must be stopped before
                    // the dereference on the next line. The message names the script function,
                    // since that is what the script's author will recognise.
                    if (!mat) throw std::invalid_argument("Graphics.Blit: the material is nil");
                    // An omitted pass is sent as -1, not 0, so a script that wants the first pass
                    // has to say 0 itself.
                    Graphics::Blit(source.get(), dest.get(), *mat, pass.value_or(-1));
                },
                {"source", "dest", "mat", "pass"})
        .Static("CopyTexture",
                [](TexturePtr src, TexturePtr dst) {
                    // Both pointers are dereferenced below, so either one being nil ends the call
                    // before anything is copied.
                    if (!src || !dst)
                        throw std::invalid_argument("Graphics.CopyTexture: a texture is nil");
                    // The form without coordinates hands over the two textures alone and leaves
                    // the extent of the copy to the engine.
                    Graphics::CopyTexture(*src, *dst);
                },
                {"src", "dst"})
        .Static("CopyTexture",
                [](TexturePtr src, int srcX, int srcY, int width, int height, TexturePtr dst,
                   int dstX, int dstY) {
                    // The same rule as in the short form; the check comes first because the call
                    // below dereferences both textures.
                    if (!src || !dst)
                        throw std::invalid_argument("Graphics.CopyTexture: a texture is nil");
                    // One width and height serve both sides, so the region has a single size.
                    // CopyTexture(a, 0, 0, 64, 64, b, 128, 0) takes the 64 by 64 block at a's
                    // origin and places it at (128, 0) in b. The coordinates are forwarded as
                    // given.
                    Graphics::CopyTexture(*src, srcX, srcY, width, height, *dst, dstX, dstY);
                },
                {"src", "srcX", "srcY", "srcWidth", "srcHeight", "dst", "dstX", "dstY"});

    // These are direct bindings that keep no state of their own. Pairing Begin with End and
    // PushMatrix with PopMatrix is up to the script.
    reg.StaticClass("GL")
        .Constant("TRIANGLES", engine::GL::TRIANGLES)
        .Constant("QUADS", engine::GL::QUADS)
        .Static("PushMatrix", &engine::GL::PushMatrix)
        .Static("PopMatrix", &engine::GL::PopMatrix)
        .Static("LoadOrtho", &engine::GL::LoadOrtho)
        .Static("LoadPixelMatrix", &engine::GL::LoadPixelMatrix)
        .Static("Begin", &engine::GL::Begin, {"mode"})
        .Static("End", &engine::GL::End)
        .Static("TexCoord2", &engine::GL::TexCoord2, {"x", "y"})
        .Static("Color", &engine::GL::Color, {"c"})
        .Static("Vertex3", &engine::GL::Vertex3, {"x", "y", "z"});

    // Origin and direction are both required, as no default constructor is registered. Both stay
    // writable as fields afterwards.
    reg.Class<engine::Ray>("Ray", ObjectKind::Value)
        .Ctor<Vector3, Vector3>({"origin", "direction"})
        .Field("origin", &engine::Ray::origin)
        .Field("direction", &engine::Ray::direction)
        .Method("GetPoint", &engine::Ray::GetPoint, {"distance"});

    // There is no constructor: scripts reach a camera through main, allCameras or the component
    // functions of a scene object. allCamerasCount asks for the whole list on each read and
    // converts its size to int, so a loop does better to read it once. clearFlags passes through
    // int in both directions to match the CameraClearFlags numbers above, whereas the pixel sizes
    // and aspect are computed by methods and have no setter.
    reg.Class<Camera>("Camera", ObjectKind::Handle)
        .Base<engine::Component>()
        .StaticProperty("main", [] { return Camera::main(); })
        .StaticProperty("allCameras", [] { return Camera::allCameras(); })
        .StaticProperty("allCamerasCount", [] { return int(Camera::allCameras().size()); })
        .Field("isMain", &Camera::isMain)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("rect", &Camera::rect)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Property(
            "clearFlags", [](const Camera& c) { return int(c.clearFlags); },
            [](Camera& c, int f) { c.clearFlags = engine::CameraClearFlags(f); })
        .Field("targetTexture", &Camera::targetTexture)
        .Property("pixelRect", &Camera::pixelRect)
        .Property("pixelWidth", &Camera::pixelWidth)
        .Property("pixelHeight", &Camera::pixelHeight)
        .Property("aspect", &Camera::aspect)
        .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint, {"position"})
        .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint, {"position"})
        .Method("WorldToViewportPoint", &Camera::WorldToViewportPoint, {"position"})
        .Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint, {"position"})
        .Method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint, {"position"})
        .Method("ViewportToScreenPoint", &Camera::ViewportToScreenPoint, {"position"})
        .Method("ScreenPointToRay", &Camera::ScreenPointToRay, {"pos"})
        .Method("ViewportPointToRay", &Camera::ViewportPointToRay, {"pos"});
}

}  // namespace rk::script
