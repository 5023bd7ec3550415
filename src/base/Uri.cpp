/*
 * Splits an absolute address into its parts and puts them together again in a normal form. Parse
 * works on views of the trimmed text, taking off the scheme, then the authority, then the fragment
 * and query, until the path remains. The scheme comes first because the host check and the default
 * port depend on it. Bad input leaves through BadUri as an exception, so a caller does not get a
 * partly filled Uri.
 */
#include "base/Uri.h"

#include <cctype>
#include <stdexcept>

#include "engine/AsciiCase.h"

namespace rk {

namespace {

[[noreturn]] void BadUri(std::string_view text, const std::string& why) {
    throw std::invalid_argument("GetSystemUri: invalid URI '" + std::string(text) + "': " + why);
}

// Spaces, control characters, non-ASCII bytes and a few unsafe marks are escaped; an existing
// escape ("%41") is left as written.
std::string Escape(std::string_view s) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        // The unsigned value is needed for the range tests and the table index, since a plain char
        // may be negative for bytes from 0x80 up. A two-byte UTF-8 letter becomes two escapes,
        // such as "%C3%A9".
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
            c == '`' || c == '{' || c == '}' || c == '|') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

// Non-ASCII bytes are accepted and stay unescaped in the host. A ':' is refused, so an address
// with several colons needs the bracket form.
bool IsHostChar(char ch) {
    auto c = static_cast<unsigned char>(ch);
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '%' || c >= 0x80;
}

int ParsePort(std::string_view text, std::string_view port) {
    // The length limit keeps value at 99999 or less, so the sum below cannot overflow. It counts
    // leading zeros: "00080" is 80, but "000080" is rejected.
    if (port.size() > 5) BadUri(text, "invalid port '" + std::string(port) + "'");
    int value = 0;
    for (char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            BadUri(text, "invalid port '" + std::string(port) + "'");
        value = value * 10 + (c - '0');
    }
    if (value > 65535) BadUri(text, "port " + std::string(port) + " is out of range");
    return value;
}

}  // namespace

int Uri::DefaultPort(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return -1;
}

Uri Uri::Parse(std::string_view original) {
    std::string_view text = original;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (text.empty()) BadUri(original, "the text is empty");

    Uri uri;
    uri.OriginalString = std::string(original);

    // The scheme's colon must come before any "/", "?" or "#"; in "a/b:c" it belongs to the path,
    // so the text counts as relative.
    size_t colon = text.find(':');
    size_t firstEnd = text.find_first_of("/?#");
    if (colon == std::string_view::npos || colon == 0 ||
        (firstEnd != std::string_view::npos && firstEnd < colon))
        BadUri(original, "no scheme (a relative or malformed address)");
    std::string_view scheme = text.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme[0])))
        BadUri(original, "the scheme must start with a letter");
    for (char c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            BadUri(original, "invalid character in the scheme");
    }
    // Lower-cased before use, because the "file" test and DefaultPort compare with lower-case
    // names.
    uri.Scheme = engine::AsciiLower(scheme);
    std::string_view rest = text.substr(colon + 1);

    // Without "//", as in "mailto:a@b", what follows the colon is path, query and fragment, and
    // the host stays empty.
    bool hasAuthority = rest.substr(0, 2) == "//";
    if (hasAuthority) {
        rest.remove_prefix(2);
        size_t end = rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);

        // Splits at the last '@', so the user info may itself contain one: "u@v@h" gives "u@v" and
        // host "h".
        if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
            uri.UserInfo = std::string(authority.substr(0, at));
            authority.remove_prefix(at + 1);
        }
        std::string_view host = authority;
        std::string_view port;
        bool hasPort = false;
        // Inside brackets colons are part of the address: "[::1]:8080" gives host "[::1]" and port
        // "8080".
        if (!authority.empty() && authority.front() == '[') {
            size_t close = authority.find(']');
            if (close == std::string_view::npos) BadUri(original, "unclosed '[' in the host");
            host = authority.substr(0, close + 1);
            std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after.front() != ':') BadUri(original, "unexpected text after the host");
                port = after.substr(1);
                hasPort = true;
            }
            // host holds at least the two brackets here, so size() - 2 cannot wrap below zero.
            for (char c : host.substr(1, host.size() - 2)) {
                if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                    BadUri(original, "invalid address in '[...]'");
            }
        } else {
            if (size_t pc = authority.rfind(':'); pc != std::string_view::npos) {
                host = authority.substr(0, pc);
                port = authority.substr(pc + 1);
                hasPort = true;
            }
            for (char c : host) {
                if (!IsHostChar(c))
                    BadUri(original, std::string("invalid character '") + c + "' in the host");
            }
        }
        if (host.empty() && uri.Scheme != "file") BadUri(original, "no host");
        uri.Host = engine::AsciiLower(host);
        int defaultPort = DefaultPort(uri.Scheme);
        if (hasPort && !port.empty()) {
            uri.Port = ParsePort(original, port);
            uri.IsDefaultPort = uri.Port == defaultPort;
        } else {
            // IsDefaultPort stays true here even when the scheme has no default, which keeps ":-1"
            // out of AbsoluteUri.
            uri.Port = defaultPort;
        }
    } else {
        uri.Port = DefaultPort(uri.Scheme);
    }

    // The fragment must go before the search for '?', since a '?' after '#' belongs to the
    // fragment: "p#a?b" has no query.
    size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        uri.Fragment = Escape(rest.substr(hash));
        rest = rest.substr(0, hash);
    }
    size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        uri.Query = Escape(rest.substr(question));
        rest = rest.substr(0, question);
    }
    uri.AbsolutePath = Escape(rest);
    if (hasAuthority && uri.AbsolutePath.empty()) uri.AbsolutePath = "/";

    uri.AbsoluteUri = uri.Scheme + ":";
    if (hasAuthority) {
        uri.AbsoluteUri += "//";
        if (!uri.UserInfo.empty()) uri.AbsoluteUri += uri.UserInfo + "@";
        uri.AbsoluteUri += uri.Host;
        if (!uri.IsDefaultPort) uri.AbsoluteUri += ":" + std::to_string(uri.Port);
    }
    uri.AbsoluteUri += uri.AbsolutePath + uri.Query + uri.Fragment;
    return uri;
}

}  // namespace rk
