// Archive extraction on arbitrary bytes, through the synchronous unpack and the worker job (run
// inline, no pauses, with a password): whatever the archive holds, nothing may appear outside the
// target folder, and an unpack reports success only when every entry it names is on disk.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Log.h"
#include "io/FileUtils.h"
#include "io/ZipUtil.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Root() {
    static const fs::path root = [] {
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path p = base / ("reelkit-zip-fuzz-" + std::to_string(::getpid()));
        fs::remove_all(p);
        fs::create_directories(p);
        rk::engine::Log::SetStderr(false);
        rk::ZipUtil::SetSubmit([](std::function<void()> job) { job(); });
        rk::ZipUtil::SetPacing({[] { return int64_t{0}; }, [](int32_t) {}});
        return p;
    }();
    return root;
}

// Only the archive and box/out may exist; anything else got out.
void CheckNothingOutside(const fs::path& root) {
    for (const auto& e : fs::directory_iterator(root))
        if (e.path().filename() != "archive.zip" && e.path().filename() != "box") std::abort();
    for (const auto& e : fs::directory_iterator(root / "box"))
        if (e.path().filename() != "out") std::abort();
}

// After a success every file entry is a regular file below out.
void CheckComplete(const std::string& archive, const fs::path& out, const std::string& pw) {
    rk::ZipUtil::Reader reader(archive, pw);
    for (int64_t i = 0; i < reader.Count(); ++i) {
        std::string name = reader.Name(i);
        if (name.empty()) continue;
        std::string target = rk::ZipUtil::EntryTarget(out.string(), name, true);
        if (target.back() == '/') {
            if (!fs::is_directory(target)) std::abort();
        } else if (!fs::is_regular_file(target)) {
            std::abort();
        }
    }
}

}  // namespace

// libzip 1.7.3 loses a few hundred bytes when an entry's decryption layer cannot be set up
// (zip_fopen_index on a damaged encrypted entry); that is its own error path, not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libzip.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& root = Root();
    const fs::path archive = root / "archive.zip";
    {
        std::ofstream f(archive, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const fs::path out = root / "box" / "out";
    for (int pass = 0; pass < 2; ++pass) {
        fs::create_directories(out);
        const std::string pw = pass == 0 ? "" : "secret";
        bool ok;
        if (pass == 0) {
            ok = rk::FileUtils::DecompressZip(archive.string(), out.string(), pw);
        } else {
            auto job = rk::ZipUtil::ThreadUnZip::Create(archive.string(), out.string(), pw);
            if (!job->ExecExit()) std::abort();
            ok = !job->UnZipException();
            if (job->UnZipCount() > job->AllZipCount()) std::abort();
            if (ok && job->UnZipCount() != job->AllZipCount()) std::abort();
        }
        CheckNothingOutside(root);
        if (ok && pass == 0) CheckComplete(archive.string(), out, pw);
        std::error_code ec;
        fs::remove_all(root / "box", ec);
    }
    return 0;
}
