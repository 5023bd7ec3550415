#pragma once
// Quality levels: an ordered list of level names and the current level. Owned by the Engine:
// Engine::Current().GetQuality(). What a level changes is up to the renderer. Main thread only.
#include <string>
#include <vector>

namespace rk::engine {

class Quality {
public:
    // Low, Medium, High; the highest is current.
    Quality();

    const std::vector<std::string>& Names() const { return m_names; }
    int Count() const { return static_cast<int>(m_names.size()); }
    int Level() const { return m_level; }
    // False (nothing changes) for a level outside 0 .. Count() - 1.
    bool SetLevel(int level);
    // Replaces the list (as a project's settings would); the current level is clamped into it.
    // An empty list is refused (false): there is always one level.
    bool SetNames(std::vector<std::string> names);

private:
    std::vector<std::string> m_names;
    int m_level = 0;
};

}  // namespace rk::engine
