/*
 * Turns what happens in the game into sounds. Recipes of notes are registered with the audio
 * engine by name, and Play starts a voice by that name unless the shared gSoundOn flag is off. The
 * component mostly polls: each frame it compares the menu, the player and the finish screen with
 * what it saw the frame before and plays on the change, while coins and race results arrive
 * through events. Awake has to register the sounds before a name can be heard, and the handlers
 * added in Start are taken off again in OnDestroy.
 */
#include "game/sound/GameSounds.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/progression/GameManager.h"
#include "game/progression/PrefKeys.h"
#include "game/progression/SeasonManager.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/traversal/qo_Anim_Manager.h"
#include "game/ui/TLX_LevelCompletedUi.h"
#include "game/ui/TLX_UiManager.h"

namespace {

using engine::Envelope;
using engine::Note;
using engine::Wave;
using engine::Synth::Midi;

// Cached copy of the saved setting, so Play needs no preference lookup. It is static and outlives
// the component, which is why Awake sets it again.
bool gSoundOn = true;

Note Tone(Wave wave, float frequency, float start, float duration, float volume, Envelope env = {}) {
    Note n;
    n.wave = wave;
    n.frequency = frequency;
    n.start = start;
    n.duration = duration;
    n.volume = volume;
    n.envelope = env;
    return n;
}

Note Sweep(Wave wave, float from, float to, float start, float duration, float volume, Envelope env = {}) {
    Note n = Tone(wave, from, start, duration, volume, env);
    n.endFrequency = to;
    return n;
}

// Noise low-passed at `cutoff`, a quick hit that dies away.
Note Burst(float cutoff, float start, float duration, float volume, std::uint32_t seed) {
    // The second and fourth envelope values scale with the duration, so short and long bursts keep
    // the same shape: 0.14 s gives 0.056 and 0.07.
    Note n = Tone(Wave::Noise, cutoff, start, duration, volume, {0.002f, duration * 0.4f, 0.2f, duration * 0.5f});
    n.seed = seed;
    return n;
}

constexpr Envelope kPluck{0.004f, 0.08f, 0.45f, 0.06f};
constexpr Envelope kSoft{0.02f, 0.1f, 0.6f, 0.08f};

// A melody of MIDI notes, one every `step` seconds (a note of -1 rests).
void Line(std::vector<Note>& out, Wave wave, const std::vector<int>& notes, float start, float step, float length,
          float volume, Envelope env) {
    // The index sets the start time, so a rest still uses up its step: with a step of 0.13 the
    // note after a rest at index 4 starts at 0.65 s.
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (notes[i] >= 0) out.push_back(Tone(wave, Midi(notes[i]), start + step * static_cast<float>(i), length, volume, env));
}

// A light loop of four bars at 112 beats a minute: bass, chords in eighths, a pentatonic tune.
// Every note ends inside the loop, so it wraps without a click.
std::vector<Note> MenuMusic() {
    std::vector<Note> n;
    // A beat lasts about 0.536 s and an eighth 0.268 s, so the sixteen beats of the loop take
    // about 8.57 s.
    const float beat = 60.0f / 112.0f, eighth = beat / 2;
    const int roots[4] = {48, 45, 41, 43};  // C, A minor, F, G
    const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    for (int bar = 0; bar < 4; ++bar) {
        const float t0 = beat * 4 * static_cast<float>(bar);
        for (int b = 0; b < 4; ++b) n.push_back(Tone(Wave::Triangle, Midi(roots[bar]), t0 + beat * static_cast<float>(b), beat * 0.8f, 0.35f, kPluck));
        // Only odd eighths get a chord. The bass sounds on the even ones, so the two alternate.
        for (int e = 0; e < 8; ++e)
            if (e % 2 == 1)
                for (int c : chords[bar]) n.push_back(Tone(Wave::Sine, Midi(c), t0 + eighth * static_cast<float>(e), eighth * 0.7f, 0.07f, kPluck));
    }
    // 32 entries, eight eighths for each of the four bars. Changing the count would make the tune
    // shorter or longer than the bass and chords under it.
    const std::vector<int> tune = {72, -1, 74, 76, 79, -1, 76, 74, 72, -1, 69, 72, 74, -1, -1, -1,
                                   69, -1, 72, 74, 76, -1, 74, 72, 67, -1, 69, 72, 74, -1, 71, -1};
    Line(n, Wave::Triangle, tune, 0, eighth, eighth * 0.9f, 0.16f, kSoft);
    return n;
}

// The notes come from a plain function pointer, so a recipe's lambda must not capture anything.
struct Recipe {
    const char* name;
    std::vector<Note> (*notes)();
};

// These names must match kNames in the header and the strings given to Play.
const Recipe kRecipes[] = {
    {"beep", [] { return std::vector<Note>{Tone(Wave::Square, Midi(81), 0, 0.16f, 0.22f, kPluck), Tone(Wave::Sine, Midi(81), 0, 0.16f, 0.3f, kPluck)}; }},
    {"go", [] {
         return std::vector<Note>{Tone(Wave::Square, Midi(88), 0, 0.5f, 0.18f, kSoft), Tone(Wave::Sine, Midi(93), 0, 0.5f, 0.25f, kSoft),
                                  Tone(Wave::Triangle, Midi(76), 0, 0.5f, 0.3f, kSoft)};
     }},
    {"step", [] { return std::vector<Note>{Burst(900, 0, 0.05f, 0.35f, 7), Sweep(Wave::Sine, 140, 90, 0, 0.04f, 0.25f, kPluck)}; }},
    {"step2", [] { return std::vector<Note>{Burst(750, 0, 0.05f, 0.35f, 11), Sweep(Wave::Sine, 125, 80, 0, 0.04f, 0.25f, kPluck)}; }},
    {"jump", [] { return std::vector<Note>{Sweep(Wave::Square, 260, 720, 0, 0.18f, 0.16f, kSoft), Sweep(Wave::Sine, 260, 720, 0, 0.18f, 0.2f, kSoft)}; }},
    {"land", [] { return std::vector<Note>{Burst(420, 0, 0.14f, 0.6f, 3), Sweep(Wave::Sine, 130, 55, 0, 0.14f, 0.45f, kPluck)}; }},
    {"hit", [] {
         return std::vector<Note>{Burst(2400, 0, 0.22f, 0.55f, 5), Sweep(Wave::Square, 220, 60, 0, 0.22f, 0.22f, kPluck),
                                  Sweep(Wave::Sine, 160, 50, 0, 0.25f, 0.4f, kPluck)};
     }},
    {"fall", [] { return std::vector<Note>{Sweep(Wave::Triangle, 900, 160, 0, 0.7f, 0.35f, kSoft), Burst(300, 0.55f, 0.2f, 0.3f, 9)}; }},
    {"heart", [] {
         return std::vector<Note>{Tone(Wave::Triangle, Midi(76), 0, 0.12f, 0.35f, kPluck), Tone(Wave::Triangle, Midi(72), 0.12f, 0.22f, 0.35f, kPluck)};
     }},
    {"coin", [] { return std::vector<Note>{Tone(Wave::Square, Midi(83), 0, 0.07f, 0.15f, kPluck), Tone(Wave::Square, Midi(88), 0.07f, 0.28f, 0.15f, kPluck)}; }},
    {"dial", [] { return std::vector<Note>{Tone(Wave::Triangle, 1250, 0, 0.05f, 0.35f, kPluck), Burst(3000, 0, 0.03f, 0.2f, 13)}; }},
    {"finish", [] {
         std::vector<Note> n;
         Line(n, Wave::Square, {72, 76, 79, 84}, 0, 0.1f, 0.12f, 0.14f, kPluck);
         // Enters at 0.3 s together with the fourth note of the run (3 x 0.1) and holds it.
         n.push_back(Tone(Wave::Triangle, Midi(84), 0.3f, 0.5f, 0.35f, kSoft));
         return n;
     }},
    {"win", [] {
         std::vector<Note> n;
         Line(n, Wave::Square, {67, 72, 76, 79, -1, 76, 79}, 0, 0.13f, 0.14f, 0.13f, kPluck);
         Line(n, Wave::Triangle, {48, -1, 52, -1, 55, -1, 60}, 0, 0.13f, 0.2f, 0.3f, kPluck);
         // The seven slots of 0.13 s above end at 0.91 s, where this closing chord begins.
         n.push_back(Tone(Wave::Square, Midi(84), 0.91f, 0.6f, 0.13f, kSoft));
         n.push_back(Tone(Wave::Triangle, Midi(60), 0.91f, 0.6f, 0.3f, kSoft));
         n.push_back(Tone(Wave::Sine, Midi(76), 0.91f, 0.6f, 0.2f, kSoft));
         return n;
     }},
    {"lose", [] {
         std::vector<Note> n;
         Line(n, Wave::Triangle, {67, 66, 65}, 0, 0.3f, 0.28f, 0.3f, kSoft);
         // Three slots of 0.3 s lead up to 0.9 s. The slide then lasts 0.7 s, so it ends with the
         // low note below at 1.6 s.
         n.push_back(Sweep(Wave::Triangle, Midi(64), Midi(62), 0.9f, 0.7f, 0.3f, kSoft));
         n.push_back(Tone(Wave::Sine, Midi(43), 0, 1.6f, 0.2f, kSoft));
         return n;
     }},
    {"menu_music", [] { return MenuMusic(); }},
};

}  // namespace

