/*
 * Cuts and rewrites path strings by plain text search, without checking that a path exists. The
 * marker searches share AfterLast, and each caller supplies its own fallback for a marker that is
 * not found. The parent-folder calls share DirectoryNameEnd, and the file-name calls build on
 * GetFileName. Absent input is tested before the text is used, so std::nullopt passes through a
 * chain of calls.
 */
#include "base/PathUtil.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace rk {

namespace {

bool IsEmpty(const PathUtil::Text& t) {
    return !t || t->empty();
}

std::string Slashed(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// Text after the last marker plus one character, or nullopt when the marker is absent.
std::optional<std::string> AfterLast(const std::string& text, std::string_view marker) {
    // rfind finds an empty marker at the end of the text, so without this check it would count as
    // found.
    if (marker.empty()) return std::nullopt;
    size_t at = text.rfind(marker);
    if (at == std::string::npos) return std::nullopt;
    // The character after the marker is skipped whatever it is: in "a/Resources/b.png" the marker
    // is at 2, so the result starts at 2 + 9 + 1 = 12, "b.png". The min covers a marker that ends
    // the text, where substr would otherwise start past the end and throw.
    size_t from = std::min(text.size(), at + marker.size() + 1);
    return Slashed(text.substr(from));
}

size_t DirectoryNameEnd(std::string_view path) {
    // End of the directory part: back over the last name, then over the separators before it,
    // never into the root ("/" or nothing). npos when there is no directory part.
    size_t rootLength = (!path.empty() && path[0] == '/') ? 1 : 0;
    size_t end = path.size();
    if (end <= rootLength) return std::string::npos;
    // The decrement sits in the condition, so the loop stops with end on the separator itself. For
    // "a//b" it stops at 2 and the next loop moves to 1, leaving "a"; for "c" it runs down to 0,
    // an empty directory part rather than none.
    while (end > rootLength && path[--end] != '/') {
    }
    while (end > rootLength && path[end - 1] == '/') --end;
    return end;
}

std::string CollapseSlashes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '/' || out.empty() || out.back() != '/') out.push_back(c);
    return out;
}

}  // namespace

PathUtil::Text PathUtil::Replace(const Text& s) {
    if (IsEmpty(s)) return std::nullopt;
    return Slashed(*s);
}

PathUtil::Text PathUtil::RemoveResourcePath(const Text& fullPath) {
    if (IsEmpty(fullPath)) return std::nullopt;
    return AfterLast(*fullPath, "Resources").value_or("Resources");
}

PathUtil::Text PathUtil::RemoveresourcePath(const Text& fullPath) {
    if (IsEmpty(fullPath)) return std::nullopt;
    return AfterLast(*fullPath, "resources").value_or("resources");
}

PathUtil::Text PathUtil::GetPathBySubstring(const Text& fullPath, const Text& subName) {
    if (IsEmpty(fullPath) || IsEmpty(subName)) return std::nullopt;
    // Only a found match goes through Slashed; the fallback is returned as given, backslashes
    // included.
    return AfterLast(*fullPath, *subName).value_or(*subName);
}

PathUtil::Text PathUtil::RemoveWorkAssetsPath(const Text& fullPath) {
    if (IsEmpty(fullPath)) return std::nullopt;
    return AfterLast(*fullPath, "workassets").value_or(*fullPath);
}

PathUtil::Text PathUtil::RemovePath(const Text& fullPath, const Text& subName) {
    if (IsEmpty(fullPath)) return std::nullopt;
    if (IsEmpty(subName)) return fullPath;
    return AfterLast(*fullPath, *subName).value_or(*fullPath);
}

PathUtil::Text PathUtil::GetAppdataPath(const Text& fullPath) {
    if (IsEmpty(fullPath)) return std::nullopt;
    size_t at = fullPath->rfind("appdata");
    if (at == std::string::npos) return fullPath;
    return Slashed(fullPath->substr(at));
}

PathUtil::Text PathUtil::GetAssetPath(const Text& fullPath) {
    if (IsEmpty(fullPath)) return std::nullopt;
    // Takes the first match, unlike the other searches: "x/Assets/y/Assets/z" gives
    // "Assets/y/Assets/z".
    size_t at = fullPath->find("Assets");
    if (at == std::string::npos) return fullPath;
    return Slashed(fullPath->substr(at));
}

PathUtil::Text PathUtil::GetFolderName(const Text& folderPath) {
    if (IsEmpty(folderPath)) return std::nullopt;
    // Converting before the search lets a backslash count as a separator here. A path that ends in
    // a separator gives "".
    std::string s = Slashed(*folderPath);
    size_t at = s.rfind('/');
    return at == std::string::npos ? s : s.substr(at + 1);
}

PathUtil::Text PathUtil::GetFilesParentFolder(const Text& filePath) {
    if (IsEmpty(filePath)) return std::nullopt;
    size_t end = DirectoryNameEnd(*filePath);
    if (end == std::string::npos) return std::nullopt;
    return CollapseSlashes(std::string_view(*filePath).substr(0, end));
}

PathUtil::Text PathUtil::GetFolderParentFolder(const Text& filePath) {
    if (IsEmpty(filePath)) return std::nullopt;
    std::error_code ec;
    // Puts the working directory in front of a relative path. With the error_code overload a
    // failed lookup becomes an absent result instead of a filesystem exception.
    std::filesystem::path full = std::filesystem::absolute(*filePath, ec);
    if (ec) return std::nullopt;
    // Normalise first (".." resolved), then take the directory part.
    Text parent = GetFilesParentFolder(full.lexically_normal().string());
    if (!parent) return std::nullopt;
    // Converts only after the parent was cut, so a backslash inside a name does not act as a
    // separator for the cut.
    return Slashed(*parent);
}

PathUtil::Text PathUtil::GetFileName(const Text& filePath) {
    // Tests for absent only: an empty path is valid here and gives an empty name.
    if (!filePath) return std::nullopt;
    size_t at = filePath->rfind('/');
    return at == std::string::npos ? *filePath : filePath->substr(at + 1);
}

PathUtil::Text PathUtil::GetFileNameWithoutExtension(const Text& filePath) {
    Text name = GetFileName(filePath);
    if (!name) return std::nullopt;
    // Only the last extension goes: "a.tar.gz" gives "a.tar", and ".profile" gives "".
    size_t dot = name->rfind('.');
    return dot == std::string::npos ? *name : name->substr(0, dot);
}

PathUtil::Text PathUtil::GetFileExtension(const Text& path) {
    if (!path) return std::nullopt;
    // The dereference needs the check above, as GetFileName is absent only for an absent path.
    std::string name = *GetFileName(path);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return std::string();
    std::string ext = name.substr(dot);
    // The explicit A-Z range keeps the result independent of the locale and leaves non-ASCII bytes
    // unchanged.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return ext;
}

PathUtil::Text PathUtil::RemoveFileExtension(const Text& path) {
    if (!path) return std::nullopt;
    size_t dot = path->rfind('.');
    return dot == std::string::npos ? *path : path->substr(0, dot);
}

}  // namespace rk
