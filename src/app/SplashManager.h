#pragma once
// Waits for the SDK's splash result and then runs the start-up continuation.
#include "engine/Component.h"
#include "engine/sdk/QSSdk.h"
#include "script/Callback.h"

namespace rk {

class SplashManager : public engine::Component, public engine::QSLottieSplashDelegate {
public:
    RK_COMPONENT_NOCOPY(SplashManager)

    void Init(script::OnCallBack onCallback);
    void ShowLottieSplash();
    void OnSplashResult(engine::LottieSplashStatus state, const engine::QSError& error) override;

    script::OnCallBack callback;

protected:
    void OnDestroy() override;
};

}  // namespace rk
