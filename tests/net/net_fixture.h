#pragma once
// The WebSocket tests' set-up: a virtual-clock engine with the main-thread queue, a helper whose
// callbacks write a journal, the Python peer process, and a small CONNECT proxy on loopback.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/ThreadNotification.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "net/WebSocketHelper.h"
#include "support/Frames.h"
#include "support/TestSupport.h"

// unistd.h need not declare this, and posix_spawn takes it so that the child gets the parent's
// environment.
extern char** environ;

namespace rk::test {

inline std::string Hex(std::string_view bytes) {
    static const char* d = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: a plain char may be signed, and 0xFF shifted right would then be
    // a negative index into the digits.
    for (unsigned char c : bytes) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

class NetTest : public ::testing::Test {
protected:
    // Static because the engine member's initializer calls it. A step of 1/16 s is exact in
    // binary, so summed frame times pick up no rounding error.
    static engine::Engine::Options Options() {
        engine::Engine::Options o;
        o.virtualClock = true;
        o.fixedDt = 1.0 / 16;
        return o;
    }

    // Runs frames until `done` holds, waiting for network I/O between frames. The bound is a hang
    // guard only, generous for a loaded machine or a sanitizer build.
    bool RunUntil(const std::function<bool()>& done, double seconds = 30) {
        // The limit is wall time, since the virtual clock moves on by a fixed step per frame
        // however long the network takes. The 1 ms sleep leaves the processor to the network
        // threads.
        return test::FramesUntil(engine, done,
                                 [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); },
                                 {.wall = std::chrono::duration<double>(seconds)});
    }
    void Frame() { engine.Frame(); }
    bool JournalHas(const std::string& entry) const {
        return std::find(journal.begin(), journal.end(), entry) != journal.end();
    }
    // For entries whose tail varies, such as system error texts. Searching back from position 0
    // matches at the start only: "bin:" finds "bin:9029:aabbcc" but not "text:bin:".
    bool JournalHasPrefix(const std::string& prefix) const {
        for (auto& e : journal)
            if (e.rfind(prefix, 0) == 0) return true;
        return false;
    }
    // Waits until the connection has ended and its last event was delivered (or dropped).
    bool RunUntilClosed(WebSocketHelper& h) {
        bool ok = RunUntil([&] { return h.webSocket->EventsDone(); });
        // One more frame runs what may still be queued behind the last event before the test reads
        // the journal. The result returned is still that of the wait.
        engine.Frame();
        return ok;
    }

    // A helper whose five callbacks journal what they receive.
    std::shared_ptr<WebSocketHelper> Journaled(const std::string& url,
                                               const std::string& proxy = "") {
        auto h = WebSocketHelper::CreateWebSocketHelper(url, proxy);
        Journal(*h);
        return h;
    }
    // The callbacks capture the fixture, so it must outlive their use. A binary message with id -1
    // and no body is written as "bin:-1:", and a close as "closed:1000:done".
    void Journal(WebSocketHelper& h) {
        h.OnOpenForLua([this](WebSocketHelper::Connection) { journal.push_back("open"); });
        h.OnMessageForLua(
            [this](WebSocketHelper::Connection, std::string t) { journal.push_back("text:" + t); });
        h.OnBinaryForLua([this](WebSocketHelper::Connection, int id, std::vector<uint8_t> body) {
            journal.push_back("bin:" + std::to_string(id) + ":" +
                              Hex(std::string(body.begin(), body.end())));
        });
        h.OnErrorForLua([this](WebSocketHelper::Connection, std::string r) {
            journal.push_back("error:" + r);
        });
        h.OnClosedForLua([this](WebSocketHelper::Connection, int code, std::string r) {
            journal.push_back("closed:" + std::to_string(code) + ":" + r);
        });
    }

    // Declaration order is construction order: the capture comes before the engine and outlives
    // it, and the scene object and its component are made once the engine exists.
    LogCapture log;
    engine::Engine engine{Options()};
    engine::SceneObject* root = engine::SceneObject::Create("Root");
    ThreadNotification* tn = root->AddComponent<ThreadNotification>();
    std::vector<std::string> journal;
};

// Debian's python3-websockets, run as a child process for the length of a test. Every wait is
// bounded: a peer that cannot start, dies or stays silent gives Port() 0 and the reason in
// Error(), and one that does not end when its stdin closes is killed.
class PythonPeer {
public:
    using Ms = std::chrono::milliseconds;
    // The interpreter needs its full path, as posix_spawn does not search PATH.
    static std::vector<std::string> DefaultCommand() {
        return {"/usr/bin/python3", std::string(RK_TEST_SOURCE_DIR) + "/net/ws_peer.py"};
    }
    // Start-up failure is not thrown, so a test must check Port() before it uses Url().
    explicit PythonPeer(std::vector<std::string> command = DefaultCommand(),
                        Ms startBound = std::chrono::seconds(30),
                        Ms stopBound = std::chrono::seconds(10))
        : m_stopBound(stopBound) {
        int in[2], out[2];
        // Close-on-exec: a second child must not inherit this one's stdin and keep it alive.
        if (pipe2(in, O_CLOEXEC) != 0) {
            m_error = "pipe failed";
            return;
        }
        if (pipe2(out, O_CLOEXEC) != 0) {
            // The members are still -1 here, so the destructor would not close this first pipe.
            close(in[0]);
            close(in[1]);
            m_error = "pipe failed";
            return;
        }
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // Descriptors made by dup2 do not carry close-on-exec, so the child keeps 0 and 1 while
        // the pipe's original ends close at exec.
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        std::vector<char*> argv;
        for (auto& a : command) argv.push_back(a.data());
        argv.push_back(nullptr);
        int rc = posix_spawn(&m_pid, argv[0], &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        // The parent must drop its copy of the write end, or reading would not see end of file
        // when the child dies.
        close(out[1]);
        m_stdin = in[1];
        m_stdout = out[0];
        if (rc != 0) {
            // After a failed spawn the pid has no defined value; -1 keeps the destructor from
            // waiting for or killing some other process.
            m_pid = -1;
            m_error = "cannot start " + command[0] + ": " + strerror(rc);
            return;
        }
        ReadPort(command[0], startBound);
    }
    ~PythonPeer() {
        if (m_stdin >= 0) close(m_stdin);  // the peer ends when its stdin closes
        if (m_pid > 0) {
            auto limit = std::chrono::steady_clock::now() + m_stopBound;
            int status = 0;
            // With WNOHANG, waitpid gives 0 while the child runs, so this loop can watch the
            // clock. SIGKILL cannot be caught, which is why the later wait may block.
            while (waitpid(m_pid, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > limit) {
                    kill(m_pid, SIGKILL);
                    waitpid(m_pid, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(Ms(5));
            }
        }
        // Closed after the child has gone, so output written while it shuts down does not meet a
        // broken pipe.
        if (m_stdout >= 0) close(m_stdout);
    }
    int Port() const { return m_port; }
    const std::string& Error() const { return m_error; }
    std::string Url() const { return "ws://127.0.0.1:" + std::to_string(m_port) + "/peer"; }

private:
    // The first line of the peer's output is its port.
    void ReadPort(const std::string& program, Ms bound) {
        // One deadline covers the whole line; a peer that prints a byte now and then cannot
        // stretch the bound.
        auto limit = std::chrono::steady_clock::now() + bound;
        std::string line;
        for (;;) {
            auto left = std::chrono::duration_cast<Ms>(limit - std::chrono::steady_clock::now());
            pollfd p{m_stdout, POLLIN, 0};
            // Once time is up, poll is skipped and 0 stands for a timeout. A negative timeout
            // passed to poll would wait forever.
            int n = left.count() > 0 ? poll(&p, 1, static_cast<int>(left.count())) : 0;
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                m_error =
                    program + " printed no port within " + std::to_string(bound.count()) + " ms";
                return;
            }
            char c;
            ssize_t got = read(m_stdout, &c, 1);
            if (got <= 0) {
                m_error = program + " ended before printing its port";
                return;
            }
            if (c == '\n') break;
            line += c;
        }
        // atoi gives 0 for a line that does not start with a number, so such text falls into the
        // same range check as port 70000.
        m_port = std::atoi(line.c_str());
        if (m_port <= 0 || m_port > 65535) {
            m_port = 0;
            m_error = program + " printed no port: " + line;
        }
    }

    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
    int m_port = 0;
    Ms m_stopBound;
    std::string m_error;
};

// A minimal HTTP CONNECT proxy on 127.0.0.1: one thread per tunnel, bytes relayed both ways.
// `refuse` answers every request with 407 instead.
class ConnectProxy {
public:
    explicit ConnectProxy(bool refuse = false) : m_refuse(refuse) {
        m_listen = BindLoopback(&m_port, 8);
        // Started in the body, when the members declared after m_accept exist too. The port is
        // already bound, so Url() is valid once the constructor returns.
        m_accept = std::thread([this] { AcceptLoop(); });
    }
    ~ConnectProxy() {
        {
            // Set under the mutex so that a tunnel about to wait on m_released cannot miss the
            // change.
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_released.notify_all();
        // Shutting the socket down wakes the thread blocked in accept. That thread is joined
        // before the tunnels because it is the one that appends to m_tunnels.
        shutdown(m_listen, SHUT_RDWR);
        close(m_listen);
        m_accept.join();
        for (auto& t : m_tunnels) t.join();
    }
    std::string Url(const std::string& userInfo = "") const {
        return "http://" + (userInfo.empty() ? "" : userInfo + "@") +
               "127.0.0.1:" + std::to_string(m_port);
    }
    std::vector<std::string> Requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // While held, tunnels wait before answering their CONNECT.
    void Hold(bool hold) {
        {
            std::lock_guard lock(m_mutex);
            m_hold = hold;
        }
        m_released.notify_all();
    }

private:
    void AcceptLoop() {
        for (;;) {
            int c = accept(m_listen, nullptr, nullptr);
            if (c < 0) return;
            m_tunnels.emplace_back([this, c] { Serve(c); });
        }
    }
    void Serve(int c) {
        std::string head;
        char buf[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = recv(c, buf, 1, 0);  // byte by byte: nothing past the head is taken
            if (n <= 0) return void(close(c));
            head.append(buf, 1);
        }
        {
            std::unique_lock lock(m_mutex);
            // Recorded before the wait, so a test can see that a held tunnel has its request. The
            // wait also ends on m_stop, or the destructor's join would hang on a held tunnel.
            m_requests.push_back(head);
            m_released.wait(lock, [this] { return !m_hold || m_stop; });
        }
        // MSG_NOSIGNAL turns a vanished client into a send error instead of a SIGPIPE that would
        // end the test process.
        auto reply = [&](const char* text) { send(c, text, strlen(text), MSG_NOSIGNAL); };
        std::string line = head.substr(0, head.find("\r\n"));
        if (m_refuse || line.rfind("CONNECT ", 0) != 0) {
            reply("HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n");
            return void(close(c));
        }
        std::string target = line.substr(8, line.find(' ', 8) - 8);
        size_t colon = target.rfind(':');
        addrinfo hints{}, *res = nullptr;
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        int s = -1;
        if (getaddrinfo(target.substr(0, colon).c_str(), target.substr(colon + 1).c_str(), &hints,
                        &res) == 0) {
            s = socket(AF_INET, SOCK_STREAM, 0);
            if (connect(s, res->ai_addr, res->ai_addrlen) != 0) {
                close(s);
                s = -1;
            }
            freeaddrinfo(res);
        }
        if (s < 0) {
            reply("HTTP/1.1 502 Bad Gateway\r\n\r\n");
            return void(close(c));
        }
        reply("HTTP/1.1 200 Connection established\r\n\r\n");
        pollfd fds[2] = {{c, POLLIN, 0}, {s, POLLIN, 0}};
        while (!m_stop) {
            // The 100 ms timeout lets a quiet tunnel notice m_stop.
            if (poll(fds, 2, 100) < 0) break;
            bool done = false;
            for (int i = 0; i < 2 && !done; ++i) {
                // Hang-up and error count as readable, so recv gets to report the end; skipping
                // them would leave the loop spinning.
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                ssize_t n = recv(fds[i].fd, buf, sizeof buf, 0);
                if (n <= 0 || send(fds[1 - i].fd, buf, n, MSG_NOSIGNAL) != n) done = true;
            }
            if (done) break;
        }
        close(s);
        close(c);
    }

    bool m_refuse;
    int m_listen = -1;
    int m_port = 0;
    // Atomic because the relay loop reads it without taking the mutex.
    std::atomic<bool> m_stop{false};
    std::thread m_accept;
    std::vector<std::thread> m_tunnels;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_hold = false;
    std::vector<std::string> m_requests;
};

}  // namespace rk::test
