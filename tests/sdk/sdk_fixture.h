#pragma once
// The SDK bridge fixture: an engine on a virtual clock, the recording backend installed, and a
// root object that carries the bridges under test. Answers pushed by a test arrive one frame
// later; the bridges register with their services in their first frame.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/sdk/RecordingSdk.h"
#include "script/Callback.h"
#include "support/TestSupport.h"

namespace rk::test {

class SdkBridgeTest : public ::testing::Test {
protected:
    SdkBridgeTest() : sdk(engine::RecordingSdkBackend::Install()) {
        root = engine::SceneObject::Create("root");
    }

    static engine::Engine::Options Options() {
        engine::Engine::Options o;
        o.virtualClock = true;
        o.fixedDt = 0.0625;
        return o;
    }

    // Adds a bridge and runs its first frame, so it is registered with its service.
    template <class T>
    T* Add() {
        T* c = root->AddComponent<T>();
        Frames(1);
        return c;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame();
    }
    // Pushes a success answer and lets it arrive.
    void Succeed(const std::string& request, nlohmann::json value = nullptr) {
        ASSERT_TRUE(sdk->Succeed(request, std::move(value))) << request << " was not asked";
        Frames(1);
    }
    void Fail(const std::string& request, int64_t code, const std::string& message = "") {
        ASSERT_TRUE(sdk->Fail(request, code, message)) << request << " was not asked";
        Frames(1);
    }
    void Raise(const std::string& event, nlohmann::json value) {
        engine::Sdk::RaiseEvent(event, std::move(value));
        Frames(1);
    }
    // No log line holds any of these texts.
    void ExpectNotLogged(std::initializer_list<const char*> secrets) const {
        for (const auto& line : log.Lines())
            for (const char* s : secrets)
                EXPECT_EQ(line.message.find(s), std::string::npos)
                    << "\"" << s << "\" logged in: " << line.message;
    }

    LogCapture log;
    engine::Engine engine{Options()};
    engine::RecordingSdkBackend* sdk;
    engine::SceneObject* root = nullptr;
};

// A recorder of (bool, string) results.
struct BoolStringCalls {
    std::vector<std::pair<bool, std::string>> calls;
    script::OnCallBackBoolString Callback() {
        return [this](bool ok, std::string text) { calls.emplace_back(ok, std::move(text)); };
    }
};

}  // namespace rk::test
