// reelpack: builds and inspects script packages, packed data files, encrypted files and bundle
// files with the
// framework's own format and cipher code. Every output is written to a temporary file beside the
// target and renamed over it, so a failed run never leaves a half-written file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "assets/KVPackageManagerEX.h"
#include "assets/PackageFormat.h"
#include "base/AESManager.h"
#include "base/Rijndael256.h"
#include "engine/WholeFile.h"
#include "engine/assets/Bundle.h"
#include "engine/assets/BundleFormat.h"
#include "engine/assets/TextAsset.h"
#include "engine/render/Png.h"
#include "engine/render/Texture.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Runs one subcommand per call: it packs scripts, data entries or assets, encrypts or decrypts a
// file, or lists what a packed file holds. main finds the command in the help table and hands the
// remaining arguments to its handler, which splits them with Parse, reads its input and builds the
// result. Output goes through AtomicFile, so the target changes only at Commit. Handlers report
// trouble by throwing Usage or Failure, and main turns these into a message and an exit code. Key
// texts come from the arguments or from the environment variable named here.
constexpr const char* kKeyEnv = "REELKIT_SCRIPTKEY";

// A failure of the run: printed as "reelpack: error: ...", exit 1.
struct Failure {
    std::string message;
};
// Bad command-line use: printed with a hint to --help, exit 2.
struct Usage {
    std::string message;
};

const char* kMainHelp =
    "usage: reelpack COMMAND ...\n"
    "\n"
    "commands:\n"
    "  scripts DIR OUT [--key TEXT]      pack the .lua files under DIR into a script package\n"
    "  data OUT --sign FILE --sign-info FILE --info FILE [options]\n"
    "                                    build a packed data file from its entries\n"
    "  encrypt KEYTEXT IN OUT            encrypt a whole file\n"
    "  decrypt KEYTEXT IN OUT            decrypt a whole file\n"
    "  bundle DIR OUT                    pack the files under DIR into a bundle file\n"
    "  list FILE [--as KIND] [--key TEXT]\n"
    "                                    show what a script package, packed data file or bundle\n"
    "                                    file holds\n"
    "\n"
    "`reelpack COMMAND --help` describes one command. A key text of \"-\" (or a missing --key)\n"
    "is taken from the REELKIT_SCRIPTKEY environment variable.\n";

// Doubles as the list of known commands: main rejects a name that has no entry here. A new command
// needs an entry here and a branch in main, since the dispatch there ends in CmdList for a name it
// does not test.
const std::map<std::string, const char*> kHelp = {
    {"scripts",
     "usage: reelpack scripts DIR OUT [--key TEXT]\n"
     "\n"
     "Packs every .lua file below DIR into the script package OUT. Each file is encrypted on its\n"
     "own with the key text; its module name is its path relative to DIR without \".lua\",\n"
     "lower-cased, with \"/\" turned into \".\" (AppLogic/AppMain.lua -> applogic.appmain).\n"
     "Entries are written in name order. Two files with the same module name are an error.\n"
     "\n"
     "  --key TEXT   the key text (default: the REELKIT_SCRIPTKEY environment variable)\n"},
    {"data",
     "usage: reelpack data OUT --sign FILE --sign-info FILE --info FILE [options]\n"
     "\n"
     "Builds a packed data file. The bytes of each FILE are stored unchanged (encrypt them first\n"
     "where the reader expects them encrypted).\n"
     "\n"
     "  --sign FILE               entry 3, unpacked to <data folder>/<sign>\n"
     "  --sign-info FILE          entry 4, unpacked to <data folder>/<sign>.info\n"
     "  --info FILE               entry 5, unpacked to <data folder>/info.info\n"
     "  --sound-dir DIR           the sound section: every regular file directly in DIR, unpacked\n"
     "                            to <data folder>/un_pack_sound/<file name>\n"
     "  --sound-text TEXT         the section's text (read and ignored; default empty)\n"
     "  --sound-value N           the section's integer (read and ignored; default 0)\n"
     "  --unpack-info FILE        entry 7, unpacked to <root data folder>/unpack_info.info\n"
     "  --unpack-data FILE        entry 8, to <root data folder>/unpack_data (needs "
     "--unpack-info)\n"
     "  --unpack-data-info FILE   entry 9, to <root data folder>/unpack_data_info.info\n"
     "                            (needs --unpack-info)\n"
     "  --with-version            the layout read by UnPackByteDataWithVersion: no sound section,\n"
     "                            entries 8 and 9 without flags (both or neither)\n"
     "  --lead TEXT               a leading text (twice at most; read and ignored; default "
     "empty)\n"},
    {"encrypt",
     "usage: reelpack encrypt KEYTEXT IN OUT\n"
     "\n"
     "Encrypts the whole file IN with the key text (\"-\": from REELKIT_SCRIPTKEY) into OUT.\n"},
    {"decrypt",
     "usage: reelpack decrypt KEYTEXT IN OUT\n"
     "\n"
     "Decrypts the whole file IN with the key text (\"-\": from REELKIT_SCRIPTKEY) into OUT.\n"
     "A wrong key or damaged data is an error and writes nothing.\n"},
    {"bundle",
     "usage: reelpack bundle DIR OUT\n"
     "\n"
     "Packs every file below DIR (hidden files and folders left out) into the bundle file OUT,\n"
     "after the 17-byte prefix the asset loader skips (docs/bundle-format.md). Each asset is\n"
     "named by its path relative to DIR with \"/\" between folders, in name order. By extension:\n"
     "  .png                      image (must decode), loads as a texture\n"
     "  .manifest                 dependency manifest (JSON {\"bundles\": {NAME: [DEP, ...]}})\n"
     "  .txt .json .xml .csv .lua .md .yaml .yml .html\n"
     "                            text, loads as a text asset\n"
     "  anything else             raw bytes, loads as a text asset\n"
     "Two names that differ only in case are an error.\n"},
    {"list",
     "usage: reelpack list FILE [--as scripts|data|data-with-version|bundle] [--key TEXT]\n"
     "\n"
     "Shows the entries of a script package, packed data file or bundle file with their sizes.\n"
     "The kind is detected (a bundle by its data after the 17-byte prefix, the others by the\n"
     "layout that covers the file exactly) unless --as names it. Every bundle asset is loaded\n"
     "to check it. With --key (or REELKIT_SCRIPTKEY set), script entries are also decrypted and\n"
     "their plain sizes shown.\n"},
};

