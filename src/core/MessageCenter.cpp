/*
 * Subscribes to the engine's log while enabled and hands each message to a script handler. Heard
 * queues a copy of the message, and the queued task calls Deliver on whichever instance exists by
 * then. Awake must run on the main thread, because Heard compares thread ids with the one recorded
 * there.
 */
#include "core/MessageCenter.h"

#include <thread>

#include "core/ThreadNotification.h"
#include "script/CurrentEnv.h"
#include "script/LuaEnv.h"

namespace rk {

namespace {
std::thread::id g_mainThread;
}

int MessageCenter::LogTypeNumber(engine::LogLevel level) {
    using L = engine::LogLevel;
    switch (level) {
        case L::Error:
            return 0;
        case L::Assert:
            return 1;
        case L::Warning:
            return 2;
        case L::Info:
            return 3;
        case L::Exception:
            return 4;
    }
    return 3;
}

void MessageCenter::Awake() {
    ms_Instance = this;
    g_mainThread = std::this_thread::get_id();
}

void MessageCenter::OnEnable() {
    // A token of 0 means not subscribed, so enabling twice does not deliver messages twice.
    if (m_logToken) return;
    m_logToken = engine::Log::Subscribe(&MessageCenter::Heard);
}

void MessageCenter::OnDisable() {
    if (!m_logToken) return;
    engine::Log::Unsubscribe(m_logToken);
    m_logToken = 0;
}

void MessageCenter::OnDestroy() {
    OnDisable();
    StackTrace = nullptr;
    if (ms_Instance == this) ms_Instance = nullptr;
}

void MessageCenter::Heard(std::string_view text, std::string_view trace, engine::LogLevel level) {
    // The thread test comes first so that other threads never read m_delivering; what they log
    // during a delivery is still queued.
    if (std::this_thread::get_id() == g_mainThread && ms_Instance && ms_Instance->m_delivering)
        return;
    // The views are copied into strings because the task runs after this call has returned.
    ThreadNotification::WaitForMainFrame(
        [text = std::string(text), trace = std::string(trace), type = LogTypeNumber(level)] {
            // The forwarder may have gone since the message was queued.
            if (MessageCenter* mc = MessageCenter::Instance()) mc->Deliver(text, trace, type);
        });
}

void MessageCenter::Deliver(const std::string& text, const std::string& trace, int type) {
    if (!StackTrace) return;
    m_delivering = true;
    StackTrace.Guarded("MessageCenter.StackTrace", text, trace, type);
    m_delivering = false;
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