void GameSounds::MakeSounds() {
    constexpr int rate = engine::Audio::kSampleRate;
    // Synthesised when first heard: a headless or silent run never makes the samples.
    for (const Recipe& r : kRecipes) {
        // The music is registered separately because its length has to be set to whole bars, not
        // left to where its last note ends.
        if (std::string_view(r.name) != "menu_music") {
            engine::Audio::Add(engine::Synth::Deferred(r.name, r.notes(), rate));
            continue;
        }
        // The loop is exactly four bars long, rests included.
        const auto bars = static_cast<std::size_t>(16 * 60.0f / 112.0f * static_cast<float>(rate));
        // The lambda owns its copy of the notes, since it may run long after MakeSounds has
        // returned.
        engine::Audio::Add(engine::Sound::Deferred(r.name, rate, bars, [notes = r.notes(), bars] {
            std::vector<float> loop = std::move(engine::Synth::Make("menu_music", notes, rate).samples());
            // Pads with silence or trims to the full length, so the repeat lands on the beat. The
            // last tune note stops near 8.28 s of 8.57 s.
            loop.resize(bars, 0.0f);
            return loop;
        }));
    }
}

bool GameSounds::SoundOn() { return gSoundOn; }

// Acts only on a change, so it can be called often. Turning sound on starts nothing here; on the
// menu, FollowMenuMusic notices the silence and starts the loop again.
void GameSounds::RefreshSoundSetting() {
    const bool on = engine::PlayerPrefs::GetInt(DataScripts::PrefKeys::SfxIndex, 0) == 0;
    if (on == gSoundOn) return;
    gSoundOn = on;
    if (!on) engine::Audio::StopAll();
}

