#pragma once
// Forwards every log message of the app to one script function (StackTrace). Messages are heard
// on whichever thread logs them and reach the script only on the main thread, once per frame in
// the order they were logged. Messages logged while that function itself runs are not forwarded
// (a handler that prints would otherwise feed itself forever).
#include <mutex>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "script/Callback.h"

namespace rk {

class MessageCenter : public engine::Component {
public:
    RK_COMPONENT_NOCOPY(MessageCenter)
    static MessageCenter* Instance() { return ms_Instance; }

    // Reads the global script function `name` as the handler (a missing global empties it).
    void SetStackTraceMethonName(const std::string& name);
    void Clear();
    // Hands queued messages to the handler; the frame does this at its start.
    void Deliver();

    script::OnCallBackStringStringInt StackTrace;

    // The log type numbers the handler receives.
    static int LogTypeNumber(engine::LogLevel level);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct Message {
        std::string text;
        std::string trace;
        int type;
    };
    void Heard(std::string_view text, std::string_view trace, engine::LogLevel level);

    static inline MessageCenter* ms_Instance = nullptr;
    int m_logToken = 0;
    int m_hookToken = 0;
    bool m_delivering = false;
    std::mutex m_lock;
    std::vector<Message> m_queue;
    std::vector<Message> m_draining;
};

}  // namespace rk