bool IsHelp(const std::string& a) {
    return a == "--help" || a == "-h";
}

// Turns a system error into a Failure that names the path. Other exceptions pass through to main's
// last handler.
Bytes ReadFile(const fs::path& path) {
    try {
        return rk::engine::ReadWholeFile(path.string());
    } catch (const std::system_error& e) {
        throw Failure{"cannot read " + path.string() + ": " + e.code().message()};
    }
}

// Temporary file in the target's folder, then rename: the target is either the old file or the
// complete new one. Dropped without Commit, the temporary file goes.
class AtomicFile {
public:
    explicit AtomicFile(const fs::path& target) : m_target(target) {
        // A bare file name has an empty parent path, which stands for the current folder.
        const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) throw Failure{"no such folder: " + dir.string()};
        // For out/a.pak this gives out/.a.pak.tmp-XXXXXX. mkstemp replaces the X's in place, so
        // m_tmp then holds the real name. Staying in the target's folder keeps both names on one
        // file system, which rename needs.
        m_tmp = (dir / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
        m_fd = ::mkstemp(m_tmp.data());
        // Throwing from the constructor skips the destructor, which is right here because no file
        // was created.
        if (m_fd < 0)
            throw Failure{"cannot create a file in " + dir.string() + ": " + std::strerror(errno)};
    }
    // Also runs while a Failure unwinds the caller, so an abandoned run closes and removes its
    // temporary file. After a commit the temporary name no longer exists and is left alone.
    ~AtomicFile() {
        if (m_fd >= 0) ::close(m_fd);
        if (!m_committed) ::unlink(m_tmp.c_str());
    }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // write may accept fewer bytes than asked, so the loop goes on from where it stopped. An
    // interrupted call is repeated. A result of 0 is treated as an I/O error, as retrying it could
    // loop for ever.
    void Write(const uint8_t* data, size_t size) {
        size_t done = 0;
        while (done < size) {
            ssize_t n = ::write(m_fd, data + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) Fail(n < 0 ? errno : EIO);
            done += static_cast<size_t>(n);
        }
    }
    // The order matters: the data is flushed to disk and the descriptor closed before the rename,
    // so a late write error is seen while the old target is still in place. Call it once, after
    // the last Write.
    void Commit() {
        if (::fsync(m_fd) != 0) Fail(errno);
        int fd = m_fd;
        // Cleared before closing, so that the destructor does not close the same number again when
        // close reports an error.
        m_fd = -1;
        if (::close(fd) != 0) Fail(errno);
        std::error_code ec;
        // mkstemp creates the file readable by its owner alone. This gives it ordinary permissions
        // before it becomes visible under the target name. An error here does not stop the commit.
        fs::permissions(m_tmp, fs::perms(0644), ec);
        if (::rename(m_tmp.c_str(), m_target.c_str()) != 0) Fail(errno);
        // Set last: a failure in any earlier step leaves it false, and the destructor then removes
        // the temporary file.
        m_committed = true;
    }

private:
    [[noreturn]] void Fail(int e) {
        throw Failure{"cannot write " + m_target.string() + ": " + std::strerror(e)};
    }
    fs::path m_target;
    std::string m_tmp;
    int m_fd = -1;
    bool m_committed = false;
};