// Saves first and then goes through the normal re-read, so the flag and the saved value change
// together and the stop happens in one place.
void GameSounds::SetSoundOn(bool on) {
    engine::PlayerPrefs::SetInt(DataScripts::PrefKeys::SfxIndex, on ? 0 : 1);
    RefreshSoundSetting();
}

engine::VoiceHandle GameSounds::Play(const std::string& name, float volume) {
    if (!gSoundOn) return {};
    return engine::Audio::Play(name, volume);
}

// The index counts from 0: with a count of 4, steps 0 to 2 beep and step 3 is "go".
void GameSounds::CountDownStep(int index, int count) { Play(index + 1 >= count ? "go" : "beep"); }

void GameSounds::PlayerFailed(const engine::Vector3& force) {
    // Knocks come with a push; falls, misses and crumbling road with next to none.
    Play(force.magnitude() > 1.0f ? "hit" : "fall", 0.9f);
}

void GameSounds::Awake() {
    if (!Instance) Instance = this;
    // Start from "on", whatever an earlier component left behind. If the saved value is off, Start
    // then sees a change and stops what plays.
    gSoundOn = true;
    MakeSounds();
}

void GameSounds::Start() {
    RefreshSoundSetting();
    // Takes the current balance as the baseline, so gold already owned makes no sound. Without a
    // GameManager it stays -1 and the first event only records the amount.
    if (GameManager* gm = GameManager::Instance.get()) lastGold_ = gm->GoldCount();
    lastHealth_ = GameManager::health;
    engine::Ref<GameSounds> self(this);
    goldToken_ = GameManager::GoldCountChanged.Add([self](int gold) {
        GameSounds* s = self.get();
        if (!s) return;
        // Only a rise is heard. Going from 100 to 80 is silent but becomes the new baseline, so 80
        // to 90 then plays a coin.
        if (s->lastGold_ >= 0 && gold > s->lastGold_) Play("coin", 0.8f);
        s->lastGold_ = gold;
    });
    // Any state other than Failed gets the winning jingle.
    finishToken_ = SeasonManager::Instance().OnGameFinishProcessed.Add([](LevelRef, int) {
        Play(SeasonManager::Instance().GameFinishState == GameFinishState::Failed ? "lose" : "win");
    });
}

// The finish handler does not check whether this component still lives, so it would keep playing
// jingles if it were not removed here.
void GameSounds::OnDestroy() {
    GameManager::GoldCountChanged.Remove(goldToken_);
    SeasonManager::Instance().OnGameFinishProcessed.Remove(finishToken_);
    if (Instance.get() == this) Instance = nullptr;
}

