#pragma once
// The engine's own script surface: SceneObject, Component, Transform, RectTransform, the value
// types, Time, Input, Screen, Prefs, Debug and Host, the SDK's result types, audio, the loaded assets,
// the renderer and physics contacts.
#include "script/Registry.h"

namespace rk::script {

void RegisterEngineSurface(Registry& reg);
void RegisterEngineValues(Registry& reg);
void RegisterEngineScene(Registry& reg);
void RegisterEngineServices(Registry& reg);
void RegisterEngineSdk(Registry& reg);
void RegisterEngineAudio(Registry& reg);
void RegisterEngineAssets(Registry& reg);
void RegisterEngineRender(Registry& reg);
void RegisterEngineUi(Registry& reg);
void RegisterEngineUiWidgets(Registry& reg);
void RegisterEnginePhysics(Registry& reg);
void RegisterEngineUiEvents(Registry& reg);  // called by RegisterEngineUi
void RegisterEngineAnim(Registry& reg);
void RegisterEngineTweens(Registry& reg);
void RegisterEngineParticles(Registry& reg);

}  // namespace rk::script
