/*
 * Log messages travel from Heard, which queues them under m_lock, to Deliver, which a FrameStart
 * hook calls and which passes them to StackTrace. OnEnable and OnDisable add and drop the log
 * subscription, while the frame hook stays from Awake to OnDestroy, so messages queued before a
 * disable can still be delivered. With no handler set, a drained batch is dropped.
 */
#include "app/MessageCenter.h"

#include <thread>

#include "app/LuaManager.h"
#include "engine/Engine.h"

namespace rk {

namespace {
std::thread::id g_mainThread;
}

// Spelled out case by case so the script's numbers do not depend on the order of the engine's
// enum: Warning gives 2, and a value outside the listed ones gives 3, like Info.
int MessageCenter::LogTypeNumber(engine::LogLevel level) {
    using L = engine::LogLevel;
    switch (level) {
        case L::Error: return 0;
        case L::Assert: return 1;
        case L::Warning: return 2;
        case L::Info: return 3;
        case L::Exception: return 4;
    }
    return 3;
}

void MessageCenter::Awake() {
    ms_Instance = this;
    g_mainThread = std::this_thread::get_id();
    m_hookToken = engine::Engine::Current().AddFrameHook(engine::FramePhase::FrameStart,
                                                        [this] { Deliver(); });
}

void MessageCenter::OnEnable() {
    if (m_logToken) return;
    m_logToken = engine::Log::Subscribe(
        [this](std::string_view text, std::string_view trace, engine::LogLevel level) {
            Heard(text, trace, level);
        });
}

void MessageCenter::OnDisable() {
    if (!m_logToken) return;
    engine::Log::Unsubscribe(m_logToken);
    m_logToken = 0;
}

void MessageCenter::OnDestroy() {
    OnDisable();
    if (m_hookToken && engine::Engine::Exists())
        engine::Engine::Current().RemoveFrameHook(m_hookToken);
    m_hookToken = 0;
    StackTrace = nullptr;
    if (ms_Instance == this) ms_Instance = nullptr;
}

void MessageCenter::Heard(std::string_view text, std::string_view trace, engine::LogLevel level) {
    if (m_delivering && std::this_thread::get_id() == g_mainThread) return;
    std::lock_guard lock(m_lock);
    m_queue.push_back({std::string(text), std::string(trace), LogTypeNumber(level)});
}

void MessageCenter::Deliver() {
    {
        std::lock_guard lock(m_lock);
        // The swap keeps the lock short: the handler runs without m_lock, so logging threads need
        // not wait for it. m_draining must be empty here, which the clear at the end of the last
        // delivery provides.
        m_draining.swap(m_queue);
    }
    if (m_draining.empty()) return;
    m_delivering = true;
    for (auto& m : m_draining) {
        // Tested before each message because the handler may empty StackTrace while it runs; the
        // rest of the batch is then discarded.
        if (!StackTrace) break;
        StackTrace.Guarded("MessageCenter.StackTrace", m.text, m.trace, m.type);
    }
    m_delivering = false;
    m_draining.clear();
}

void MessageCenter::SetStackTraceMethonName(const std::string& name) {
    script::LuaEnv* env = CurrentScriptEnv();
    if (!env) return;
    StackTrace = env->GetFunction<void(std::string, std::string, int)>(name);
}

void MessageCenter::Clear() {
    StackTrace = nullptr;
}

}  // namespace rk