void GameSounds::Update() {
    // Runs first because it may re-read the setting, which then already holds for the sounds of
    // the other two in this frame.
    FollowMenuMusic();
    FollowPlayer();
    FollowFinishScreen();
}

void GameSounds::FollowMenuMusic() {
    const GameManager* gm = GameManager::Instance.get();
    const TLX_UiManager* ui = TLX_UiManager::Instance.get();
    const bool onMenu = gm && gm->gameInitialized() && ui && ui->_currentPanelType == UiPanelType::MainPanel;
    if (onMenu && !wasOnMenu_) RefreshSoundSetting();  // a visit to the menu re-reads the setting
    wasOnMenu_ = onMenu;
    // Compares what should play with what does, rather than reacting to events, so the music also
    // comes back after StopAll has silenced it.
    const bool playing = engine::Audio::IsPlaying(music_);
    if (onMenu && gSoundOn && !playing) {
        music_ = engine::Audio::Play("menu_music", kMusicVolume, true);
    } else if ((!onMenu || !gSoundOn) && playing) {
        engine::Audio::Stop(music_);
        music_ = {};
    }
}

void GameSounds::FollowPlayer() {
    PlayerController* player = PlayerController::Instance.get();
    if (!player) return;
    // Hearts go only in a race; outside one the count is topped up and clamped.
    const int health = GameManager::health;
    const GamePlayManager* race = GamePlayManager::Instance.get();
    // Losing a heart counts only during a race. The baseline below follows outside it too, so a
    // refill from 1 to 3 is silent and the next loss compares with 3.
    if (race && race->isGameStarted && health < lastHealth_ && health >= 0) Play("heart", 0.8f);
    lastHealth_ = health;

    const bool active = player->IsActive;
    if (player->IsLevelCompleted && !playerWasFinished_) Play("finish");
    playerWasFinished_ = player->IsLevelCompleted;

    const qo_Anim_Manager* anim = player->animController();
    const MoveType move = anim ? anim->currentMoveType : MoveType::run;
    // The racer's body, kept while it is this racer's and not on its way out.
    const engine::Rigidbody* body = playerBody_.get();
    // The component lookup is repeated only when the racer changed or the kept body is missing or
    // about to be destroyed.
    if (bodyOf_.get() != player || !body || body->destroyQueued()) {
        bodyOf_ = player;
        body = player->GetComponent<engine::Rigidbody>();
        playerBody_ = body;
    }
    // The swing and trampoline launch the root's body; the ramp flies the racer itself.
    const bool airborne = active && ((body && !body->isKinematic()) || move == MoveType::ramp);
    if (airborne && !launched_) Play("jump", 0.8f);
    // Needs an active player: one who fails in mid-air stops being airborne without a landing
    // sound.
    if (!airborne && launched_ && active) Play("land");
    launched_ = airborne;

    const bool onFoot = move == MoveType::run || move == MoveType::unbalancedRun || move == MoveType::slideRun;
    const float distance = player->CurrentDistanceInStage;
    // The distance belongs to a stage, so it is compared only between two frames in the same stage
    // with the player active in both. Otherwise the stride starts afresh.
    if (active && playerWasActive_ && onFoot && !airborne && player->CurrentStageIndex == lastStage_ && !player->IsLevelCompleted) {
        const float moved = distance - lastDistance_;
        // Moving backwards or by a whole unit or more in one frame is taken as a jump in position,
        // not as running.
        if (moved > 0 && moved < 1.0f) {
            stride_ += moved;
            if (stride_ >= kStrideLength) {
                // Keeps the remainder so the rhythm stays even: three frames of 0.2 make 0.6,
                // which gives one step and leaves 0.05.
                stride_ -= kStrideLength;
                Play(++stepCount_ % 2 ? "step" : "step2", 0.5f);
            }
        }
    } else {
        stride_ = 0;
    }
    // The remembered values are written last, because the checks above need those of the previous
    // frame.
    playerWasActive_ = active;
    lastStage_ = player->CurrentStageIndex;
    lastDistance_ = distance;
}

void GameSounds::FollowFinishScreen() {
    const TLX_LevelCompletedUi* finish = TLX_LevelCompletedUi::Instance.get();
    const TLX_UiManager* ui = TLX_UiManager::Instance.get();
    if (!finish || !ui) return;
    const bool swinging = finish->isspintrue || finish->isspinfalse;
    // The arrow stops when a paying choice is taken on the screen.
    if (dialWasSwinging_ && !swinging && ui->_currentPanelType == UiPanelType::LevelCompleted) Play("dial");
    dialWasSwinging_ = swinging;
}
