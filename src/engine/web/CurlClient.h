#pragma once
// One libcurl multi handle and what drives it: either a client thread of its own (threaded mode,
// woken by new work and otherwise every period) or Perform() calls from the owner's thread. Jobs
// are easy handles with a completion call; every libcurl call on a job after Add happens inside a
// pass (the client thread, or Perform's caller), so job callbacks never race each other.
#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace rk::engine::web {

class CurlClient {
public:
    class Job {
    public:
        virtual ~Job() = default;
        CURL* easy = nullptr;
        // Inside a pass, once, after the handle left the multi handle.
        virtual void OnDone(CURLcode code) = 0;
    };

    explicit CurlClient(bool threaded, int periodMs = 10);
    ~CurlClient();
    CurlClient(const CurlClient&) = delete;
    CurlClient& operator=(const CurlClient&) = delete;

    // The engine facility's client: always threaded.
    static CurlClient& Engine();

    // The options every request of ours has: the location, the job as the handle's private
    // pointer, http/https only (redirects too, followed), peers and host names verified, libcurl's
    // error text into `errorText` (CURL_ERROR_SIZE bytes).
    static void SetCommonOptions(Job* job, const char* url, char* errorText);

    // Any thread. A job must stay alive until OnDone ran or Remove returned.
    void Add(Job* job);
    // Takes an unfinished job out; no callback of it runs after this returns. Waits for the
    // client thread's current pass in threaded mode. Not from inside a job callback.
    void Remove(Job* job);
    // Unpauses a job paused by its write callback.
    void Resume(Job* job);

    void SetThreaded(bool threaded);
    bool Threaded() const { return m_threaded.load(); }
    void SetPeriodMs(int ms) { m_periodMs.store(ms < 1 ? 1 : ms); }
    int PeriodMs() const { return m_periodMs.load(); }
    // Parallel connections per host; 0 = no limit.
    void SetMaxPerHost(long value);
    // One pass on the caller's thread (the non-threaded mode); does nothing while threaded.
    void Perform();
    // Jobs added and not finished or removed.
    size_t Active();

private:
    enum class Op { Add, Remove, Resume, Limit };
    struct Command {
        Op op;
        Job* job;
        long value = 0;
        bool* done = nullptr;
    };
    void Push(Command c);
    void Pass(int waitMs);
    void Run();
    void StartThread();
    void StopThread();

    CURLM* m_multi;
    std::mutex m_mutex;  // guards m_commands, m_jobs and the threaded flag changes
    std::condition_variable m_cv;
    std::deque<Command> m_commands;
    std::unordered_set<Job*> m_jobs;  // inside the multi handle (pass side only)
    std::mutex m_passMutex;           // one pass at a time
    std::atomic<bool> m_threaded{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_periodMs;
    std::atomic<size_t> m_active{0};
    std::thread m_thread;
};

}  // namespace rk::engine::web
