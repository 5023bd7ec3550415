#pragma once
// Absolute URIs: parsing and the normal form scripts read back.
#include <string>
#include <string_view>

namespace rk {

// A parsed absolute URI. Scheme and host are lower-cased; path, query and fragment are escaped as
// in AbsoluteUri. Query keeps its leading "?" and Fragment its "#", each empty when missing. Port
// is the written port, else the scheme's default (http/ws 80, https/wss 443, ftp 21), else -1.
struct Uri {
    std::string OriginalString;
    std::string Scheme;
    std::string UserInfo;
    std::string Host;
    int Port = -1;
    bool IsDefaultPort = true;
    std::string AbsolutePath;  // "/" for an empty path after an authority
    std::string Query;
    std::string Fragment;
    // scheme://[userinfo@]host[:port unless default]path?query#fragment, with spaces, control
    // and non-ASCII bytes of path, query and fragment percent-encoded.
    std::string AbsoluteUri;
    std::string PathAndQuery() const { return AbsolutePath + Query; }

    // Throws std::invalid_argument naming the text and what is wrong with it.
    static Uri Parse(std::string_view text);
    // The default port of a scheme (lower case), or -1.
    static int DefaultPort(std::string_view scheme);
};

}  // namespace rk
