#pragma once
// The UI effect programs of the shader registry: grey, the hole overlay, the shine band, the two
// UV remaps and a skeleton shader whose texture is straight or premultiplied. Each turns its
// material's properties into a pixel program (RenderBackend.h); docs/render.md lists what each
// reads. Registered with the built-in shaders. Main thread only.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/render/RenderBackend.h"

namespace rk::engine {

class Shader;

// Luminance of "_MainTex" x vertex colour x "_Color"; alpha kept.
inline constexpr std::string_view kShaderUIGrey = "UI/Grey";
// An overlay in the graphic's colour with a hole ("_CenterPoint", "_HoleType", "_Radius",
// "_Width", "_Height" in the mask's rect-local units, read from the second UV channel).
inline constexpr std::string_view kShaderUIHoleMask = "UI/HoleMask";
// A light band ("_percent", "_angle", "_width", "_shineColor") over the quad corners of the
// second UV channel.
inline constexpr std::string_view kShaderUIShine = "UI/Shine";
// "_MainTex" times "_MaskTex", the mask laid over the image's screen rectangle ("_UVRect" =
// x min, x max, y min, y max over the target) or over its sprite's texture window ("_UVRect" =
// u min, v min, u max, v max).
inline constexpr std::string_view kShaderUIScreenUVRemap = "UI/UVRemap/Screen";
inline constexpr std::string_view kShaderUISpriteUVRemap = "UI/UVRemap/Sprite";
// "_MainTex" x vertex colour x "_Color" of a texture whose colour already carries its alpha,
// unless "_StraightAlphaInput" is 1.
inline constexpr std::string_view kShaderUISkeleton = "UI/Skeleton";
// On "UI/Default": the texture's colour already carries its alpha.
inline constexpr std::string_view kKeywordAlphaPremultiplyOn = "_ALPHAPREMULTIPLY_ON";

// Premultiplied texel x vertex colour, the colour's alpha carried into its channels.
Color PremultipliedPixel(const PixelInput& in, const PixelParams& params);
void PremultipliedSpan(const SpanInput& in, const PixelParams& params, uint32_t* out);

std::vector<std::shared_ptr<const Shader>> MakeEffectShaders();

}  // namespace rk::engine
