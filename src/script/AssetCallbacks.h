#pragma once
// Members of the shared callback family whose arguments are loaded assets: (path, asset of any
// type: bundle, text asset, texture, manifest) and (path, texture).
#include <memory>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/render/Texture.h"
#include "script/Callback.h"

namespace rk::script {

using OnCallBackSAsset = Callback<void(std::string, std::shared_ptr<engine::Asset>)>;
using OnCallBackSTexture2D = Callback<void(std::string, std::shared_ptr<engine::Texture>)>;

}  // namespace rk::script
