/*
 * Runs HTTP transfers on one libcurl multi handle, fed by a command queue. Public calls push
 * commands; Pass takes the whole queue, applies it, lets libcurl work, reports finished jobs and
 * then optionally sleeps in poll. Run repeats Pass on the client thread, and Perform makes a
 * single pass without sleeping. m_mutex covers the queue briefly, while m_passMutex is held for a
 * whole pass, including the sleep.
 */
#include "engine/web/CurlClient.h"

#include <algorithm>

namespace rk::engine::web {

namespace {
struct GlobalInit {
    GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};
}  // namespace

// The period is at least 1 because Pass(0) skips the poll, which would make the client thread
// spin.
CurlClient::CurlClient(bool threaded, int periodMs) : m_periodMs(periodMs < 1 ? 1 : periodMs) {
    static GlobalInit init;
    m_multi = curl_multi_init();
    if (threaded) SetThreaded(true);
}

CurlClient::~CurlClient() {
    // The thread must be joined before taking m_passMutex, since its last pass needs that mutex.
    StopThread();
    std::lock_guard pass(m_passMutex);
    for (Job* job : m_jobs) curl_multi_remove_handle(m_multi, job->easy);
    m_jobs.clear();
    curl_multi_cleanup(m_multi);
}

void CurlClient::SetCommonOptions(Job* job, const char* url, char* errorText) {
    CURL* e = job->easy;
    curl_easy_setopt(e, CURLOPT_URL, url);
    // Pass reads this pointer back to find the job of a finished handle.
    curl_easy_setopt(e, CURLOPT_PRIVATE, job);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
}

CurlClient& CurlClient::Engine() {
    static CurlClient client(true, 50);
    return client;
}

void CurlClient::Push(Command c) {
    {
        std::lock_guard lock(m_mutex);
        m_commands.push_back(c);
    }
    curl_multi_wakeup(m_multi);
}

void CurlClient::Add(Job* job) {
    // Counted before the push, so a fast pass cannot decrement the unsigned count first.
    ++m_active;
    Push({Op::Add, job});
}

void CurlClient::Remove(Job* job) {
    if (!m_threaded.load() || std::this_thread::get_id() == m_thread.get_id()) {
        std::lock_guard pass(m_passMutex);
        {
            std::lock_guard lock(m_mutex);
            // Not yet added: drop the pending command instead.
            auto it = std::find_if(m_commands.begin(), m_commands.end(), [&](const Command& c) {
                return c.job == job && c.op == Op::Add;
            });
            if (it != m_commands.end()) {
                m_commands.erase(it);
                // A job whose Add was still queued never reached m_jobs, so the count is corrected
                // here and the erase below finds nothing.
                --m_active;
            }
            std::erase_if(m_commands, [&](const Command& c) { return c.job == job; });
        }
        if (m_jobs.erase(job)) {
            curl_multi_remove_handle(m_multi, job->easy);
            --m_active;
        }
        return;
    }
    bool done = false;
    // The flag lives on this stack frame, which is why the call must wait until the pass has set
    // it. The queue is in order, so an Add still pending is applied before this removal.
    Push({Op::Remove, job, 0, &done});
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [&] { return done; });
}

void CurlClient::Resume(Job* job) {
    Push({Op::Resume, job});
}

void CurlClient::SetMaxPerHost(long value) {
    Push({Op::Limit, nullptr, value});
}

size_t CurlClient::Active() {
    return m_active.load();
}

void CurlClient::SetThreaded(bool threaded) {
    if (threaded == m_threaded.load()) return;
    if (threaded)
        StartThread();
    else
        StopThread();
}

void CurlClient::StartThread() {
    // Clears the request left by an earlier stop; otherwise the new thread would leave after one
    // pass.
    m_stop = false;
    m_threaded = true;
    m_thread = std::thread([this] { Run(); });
}

void CurlClient::StopThread() {
    if (!m_thread.joinable()) return;
    m_stop = true;
    // Cuts short a poll in progress, so the join does not wait out the period.
    curl_multi_wakeup(m_multi);
    m_thread.join();
    // Cleared only after the join, so Perform stays a no-op while the thread still runs.
    m_threaded = false;
}

void CurlClient::Perform() {
    if (m_threaded.load()) return;
    Pass(0);
}

void CurlClient::Run() {
    while (!m_stop.load()) Pass(m_periodMs.load());
    // Commands queued meanwhile (a Remove that waits for its answer) are served before leaving.
    Pass(0);
}

void CurlClient::Pass(int waitMs) {
    std::lock_guard pass(m_passMutex);
    std::deque<Command> commands;
    {
        std::lock_guard lock(m_mutex);
        // Swapping empties the queue in one step, so callers can push while this pass works.
        commands.swap(m_commands);
    }
    bool answered = false;
    for (auto& c : commands) {
        switch (c.op) {
            case Op::Add:
                if (m_jobs.insert(c.job).second) curl_multi_add_handle(m_multi, c.job->easy);
                break;
            case Op::Remove:
                if (m_jobs.erase(c.job)) {
                    curl_multi_remove_handle(m_multi, c.job->easy);
                    --m_active;
                }
                break;
            case Op::Resume:
                // The set lookup uses only the pointer value, so a late Resume for a finished job
                // is ignored without touching the job.
                if (m_jobs.count(c.job)) curl_easy_pause(c.job->easy, CURLPAUSE_CONT);
                break;
            case Op::Limit:
                curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, c.value);
                break;
        }
        if (c.done) {
            // Set under m_mutex so that a waiter between testing its predicate and sleeping cannot
            // miss the notification.
            std::lock_guard lock(m_mutex);
            *c.done = true;
            answered = true;
        }
    }
    if (answered) m_cv.notify_all();

    int running = 0;
    curl_multi_perform(m_multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m_multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        // Copied now because removing the handle invalidates the message.
        CURLcode code = msg->data.result;
        Job* job = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&job));
        curl_multi_remove_handle(m_multi, easy);
        // Leaves the set before OnDone, after which the job is not touched again and its owner may
        // destroy it.
        if (job && m_jobs.erase(job)) {
            --m_active;
            job->OnDone(code);
        }
    }
    if (waitMs > 0) {
        bool pending;
        {
            std::lock_guard lock(m_mutex);
            pending = !m_commands.empty();
        }
        // A push after the check still ends the poll early, because the wakeup stays in effect for
        // the next poll.
        if (!pending) curl_multi_poll(m_multi, nullptr, 0, waitMs, nullptr);
    }
}

}  // namespace rk::engine::web
