// Script surface of the run-time atlases: page sizes, the mode switch, the records, both atlases
// and their manager. Scripts pass a function to SetTexture and get the blit-form answer (page
// material, rectangle, path): a Lua function cannot say which of the two answer types it is.
#include "assets/DynamicAtlas.h"
#include "assets/DynamicAtlasManager.h"
#include "assets/PackingAtlas.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "script/CallbackLua.h"
#include "script/ManagerClass.h"

namespace rk {

// Registers the types of the run-time atlases with the script registry. The enum and the plain
// records come first, then the two atlas classes that use them, then the manager that hands the
// atlases and records out. The lambdas stand where a member pointer would be ambiguous or where an
// argument has to be left out.
void RegisterAtlases(script::Registry& reg) {
    // Each value is the page size in its own name, so scripts that pass the number and scripts
    // that pass the name mean the same group.
    reg.Enum("DynamicAtlasGroup")
        .Value("Size_256", 256)
        .Value("Size_512", 512)
        .Value("Size_1024", 1024)
        .Value("Size_2048", 2048);

    // kUsingCopyTexture is bound by address, so scripts work on the variable that the C++ code
    // reads; the two formats are fixed and are handed over as plain integers.
    reg.StaticClass("AtlasConfig")
        .StaticField("kUsingCopyTexture", &AtlasConfig::kUsingCopyTexture)
        .Constant("kTextureFormat", static_cast<int>(engine::TextureFormat::RGBA32))
        .Constant("kRenderTextureFormat", static_cast<int>(engine::RenderTextureFormat::ARGB32));

    reg.Class<IntegerRectangle>("IntegerRectangle", script::ObjectKind::Plain)
        .Ctor<>()
        .Field("x", &IntegerRectangle::x)
        .Field("y", &IntegerRectangle::y)
        .Field("width", &IntegerRectangle::width)
        .Field("height", &IntegerRectangle::height)
        .Field("id", &IntegerRectangle::id);

    // rect and rectangle are separate fields with names that are easy to mix up; both are bound
    // under their C++ names.
    reg.Class<SaveImageData>("SaveImageData", script::ObjectKind::Plain)
        .Ctor<>()
        .Field("texIndex", &SaveImageData::texIndex)
        .Field("referenceCount", &SaveImageData::referenceCount)
        .Field("rect", &SaveImageData::rect)
        .Field("rectangle", &SaveImageData::rectangle);

    // Holds both callback forms, callback and BlitCallback, side by side, since a request may be
    // waiting for either kind of answer.
    reg.Class<GetImageData>("GetImageData", script::ObjectKind::Plain)
        .Ctor<>()
        .Field("path", &GetImageData::path)
        .Field("callback", &GetImageData::callback)
        .Field("BlitCallback", &GetImageData::BlitCallback);

    using D = DynamicAtlas;
    // The constructor returns a shared_ptr, so an atlas that a script makes itself is owned
    // through that pointer and not by DynamicAtlasManager.
    reg.Class<D>("DynamicAtlas", script::ObjectKind::Plain)
        .Constructor([](DynamicAtlasGroup group,
                        bool topFirst) { return std::make_shared<D>(group, topFirst); },
                     {"group", "topFirst"})
        .Method("SetTexture",
                [](D& a, const std::string& path, std::shared_ptr<engine::Texture> texture,
                   script::OnCallBackMetRect callback) {
                    // The parameter type of the lambda selects the SetTexture overload; binding
                    // the member directly would leave the choice between the two callback types
                    // open.
                    a.SetTexture(path, texture, std::move(callback));
                },
                {"path", "_texture", "callback"})
        .Method("RemoveImage", &D::RemoveImage, {"path", "isClearRange"})
        .Method("Clear", &D::Clear)
        .Method("GetFreeAreas", &D::GetFreeAreas)
        .Property("tex2DList", &D::tex2DList)
        .Property("renderTexList", &D::renderTexList)
        .Property("atlasWidth", &D::atlasWidth)
        .Property("atlasHeight", &D::atlasHeight)
        .Property("padding", &D::padding);

    using P = PackingAtlas;
    // Built from the group alone, without the topFirst choice of DynamicAtlas. RemoveImage and
    // Clear are not bound here, so a script cannot take single images out of this kind of atlas
    // through this class.
    reg.Class<P>("PackingAtlas", script::ObjectKind::Plain)
        .Constructor([](DynamicAtlasGroup group) { return std::make_shared<P>(group); }, {"group"})
        .Method("SetTexture",
                [](P& a, const std::string& path, std::shared_ptr<engine::Texture> texture,
                   script::OnCallBackMetRect callback) {
                    // Picks the overload by callback type, in the same way as for DynamicAtlas.
                    a.SetTexture(path, texture, std::move(callback));
                },
                {"path", "_texture", "callback"})
        .Method("GetFreeAreas", &P::GetFreeAreas)
        .Property("tex2DList", &P::tex2DList)
        .Property("renderTexList", &P::renderTexList)
        .Property("atlasWidth", &P::atlasWidth)
        .Property("atlasHeight", &P::atlasHeight)
        .Property("padding", &P::padding);

    using M = DynamicAtlasManager;
    // Instance hands out the address of the one manager, so scripts work on the same object as the
    // C++ code. GetDynamicAtlas is registered twice: the form with one argument leaves topFirst to
    // the C++ side, because a member pointer does not carry default arguments. The Allocate and
    // Release methods come in pairs, and a record obtained from one goes back through its
    // counterpart.
    reg.Class<M>("DynamicAtlasManager", script::ObjectKind::Plain)
        .StaticProperty("Instance", [] { return &M::Instance(); })
        .Method("GetDynamicAtlas", &M::GetDynamicAtlas, {"group", "topFirst"})
        .Method("GetDynamicAtlas",
                [](M& m, DynamicAtlasGroup group) { return m.GetDynamicAtlas(group); }, {"group"})
        .Method("GetPackingAtlas", &M::GetPackingAtlas, {"group"})
        .Method("AllocateRectangle", &M::AllocateRectangle, {"x", "y", "width", "height"})
        .Method("ReleaseRectangle", &M::ReleaseRectangle, {"rectangle"})
        .Method("AllocateSaveImageData", &M::AllocateSaveImageData, {"rect"})
        .Method("ReleaseSaveImageData", &M::ReleaseSaveImageData, {"data"})
        .Method("AllocateGetImageData", &M::AllocateGetImageData)
        .Method("ReleaseGetImageData", &M::ReleaseGetImageData, {"data"})
        .Method("ClearAllCache", &M::ClearAllCache);
}

}  // namespace rk
