// Script surface of the sound manager.
#include "audio/SoundManager.h"
#include "script/ManagerClass.h"

namespace rk {

// Binds SoundManager to the script registry in one chained expression, pairing each script-visible
// name with a member pointer. The script names are separate string literals: "_soundRoot" reaches
// the member soundRoot, so renaming the C++ member leaves scripts untouched, while editing the
// literal changes what they must write. The play methods take their name lists from the four
// vectors below, and the other methods spell theirs inline or pass none.
void RegisterSoundManager(script::Registry& reg) {
    using T = SoundManager;
    // One list serves both PlayBGM and PlayBGM2, so an edit here changes both registrations.
    const std::vector<std::string> music{"clip",  "volume",   "loop",
                                         "delay", "callBack", "preSoundID"};
    // The same six names in the same order as in music, with "group" added last; PlayBGMByMixer
    // and PlayBGM2ByMixer share it.
    const std::vector<std::string> musicMixer{"clip",     "volume",     "loop", "delay",
                                              "callBack", "preSoundID", "group"};
    // Differs from music only in its first name, "audioClip" instead of "clip", so the two lists
    // cannot be merged without changing a registered name.
    const std::vector<std::string> effect{"audioClip", "volume",   "loop",
                                          "delay",     "callBack", "preSoundID"};
    // The effect names with "group" last, following the same pattern as musicMixer.
    const std::vector<std::string> effectMixer{"audioClip", "volume",     "loop", "delay",
                                               "callBack",  "preSoundID", "group"};
    ManagerClass<T>(reg, "SoundManager")
        .Constant("BG_AudioSourceIndex", T::BG_AudioSourceIndex)
        .Property("_soundRoot", &T::soundRoot)
        .Property("_bgm", &T::bgm)
        .Property("_bgm2", &T::bgm2)
        .Property("isMuteSound", &T::IsMuteSound)
        .Method("OnInit", &T::OnInit)
        .Method("PlayBGM", &T::PlayBGM, music)
        .Method("PlayBGMByMixer", &T::PlayBGMByMixer, musicMixer)
        .Method("PlayBGM2", &T::PlayBGM2, music)
        .Method("PlayBGM2ByMixer", &T::PlayBGM2ByMixer, musicMixer)
        .Method("PauseBGM", &T::PauseBGM, {"index"})
        .Method("ResumeBGM", &T::ResumeBGM, {"index"})
        .Method("StopBGM", &T::StopBGM, {"index"})
        .Method("PauseBGM2", &T::PauseBGM2, {"index"})
        .Method("ResumeBGM2", &T::ResumeBGM2, {"index"})
        .Method("StopBGM2", &T::StopBGM2, {"index"})
        .Method("IsBGMPlaying", &T::IsBGMPlaying, {"index"})
        .Method("IsBGM2Playing", &T::IsBGM2Playing, {"index"})
        .Method("TweenVolumeBGM", &T::TweenVolumeBGM, {"from", "to", "dur", "callBack"})
        .Method("PreGetSoundID", &T::PreGetSoundID)
        .Method("PlaySound", &T::PlaySound, effect)
        .Method("PlaySoundByMixer", &T::PlaySoundByMixer, effectMixer)
        .Method("StopSound", &T::StopSound, {"soundId"})
        .Method("PauseSound", &T::PauseSound, {"soundId"})
        .Method("ResumeSound", &T::ResumeSound, {"soundId"})
        .Method("PauseAllSound", &T::PauseAllSound)
        .Method("ResumeAllSound", &T::ResumeAllSound)
        .Method("StopAllSound", &T::StopAllSound)
        .Method("IsPlaying", &T::IsPlaying, {"soundId"})
        .Method("MuteAll", &T::MuteAll, {"mute", "includeBGM"})
        .Method("MuteBGM", &T::MuteBGM, {"mute"})
        .Method("SetBGMVolume", &T::SetBGMVolume, {"volume"})
        .Method("GetBGMVolume", &T::GetBGMVolume)
        .Method("GetCurrentBGMVolume", &T::GetCurrentBGMVolume)
        .Method("SetAllSoundVolume", &T::SetAllSoundVolume, {"volume"})
        .Method("GetSoundVolume", &T::GetSoundVolume, {"soundId"})
        .Method("SetSoundVolumeById", &T::SetSoundVolumeById, {"soundId", "volume"})
        .Method("Dispose", &T::Dispose);
}

}  // namespace rk
