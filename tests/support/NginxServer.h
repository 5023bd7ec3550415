/*
 * Ties a web server process to the life of one object. The constructor picks a port, writes a
 * configuration, forks and runs nginx, and returns only once the port accepts connections, so
 * requests can follow at once. Stop ends the process and collects it, and the destructor goes
 * through the same path. The two port helpers need no NginxServer object.
 */
#pragma once
// A real nginx on loopback serving one folder (HEAD, byte ranges), started by the test and
// stopped with it: daemon off, master_process off, every path of its own inside a temp folder.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/TestSupport.h"

namespace rk::test {

// A loopback port nothing listens on at the moment of the call.
inline int FreePort() {
    int port = 0;
    close(BindLoopback(&port));
    return port;
}

// Waits (up to ten seconds) until something accepts connections on the port.
inline bool WaitForListener(int port) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        // Each try takes a fresh socket, because one whose connect failed cannot be relied on for
        // another.
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(s);
        if (ok) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class NginxServer {
public:
    explicit NginxServer(std::filesystem::path root) : m_root(std::move(root)) {
        namespace fs = std::filesystem;
        // nginx makes the last folder of each temp path itself but not its parent, so tmp must
        // exist first.
        fs::create_directories(m_dir.Path() / "tmp");
        m_port = FreePort();
        const std::string d = m_dir.Str();
        std::ofstream conf(m_dir.Path() / "nginx.conf");
        conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
             << "pid " << d << "/nginx.pid;\nerror_log " << d << "/error.log warn;\n"
             << "events { worker_connections 512; }\n"
             << "http {\n  access_log off;\n  default_type application/octet-stream;\n"
             << "  sendfile on;\n  tcp_nopush on;\n"
             << "  client_body_temp_path " << d << "/tmp/body;\n"
             << "  proxy_temp_path " << d << "/tmp/proxy;\n"
             << "  fastcgi_temp_path " << d << "/tmp/fastcgi;\n"
             << "  uwsgi_temp_path " << d << "/tmp/uwsgi;\n"
             << "  scgi_temp_path " << d << "/tmp/scgi;\n"
             << "  server {\n    listen 127.0.0.1:" << m_port << ";\n    root " << m_root.string()
             << ";\n  }\n}\n";
        // Closing flushes the text to disk before the child reads it.
        conf.close();
        m_pid = fork();
        if (m_pid == 0) {
            std::string errPath = d + "/stderr.log";
            FILE* err = freopen(errPath.c_str(), "w", stderr);
            (void)err;
            // The -e option sends messages from before the configuration is read to stderr, which
            // now goes to the file quoted in the exception below.
            execl("/usr/sbin/nginx", "nginx", "-p", d.c_str(), "-c", (d + "/nginx.conf").c_str(),
                  "-e", "stderr", static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit skips the exit handlers and stream buffers the
            // child copied from the test process.
            _exit(127);
        }
        if (m_pid < 0 || !WaitForListener(m_port)) {
            // A constructor that throws gets no destructor call, so the child must be stopped
            // here.
            Stop();
            throw std::runtime_error("nginx did not start: " +
                                     ReadFile(m_dir.Path() / "stderr.log"));
        }
    }
    ~NginxServer() { Stop(); }
    // A copy would hold the same pid and stop the server under the other object.
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/" + path;
    }

    void Stop() {
        // Makes a second call harmless, and keeps kill from getting 0 or -1, which address whole
        // groups of processes.
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        int status = 0;
        // Waiting reaps the child and ensures nginx has exited before m_dir is destroyed.
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    std::filesystem::path m_root;
    TempDir m_dir;
    int m_port = 0;
    pid_t m_pid = -1;
};

}  // namespace rk::test
