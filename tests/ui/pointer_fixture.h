#pragma once
// Widgets driven by real pointer input: one engine on a virtual clock of 1/16 s a frame (exact
// in binary, so held times compare exactly), a 200x200 screen, an event system and an overlay
// canvas with a raycaster. Play() runs an input timeline through the engine frame by frame.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "engine/Engine.h"
#include "engine/InputScript.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "support/TestSupport.h"

namespace rk::test {

class PointerTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 16;

    static engine::Engine::Options Options() {
        engine::Engine::Options o;
        o.virtualClock = true;
        o.fixedDt = kFrame;
        return o;
    }

    void SetUp() override {
        engine.GetScreen().SetResolution(200, 200);
        engine::SceneObject::Create("events")->AddComponent<engine::EventSystem>();
        canvasObject = engine::SceneObject::Create("canvas", nullptr, true);
        canvas = canvasObject->AddComponent<engine::Canvas>();
        canvasObject->AddComponent<engine::GraphicRaycaster>();
        engine.Frame();
    }

    // An image of `size` centred at `pos` (screen pixels when the parent is the canvas).
    engine::SceneObject* Element(const char* name, engine::Transform* parent, engine::Vector2 pos,
                                 engine::Vector2 size, engine::Color color = {1, 1, 1, 1}) {
        engine::SceneObject* o = engine::SceneObject::Create(name, parent, true);
        auto* rt = Rect(o);
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        o->AddComponent<engine::Image>()->SetColor(color);
        return o;
    }
    engine::SceneObject* Element(const char* name, engine::Vector2 pos, engine::Vector2 size,
                                 engine::Color color = {1, 1, 1, 1}) {
        return Element(name, canvasObject->transform(), pos, size, color);
    }
    static engine::RectTransform* Rect(engine::SceneObject* o) {
        return dynamic_cast<engine::RectTransform*>(o->transform());
    }

    // Runs `frames` frames; frame k gets the timeline's events of frame k, and the virtual
    // delta given for k in `deltas` (else one frame's).
    void Play(std::string_view timeline, int frames, const std::map<int, double>& deltas = {}) {
        engine::InputScript script = engine::InputScript::Parse(timeline);
        for (int k = 1; k <= frames; ++k) {
            auto d = deltas.find(k);
            engine.GetClock().SetVirtual(d == deltas.end() ? kFrame : d->second);
            script.QueueFor(k, engine.GetInput());
            engine.Frame();
        }
        engine.GetClock().SetVirtual(kFrame);
    }

    // Declared before the engine: written to while it shuts down.
    LogCapture log;
    engine::Engine engine{Options()};
    engine::SceneObject* canvasObject = nullptr;
    engine::Canvas* canvas = nullptr;
};

}  // namespace rk::test
