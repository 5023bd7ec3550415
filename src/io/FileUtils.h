#pragma once
// File utilities beside the file store: MD5 digests of files (streamed) and texts, file sizes
// under three failure conventions, the length-prefixed buffer encoding, and copying a file out
// of the package data folder. All static. GetStringMD5 shares one hash object and one text
// builder under a lock; everything else allocates its own and may run on any thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace rk::engine {
class TextAsset;
}

namespace rk {

class FileUtils {
public:
    // Digest texts are 32 lower-case hexadecimal digits.
    // None for an empty path or no file there; an unreadable file logs
    // "GetMD5HashFromFile() fail,error:..." and gives none.
    static std::optional<std::string> GetMD5HashFromFile(const std::string& filePath);
    // "" for an empty text (not the digest of "").
    static std::string GetStringMD5(const std::string& myString);
    // Case-insensitive comparison; a mismatch logs "xxx md5 not right 1=...  2==...".
    static bool CheckFileMD5Equal(const std::string& zipPath, const std::string& md5);

    // Empty path 0; missing file -1; any other error -1.
    static int64_t GetFileLength(const std::string& filePath);
    // Empty path 0; missing file 0; other errors throw "GetFileSize() fail,error:...".
    static int64_t GetFileSize(const std::string& filePath);

    // Buffer encoding: a signed 32-bit little-endian integer; a text as its byte count N in
    // that form, then N bytes of UTF-8 (ill-formed sequences read as U+FFFD).
    // A null buffer gives none / 0 and leaves the cursor alone. A read past the end throws
    // std::out_of_range; a negative or too large N throws after the cursor moved past N only.
    static std::optional<std::string> GetBufferString(const std::vector<uint8_t>* buffer,
                                                      int32_t& cursor);
    static int32_t GetBufferInt(const std::vector<uint8_t>* buffer, int32_t& cursor);
    // The same over a view of the bytes.
    static std::string GetBufferString(std::span<const uint8_t> buffer, int32_t& cursor);
    static int32_t GetBufferInt(std::span<const uint8_t> buffer, int32_t& cursor);
    // A null stream does nothing; a stream that fails throws std::runtime_error.
    static void WriteInt(std::ostream* fileStream, int32_t data);
    static void WriteString(std::ostream* fileStream, const std::string& data);

    // Copies a package data file to `toPath` when FileManager.ReadStreamingAssets reads it with
    // state true (the target folder must exist); nothing otherwise.
    static void CopyFromSaToPD(const std::string& fromPath, const std::string& toPath);

    // Encrypted-file readers (key text, path): none for an empty key or path or a failed read;
    // otherwise the file decrypted with AESManager. Cipher errors (wrong key, damaged data) reach
    // the caller as CipherError. The Sa form reads through ReadStreamingAssets.
    static std::optional<std::vector<uint8_t>> GetPdAesBytes(const std::string& key,
                                                             const std::string& path);
    static std::optional<std::string> GetPdAesString(const std::string& key,
                                                     const std::string& path);
    static std::optional<std::string> GetSaAesString(const std::string& key,
                                                     const std::string& path);
    // A loaded text asset's bytes decrypted with the script package key KVPackageManagerEX::KEY;
    // none for no asset or one without bytes.
    static std::optional<std::string> GetAesStringByTextAsset(
        const std::shared_ptr<engine::TextAsset>& asset);
};

}  // namespace rk
