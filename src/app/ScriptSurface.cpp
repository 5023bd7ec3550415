/*
 * Fills the global script registry the first time ScriptRegistry() is called and returns that same
 * registry on later calls. The engine's surface goes in first, then each framework unit adds its
 * classes through its own Register function.
 */
#include "app/ScriptSurface.h"

#include "core/PrefsHelper.h"
#include "script/EngineSurface.h"
#include "script/Registry.h"

namespace rk {

script::Registry& ScriptRegistry() {
    // The language runs a function-local static's initializer once, even if several threads arrive
    // together. A Register function must therefore use the registry it is handed and not call
    // ScriptRegistry() itself: entering this initialization again before it has finished is
    // undefined behaviour.
    static script::Registry& reg = []() -> script::Registry& {
        script::Registry& r = script::Registry::Global();
        script::RegisterEngineSurface(r);
        RegisterPaths(r);
        RegisterLuaHelper(r);
        RegisterStartup(r);
        RegisterMessageCenter(r);
        RegisterPackages(r);
        RegisterSdkManager(r);
        RegisterSdkAccount(r);
        RegisterSdkRemoveAccount(r);
        RegisterSdkPayment(r);
        RegisterSdkAd(r);
        RegisterSdkAdjust(r);
        RegisterSdkDataStatistics(r);
        RegisterSdkFirebase(r);
        RegisterSdkPush(r);
        RegisterSdkRate(r);
        RegisterSdkShare(r);
        RegisterSdkFAQ(r);
        RegisterSdkSurvey(r);
        RegisterSdkUtils(r);
        RegisterAES(r);
        RegisterTimers(r);
        RegisterAsyncTasks(r);
        RegisterThreadNotification(r);
        RegisterCoroutineHelper(r);
        RegisterCommonUtils(r);
        // Framework components without script members, known by type name all the same.
        RegisterPrefsHelperType();
        RegisterFileManager(r);
        RegisterFileUtils(r);
        RegisterMathUtil(r);
        RegisterTweenEX(r);
        RegisterSoundManager(r);
        RegisterDownloads(r);
        RegisterHttpHelper(r);
        RegisterAssetLoader(r);
        RegisterAtlases(r);
        RegisterNativeCenter(r);
        RegisterDevice(r);
        RegisterWebSocketHelper(r);
        RegisterUISlider(r);
        RegisterUIColliderTriggerListener(r);
        RegisterUiImageVariants(r);
        RegisterUITools(r);
        RegisterAtlasImages(r);
        RegisterUiEffects(r);
        RegisterUIFrameAnimations(r);
        RegisterAnimationUtils(r);
        RegisterUIEmojiText(r);
        RegisterUINumberText(r);
        RegisterUITextSpacing(r);
        RegisterUIButtons(r);
        RegisterPointerListeners(r);
        RegisterUIDropdown(r);
        RegisterUiParticles(r);
        // The lambda returns a reference to Registry::Global(), so the static holds no copy, and
        // whoever uses Global() directly sees the same entries once this has run.
        return r;
    }();
    return reg;
}

}  // namespace rk
