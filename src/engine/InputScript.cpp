/*
 * Reads a text of input events, each tied to a frame number, and plays them into an Input. Parse
 * makes one Event from each line that isn't blank or only a comment, then sorts them by frame; the
 * first bad line throws invalid_argument with its line number. QueueFor walks the sorted list with
 * m_next, which it only moves forward, so frames must be asked for in rising order, each before
 * Input applies its queue.
 */
#include "engine/InputScript.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string>

namespace rk::engine {

namespace {

// The words are views into the caller's text and must not outlive it. Counting '\r' as a blank
// lets files with CRLF line ends parse.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

template <class T>
bool ParseNumber(std::string_view s, T& out) {
    // The whole word must be used up: "12x" reads 12 but stops early and fails, as does a number
    // too large for T.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

InputScript InputScript::Parse(std::string_view text) {
    InputScript script;
    int lineNo = 0;
    size_t pos = 0;
    // The last line needs no newline: end becomes text.size(), so pos passes it and the loop ends.
    // For "a\n" a second, empty line is seen and skipped.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        // Cut before splitting, so a comment may follow an event on its line.
        if (size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        auto w = Words(line);
        if (w.empty()) continue;
        // Throws every time, so the code after a check may rely on it, as w[1] and *key do.
        auto fail = [&](const std::string& why) {
            throw std::invalid_argument("line " + std::to_string(lineNo) + ": " + why);
        };
        Event e{};
        if (!ParseNumber(w[0], e.frame) || e.frame < 1) fail("a frame number from 1 comes first");
        if (w.size() < 2) fail("an event (key-down, key-up, pointer, button) follows the frame");
        std::string_view ev = w[1];
        if (ev == "key-down" || ev == "key-up") {
            if (w.size() != 3) fail(std::string(ev) + " takes one key name");
            auto key = KeyCodeFromName(w[2]);
            if (!key) fail("unknown key '" + std::string(w[2]) + "'");
            e.kind = ev == "key-down" ? Kind::KeyDown : Kind::KeyUp;
            e.key = *key;
        } else if (ev == "pointer") {
            if (w.size() != 4 || !ParseNumber(w[2], e.position.x) ||
                !ParseNumber(w[3], e.position.y))
                fail("pointer takes two numbers, x and y");
            e.kind = Kind::Pointer;
        } else if (ev == "button") {
            // The word count is tested first, which keeps w[2] and w[3] in range.
            if (w.size() != 4 || !ParseNumber(w[2], e.button) || e.button < 0 || e.button > 2 ||
                (w[3] != "down" && w[3] != "up"))
                fail("button takes a button number 0 to 2 and down or up");
            e.kind = w[3] == "down" ? Kind::ButtonDown : Kind::ButtonUp;
        } else {
            fail("unknown event '" + std::string(ev) + "'");
        }
        script.m_events.push_back(e);
    }
    // Lines may come in any frame order. The sort must be stable so that a press and release on
    // the same frame keep their order in the text.
    std::stable_sort(script.m_events.begin(), script.m_events.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    return script;
}

// With events at frames 3, 5 and 8, a first call for frame 5 drops the one at 3, queues the one at
// 5 and leaves m_next at 8.
void InputScript::QueueFor(long long frame, Input& input) {
    while (m_next < m_events.size() && m_events[m_next].frame <= frame) {
        const Event& e = m_events[m_next++];
        if (e.frame < frame) continue;  // a frame that was skipped: too late to apply
        switch (e.kind) {
            case Kind::KeyDown:
                input.QueueKeyDown(e.key);
                break;
            case Kind::KeyUp:
                input.QueueKeyUp(e.key);
                break;
            case Kind::Pointer:
                input.QueuePointer(e.position);
                break;
            case Kind::ButtonDown:
                input.QueuePointerButton(e.button, true);
                break;
            case Kind::ButtonUp:
                input.QueuePointerButton(e.button, false);
                break;
        }
    }
}

}  // namespace rk::engine