// For data already complete in memory. Callers build the bytes in the argument, so an error while
// building them comes before a temporary file exists.
void WriteAtomically(const fs::path& target, const Bytes& data) {
    AtomicFile out(target);
    out.Write(data.data(), data.size());
    out.Commit();
}

// A missing key and "-" both lead to the environment variable. An empty text is refused instead of
// falling back to it, so a script that expands an unset variable into --key does not silently use
// another key.
std::string KeyFrom(const std::optional<std::string>& given) {
    if (given && *given != "-") {
        if (given->empty()) throw Usage{"the key text is empty"};
        return *given;
    }
    const char* env = std::getenv(kKeyEnv);
    if (!env || !*env) throw Usage{std::string("no key text: give --key TEXT or set ") + kKeyEnv};
    return env;
}

// Options after the positional arguments: "--name value" pairs and bare flags.
struct Args {
    std::vector<std::string> positional;
    // Repeats are kept here and judged later: One() refuses them, while CmdData accepts two --lead
    // values.
    std::multimap<std::string, std::string> values;
    std::vector<std::string> flags;

    // Gives nullopt for an absent option and throws Usage for a repeated one, so neither value
    // wins unnoticed.
    std::optional<std::string> One(const std::string& name) const {
        if (values.count(name) > 1) throw Usage{name + " given more than once"};
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    bool Flag(const std::string& name) const {
        return std::find(flags.begin(), flags.end(), name) != flags.end();
    }
};

// Sorts the arguments into three groups, with options allowed before, between or after the
// positional ones. For example, {"--key", "k", "in", "out"} gives one value and two positionals.
// An option missing from both lists is a usage error, so each command passes exactly the names it
// knows.
Args Parse(const std::vector<std::string>& argv, const std::vector<std::string>& valueOptions,
           const std::vector<std::string>& flagOptions) {
    Args a;
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& s = argv[i];
        // The length test lets a bare "--" through as a positional argument. A single "-" is
        // positional too, which is how encrypt and decrypt receive it as their key text.
        if (s.size() > 2 && s.rfind("--", 0) == 0) {
            if (std::find(valueOptions.begin(), valueOptions.end(), s) != valueOptions.end()) {
                if (i + 1 >= argv.size()) throw Usage{s + " needs a value"};
                // The next argument is taken as the value whatever it looks like, even when it
                // starts with dashes.
                a.values.emplace(s, argv[++i]);
            } else if (std::find(flagOptions.begin(), flagOptions.end(), s) != flagOptions.end()) {
                a.flags.push_back(s);
            } else {
                throw Usage{"unknown option " + s};
            }
        } else {
            a.positional.push_back(s);
        }
    }
    return a;
}

void ExpectPositional(const Args& a, size_t n, const char* what) {
    if (a.positional.size() != n)
        throw Usage{std::string("expected ") + what + ", got " +
                    std::to_string(a.positional.size()) + " argument(s)"};
}

