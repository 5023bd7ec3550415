#pragma once
// Amount texts for balances, bets and wins (formats in NumberFormat.h). UINumberText shows a
// number plainly, grouped by thousands or compact (K/M/B/T); UIText does the same and shrinks
// itself by scale so the amount stays inside a maximum box; UITweenNumber counts the text on its
// object from one value to another over a time. Components; fonts come from a UIFontCollection
// on the same object, held weakly. Callbacks are emptied by UnloadFunction and when the component
// is destroyed. Main thread only.
#include <cstdint>
#include <string>

#include "engine/Transform.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "script/Callback.h"
#include "ui/UIAssetCollections.h"

namespace rk {

class UINumberText : public engine::Text {
    RK_COMPONENT(UINumberText)
    static constexpr const char* FormatStr = "###,###";

    void SetEmpty() { SetStr(""); }
    void SetNumber(int64_t num);
    void SetFormatThousandNumberText(int64_t num);
    void SetFormatNumberWithUnit(int64_t num, int decimalDigits);
    void SetFormatNumberWithMaxDigits(int64_t num, int maxDigits);
    // Font `index` of the UIFontCollection on this object. Without a collection or with an index
    // outside it: an error line, the font kept.
    void SetFontByIndex(int index);

protected:
    void SetStr(std::string str) { Text::SetText(std::move(str)); }

private:
    engine::Ref<UIFontCollection> m_FontCollection;
};

class UIText : public engine::Text {
    RK_COMPONENT(UIText)
    static constexpr const char* formatStr = "###,###";

    // Once, before the rest: finds the fitter and the spacing, captures the scale. Called again
    // it finds them anew but keeps the first scale, which is the one never to grow past.
    void OnInit();
    void SetEmpty();
    void SetFormatThousandNumberText(int64_t num);
    void SetFormatNumberWithUnit(int64_t num, int decimalDigits);
    void SetFormatNumberWithMaxDigits(int64_t num, int maxDigits);
    // Scale now: uniformly down (never above the captured scale) until the text fits
    // maxFontWidth x maxFontHeight (0 = no limit on that axis).
    void AutoMaxSize();
    // Sets the limits; the scale follows at the next AutoMaxSize or length change. Without a
    // fitter the limits stay 0, with an error line.
    void SetMaxSize(int width, int height);
    void SetFontByIndex(int index);

    int txtLength = 0;

    bool initialised() const { return m_inited; }
    int maxWidth() const { return maxFontWidth; }
    int maxHeight() const { return maxFontHeight; }
    float textSpacing() const { return spacing; }
    const std::string& formattedText() const { return thousandNumber; }

private:
    // Misuse before OnInit: an error line naming the call, and false.
    bool Ready(const char* call) const;
    void Show(std::string formatted);
    void TryAutoMaxSize();

    engine::Ref<engine::ContentSizeFitter> fitter;
    engine::Ref<engine::Transform> _Transform;
    engine::Ref<engine::RectTransform> _RectTransform;
    int maxFontWidth = 0;
    int maxFontHeight = 0;
    float spacing = 0;
    float originalScaleX = 0;
    float originalScaleY = 0;
    std::string thousandNumber;
    engine::Ref<UIFontCollection> m_FontCollection;
    bool m_inited = false;
};

class UITweenNumber : public engine::Component {
    RK_COMPONENT(UITweenNumber)
    enum class ValueType { Int = 0, Float_One = 1, Float_Two = 2 };

    float from = 0;
    float to = 0;
    float time = 2;
    ValueType valueType = ValueType::Int;
    script::OnCallBack onFinished;
    std::string prefixChar;
    std::string endFix;
    bool pause = false;

    // No text: nothing. from == to: the end text at once, no run, no onFinished. A time of 0
    // or less: the end text and onFinished at once. Otherwise a run from progress 0.
    void Play();
    void PlayTo(float value, float t, ValueType vt, std::string ef);
    // A run from progress 0 without Play's from == to check.
    void PlayTween();
    void Stop() { isPlayTween = false; }
    void StopTween() { isPlayTween = false; }
    void StopToEnd(bool isSendCallback);
    void SetFinishCallback(script::OnCallBack callback) { onFinished = std::move(callback); }
    void UnloadFunction() { onFinished.Reset(); }

    bool isPlaying() const { return isPlayTween; }
    float progress() const { return tweenProgress; }
    // The text of `value` in `type`: Int rounds down (clamped to 32 bits), Float_One and
    // Float_Two keep one and two decimals (ties away from zero); other types give "".
    static std::string ValueText(float value, ValueType type);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override { UnloadFunction(); }

    float tweenProgress = 0;

private:
    void Show(float value);
    void Finish(bool callback);

    engine::Ref<engine::Text> label;
    bool isPlayTween = false;
};

}  // namespace rk
