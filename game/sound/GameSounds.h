#pragma once
// The game's sounds, made by code when first heard, and the one place that plays them: the countdown,
// the player's steps, jumps, landings, hits and falls, hearts, coins, the dial, the finish and
// result jingles and the menu music. The saved "sfxindex" (0 = on) mutes them all.
//
// Other parts of the game play a sound by name: GameSounds::Play("win"). Names: see kNames.
#include <array>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"

namespace engine {
class Rigidbody;
}
class PlayerController;

class GameSounds : public engine::Component {
public:
    static constexpr std::array<const char*, 15> kNames = {
        "beep", "go", "step", "step2", "jump", "land", "hit", "fall", "heart",
        "coin", "dial", "finish", "win", "lose", "menu_music",
    };
    // Distance run between two footsteps.
    static constexpr float kStrideLength = 0.55f;
    static constexpr float kMusicVolume = 0.35f;

    static inline engine::Ref<GameSounds> Instance;

    // Adds every sound of kNames (again) to the open audio; each is synthesised when first heard.
    static void MakeSounds();
    // A named sound at a volume, unless sound is off or the name is unknown (no voice then).
    static engine::VoiceHandle Play(const std::string& name, float volume = 1.0f);
    // Sound on unless the saved "sfxindex" says otherwise; read at start and on every menu visit.
    static bool SoundOn();
    // Saves "sfxindex" (0 on, 1 off); off stops what plays.
    static void SetSoundOn(bool on);
    static void RefreshSoundSetting();

    // The countdown's pictures: a beep for each number, "go" for the last.
    static void CountDownStep(int index, int count);
    // The player's runner went down: a hit (pushed) or a fall.
    static void PlayerFailed(const engine::Vector3& force);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void FollowPlayer();
    void FollowMenuMusic();
    void FollowFinishScreen();

    engine::VoiceHandle music_;
    int goldToken_ = 0;
    int finishToken_ = 0;
    int lastGold_ = -1;
    int lastHealth_ = 0;
    bool wasOnMenu_ = false;
    // The player's runner as last seen.
    bool playerWasActive_ = false;
    bool playerWasFinished_ = false;
    bool launched_ = false;  // off the ground (swing, trampoline, ramp flight)
    engine::Ref<PlayerController> bodyOf_;
    engine::Ref<const engine::Rigidbody> playerBody_;
    int lastStage_ = -1;
    float lastDistance_ = 0;
    float stride_ = 0;
    int stepCount_ = 0;
    // The finish screen's dial.
    bool dialWasSwinging_ = false;
};
