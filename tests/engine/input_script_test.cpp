/*
 * Runs text scripts of timed input events through the engine and checks that each event shows in
 * the frame it names, and that bad lines are refused with a message that starts with the line
 * number. Parse turns the text into a script, QueueFor hands one frame's events to Input, and the
 * Frame call after it applies them.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/InputScript.h"

namespace rk::engine {
namespace {

TEST(InputScript, EventsReachTheirFrameOnly) {
    Engine engine;
    // Frame 3 is listed before frame 2, so the events need not be sorted. Comments and the empty
    // line are not counted: four events remain.
    auto script = InputScript::Parse(
        "# back key on frame 2, released on 3\n"
        "3 key-up Escape\n"
        "2 key-down Escape\n"
        "2 pointer 10.5 20\n"
        "\n"
        "4 button 0 down   # a touch\n");
    EXPECT_EQ(script.Size(), 4u);
    Input& in = engine.GetInput();
    bool downSeen[5] = {};
    for (long long f = 1; f <= 4; ++f) {
        // Must come before Frame, which applies what is queued.
        script.QueueFor(f, in);
        engine.Frame();
        downSeen[f] = in.GetKeyDown(KeyCode::Escape);
        if (f == 2) {
            EXPECT_FLOAT_EQ(in.MousePosition().x, 10.5f);
            EXPECT_FLOAT_EQ(in.MousePosition().y, 20.0f);
        }
        if (f == 3) {
            EXPECT_TRUE(in.GetKeyUp(KeyCode::Escape));
        }
    }
    EXPECT_FALSE(downSeen[1]);
    EXPECT_TRUE(downSeen[2]);
    EXPECT_FALSE(downSeen[3]);
    EXPECT_TRUE(in.GetMouseButtonDown(0));
}

TEST(InputScript, BadLinesNameTheLineAndTheFault) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"x key-down Escape", "line 1: a frame number from 1 comes first"},
        {"0 key-down Escape", "line 1: a frame number from 1 comes first"},
        {"\n\n2 key-down Esc", "line 3: unknown key 'Esc'"},
        {"2 key-down", "line 1: key-down takes one key name"},
        {"2 pointer 1", "line 1: pointer takes two numbers"},
        {"2 button 5 down", "line 1: button takes a button number 0 to 2"},
        {"2 jump", "line 1: unknown event 'jump'"},
        {"2", "line 1: an event"},
    };
    for (const Case& c : cases) {
        try {
            InputScript::Parse(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::invalid_argument& e) {
            // rfind from position 0 can only match at the start, so this is a prefix test and the
            // message may go on after the expected part.
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
        }
    }
}

}  // namespace
}  // namespace rk::engine
