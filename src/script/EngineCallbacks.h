#pragma once
// Members of the shared callback family whose arguments are engine objects.
#include <string>

#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "script/Callback.h"

namespace rk::script {

using OnCallBackSObject = Callback<void(std::string, engine::Object*)>;
using OnCallBackTransform = Callback<void(engine::Transform*)>;
using OnCallBackSceneObject = Callback<void(engine::SceneObject*)>;

}  // namespace rk::script
