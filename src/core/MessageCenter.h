#pragma once
// Forwards every log message of the app to one script function (StackTrace). Messages are heard
// on whichever thread logs them and carried to the main thread through the notification queue,
// so the script sees them only there, in the order each thread logged them. Messages logged
// while that function itself runs are not forwarded (a handler that prints would otherwise feed
// itself forever).
#include <string>

#include "engine/Component.h"
#include "engine/Log.h"
#include "script/Callback.h"

namespace rk {

class MessageCenter : public engine::Component {
public:
    RK_COMPONENT_NOCOPY(MessageCenter)
    static MessageCenter* Instance() { return ms_Instance; }

    // Reads the global script function `name` as the handler (a missing global empties it).
    void SetStackTraceMethonName(const std::string& name);
    void Clear();

    script::OnCallBackStringStringInt StackTrace;

    // The log type numbers the handler receives.
    static int LogTypeNumber(engine::LogLevel level);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    static void Heard(std::string_view text, std::string_view trace, engine::LogLevel level);
    void Deliver(const std::string& text, const std::string& trace, int type);

    static inline MessageCenter* ms_Instance = nullptr;
    int m_logToken = 0;
    bool m_delivering = false;
};

}  // namespace rk
