/*
 * Checks that ParseOutsideJson gives a value for documents up to kMaxJsonDepth levels deep, and
 * for deeper or malformed ones gives none and reports why. Two helpers build texts of a chosen
 * depth, and a table runs each text through the default and the ordered JSON type.
 */
#include "engine/JsonInput.h"

#include <gtest/gtest.h>

#include <string>

namespace rk::engine {
namespace {

// A depth of 3 gives [[[]]], so the innermost empty array counts as a level.
std::string Arrays(int depth) {
    return std::string(static_cast<size_t>(depth), '[') +
           std::string(static_cast<size_t>(depth), ']');
}
// A depth of 2 gives {"a":{"a":1}}; the number is needed to complete the innermost member and adds
// no level.
std::string Objects(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "{\"a\":";
    s += "1";
    s += std::string(static_cast<size_t>(depth), '}');
    return s;
}

struct DepthCase {
    std::string text;
    bool parses;
    const char* why;  // part of the error when it does not
};

// Regression: documents nested 100,000 levels deep were parsed whole and overflowed the stack
// later, when the value was copied.
TEST(JsonInput, DocumentsDeeperThanTheLimitAreRefusedBeforeAValueIsBuilt) {
    const DepthCase cases[] = {
        {Arrays(kMaxJsonDepth), true, ""},
        {Objects(kMaxJsonDepth), true, ""},
        {Arrays(kMaxJsonDepth + 1), false, "nested deeper than 256 levels"},
        {Objects(kMaxJsonDepth + 1), false, "nested deeper than 256 levels"},
        {Arrays(100000), false, "nested deeper than 256 levels"},
        {"[" + Arrays(100000), false, "nested deeper than 256 levels"},  // and unterminated
        {"{\"a\": [1, 2", false, "parse error"},
        {"", false, "parse error"},
        {"{\"k\": \"v\"}", true, ""},
    };
    for (const DepthCase& c : cases) {
        // The longest texts run to 200,000 characters, so only the start goes into the trace.
        SCOPED_TRACE(c.text.substr(0, 40));
        std::string why;
        auto doc = ParseOutsideJson(c.text, &why);
        EXPECT_EQ(doc.has_value(), c.parses) << why;
        if (!c.parses) {
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
        auto ordered = ParseOutsideJson<nlohmann::ordered_json>(c.text);
        EXPECT_EQ(ordered.has_value(), c.parses);
    }
}

}  // namespace
}  // namespace rk::engine