// The path must end in the four characters ".lua", which CmdScripts has checked. Only ASCII
// letters are lower-cased, independent of the locale. Dots already in a name stay, so a/b.lua and
// a.b.lua both become a.b, and CmdScripts reports that as a clash.
std::string ModuleName(const fs::path& relative) {
    std::string s = relative.generic_string();
    s.resize(s.size() - 4);  // ".lua"
    for (char& c : s) {
        if (c == '/')
            c = '.';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

int CmdScripts(const std::vector<std::string>& argv) {
    Args a = Parse(argv, {"--key"}, {});
    ExpectPositional(a, 2, "DIR OUT");
    const fs::path dir = a.positional[0], out = a.positional[1];
    const std::string key = KeyFrom(a.One("--key"));
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw Failure{"not a folder: " + dir.string()};

    // The map gives the name order of the package and finds duplicates: emplace leaves the first
    // file in place, so the error can name both.
    std::map<std::string, fs::path> modules;
    // An error while walking ends the loop through ec and is reported after it, so a folder that
    // was listed only in part is not packed.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        const fs::path& p = it->path();
        // The extension is compared exactly: a file ending in ".LUA" is left out.
        if (!it->is_regular_file(ec) || p.extension() != ".lua") continue;
        const std::string name = ModuleName(fs::relative(p, dir));
        auto [pos, fresh] = modules.emplace(name, p);
        if (!fresh)
            throw Failure{"two files give the module " + name + ": " + pos->second.string() +
                          " and " + p.string()};
    }
    if (ec) throw Failure{"cannot list " + dir.string() + ": " + ec.message()};

    // Each file is read and encrypted before the output is started, so one unreadable script
    // leaves OUT untouched.
    std::vector<std::pair<std::string, Bytes>> encrypted;
    encrypted.reserve(modules.size());
    for (const auto& [name, path] : modules)
        encrypted.emplace_back(name, rk::AESManager::Encrypt(key, ReadFile(path)));
    std::vector<rk::ScriptPackageInput> entries;
    for (const auto& [name, bytes] : encrypted) entries.push_back({name, bytes});
    WriteAtomically(out, rk::WriteScriptPackage(entries));
    std::cout << "reelpack: " << out.string() << ": " << entries.size() << " scripts\n";
    return 0;
}

int CmdData(const std::vector<std::string>& argv) {
    Args a =
        Parse(argv,
              {"--sign", "--sign-info", "--info", "--sound-dir", "--sound-text", "--sound-value",
               "--unpack-info", "--unpack-data", "--unpack-data-info", "--lead"},
              {"--with-version"});
    ExpectPositional(a, 1, "OUT");
    const fs::path out = a.positional[0];
    const auto variant =
        a.Flag("--with-version") ? rk::PackedVariant::WithVersion : rk::PackedVariant::Plain;
    rk::PackedDataInput in;
    // A missing option is a usage error, while a file that cannot be read is a Failure from
    // ReadFile. The two therefore end with different exit codes.
    auto required = [&](const char* opt) {
        auto v = a.One(opt);
        if (!v) throw Usage{std::string(opt) + " FILE is required"};
        return ReadFile(*v);
    };
    // Absence stays distinct from an empty file: nullopt means the option was not given, while an
    // empty file gives an empty Bytes.
    auto optional = [&](const char* opt) -> std::optional<Bytes> {
        if (auto v = a.One(opt)) return ReadFile(*v);
        return std::nullopt;
    };
    in.sign = required("--sign");
    in.signInfo = required("--sign-info");
    in.info = required("--info");
    in.unpackInfo = optional("--unpack-info");
    in.unpackData = optional("--unpack-data");
    in.unpackDataInfo = optional("--unpack-data-info");
    // equal_range returns equal keys in the order they were inserted, so the first --lead on the
    // command line becomes lead1 and the second lead2.
    auto [lb, le] = a.values.equal_range("--lead");
    std::vector<std::string> leads;
    for (auto it = lb; it != le; ++it) leads.push_back(it->second);
    if (leads.size() > 2) throw Usage{"--lead given more than twice"};
    if (leads.size() > 0) in.lead1 = leads[0];
    if (leads.size() > 1) in.lead2 = leads[1];
    in.soundText = a.One("--sound-text").value_or("");
    if (auto v = a.One("--sound-value")) {
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an old value would
        // look like a failure.
        errno = 0;
        long n = std::strtol(v->c_str(), &end, 10);
        // Each test catches a different case: an empty text, leftover characters as in "12x", a
        // number too big for long, and one that fits a 64-bit long but not 32 bits, such as
        // 3000000000.
        if (v->empty() || *end || errno || n < INT32_MIN || n > INT32_MAX)
            throw Usage{"--sound-value needs a 32-bit integer, got " + *v};
        in.soundValue = static_cast<int32_t>(n);
    }
    // Takes only the files directly in the folder. in.sound is set even when the folder holds
    // none, which differs from not giving the option.
    if (auto dir = a.One("--sound-dir")) {
        std::error_code ec;
        if (!fs::is_directory(*dir, ec)) throw Failure{"not a folder: " + *dir};
        std::vector<rk::PackedFile> files;
        for (auto it = fs::directory_iterator(*dir, ec); !ec && it != fs::end(it); it.increment(ec))
            if (it->is_regular_file(ec))
                files.push_back({it->path().filename().string(), ReadFile(it->path())});
        if (ec) throw Failure{"cannot list " + *dir + ": " + ec.message()};
        // Directory order is unspecified. Sorting by name makes the same folder give the same file
        // each time.
        std::sort(files.begin(), files.end(),
                  [](const auto& x, const auto& y) { return x.name < y.name; });
        in.sound = std::move(files);
    } else if (a.One("--sound-text") || a.One("--sound-value")) {
        throw Usage{"--sound-text and --sound-value need --sound-dir"};
    }
    // WritePackedData runs before WriteAtomically opens anything, so a refused combination of
    // entries leaves OUT untouched. It counts as a usage error because the options decide which
    // entries are present.
    try {
        WriteAtomically(out, rk::WritePackedData(in, variant));
    } catch (const rk::PackageFormatError& e) {
        throw Usage{e.what()};
    }
    std::cout << "reelpack: " << out.string() << ": packed data file"
              << (variant == rk::PackedVariant::WithVersion ? " (with version)" : "") << "\n";
    return 0;
}

// The cipher works block by block, so a file goes through in slices: it is never held whole, and
// only the last slice carries the padding. The output appears only once it is complete.
int CmdCipher(const std::vector<std::string>& argv, bool encrypt) {
    Args a = Parse(argv, {}, {});
    ExpectPositional(a, 3, "KEYTEXT IN OUT");
    const std::string key = KeyFrom(a.positional[0]);
    const std::string& inPath = a.positional[1];
    int fd = ::open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Failure{"cannot read " + inPath + ": " + std::strerror(errno)};
    // Closes the input on each way out of the function, including the throws below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The size comes from the open descriptor, so it belongs to the very file that is read. Only
    // regular files are accepted, as the loop plans its slices from this size.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw Failure{"cannot read " + inPath + ": not a file"};
    uint64_t left = static_cast<uint64_t>(st.st_size);
    // Encrypted data is made of whole 32-byte blocks and holds at least one for the padding. A
    // length of 0 or 33 is refused before any output is created.
    if (!encrypt && (left == 0 || left % rk::AESManager::kBlockSize))
        throw Failure{inPath + ": AES data length " + std::to_string(left) +
                      " is not a positive multiple of 32"};
    // The cipher key is the leading kKeySize bytes of the digest text. Full slices use this cipher
    // directly, while the last one goes through AESManager with the key text, so both must derive
    // the same key or the end of the file would not match the rest.
    const std::string digest = rk::AESManager::KeyTextDigest(key);
    const rk::Rijndael256 cipher(std::span<const uint8_t, rk::Rijndael256::kKeySize>(
        reinterpret_cast<const uint8_t*>(digest.data()), rk::Rijndael256::kKeySize));
    // 1048576 bytes, or 32768 blocks of 32. A size that is not a multiple of the block would split
    // a block between two slices.
    constexpr size_t kSlice = 1 << 20;  // a whole number of blocks
    Bytes slice;
    // The spare block leaves room for the padding that EncryptInPlace appends to the last slice.
    slice.reserve(kSlice + rk::AESManager::kBlockSize);
    // Created once the input has passed its checks. IN and OUT may be the same path: reading goes
    // on through the open descriptor, and the name is replaced only at Commit.
    AtomicFile out(a.positional[2]);
    for (;;) {
        // The comparison includes equality, so a file of exactly 1 MiB is a single last slice, and
        // one of 2 MiB is a full slice and a last one. When decrypting, this keeps the padding
        // block in the last slice. The last slice is empty only for an empty file, which still
        // encrypts to a block of padding.
        const bool last = left <= kSlice;
        slice.resize(static_cast<size_t>(last ? left : kSlice));
        size_t have = 0;
        // read may return less than asked, so the slice is filled in steps. Reaching the end early
        // means the file is now shorter than the size taken at the start.
        while (have < slice.size()) {
            ssize_t n = ::read(fd, slice.data() + have, slice.size() - have);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw Failure{"cannot read " + inPath + ": " + std::strerror(errno)};
            if (n == 0) throw Failure{"cannot read " + inPath + ": it shrank while read"};
            have += static_cast<size_t>(n);
        }
        left -= have;
        // A slice before the last is exactly kSlice bytes, so the block count divides evenly. It
        // is transformed in place and its size does not change.
        if (!last) {
            if (encrypt)
                cipher.EncryptBlocks(slice.data(), slice.data(),
                                     have / rk::Rijndael256::kBlockSize);
            else
                cipher.DecryptBlocks(slice.data(), slice.data(),
                                     have / rk::Rijndael256::kBlockSize);
            out.Write(slice.data(), slice.size());
            continue;
        }
        // Tries to read one byte past the expected end. Anything but end of file stops the run, as
        // the padding would otherwise be placed in the middle of the data.
        uint8_t more = 0;
        if (::read(fd, &more, 1) != 0)
            throw Failure{"cannot read " + inPath + ": it grew while read"};
        // Padding is handled here alone, so a wrong key shows up at the last slice. Earlier slices
        // are already in the temporary file by then, and the throw makes AtomicFile drop it.
        try {
            if (encrypt)
                rk::AESManager::EncryptInPlace(key, slice);
            else
                rk::AESManager::DecryptInPlace(key, slice);
        } catch (const rk::CipherError& e) {
            throw Failure{inPath + ": " + e.what()};
        }
        out.Write(slice.data(), slice.size());
        break;
    }
    out.Commit();
    return 0;
}

// Names read from a file could otherwise break the listing's lines: a newline is shown as \x0a.
// Bytes from 0x80 up pass unchanged, which keeps UTF-8 names readable.
std::string Printable(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) {
            // Holds the backslash, the x, two hex digits and the closing NUL. c is unsigned, so
            // the number never needs more than two digits.
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Used to detect the kind of a file: the entries must end exactly at the file's end, and each must
// be a positive number of whole cipher blocks. The block test rejects other data that happens to
// parse as a package.
bool CoversExactly(const rk::ScriptPackageRead& r, size_t size) {
    if (r.error || r.end != size) return false;
    for (const auto& e : r.entries)
        if (e.length == 0 || e.length % rk::AESManager::kBlockSize) return false;
    return true;
}

// The same test for packed data, without the block rule, because these entries are stored as given
// and may have any length.
bool CoversExactly(const rk::PackedLayout& l) {
    return !l.error && l.end == l.totalLength;
}

// Prints the entries; with a key, the number of entries that do not decrypt.
size_t PrintScripts(const rk::ScriptPackageRead& r, const Bytes& data,
                    const std::optional<std::string>& key) {
    size_t undecryptable = 0;
    std::cout << "script package: " << r.entries.size() << " of " << r.count << " entries, "
              << data.size() << " bytes\n";
    for (const auto& e : r.entries) {
        std::cout << "  " << Printable(e.name) << "  " << e.length << " bytes";
        if (key) {
            // Caught for each entry, so one that does not decrypt is counted and the rest are
            // still listed.
            try {
                auto plain = rk::AESManager::Decrypt(*key, data, static_cast<int32_t>(e.offset),
                                                     static_cast<int32_t>(e.length));
                std::cout << " (" << plain.size() << " plain)";
            } catch (const rk::CipherError& err) {
                ++undecryptable;
                std::cout << " (does not decrypt: " << err.what() << ")";
            }
        }
        std::cout << "\n";
    }
    // Reached only with --as scripts, since detection demands that the entries cover the whole
    // file.
    if (r.end < data.size()) std::cout << "  (" << data.size() - r.end << " trailing bytes)\n";
    return undecryptable;
}

void PrintData(const rk::PackedLayout& l) {
    std::cout << "packed data file"
              << (l.variant == rk::PackedVariant::WithVersion ? " (with version)" : "") << ": "
              << l.totalLength << " bytes\n";
    for (const auto& item : l.items) {
        std::string target;
        // The first two targets are named after a sign that the file itself does not hold, so a
        // placeholder is shown. Sound names come from the file and go through Printable.
        switch (item.target) {
            case rk::PackedTarget::Sign:
                target = "<sign>";
                break;
            case rk::PackedTarget::SignInfo:
                target = "<sign>.info";
                break;
            case rk::PackedTarget::Sound:
                target = "un_pack_sound/" + Printable(item.name);
                break;
            default:
                target = std::string(rk::PackedTargetFile(item.target));
        }
        std::cout << "  " << target << "  " << item.length << " bytes";
        if (item.refused) std::cout << "  (" << *item.refused << ")";
        std::cout << "\n";
    }
    // An absent flag prints nothing. A flag that is present with a value other than 1 explains why
    // its entry or section is missing from the list.
    auto skipped = [](const std::optional<int32_t>& flag, const char* name) {
        if (flag && *flag != 1) std::cout << "  (" << name << " skipped: flag " << *flag << ")\n";
    };
    skipped(l.soundFlag, "sound section");
    skipped(l.unpackDataFlag, "unpack_data");
    skipped(l.unpackDataInfoFlag, "unpack_data_info.info");
    if (l.end < l.totalLength) std::cout << "  (" << l.totalLength - l.end << " trailing bytes)\n";
}

// The prefix reelpack writes in front of the bundle data: its bytes are never read back.
constexpr char kBundlePrefix[] = "reelkit bundle 1\n";
// The array has a closing NUL that is not written, hence the - 1. The remaining 17 characters must
// equal the offset at which the loader starts, or it would look for the bundle data in the wrong
// place.
static_assert(sizeof kBundlePrefix - 1 == rk::KVPackageManagerEX::bundleOffSize);

// The extension is folded first, so .PNG counts as .png. A name without an extension, or with one
// not listed, becomes raw bytes.
rk::engine::bundle::AssetType TypeFor(const fs::path& p) {
    std::string ext = rk::engine::bundle::FoldName(p.extension().string());
    using T = rk::engine::bundle::AssetType;
    if (ext == ".png") return T::Image;
    if (ext == ".manifest") return T::Manifest;
    for (const char* t : {".txt", ".json", ".xml", ".csv", ".lua", ".md", ".yaml", ".yml", ".html"})
        if (ext == t) return T::Text;
    return T::Bytes;
}

// Looks at each part of the path, so .git/config is hidden through its folder. The walk in
// CmdBundle still enters such folders, and each file found there is dropped by this test.
bool Hidden(const fs::path& relative) {
    for (const auto& part : relative)
        if (!part.empty() && part.string()[0] == '.') return true;
    return false;
}

int CmdBundle(const std::vector<std::string>& argv) {
    Args a = Parse(argv, {}, {});
    ExpectPositional(a, 2, "DIR OUT");
    const fs::path dir = a.positional[0], out = a.positional[1];
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw Failure{"not a folder: " + dir.string()};
    // Keyed by the path relative to DIR, which puts the assets in name order whatever order the
    // folder is read in.
    std::map<std::string, fs::path> files;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        // Named by where the file sits below DIR: resolving a linked file would name it after
        // its target (outside DIR, or another entry's name).
        fs::path rel = it->path().lexically_relative(dir);
        if (rel.empty() || Hidden(rel)) continue;
        bool regular = it->is_regular_file(ec);
        // An entry whose type cannot be read stops the run, so a bundle does not come out with an
        // asset quietly missing.
        if (ec) throw Failure{"cannot read " + it->path().string() + ": " + ec.message()};
        if (!regular) continue;
        // An earlier OUT kept inside DIR is not packed into the new one.
        if (fs::equivalent(it->path(), out, ec)) continue;
        // equivalent can report an error when OUT does not exist yet, as on a first run. That is
        // not a listing error, so the code is dropped.
        ec.clear();
        files.emplace(rel.generic_string(), it->path());
    }
    if (ec) throw Failure{"cannot list " + dir.string() + ": " + ec.message()};
    std::vector<rk::engine::bundle::Input> inputs;
    // Maps the folded name to the original one, so the error can show both spellings, such as
    // Logo.png and logo.png.
    std::map<std::string, std::string> folded;
    for (const auto& [name, path] : files) {
        auto [pos, fresh] = folded.emplace(rk::engine::bundle::FoldName(name), name);
        if (!fresh) throw Failure{"two files differ only in case: " + pos->second + " and " + name};
        rk::engine::bundle::Input in{name, TypeFor(path), ReadFile(path)};
        // Refuse at packing what would fail at loading.
        std::string why;
        if (!rk::engine::DecodeAsset(name, in.type, in.bytes, &why))
            throw Failure{path.string() + ": " + why};
        inputs.push_back(std::move(in));
    }
    // Copies the 17 prefix characters without the closing NUL.
    Bytes prefix(kBundlePrefix, kBundlePrefix + sizeof kBundlePrefix - 1);
    // Write is evaluated before the temporary file is created, so refused input leaves an existing
    // OUT as it was.
    try {
        WriteAtomically(out, rk::engine::bundle::Write(inputs, prefix));
    } catch (const std::invalid_argument& e) {
        throw Failure{e.what()};
    }
    std::cout << "reelpack: " << out.string() << ": bundle of " << inputs.size() << " assets\n";
    return 0;
}

// Whether the bundle magic sits right after the prefix.
bool LooksLikeBundle(const fs::path& path) {
    // A missing file, or one shorter than 21 bytes (17 of prefix and 4 of magic), makes the read
    // fail and gives false. CmdList then goes on to ReadFile, which reports a file that cannot be
    // opened.
    std::ifstream in(path, std::ios::binary);
    char buf[4] = {};
    in.seekg(rk::KVPackageManagerEX::bundleOffSize);
    return in.read(buf, 4) && std::memcmp(buf, rk::engine::bundle::kMagic, 4) == 0;
}

int ListBundle(const std::string& file) {
    // Shared by opening the source and opening the bundle. Only the step that failed leaves b
    // empty, so the message belongs to that step.
    std::string error;
    auto source = rk::engine::OpenByteSource(file, &error);
    std::shared_ptr<rk::engine::Bundle> b;
    if (source)
        b = rk::engine::Bundle::Open(std::move(source), file, rk::KVPackageManagerEX::bundleOffSize,
                                     &error);
    if (!b) throw Failure{file + ": " + error};
    auto names = b->GetAllAssetNames();
    std::cout << "bundle: " << names.size() << " assets\n";
    // Damaged assets are counted and the listing goes on, so one run shows them all. The throw at
    // the end still makes the command fail.
    int damaged = 0;
    for (const auto& name : names) {
        const auto* e = b->Find(name);
        std::cout << "  " << Printable(name) << "  " << rk::engine::bundle::TypeName(e->type)
                  << "  " << e->size << " bytes";
        // Loading decodes the asset, which finds damage that the name, type and size alone would
        // not show.
        auto asset = b->LoadAsset(name, &error);
        if (!asset) {
            ++damaged;
            std::cout << "  (" << error << ")";
        } else if (auto* tex = dynamic_cast<rk::engine::Texture*>(asset.get())) {
            std::cout << "  " << tex->width() << " x " << tex->height();
        }
        std::cout << "\n";
    }
    if (damaged)
        throw Failure{file + ": " + std::to_string(damaged) + " asset(s) cannot be loaded"};
    return 0;
}

int CmdList(const std::vector<std::string>& argv) {
    Args a = Parse(argv, {"--as", "--key"}, {});
    ExpectPositional(a, 1, "FILE");
    const std::optional<std::string> as = a.One("--as");
    // An empty optional does not equal any text, so the first test is false when --as is absent.
    // Detection tries a bundle first, before the whole file is read into memory.
    if (as == "bundle" || (!as && LooksLikeBundle(a.positional[0])))
        return ListBundle(a.positional[0]);
    const Bytes data = ReadFile(a.positional[0]);
    std::optional<std::string> key = a.One("--key");
    // An explicit "-" demands the variable and fails without it. With no --key at all the variable
    // is used if it is set, and otherwise the listing simply shows no plain sizes.
    if (key && *key == "-") key = KeyFrom(key);
    if (!key && std::getenv(kKeyEnv) && *std::getenv(kKeyEnv)) key = std::getenv(kKeyEnv);
    if (as && *as != "scripts" && *as != "data" && *as != "data-with-version")
        throw Usage{"--as takes scripts, data, data-with-version or bundle, got " + *as};

    // The file is read in each of the three layouts up front. The readers hand back their error
    // beside the entries they got, which serves both the detection and the final message.
    const auto scripts = rk::ReadScriptPackage(data);
    const auto plain = rk::ReadPackedData(data, rk::PackedVariant::Plain);
    const auto versioned = rk::ReadPackedData(data, rk::PackedVariant::WithVersion);
    // Called after printing, so a damaged file named with --as still shows the entries read before
    // the error, and the command then fails.
    auto report = [&](const std::optional<std::string>& error) {
        if (error) throw Failure{a.positional[0] + ": format error: " + *error};
        return 0;
    };
    if (as == "scripts" || (!as && CoversExactly(scripts, data.size()))) {
        const size_t undecryptable = PrintScripts(scripts, data, key);
        report(scripts.error);
        // Stays zero when no key was given, as PrintScripts then tries no decryption.
        if (undecryptable)
            throw Failure{a.positional[0] + ": " + std::to_string(undecryptable) + " entr" +
                          (undecryptable == 1 ? "y does" : "ies do") +
                          " not decrypt with the key given"};
        return 0;
    }
    // Tested before the layout with a version, so a file that both layouts cover exactly is listed
    // as plain.
    if (as == "data" || (!as && CoversExactly(plain))) {
        PrintData(plain);
        return report(plain.error);
    }
    if (as == "data-with-version" || (!as && CoversExactly(versioned))) {
        PrintData(versioned);
        return report(versioned.error);
    }
    // A layout that parsed without an error can still have been rejected for not covering the
    // file, which is what the replacement text says.
    std::string why = "as a script package: " + scripts.error.value_or("entries do not cover it") +
                      "; as a packed data file: " + plain.error.value_or("entries do not cover it");
    throw Failure{a.positional[0] + " is neither a script package nor a packed data file (" + why +
                  "); name the kind with --as to see what can be read"};
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help that was asked for goes to stdout with exit 0. A call without arguments gets the same
    // text on stderr with exit 2, so scripts see it as a mistake.
    if (args.empty() || IsHelp(args[0])) {
        (args.empty() ? std::cerr : std::cout) << kMainHelp;
        return args.empty() ? 2 : 0;
    }
    const std::string cmd = args[0];
    args.erase(args.begin());
    auto help = kHelp.find(cmd);
    if (help == kHelp.end()) {
        std::cerr << "reelpack: unknown command " << cmd << "\n\n" << kMainHelp;
        return 2;
    }
    // Accepts --help or -h anywhere after the command, even where an option's value would stand,
    // and before any argument is checked.
    if (std::any_of(args.begin(), args.end(), IsHelp)) {
        std::cout << help->second;
        return 0;
    }
    try {
        if (cmd == "scripts") return CmdScripts(args);
        if (cmd == "data") return CmdData(args);
        if (cmd == "encrypt") return CmdCipher(args, true);
        if (cmd == "decrypt") return CmdCipher(args, false);
        if (cmd == "bundle") return CmdBundle(args);
        // The lookup in kHelp has ruled out unknown names, so only "list" is left here.
        return CmdList(args);
    } catch (const Usage& u) {
        std::cerr << "reelpack " << cmd << ": " << u.message << "\n(see reelpack " << cmd
                  << " --help)\n";
        return 2;
    } catch (const Failure& f) {
        std::cerr << "reelpack " << cmd << ": error: " << f.message << "\n";
        return 1;
    } catch (const std::exception& e) {
        // Takes what the handlers did not translate, such as a lack of memory or a file system
        // error, and ends with the same exit code as a Failure.
        std::cerr << "reelpack " << cmd << ": error: " << e.what() << "\n";
        return 1;
    }
}
