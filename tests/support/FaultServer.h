#pragma once
// An in-process HTTP server on loopback (cpp-httplib) that serves named files and misbehaves on
// request: error statuses, a connection dropped half-way, a body that stalls or holds half-way
// until the test lets it go, no Content-Length, a Content-Length that is not a number, a ranged
// answer from elsewhere than asked. It also serves as an HTTP proxy for locations on any host
// (the request line names the whole location). Link the cpp-httplib library to use it.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/NginxServer.h"

namespace rk::test {

class FaultServer {
public:
    enum class Fault {
        None,
        NotFound,          // 404 for HEAD and GET
        ServerError,       // 500 for GET (HEAD answers normally)
        DropHalfway,       // GET: sends half of what it announced, then closes the connection
        Stall,             // GET: headers, then silence until the server stops
        NoContentLength,   // HEAD without Content-Length; GET chunked
        BadContentLength,  // HEAD announces "Content-Length: 12abc"
        SlowBody,          // GET: 1 KiB every 50 ms (slow, never silent for long)
        HoldHalfway,       // GET: the first half of the file, then nothing until Release()
        RangeFromStart,    // ranged GET: 206 with the whole file ("Content-Range: bytes 0-...")
        RangeEarly,        // ranged GET: 206 from 10000 bytes before the byte asked for
    };

    FaultServer() {
        auto serve = [this](const httplib::Request& q, httplib::Response& r) {
            Serve(q, r, false);
        };
        m_server.Get(R"(/(.+))", serve);
        // As an HTTP proxy: the request line carries the whole location.
        m_server.Get(R"(http://[^/]+/(.+))", serve);
        // One request per connection: a stopping server waits for no idle connection.
        m_server.set_keep_alive_max_count(1);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        WaitForListener(m_port);
        // The socket accepts (it is bound and listening) before the loop runs, and a stop that
        // comes before the loop is lost: the destructor would wait for it forever.
        while (!m_server.is_running()) std::this_thread::yield();
    }
    ~FaultServer() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_cv.notify_all();
        m_server.stop();
        m_thread.join();
    }

    void Put(const std::string& name, std::string content, Fault fault = Fault::None) {
        std::lock_guard lock(m_mutex);
        m_files[name] = {std::move(content), fault};
    }
    void SetFault(const std::string& name, Fault fault) {
        std::lock_guard lock(m_mutex);
        m_files[name].fault = fault;
    }
    // Lets held bodies (HoldHalfway) go on to their end.
    void Release() {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_cv.notify_all();
    }
    int Port() const { return m_port; }
    std::string Url(const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/" + name;
    }
    // Request lines seen so far ("HEAD /name?t=..." with the Range header if any).
    std::vector<std::string> Seen() {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    struct File {
        std::string content;
        Fault fault = Fault::None;
    };

    void Serve(const httplib::Request& q, httplib::Response& r, bool) {
        File file;
        {
            std::lock_guard lock(m_mutex);
            std::string line = q.method + " " + q.path;
            if (!q.params.empty()) {
                line += "?";
                for (auto& [k, v] : q.params) line += k + "=" + v;
            }
            for (const char* h : {"Range", "Cookie", "Cache-control"})
                if (q.has_header(h)) line += std::string(" ") + h + ":" + q.get_header_value(h);
            m_seen.push_back(line);
            auto it = m_files.find(q.matches[1]);
            if (it == m_files.end()) {
                r.status = 404;
                return;
            }
            file = it->second;
        }
        const bool head = q.method == "HEAD";
        switch (file.fault) {
            case Fault::NotFound:
                r.status = 404;
                r.set_content("no such file", "text/plain");
                return;
            case Fault::BadContentLength:
                if (head) {
                    r.set_header("Content-Length", "12abc");
                    return;
                }
                break;
            case Fault::NoContentLength:
                if (head) return;
                r.set_chunked_content_provider(
                    "application/octet-stream",
                    [content = file.content](size_t, httplib::DataSink& sink) {
                        sink.write(content.data(), content.size());
                        sink.done();
                        return true;
                    });
                return;
            case Fault::RangeFromStart:
            case Fault::RangeEarly:
                if (!head && q.ranges.size() == 1) {
                    const size_t asked =
                        static_cast<size_t>(std::max<ssize_t>(0, q.ranges[0].first));
                    size_t from = 0;
                    if (file.fault == Fault::RangeEarly) from = asked > 10000 ? asked - 10000 : 0;
                    from = std::min(from, file.content.size());
                    // A chunked body is the one the library leaves unranged, so the part and its
                    // label are what this server says they are.
                    r.status = 206;
                    r.set_header("Content-Range", "bytes " + std::to_string(from) + "-" +
                                                      std::to_string(file.content.size() - 1) +
                                                      "/" + std::to_string(file.content.size()));
                    r.set_chunked_content_provider(
                        "application/octet-stream",
                        [part = file.content.substr(from)](size_t, httplib::DataSink& sink) {
                            sink.write(part.data(), part.size());
                            sink.done();
                            return true;
                        });
                    return;
                }
                break;
            default:
                break;
        }
        // The library applies the request's Range itself, to bodies and error bodies alike.
        if (head) {
            r.set_header("Content-Length", std::to_string(file.content.size()));
            return;
        }
        if (file.fault == Fault::ServerError) {
            r.status = 500;
            r.set_content(std::string(file.content.size() + 1, 'x'), "text/plain");
            return;
        }
        Fault fault = file.fault;
        auto body = std::make_shared<std::string>(std::move(file.content));
        auto calls = std::make_shared<int>(0);
        r.set_content_provider(
            body->size(), "application/octet-stream",
            [this, body, fault, calls](size_t offset, size_t length, httplib::DataSink& sink) {
                ++*calls;
                if (fault == Fault::DropHalfway) {
                    if (*calls > 1) return false;
                    sink.write(body->data() + offset, length / 2);
                    return true;
                }
                if (fault == Fault::SlowBody) {
                    std::unique_lock lock(m_mutex);
                    if (m_cv.wait_for(lock, std::chrono::milliseconds(50),
                                      [this] { return m_stopping; }))
                        return false;
                    lock.unlock();
                    sink.write(body->data() + offset,
                               std::min<size_t>(1024, body->size() - offset));
                    return true;
                }
                if (fault == Fault::HoldHalfway) {
                    const size_t half = body->size() / 2;
                    if (offset < half) {
                        sink.write(body->data() + offset, std::min(length, half - offset));
                        return true;
                    }
                    std::unique_lock lock(m_mutex);
                    m_cv.wait(lock, [this] { return m_released || m_stopping; });
                    if (m_stopping) return false;
                    lock.unlock();
                    sink.write(body->data() + offset, std::min(length, body->size() - offset));
                    return true;
                }
                if (fault == Fault::Stall) {
                    std::unique_lock lock(m_mutex);
                    m_cv.wait(lock, [this] { return m_stopping; });
                    return false;
                }
                sink.write(body->data() + offset, std::min(length, body->size() - offset));
                return true;
            });
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stopping = false;
    bool m_released = false;
    std::map<std::string, File> m_files;
    std::vector<std::string> m_seen;
};

}  // namespace rk::test
