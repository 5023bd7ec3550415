/*
 * Measures how deep a JSON text nests without building a value: a SAX handler keeps a running
 * depth, and a callback that returns false stops the parser. JsonDepthError runs the handler and
 * reports only its depth flag, so malformed text gives the same empty result as a good document.
 */
#include "engine/JsonInput.h"

namespace rk::engine {

namespace {

// Counts open arrays and objects; stops the scan at the first level past the limit.
class DepthScan : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit DepthScan(int maxDepth) : m_max(maxDepth) {}
    bool tooDeep = false;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return Open(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(); }
    bool end_array() override { return Close(); }
    // Stops at a syntax error with tooDeep still false.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    bool Open() {
        // With a limit of 256, level 256 passes and level 257 ends the parse.
        if (++m_depth > m_max) {
            tooDeep = true;
            return false;
        }
        return true;
    }
    bool Close() {
        --m_depth;
        return true;
    }

    int m_max;
    int m_depth = 0;
};

}  // namespace

std::string JsonDepthError(std::string_view text, int maxDepth) {
    DepthScan scan(maxDepth);
    // The result is ignored because false can mean too deep or malformed; tooDeep tells them
    // apart.
    nlohmann::json::sax_parse(text, &scan);
    if (!scan.tooDeep) return {};
    return "nested deeper than " + std::to_string(maxDepth) + " levels";
}

}  // namespace rk::engine
