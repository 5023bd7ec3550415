#pragma once
// Download scheduling. The queues come with the HTTP facility; Clear is what the tear-down needs.
namespace rk {

class DownloadManager {
public:
    // Stops every download without callbacks; nothing is scheduled yet.
    static void Clear() { ++s_clearCalls; }
    static int ClearCalls() { return s_clearCalls; }

private:
    static inline int s_clearCalls = 0;
};

}  // namespace rk
