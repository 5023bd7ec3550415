// Script surface of the file utilities and the writable file stream they write to. Buffer reads
// return the value and the advanced cursor: `text, cursor = FileUtils.GetBufferString(buf, c)`.
#include <optional>
#include <span>
#include <string>
#include <tuple>

#include "engine/assets/TextAsset.h"
#include "io/FileStream.h"
#include "io/FileUtils.h"
#include "io/ZipUtil.h"
#include "io/io_glue.h"
#include "script/Callback.h"
#include "script/ManagerClass.h"

namespace rk {

namespace {
using namespace io_glue;
using U = FileUtils;
// A nil stream from a script stays a null pointer, so it is WriteInt or WriteString that decides
// what to do with it. The result is borrowed from the FileStream and must not be kept beyond it.
std::ostream* StreamOf(FileStream* fs) {
    return fs ? &fs->Stream() : nullptr;
}
}  // namespace

// Functions that return a tuple give the script several results, in tuple order. The names in
// braces are the script-side argument names and are not uniform: UnZip calls its archive
// "zipFile", DecompressZip "_zipFile".
void RegisterFileUtils(script::Registry& reg) {
    // Scripts own the stream through a shared_ptr. IsOpen has no setter, so the state changes only
    // through the object's own methods, such as Close.
    reg.Class<FileStream>("FileStream", script::ObjectKind::Plain)
        .Constructor(
            [](const std::string& path, std::optional<bool> append) {
                // Leaving out append, or passing nil, counts as false.
                return std::make_shared<FileStream>(path, append.value_or(false));
            },
            {"path", "append"})
        .Method("Write", [](FileStream& fs, std::span<const uint8_t> b) { fs.Write(b); }, {"bytes"})
        .Method("Flush", &FileStream::Flush)
        .Method("Close", &FileStream::Close)
        .Property("IsOpen", &FileStream::IsOpen);

    reg.StaticClass("FileUtils")
        .Static("GetMD5HashFromFile", [](Text p) { return U::GetMD5HashFromFile(S(p)); },
                {"filePath"})
        .Static("GetStringMD5", [](Text s) { return U::GetStringMD5(S(s)); }, {"myString"})
        .Static("CheckFileMD5Equal",
                [](Text zipPath, Text md5) { return U::CheckFileMD5Equal(S(zipPath), S(md5)); },
                {"zipPath", "md5"})
        .Static("GetFileLength", [](Text p) { return U::GetFileLength(S(p)); }, {"filePath"})
        .Static("GetFileSize", [](Text p) { return U::GetFileSize(S(p)); }, {"filePath"})
        .Static("GetBufferString",
                [](Bytes buffer, int32_t length) -> std::tuple<Text, int32_t> {
                    // A nil buffer is not an error: the text comes back as nil and the cursor
                    // unchanged, so a script can tell it from an empty string that was really
                    // read.
                    if (!buffer) return {std::nullopt, length};
                    // The cursor goes in by reference and is moved by the call, so it is put into
                    // the result only afterwards.
                    std::string text = U::GetBufferString(*buffer, length);
                    return {std::move(text), length};
                },
                {"buffer", "length"})
        .Static("GetBufferInt",
                [](Bytes buffer, int32_t length) -> std::tuple<int32_t, int32_t> {
                    // Here a nil buffer yields 0, which a stored zero would yield too; the
                    // unchanged cursor is the only sign left to the script.
                    if (!buffer) return {0, length};
                    // Reads are chained by feeding the second result back in: `a, c =
                    // GetBufferInt(buf, 0)`, then `b, c = GetBufferInt(buf, c)`. Dropping the
                    // returned cursor would read the same place again.
                    int32_t v = U::GetBufferInt(*buffer, length);
                    return {v, length};
                },
                {"buffer", "length"})
        .Static("WriteInt", [](FileStream* fs, int32_t data) { U::WriteInt(StreamOf(fs), data); },
                {"fileStream", "data"})
        .Static("WriteString",
                [](FileStream* fs, const std::string& data) { U::WriteString(StreamOf(fs), data); },
                {"fileStream", "data"})
        .Static("CopyFromSaToPD",
                [](Text fromPath, Text toPath) { U::CopyFromSaToPD(S(fromPath), S(toPath)); },
                {"fromPath", "toPath"})
        .Static("GetPdAesBytes",
                [](Text key, Text path) { return U::GetPdAesBytes(S(key), S(path)); },
                {"key", "path"})
        .Static("GetPdAesString",
                [](Text key, Text path) { return U::GetPdAesString(S(key), S(path)); },
                {"key", "path"})
        .Static("GetSaAesString",
                [](Text key, Text path) { return U::GetSaAesString(S(key), S(path)); },
                {"key", "path"})
        .Static("UnZip",
                [](Text zipFile, Text outFolder, script::OnCallBackII progressGetter,
                   script::OnCallBackString onError, script::OnCallBackBoolString callback,
                   Text password) {
                    // Nothing is returned to the script here, in contrast to DecompressZip; the
                    // three callbacks are how it hears about the unpack. A nil password becomes an
                    // empty one.
                    U::UnZip(S(zipFile), S(outFolder), progressGetter, onError, callback,
                             S(password));
                },
                {"zipFile", "outFolder", "progressGetter", "onError", "callback", "password"})
        .Static("DecompressZip",
                [](Text zipFile, Text outFolder, Text password) {
                    return U::DecompressZip(S(zipFile), S(outFolder), S(password));
                },
                {"_zipFile", "outFolder", "password"})
        .Static("CompressZip",
                [](Text fromDirPath, Text targetZIPPath, int32_t level, Text password) {
                    return U::CompressZip(S(fromDirPath), S(targetZIPPath), level, S(password));
                },
                {"fromDirPath", "targetZIPPath", "level", "password"})
        .Static("UnZipAbort", [] { U::UnZipAbort(); })
        .Static("GetAesStringByTextAsset", &U::GetAesStringByTextAsset, {"asset"});

    // The zip helpers behind the unpack. Unzip(zipFile, directory) and a job check entry names
    // like the FileUtils operations do; errors are raised.
    using Job = ZipUtil::ThreadUnZip;
    // Constructing the object from a script already queues the extraction, because Create is the
    // only way to make a job. Failures of the job are not raised in the script: it polls ExecExit
    // and then looks at UnZipException. When showing progress, read UnZipCount before AllZipCount,
    // so that a count above 0 comes with its total.
    reg.Class<Job>("ThreadUnZip", script::ObjectKind::Plain)
        .Constructor(
            [](Text zipFile, Text directory, Text password) {
                return Job::Create(S(zipFile), S(directory), S(password));
            },
            {"zipFile", "directory", "password"})
        .Property("ExecExit", &Job::ExecExit)
        .Property("UnZipCount", &Job::UnZipCount)
        .Property("AllZipCount", &Job::AllZipCount)
        .Property("UnZipException",
                  [](const Job& job) -> std::optional<std::string> {
                      // An exception_ptr means nothing to Lua, so the error is handed over as its
                      // message. Nil stands for both "still running" and "ended without error"; it
                      // means success only once ExecExit is true.
                      std::exception_ptr error = job.UnZipException();
                      if (!error) return std::nullopt;
                      return ZipUtil::Message(error);
                  })
        .Method("Abort", &Job::Abort);

    // The two Unzip forms differ in more than their argument count: one argument is the archive's
    // content and returns the first entry's text, two arguments are paths and return nothing. The
    // unzip property has no setter, and its getter returns a shared_ptr copy, so a job a script
    // holds stays alive after a newer one replaces it.
    reg.StaticClass("ZipUtil")
        .Static("Unzip",
                [](Bytes buffer) {
                    // Nil is treated as an archive of zero bytes, so the outcome is the one Unzip
                    // gives for empty input.
                    return ZipUtil::Unzip(buffer.value_or(std::span<const uint8_t>()));
                },
                {"buffer"})
        .Static("Unzip",
                [](Text zipFile, Text directory) { ZipUtil::Unzip(S(zipFile), S(directory)); },
                {"zipFile", "directory"})
        .Static("Abort", &ZipUtil::Abort)
        .StaticProperty("unzip", [] { return ZipUtil::unzip; });
}

}  // namespace rk
