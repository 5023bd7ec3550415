#pragma once
// The result record of file-store operations: success flag, the caught error's text and the
// payload of reads. Made per call and owned by the caller, held as std::shared_ptr (a null
// pointer is "no record": the operation refused its arguments). Scripts may read and write all
// three fields; any thread may own one.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace rk {

struct FileCatchData {
    bool state = true;
    std::string message;
    std::variant<std::monostate, std::vector<uint8_t>, std::string> data;

    // The payload as bytes or as text, or null when it holds the other kind or nothing.
    const std::vector<uint8_t>* Bytes() const { return std::get_if<std::vector<uint8_t>>(&data); }
    const std::string* Text() const { return std::get_if<std::string>(&data); }
    bool HasData() const { return !std::holds_alternative<std::monostate>(data); }
};

using FileRecord = std::shared_ptr<FileCatchData>;

// The bytes of a read that succeeded, or null (no record, state false, or no byte payload).
inline const std::vector<uint8_t>* SucceededBytes(const FileRecord& rec) {
    return rec && rec->state ? rec->Bytes() : nullptr;
}

}  // namespace rk
