#pragma once
// JSON that comes from outside the program (files, downloads, stored settings, the SDK scenario)
// is parsed through here. Nesting deeper than kMaxJsonDepth is refused before any value is built:
// copying, printing and comparing a value recurse once per level, so a crafted file would
// overflow the stack later, far from the parse.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace rk::engine {

inline constexpr int kMaxJsonDepth = 256;

// A message when `text` nests arrays and objects deeper than maxDepth levels, else "" (also for
// text that is no JSON at all: the parse reports that).
std::string JsonDepthError(std::string_view text, int maxDepth = kMaxJsonDepth);

// The document, or nothing with `error` (when given) set to why: too deep, or the parser's
// message.
template <class Json = nlohmann::json>
std::optional<Json> ParseOutsideJson(std::string_view text, std::string* error = nullptr) {
    std::string deep = JsonDepthError(text);
    if (!deep.empty()) {
        if (error) *error = std::move(deep);
        return std::nullopt;
    }
    try {
        return Json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

}  // namespace rk::engine
