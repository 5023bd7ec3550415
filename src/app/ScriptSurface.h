/*
 * Declares the single entry point to the filled registry and the Register functions it calls. Each
 * of those takes the registry by reference and adds one unit's classes, and its definition lives
 * with the unit, as RegisterPackages does in packages_lua.cpp. Code that needs the script surface
 * calls ScriptRegistry() and leaves the individual functions alone, since that call has already
 * run them.
 */
#pragma once
// The script-visible surface of the whole framework: the engine's own classes plus every unit's
// registrations, gathered into the global registry once. Units share ManagerClass
// (script/ManagerClass.h); only this file knows them all.
namespace rk {

namespace script {
// A forward declaration is enough because the functions here only pass references. A source file
// that calls members of the registry needs the full class from the script headers.
class Registry;
}

// The global registry, filled on first call.
script::Registry& ScriptRegistry();

// One line per unit; a new unit adds its Register function here.
void RegisterPaths(script::Registry& reg);
// Declaring a function here does not run it: it also needs its call in ScriptRegistry(). Without
// the call the program still builds, but the unit's classes stay unknown to scripts; a call
// without a definition fails at link time. The order of these declarations has no effect, as
// registration follows the order of the calls.
void RegisterLuaHelper(script::Registry& reg);
void RegisterStartup(script::Registry& reg);
void RegisterMessageCenter(script::Registry& reg);
void RegisterPackages(script::Registry& reg);
void RegisterSdkManager(script::Registry& reg);
void RegisterSdkAccount(script::Registry& reg);
void RegisterSdkRemoveAccount(script::Registry& reg);
void RegisterSdkPayment(script::Registry& reg);
void RegisterSdkAd(script::Registry& reg);
void RegisterSdkAdjust(script::Registry& reg);
void RegisterSdkDataStatistics(script::Registry& reg);
void RegisterSdkFirebase(script::Registry& reg);
void RegisterSdkPush(script::Registry& reg);
void RegisterSdkRate(script::Registry& reg);
void RegisterSdkShare(script::Registry& reg);
void RegisterSdkFAQ(script::Registry& reg);
void RegisterSdkSurvey(script::Registry& reg);
void RegisterSdkUtils(script::Registry& reg);
void RegisterAES(script::Registry& reg);
void RegisterTimers(script::Registry& reg);
void RegisterAsyncTasks(script::Registry& reg);
void RegisterThreadNotification(script::Registry& reg);
void RegisterCoroutineHelper(script::Registry& reg);
void RegisterCommonUtils(script::Registry& reg);
void RegisterFileManager(script::Registry& reg);
void RegisterFileUtils(script::Registry& reg);
void RegisterMathUtil(script::Registry& reg);
void RegisterTweenEX(script::Registry& reg);
void RegisterSoundManager(script::Registry& reg);
void RegisterDownloads(script::Registry& reg);
void RegisterHttpHelper(script::Registry& reg);
void RegisterAssetLoader(script::Registry& reg);
void RegisterAtlases(script::Registry& reg);
void RegisterNativeCenter(script::Registry& reg);
void RegisterDevice(script::Registry& reg);
void RegisterWebSocketHelper(script::Registry& reg);
void RegisterUISlider(script::Registry& reg);
void RegisterUIButtons(script::Registry& reg);
void RegisterPointerListeners(script::Registry& reg);
void RegisterUIDropdown(script::Registry& reg);
void RegisterUIColliderTriggerListener(script::Registry& reg);
void RegisterUiImageVariants(script::Registry& reg);
void RegisterUITools(script::Registry& reg);
void RegisterUiParticles(script::Registry& reg);
void RegisterAtlasImages(script::Registry& reg);
void RegisterUiEffects(script::Registry& reg);
void RegisterUIFrameAnimations(script::Registry& reg);
void RegisterAnimationUtils(script::Registry& reg);
void RegisterUIEmojiText(script::Registry& reg);
void RegisterUINumberText(script::Registry& reg);
void RegisterUITextSpacing(script::Registry& reg);

}  // namespace rk
