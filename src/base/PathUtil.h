#pragma once
// Small path-string operations for code and scripts. All static and pure (GetFolderParentFolder
// also reads the working directory). An absent text is std::nullopt.
//
// Separator rule: on this host only "/" separates path parts. The operations that convert
// (Replace, the found cases of the Remove*/Get*Path searches, GetFolderName,
// GetFolderParentFolder) turn every backslash into "/" in their result; the others treat a
// backslash as an ordinary file-name character and return it unchanged.
#include <optional>
#include <string>

namespace rk {

class PathUtil {
public:
    using Text = std::optional<std::string>;

    // s with every backslash turned into "/"; absent for an absent or empty s.
    static Text Replace(const Text& s);

    // The part after the last marker and the one separator character after it ("" when the
    // marker ends the text). Absent for an absent or empty fullPath. Searches are case-sensitive.
    static Text RemoveResourcePath(const Text& fullPath);  // "Resources" when not found
    static Text RemoveresourcePath(const Text& fullPath);  // "resources" when not found
    // subName when not found; absent when either argument is absent or empty.
    static Text GetPathBySubstring(const Text& fullPath, const Text& subName);
    static Text RemoveWorkAssetsPath(const Text& fullPath);  // fullPath when not found
    // fullPath when subName is not found (an absent or empty subName is never found).
    static Text RemovePath(const Text& fullPath, const Text& subName);
    // From the last "appdata" on, the word included; fullPath when not found.
    static Text GetAppdataPath(const Text& fullPath);
    // From the first "Assets" on, the word included; fullPath when not found.
    static Text GetAssetPath(const Text& fullPath);

    // After converting backslashes, the part after the last "/" (the whole text when none);
    // absent for an absent or empty folderPath.
    static Text GetFolderName(const Text& folderPath);

    // Directory part, with repeated "/" collapsed: "a/b/c" -> "a/b", "c" -> "",
    // "/c" -> "/", "a//b" -> "a", "a/b/" -> "a/b"; absent for an absent or empty path or "/".
    static Text GetFilesParentFolder(const Text& filePath);
    // Absolute, normalised path of the parent directory ("/" separators); absent for an absent
    // or empty path and for the root.
    static Text GetFolderParentFolder(const Text& filePath);
    // After the last "/" ("" for a path ending in "/"); absent for absent.
    static Text GetFileName(const Text& filePath);
    // GetFileName without its last "." and what follows; absent for absent.
    static Text GetFileNameWithoutExtension(const Text& filePath);
    // ".ext" of the file name in ASCII lower case; "" when the name has no "." or ends with one;
    // absent for absent.
    static Text GetFileExtension(const Text& path);
    // Everything before the last "." anywhere in path (folder names included); path when it has
    // no "."; absent for absent.
    static Text RemoveFileExtension(const Text& path);
};

}  // namespace rk
