/*
 * Gives tests disposable folders, captured log lines, whole-file reads and writes, loopback
 * sockets and shell runs. The two classes tie their effect to a scope: the constructor creates the
 * folder or subscribes to the log, and the destructor undoes it. The byte versions of the file
 * helpers go through the string ones, so both use the same binary mode. The socket helper hands
 * its descriptor to the caller, who must close it.
 */
#include "support/TestSupport.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rk::test {

TempDir::TempDir() {
    // The counter keeps the folders of one process apart and the pid those of processes running
    // together: the third folder of process 4321 starts with "reelkit-test-4321-3-".
    static std::atomic<int> counter{0};
    std::random_device rd;
    m_path = std::filesystem::temp_directory_path() /
             ("reelkit-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" +
              std::to_string(rd() % 100000));
    std::filesystem::create_directories(m_path);
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

LogCapture::LogCapture() {
    engine::Log::SetStderr(false);
    m_token = engine::Log::Subscribe(
        [this](std::string_view message, std::string_view stackTrace, engine::LogLevel level) {
            m_lines.push_back({level, std::string(message), std::string(stackTrace)});
        });
}

LogCapture::~LogCapture() {
    engine::Log::Unsubscribe(m_token);
    engine::Log::SetStderr(true);
}

bool LogCapture::Contains(std::string_view text) const {
    for (auto& l : m_lines)
        if (l.message.find(text) != std::string::npos) return true;
    return false;
}

size_t LogCapture::CountAtLeast(engine::LogLevel level) const {
    size_t n = 0;
    for (auto& l : m_lines)
        if (l.level >= level) ++n;
    return n;
}

void WriteFile(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::string s = ReadFile(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

int BindLoopback(int* port, int backlog) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Port 0 in the zeroed address lets the system choose one, so getsockname must follow bind to
    // learn it. A negative backlog skips listen.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        (backlog >= 0 && listen(fd, backlog) != 0) ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error("cannot bind a loopback socket");
    }
    *port = ntohs(a.sin_port);
    return fd;
}

CommandRun RunCommand(const std::string& command) {
    CommandRun r;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // Reading to the end first keeps the command from blocking on a full pipe while pclose waits
    // for it.
    const int status = ::pclose(p);
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace rk::test
