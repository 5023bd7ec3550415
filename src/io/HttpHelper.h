#pragma once
// The general HTTP client's switches. Transfers come with the HTTP facility; start-up turns the
// threaded mode on.
namespace rk {

class HttpHelper {
public:
    // True: the client does its work on its own thread instead of the frame loop.
    static void SetHttpThreaded(bool threaded) { s_threaded = threaded; }
    static bool IsHttpThreaded() { return s_threaded; }

private:
    static inline bool s_threaded = false;
};

}  // namespace rk
