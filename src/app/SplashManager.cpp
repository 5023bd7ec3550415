/*
 * Init stores the continuation and makes this component the splash delegate, so it has to run
 * before ShowLottieSplash. On Android and iOS the SDK then shows the splash and reports back
 * through OnSplashResult; elsewhere the continuation runs at once, inside ShowLottieSplash.
 */
#include "app/SplashManager.h"

#include "base/MacroDefinition.h"
#include "engine/Log.h"

namespace rk {

namespace Log = engine::Log;

void SplashManager::Init(script::OnCallBack onCallback) {
    Log::Info("xxx SplashManager init start");
    callback = std::move(onCallback);
    engine::QSLottieSplash::Instance().SetDelegate(this);
    Log::Info("xxx SplashManager init finish");
}

void SplashManager::ShowLottieSplash() {
    if (MacroDefinition::ENGINE_ANDROID() || MacroDefinition::ENGINE_IOS()) {
        Log::Info("xxx ShowLottieSplash ");
        engine::QSLottieSplash::Instance().showLottieSplash();
    } else if (callback) {
        Log::Info("xxx ShowLottieSplash callback");
        callback();
    }
}

void SplashManager::OnSplashResult(engine::LottieSplashStatus state, const engine::QSError& error) {
    using S = engine::LottieSplashStatus;
    switch (state) {
        case S::SplashFail:
            // A failed splash does not stop the start-up.
            Log::Error("LottieSplashStatus.SplashFail" + error.ToJsonString());
            if (callback) callback();
            break;
        case S::SplashSuccess:
            if (callback) callback();
            break;
        // These states are not final, so the continuation keeps waiting for a success or a
        // failure.
        case S::Unkown:
        case S::Splashing:
            break;
    }
}

void SplashManager::OnDestroy() {
    auto& splash = engine::QSLottieSplash::Instance();
    // Cleared only if still ours, so a delegate that another object has set since Init stays in
    // place.
    if (splash.Delegate() == this) splash.SetDelegate(nullptr);
    callback = nullptr;
}

}  // namespace rk
