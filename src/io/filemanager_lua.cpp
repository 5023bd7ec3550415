// Script surface of the file store and its result record. Script paths may be nil (= empty).
// Overloads of WriteAllBytes: two arguments take the text form (a Lua string is both a text and
// bytes), four arguments the buffer range form.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "io/FileCatchData.h"
#include "io/FileManager.h"
#include "io/io_glue.h"
#include "script/ManagerClass.h"

namespace rk {

namespace {

using namespace io_glue;
using F = FileManager;

// Keeps nil and empty apart: nil gives nullopt, which callers turn into a null pointer, while an
// empty Lua string gives a vector of size 0 and so a valid pointer. The copy is needed because
// FileManager takes a vector and the script argument is only a view of bytes.
std::optional<std::vector<uint8_t>> Copy(const Bytes& b) {
    if (!b) return std::nullopt;
    return std::vector<uint8_t>(b->begin(), b->end());
}

// An unrecognized name throws instead of falling back to a default, so a misspelled encoding
// cannot silently produce a file in another one. The names in the message are typed by hand and
// must be kept in step with what TextEncodingByName accepts.
TextEncoding EncodingNamed(const std::string& name) {
    if (auto e = TextEncodingByName(name)) return *e;
    throw std::invalid_argument("WriteAllText: unknown encoding '" + name +
                                "' (utf-8, utf-8-bom, utf-16, utf-16be, utf-32, ascii, latin1)");
}

// The payload as scripts see it: bytes and texts are Lua strings, nothing is nil.
Text DataOf(const FileCatchData& d) {
    // The range constructor copies by length, so zero bytes survive: the payload {0x41, 0x00,
    // 0x42} arrives in Lua as a string of length 3. A text payload is copied as well, so a script
    // never holds a reference into the record.
    if (const auto* b = d.Bytes()) return std::string(b->begin(), b->end());
    if (const auto* t = d.Text()) return *t;
    return std::nullopt;
}

// A script keeps the payload's kind: bytes stay bytes, anything else becomes a text.
void SetData(FileCatchData& d, Text v) {
    // Assigning nil also forgets the kind. With bytes {1, 2} stored, assigning "abc" stores the
    // bytes {0x61, 0x62, 0x63}; assigning nil first and "abc" after that stores a text, because
    // d.Bytes() no longer finds anything. The nil test must come first, since both other branches
    // dereference v.
    if (!v)
        d.data = std::monostate{};
    else if (d.Bytes())
        d.data = std::vector<uint8_t>(v->begin(), v->end());
    else
        d.data = std::move(*v);
}

}  // namespace

// Functions bound through a lambda take Text and pass it through S, which is where nil becomes an
// empty string. Those bound directly, such as the folder listings and the last-write times, accept
// exactly what their own C++ signature accepts.
void RegisterFileManager(script::Registry& reg) {
    // The payload can hold nothing, bytes or a text, so it cannot be bound as a plain field the
    // way state and message are; DataOf and SetData translate between it and a Lua string or nil.
    reg.Class<FileCatchData>("FileCatchData", script::ObjectKind::Plain)
        .Ctor<>()
        .Field("state", &FileCatchData::state)
        .Field("message", &FileCatchData::message)
        .Property("data", &DataOf, &SetData);

    // WriteAllBytes and WriteAllText are each registered twice under one name and differ in their
    // number of arguments, so a new overload needs a count not yet taken. Nil data is treated
    // differently by the two WriteAllBytes forms: the two-argument form passes an empty text, the
    // four-argument form a null pointer.
    reg.StaticClass("FileManager")
        .Static("FileExist", [](Text path) { return F::FileExist(S(path)); }, {"path"})
        .Static("DirectoryExist", [](Text path) { return F::DirectoryExist(S(path)); }, {"path"})
        .Static("FileCreateIfNot", [](Text path) { return F::FileCreateIfNot(S(path)); }, {"path"})
        .Static("DirectoryCreateIfNot", [](Text path) { return F::DirectoryCreateIfNot(S(path)); },
                {"path"})
        .Static("CheckFileAndCreateDirWhenNeeded",
                [](Text filePath) { F::CheckFileAndCreateDirWhenNeeded(S(filePath)); },
                {"filePath"})
        .Static("ReadAllBytes", [](Text path) { return F::ReadAllBytes(S(path)); }, {"path"})
        .Static("ReadAllText", [](Text path) { return F::ReadAllText(S(path)); }, {"path"})
        .Static("ReadStreamingAssets", [](Text path) { return F::ReadStreamingAssets(S(path)); },
                {"path"})
        .Static("WriteAllBytes",
                [](Text filePath, Text data) { return F::WriteAllBytes(S(filePath), S(data)); },
                {"filePath", "data"})
        .Static("WriteAllBytes",
                [](Text filePath, Bytes bytes, int32_t from, int32_t length) {
                    // The whole buffer is copied, not just the requested range; from and length
                    // are passed on unchanged and refer to positions in that full copy. The vector
                    // is a local, so the pointer given to WriteAllBytes is valid only during the
                    // call.
                    auto buffer = Copy(bytes);
                    return F::WriteAllBytes(S(filePath), buffer ? &*buffer : nullptr, from, length);
                },
                {"filePath", "bytes", "from", "length"})
        .Static("WriteAllText",
                [](Text path, Text info, const std::string& encoding) {
                    // EncodingNamed runs while the arguments are being evaluated, so an unknown
                    // name raises its error before WriteAllText is entered and the file is left
                    // untouched. Unlike path and info, the encoding is a plain string, not an
                    // optional Text; scripts wanting the default use the two-argument form.
                    return F::WriteAllText(S(path), S(info), EncodingNamed(encoding));
                },
                {"path", "info", "encoding"})
        .Static("WriteAllText",
                [](Text path, Text info) { return F::WriteAllText(S(path), S(info)); },
                {"path", "info"})
        .Static("CreateDirectory", [](Text path) { return F::CreateDirectory(S(path)); }, {"path"})
        .Static("DeleteFile", [](Text path) { return F::DeleteFile(S(path)); }, {"path"})
        .Static("DeleteDirectory", [](Text path) { return F::DeleteDirectory(S(path)); }, {"path"})
        .Static("CopyFile", [](Text from, Text to) { return F::CopyFile(S(from), S(to)); },
                {"from", "to"})
        .Static("CopyDirectory",
                [](Text from, Text to) { return F::CopyDirectory(S(from), S(to)); }, {"from", "to"})
        .Static(
            "FileMove",
            [](Text fromPath, Text targetPath) { return F::FileMove(S(fromPath), S(targetPath)); },
            {"fromPath", "targetPath"})
        .Static("FileRename",
                [](Text filePath, Text newName) { F::FileRename(S(filePath), S(newName)); },
                {"filePath", "newName"})
        .Static("ClearDirectory", [](Text folderPath) { return F::ClearDirectory(S(folderPath)); },
                {"folderPath"})
        .Static("GetSpecifyFilesInFolder", &F::GetSpecifyFilesInFolder, {"path", "pattern"})
        .Static("GetAllFilesInFolder", &F::GetAllFilesInFolder, {"path"})
        .Static("GetFilesInFolder", &F::GetFilesInFolder, {"path"})
        .Static("GetAllDirsInFolder", &F::GetAllDirsInFolder, {"path"})
        .Static("GetDirsInFolder", &F::GetDirsInFolder, {"path"})
        .Static("GetDirectoryChildren", &F::GetDirectoryChildren, {"path"})
        .Static("GetLength", [](Text path) { return F::GetLength(S(path)); }, {"path"})
        .Static("GetBytesByString", [](Text info) { return F::GetBytesByString(S(info)); },
                {"info"})
        .Static("GetStringByBytes",
                [](Bytes bytes) {
                    // Same conversion as in WriteAllBytes: nil reaches GetStringByBytes as a null
                    // pointer, an empty Lua string as a pointer to an empty vector. The copy has
                    // to stay in a named local so that it outlives the call below.
                    auto buffer = Copy(bytes);
                    return F::GetStringByBytes(buffer ? &*buffer : nullptr);
                },
                {"bytes"})
        .Static("GetFileLastWriteTime", &F::GetFileLastWriteTime, {"filePath"})
        .Static("GetFolderLastWriteTime", &F::GetFolderLastWriteTime, {"filePath"});
}

}  // namespace rk
