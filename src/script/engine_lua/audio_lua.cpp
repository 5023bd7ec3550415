// Audio: clips, mixer groups, players and the listener. Clips and groups are plain shared
// objects; players and listeners are components reached through handles.
#include "engine/ComponentRegistry.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/AudioPlayer.h"
#include "script/EngineSurface.h"

namespace rk::script {

using engine::AudioClip;
using engine::AudioListener;
using engine::AudioMixerGroup;
using engine::AudioPlayer;
using ClipPtr = std::shared_ptr<AudioClip>;
using GroupPtr = std::shared_ptr<AudioMixerGroup>;

// Registers the player and listener as engine component types, then describes the audio classes to
// Lua. A script creates or decodes a clip, builds mixer groups, and hands both to an AudioPlayer,
// whose setters take them as shared pointers. Playback state is read through properties such as
// isPlaying and changed through methods such as Play and Stop.
void RegisterEngineAudio(Registry& reg) {
    engine::RegisterEngineComponentType<AudioPlayer>("AudioPlayer");
    engine::RegisterEngineComponentType<AudioListener>("AudioListener");

    // No constructor is registered, so a script makes a clip with Create or Decode. Of the
    // properties only name can be written; length, samples, channels and frequency have getters
    // alone.
    reg.Class<AudioClip>("AudioClip", ObjectKind::Plain)
        .Static("Create", &AudioClip::Create, {"name", "lengthSamples", "channels", "frequency"})
        .Static("Decode",
                [](std::string name, std::span<const uint8_t> bytes) {
                    // bytes is a span that owns nothing, so the storage behind it must last until
                    // Decode has finished with it. The name is the lambda's own copy and can be
                    // moved.
                    return AudioClip::Decode(std::move(name), bytes);
                },
                {"name", "bytes"})
        .Property(
            "name", [](const AudioClip& c) { return c.name(); },
            [](AudioClip& c, std::string n) { c.SetName(std::move(n)); })
        .Property("length", &AudioClip::length)
        .Property("samples", &AudioClip::samples)
        .Property("channels", &AudioClip::channels)
        .Property("frequency", &AudioClip::frequency);

    // The parent has a getter but no setter here. A parent must therefore exist before its child,
    // and groups linked through this constructor cannot form a loop.
    reg.Class<AudioMixerGroup>("AudioMixerGroup", ObjectKind::Plain)
        .Constructor(
            [](std::optional<std::string> name, std::optional<GroupPtr> parent) {
                // value_or replaces only a missing argument: no arguments give a group named
                // "Master" without a parent, while an empty name is kept as it is.
                return std::make_shared<AudioMixerGroup>(name.value_or("Master"),
                                                         parent.value_or(nullptr));
            },
            {"name", "parent"})
        .Property("name", [](const AudioMixerGroup& g) { return g.name(); })
        .Property("volume", &AudioMixerGroup::volume, &AudioMixerGroup::SetVolume)
        .Property("mute", &AudioMixerGroup::mute, &AudioMixerGroup::SetMute)
        .Property("parent", [](const AudioMixerGroup& g) { return g.parent(); });

    // loop and mute are bound straight to the members, while volume, time, clip and mixerGroup are
    // written through the player's setters.
    reg.Class<AudioPlayer>("AudioPlayer", ObjectKind::Handle)
        .Base<engine::Component>()
        .Property(
            "clip", [](const AudioPlayer& p) { return p.clip(); },
            [](AudioPlayer& p, ClipPtr c) { p.SetClip(std::move(c)); })
        .Field("loop", &AudioPlayer::loop)
        .Field("mute", &AudioPlayer::mute)
        .Property("volume", &AudioPlayer::volume, &AudioPlayer::SetVolume)
        .Property(
            "mixerGroup", [](const AudioPlayer& p) { return p.mixerGroup(); },
            [](AudioPlayer& p, GroupPtr g) { p.SetMixerGroup(std::move(g)); })
        .Property("isPlaying", &AudioPlayer::isPlaying)
        .Property("time", &AudioPlayer::time, &AudioPlayer::SetTime)
        .Method("Play", &AudioPlayer::Play)
        .Method("PlayAfter", &AudioPlayer::PlayAfter, {"delay"})
        .Method("Pause", &AudioPlayer::Pause)
        .Method("UnPause", &AudioPlayer::UnPause)
        .Method("Stop", &AudioPlayer::Stop);

    reg.Class<AudioListener>("AudioListener", ObjectKind::Handle)
        .Base<engine::Component>()
        .Field("volume", &AudioListener::volume)
        .Field("pause", &AudioListener::pause);
}

}  // namespace rk::script
