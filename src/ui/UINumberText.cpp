/*
 * Shows numbers as text, either at once or as a value moving over time. UINumberText and UIText
 * pass the number through NumberFormat; UIText also shrinks its object to fit a maximum width and
 * height, and needs OnInit before its number setters and size limits work. UITweenNumber writes to
 * a Text on its own object: Play starts the run, Update advances it with the clock, and Finish
 * shows the exact target and may call back.
 */
#include "ui/UINumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "ui/EmojiTagData.h"
#include "ui/NumberFormat.h"
#include "ui/UITextSpacing.h"

namespace rk {

namespace {

// Font `index` of the collection on `host`'s object, found once and kept in `collection`.
void SetFontFromCollection(engine::Text& host, engine::Ref<UIFontCollection>& collection, int index,
                           const char* who) {
    if (!collection) collection = host.sceneObject()->GetComponent<UIFontCollection>();
    if (!collection) {
        engine::Log::Error(std::string(who) + ".SetFontByIndex: no UIFontCollection on " +
                           host.sceneObject()->Name());
        return;
    }
    if (index < 0 || index >= static_cast<int>(collection->m_Fonts.size())) {
        engine::Log::Error(std::string(who) + ".SetFontByIndex: index " + std::to_string(index) +
                           " is outside the collection's " +
                           std::to_string(collection->m_Fonts.size()) + " fonts");
        return;
    }
    // A slot that yields no font leaves the host's current font in place.
    if (auto font = collection->GetFontAt(index)) host.SetFont(std::move(font));
}

}  // namespace

// ---- UINumberText ----

void UINumberText::SetNumber(int64_t num) {
    SetStr(NumberFormat::Plain(num));
}

void UINumberText::SetFormatThousandNumberText(int64_t num) {
    SetStr(NumberFormat::Thousands(num));
}

void UINumberText::SetFormatNumberWithUnit(int64_t num, int decimalDigits) {
    SetStr(NumberFormat::WithUnit(num, decimalDigits));
}

void UINumberText::SetFormatNumberWithMaxDigits(int64_t num, int maxDigits) {
    SetStr(NumberFormat::WithMaxDigits(num, maxDigits));
}

void UINumberText::SetFontByIndex(int index) {
    SetFontFromCollection(*this, m_FontCollection, index, "UINumberText");
}

// ---- UIText ----

void UIText::OnInit() {
    engine::SceneObject* o = sceneObject();
    _Transform = transform();
    _RectTransform = rectTransform();
    fitter = o->GetComponent<engine::ContentSizeFitter>();
    // Initialisation still completes without a fitter, but SetMaxSize will then refuse to set
    // limits.
    if (!fitter) engine::Log::Error(" no ContentSizeFitter => " + o->Name());
    if (auto* s = o->GetComponent<UITextSpacing>()) spacing = s->Spacing;
    // The scale is taken on the first call only. AutoMaxSize writes to the same scale, so a later
    // OnInit would otherwise take an already shrunk 0.5 for the original.
    if (!m_inited) {
        const engine::Vector3 scale = transform()->LocalScale();
        originalScaleX = scale.x;
        originalScaleY = scale.y;
    }
    m_inited = true;
}

bool UIText::Ready(const char* call) const {
    if (m_inited) return true;
    engine::Log::Error(std::string("UIText.") + call + " before OnInit on " +
                       sceneObject()->Name() + ": nothing changed");
    return false;
}

void UIText::Show(std::string formatted) {
    thousandNumber = std::move(formatted);
    // The text has to be set before fitting, because AutoMaxSize measures the text being shown.
    Text::SetText(thousandNumber);
    TryAutoMaxSize();
}

void UIText::SetEmpty() {
    if (Ready("SetEmpty")) Show("");
}

void UIText::SetFormatThousandNumberText(int64_t num) {
    if (Ready("SetFormatThousandNumberText")) Show(NumberFormat::Thousands(num));
}

void UIText::SetFormatNumberWithUnit(int64_t num, int decimalDigits) {
    if (Ready("SetFormatNumberWithUnit")) Show(NumberFormat::WithUnit(num, decimalDigits));
}

void UIText::SetFormatNumberWithMaxDigits(int64_t num, int maxDigits) {
    if (Ready("SetFormatNumberWithMaxDigits")) Show(NumberFormat::WithMaxDigits(num, maxDigits));
}

void UIText::TryAutoMaxSize() {
    const int length = EmojiText::Utf16Length(thousandNumber);
    // Refits only when the UTF-16 length changes: going from "1,234" to "9,876" keeps the scale.
    // This saves a layout pass for a number that changes often.
    if (length == txtLength) return;
    txtLength = length;
    AutoMaxSize();
}

// Shrinks the object to its limits and never enlarges it past the original scale. A limit of 0
// leaves that axis unlimited. Sizes are worked out from the original scale, not the current one,
// so repeated calls do not shrink it further and shorter text can grow back.
void UIText::AutoMaxSize() {
    if (!Ready("AutoMaxSize")) return;
    engine::RectTransform* rt = _RectTransform.Get();
    engine::Transform* t = _Transform.Get();
    if (!rt || !t) return;
    float a = 1;
    if (maxFontWidth != 0) {
        // Lets the fitter resize the rect to the new text first; otherwise the width read below
        // would belong to the old text.
        if (auto* f = fitter.Get()) f->SetLayoutHorizontal();
        const float w =
            originalScaleX *
            (rt->rect().width + spacing * static_cast<float>(EmojiText::Utf16Length(text())));
        // With original scale 1, a rect 180 wide, spacing 2 and 10 characters, w is 200; a limit
        // of 100 then gives 0.5.
        if (w != 0) a = std::min(static_cast<float>(maxFontWidth) / w, 1.0f);
    }
    float b = 1;
    if (maxFontHeight != 0) {
        if (auto* f = fitter.Get()) f->SetLayoutVertical();
        const float h = rt->rect().height * originalScaleY;
        if (h != 0) b = std::min(static_cast<float>(maxFontHeight) / h, 1.0f);
    }
    // One factor for both axes keeps the proportions, and the tighter limit wins: 0.5 for the
    // width and 0.8 for the height give 0.5.
    const float s = std::min(a, b);
    // z keeps its value: a zero depth scale would make the element's matrix singular.
    t->SetLocalScale({s * originalScaleX, s * originalScaleY, t->LocalScale().z});
}

void UIText::SetMaxSize(int width, int height) {
    if (!Ready("SetMaxSize")) return;
    if (!fitter) {
        engine::Log::Error("UIText.SetMaxSize: no ContentSizeFitter on " + sceneObject()->Name() +
                           ": the limits stay 0");
        return;
    }
    // Only stores the limits; the scale changes when AutoMaxSize next runs.
    maxFontWidth = width;
    maxFontHeight = height;
}

void UIText::SetFontByIndex(int index) {
    SetFontFromCollection(*this, m_FontCollection, index, "UIText");
}

// ---- UITweenNumber ----

std::string UITweenNumber::ValueText(float value, ValueType type) {
    switch (type) {
        case ValueType::Int: {
            // Rounds down, not towards zero: 2.7 shows 2 and -0.5 shows -1.
            const double v = std::floor(static_cast<double>(value));
            if (std::isnan(v)) return "0";
            const double lo = std::numeric_limits<int32_t>::min();
            const double hi = std::numeric_limits<int32_t>::max();
            // Clamped before the cast, since converting a value outside the int32 range is
            // undefined behaviour.
            return NumberFormat::Plain(static_cast<int32_t>(std::clamp(v, lo, hi)));
        }
        case ValueType::Float_One:
            return NumberFormat::Fixed(value, 1);
        case ValueType::Float_Two:
            return NumberFormat::Fixed(value, 2);
    }
    return "";
}

void UITweenNumber::Awake() {
    label = sceneObject()->GetComponent<engine::Text>();
    if (!label) engine::Log::Error("未添加Text组件");
}

void UITweenNumber::Show(float value) {
    if (auto* text = label.Get()) text->SetText(prefixChar + ValueText(value, valueType) + endFix);
}

void UITweenNumber::Finish(bool callback) {
    // Cleared before the callback, so a handler that starts a new run does not have it stopped on
    // return.
    isPlayTween = false;
    Show(to);
    if (callback && onFinished) onFinished.Guarded("UITweenNumber.onFinished");
}

void UITweenNumber::Play() {
    if (!label) return;
    // Nothing to animate: the value is shown at once and onFinished is not called.
    if (from == to) {
        isPlayTween = false;
        Show(to);
        return;
    }
    PlayTween();
}

void UITweenNumber::PlayTo(float value, float t, ValueType vt, std::string ef) {
    time = t;
    endFix = std::move(ef);
    valueType = vt;
    // Only the target changes here; the run starts from whatever from already holds.
    to = value;
    Play();
}

void UITweenNumber::PlayTween() {
    tweenProgress = 0;
    // A time of 0 or less would divide by zero every frame and never end.
    if (!(time > 0)) {
        // Ends within this call, so onFinished runs before Play returns.
        tweenProgress = 1;
        Finish(true);
        return;
    }
    isPlayTween = true;
}

void UITweenNumber::StopToEnd(bool isSendCallback) {
    // Jumps to the target whether or not a run is in progress.
    Finish(isSendCallback);
}

void UITweenNumber::Update() {
    if (!isPlayTween || pause) return;
    // The time is tested again because it may have been changed during the run.
    if (tweenProgress >= 1 || !(time > 0)) {
        tweenProgress = std::max(tweenProgress, 1.0f);
        Finish(true);
        return;
    }
    // Progress is read before it advances, so the first update shows the start value. From 0 to
    // 100 in 1 second with frames of 0.25, the updates show 0, 25, 50 and 75, and the fifth
    // finishes with 100.
    const float t = std::clamp(tweenProgress, 0.0f, 1.0f);
    const double delta = engine::Engine::Current().GetClock().DeltaTime();
    tweenProgress += static_cast<float>(delta / time);
    // Progress has already advanced, so a run whose label has gone still reaches its end and calls
    // back.
    if (!label) return;
    const float v = from + t * (to - from);
    Show(std::min(v, to));
}

}  // namespace rk
