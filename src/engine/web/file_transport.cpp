// File locations: plain paths, file URIs ("file:///abs/path", "file://localhost/abs/path",
// "file:/abs/path", percent-encoded) and, when the package data folder is a zip archive, the
// locations below it, served from the archive's entries. Finishes inside Start.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "engine/PackageArchive.h"
#include "engine/Paths.h"
#include "engine/UniqueFd.h"
#include "engine/web/Transport.h"

namespace rk::engine::web {

namespace {

// "scheme://..." with a URI scheme name before the colon.
bool HasSchemeAuthority(std::string_view url) {
    size_t colon = url.find(':');
    if (colon == 0 || colon == std::string_view::npos) return false;
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (size_t i = 1; i < colon; ++i) {
        char c = url[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return url.substr(colon + 1, 2) == "//";
}

// Returns -1 for anything that is not a hex digit, which ToPath turns into a malformed escape
// error.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A filled error means path is unusable. Both are empty only for an empty location, which Start
// reports separately.
struct Location {
    std::string path;
    std::string error;  // a malformed location
};

// The file-system path a location names.
Location ToPath(std::string_view url) {
    // A plain path is taken literally: '%', '?' and '#' stay part of the file name.
    if (!StartsWithNoCase(url, "file:")) return {std::string(url), {}};
    std::string_view rest = url.substr(5);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        size_t slash = rest.find('/');
        std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, "localhost")))
            return {{}, "file URI names another host: " + std::string(url)};
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    }
    // Query and fragment are cut before decoding, so an escaped "%3F" or "%23" still ends up in
    // the file name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%') {
            // Both digits must lie inside the text: "%41" gives 4 * 16 + 1 = 65, 'A', while a
            // trailing "%4" is malformed. The second digit is read only if the first was valid.
            int hi = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
            int lo = hi >= 0 ? HexValue(rest[i + 2]) : -1;
            if (lo < 0) return {{}, "malformed percent escape in " + std::string(url)};
            char c = static_cast<char>(hi * 16 + lo);
            // A NUL would end the C string given to open() early and name a different file.
            if (c == '\0') return {{}, "file URI holds a NUL byte: " + std::string(url)};
            path += c;
            i += 2;
        } else {
            path += rest[i];
        }
    }
    // Refuses relative forms such as "file:a/b".
    if (path.empty() || path[0] != '/')
        return {{}, "file URI has no absolute path: " + std::string(url)};
    return {path, {}};
}

// Gives local files the same length header an HTTP response can carry, so callers can read it
// either way.
WebHeaders LengthHeader(uint64_t size) {
    return {{"Content-Length", std::to_string(size)}};
}

// Does the whole exchange on the thread that calls Start. It cannot pause, so it uses Body, which
// sets no limit, rather than TryBody.
class FileTransport final : public Transport {
public:
    void Start(const RequestInfo& request, ResponseSink& sink) override {
        bool head = request.method == "HEAD";
        Location loc = ToPath(request.url);
        if (!loc.error.empty()) return sink.Finish(WebRequestResult::OtherError, loc.error);
        if (loc.path.empty()) return sink.Finish(WebRequestResult::OtherError, "empty location");
        std::string archive;
        // Paths that map to an entry of the package archive are read from there; the rest go to
        // the file system.
        if (auto entry =
                PackageArchive::EntryFor(loc.path, CurrentPaths().packageDataPath, archive))
            return FromArchive(archive, *entry, head, sink);
        FromFile(loc.path, head, sink);
    }

private:
    static void NotFound(ResponseSink& sink, const std::string& what) {
        // Begin comes first so that responseCode() is 404, as for a missing HTTP resource; no body
        // object is made.
        sink.Begin(404, {}, false, std::nullopt);
        sink.Finish(WebRequestResult::ProtocolError, "not found: " + what);
    }

    static void FromArchive(const std::string& archive, const std::string& entry, bool head,
                            ResponseSink& sink) {
        auto onChunk = [&](std::span<const uint8_t> c) { sink.Body(c); };
        // Stat first so the body object (and its size) exists before the bytes arrive.
        PackageArchive::Entry e = PackageArchive::Read(archive, entry);
        if (e.status == PackageArchive::Status::Missing)
            return NotFound(sink, archive + " entry " + entry);
        if (e.status == PackageArchive::Status::Failed)
            return sink.Finish(WebRequestResult::ConnectionError, e.error);
        sink.Begin(200, LengthHeader(e.size), !head, e.size);
        if (head) return sink.Finish(WebRequestResult::Success, {});
        // The entry is looked up again here, so the status is checked again. Begin has already
        // gone out, so after a failure at this point the code stays 200 and only the result tells.
        e = PackageArchive::Read(archive, entry, onChunk);
        if (e.status != PackageArchive::Status::Found)
            return sink.Finish(WebRequestResult::ConnectionError,
                               e.error.empty() ? "entry " + entry + " vanished" : e.error);
        sink.Finish(WebRequestResult::Success, {});
    }

    static void FromFile(const std::string& path, bool head, ResponseSink& sink) {
        UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        const int fd = file.get();
        if (!file) {
            // Both codes mean that the path does not exist, hence 404. Other failures, such as
            // missing permission, are ConnectionError without a response code.
            if (errno == ENOENT || errno == ENOTDIR) return NotFound(sink, path);
            return sink.Finish(WebRequestResult::ConnectionError,
                               "cannot open " + path + ": " + std::strerror(errno));
        }
        struct stat st {};
        // Opening a folder read-only succeeds, so it is caught here. The zeroed st makes S_ISDIR
        // false when fstat itself fails, and the message then comes from errno.
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
            return sink.Finish(WebRequestResult::ConnectionError,
                               "cannot read " + path + ": " +
                                   (S_ISDIR(st.st_mode) ? "it is a folder" : std::strerror(errno)));
        uint64_t size = static_cast<uint64_t>(st.st_size);
        // The size is only a hint: the loop below reads to the end of the file, so one that grows
        // or shrinks meanwhile is delivered as read.
        sink.Begin(200, LengthHeader(size), !head, size);
        if (head) return sink.Finish(WebRequestResult::Success, {});
        std::vector<uint8_t> buf(1 << 20);
        for (;;) {
            ssize_t n = ::read(fd, buf.data(), buf.size());
            if (n < 0) {
                // A signal interrupted the read before any data came; trying again loses nothing.
                if (errno == EINTR) continue;
                return sink.Finish(WebRequestResult::ConnectionError,
                                   "cannot read " + path + ": " + std::strerror(errno));
            }
            if (n == 0) break;
            sink.Body(std::span<const uint8_t>(buf.data(), static_cast<size_t>(n)));
            // False once a handler on its own thread has failed. The Success reported below does
            // not replace that failure, because WebRequest only stores it and the delivery thread
            // sets the final result.
            if (!sink.WantsMore()) break;
        }
        sink.Finish(WebRequestResult::Success, {});
    }
};

}  // namespace

bool ServesFileLocation(std::string_view url) {
    return StartsWithNoCase(url, "file:") || !HasSchemeAuthority(url);
}

std::unique_ptr<Transport> MakeFileTransport() {
    return std::make_unique<FileTransport>();
}

}  // namespace rk::engine::web
