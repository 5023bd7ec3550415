#pragma once
// MD5 digests as digest text: 32 lower-case hexadecimal digits. Any thread.
#include <functional>
#include <string>
#include <string_view>

namespace rk::md5 {

// The digest of a file, streamed in chunks (the file is never held whole). Throws
// std::runtime_error with the system's reason when the file cannot be read. `betweenChunks`, when
// given, runs after each chunk and may throw to give up (a worker whose process exits).
std::string OfFile(const std::string& path, const std::function<void()>& betweenChunks = {});
// The digest of a text (or any bytes).
std::string OfText(std::string_view text);

}  // namespace rk::md5
