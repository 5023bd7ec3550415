#pragma once
// A mixer group: a named bus that players route their output through, with its own volume and
// mute. Groups may nest; a player's gain is its own volume times that of every group up the
// chain. Plain objects shared by the players that use them and Lua's collector. Main thread only.
#include <memory>
#include <string>

namespace rk::engine {

class AudioMixerGroup {
public:
    explicit AudioMixerGroup(std::string name = "Master",
                             std::shared_ptr<AudioMixerGroup> parent = {})
        : m_name(std::move(name)), m_parent(std::move(parent)) {}

    const std::string& name() const { return m_name; }
    float volume() const { return m_volume; }
    void SetVolume(float v) { m_volume = v < 0 ? 0 : (v > 1 ? 1 : v); }
    bool mute() const { return m_mute; }
    void SetMute(bool m) { m_mute = m; }
    const std::shared_ptr<AudioMixerGroup>& parent() const { return m_parent; }

    // Volume times the parents' volumes; 0 when this group or a parent is muted.
    float Gain() const {
        float g = 1;
        for (const AudioMixerGroup* p = this; p; p = p->m_parent.get()) {
            if (p->m_mute) return 0;
            g *= p->m_volume;
        }
        return g;
    }

private:
    std::string m_name;
    std::shared_ptr<AudioMixerGroup> m_parent;
    float m_volume = 1;
    bool m_mute = false;
};

}  // namespace rk::engine
