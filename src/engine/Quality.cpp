/*
 * Keeps a list of level names and a current index inside it; replacing three names by one moves
 * level 2 to 0.
 */
#include "engine/Quality.h"

#include <algorithm>

namespace rk::engine {

Quality::Quality() : m_names{"Low", "Medium", "High"}, m_level(2) {}

bool Quality::SetLevel(int level) {
    if (level < 0 || level >= Count()) return false;
    m_level = level;
    return true;
}

bool Quality::SetNames(std::vector<std::string> names) {
    if (names.empty()) return false;
    m_names = std::move(names);
    m_level = std::clamp(m_level, 0, Count() - 1);
    return true;
}

}  // namespace rk::engine
