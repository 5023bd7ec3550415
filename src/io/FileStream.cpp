/*
 * A binary writer over one std::ofstream. Writes and flushes reach it through Stream(), which
 * refuses a closed file, and the stream state is tested afterwards so that a failure throws with
 * the path.
 */
#include "io/FileStream.h"

#include <stdexcept>

namespace rk {

FileStream::FileStream(const std::string& path, bool append) : m_path(path) {
    m_out.open(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!m_out) throw std::runtime_error("FileStream: cannot open '" + path + "' for writing");
}

std::ostream& FileStream::Stream() {
    if (!m_out.is_open()) throw std::runtime_error("FileStream: '" + m_path + "' is closed");
    return m_out;
}

void FileStream::Write(std::span<const uint8_t> bytes) {
    Stream().write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    if (!m_out) throw std::runtime_error("FileStream: cannot write to '" + m_path + "'");
}

void FileStream::Flush() {
    Stream().flush();
    if (!m_out) throw std::runtime_error("FileStream: cannot write to '" + m_path + "'");
}

void FileStream::Close() {
    if (!m_out.is_open()) return;
    // Closing writes out what is still buffered, so a full disk may show only here.
    m_out.close();
    if (m_out.fail()) throw std::runtime_error("FileStream: cannot write to '" + m_path + "'");
}

}  // namespace rk
