/*
 * Turns the end of a race into one line of JSON that is stored in a recording, or on playback
 * compared as text with the stored one. Start subscribes to the racers, the search and the season
 * logic. Update opens a race and notes finish frames, and the finish event then reaches Finished,
 * which closes the race. Falls and finish frames are gathered only while racing_ is set.
 */
#include "game/lab/RaceRecord.h"

#include <cstdio>

#include "engine/input/Replay.h"
#include "game/progression/Level.h"
#include "game/progression/SeasonManager.h"
#include "game/race/GamePlayManager.h"
#include "game/race/TLX_ActorControllerBase.h"

void RaceRecord::Start() {
    GamePlayManager* race = GamePlayManager::Instance.get();
    if (!race) return;
    engine::Ref<RaceRecord> self(this);
    for (const auto& ref : race->actors) {
        if (!ref) continue;
        Racer r;
        r.racer = ref;
        racers_.push_back(r);
    }
    // Subscribed in a second pass and by index: the vector no longer grows here, and no handler
    // keeps the address of an element that push_back could have moved.
    for (std::size_t i = 0; i < racers_.size(); ++i)
        racers_[i].token = racers_[i].racer->onStageFailed.Add([self, i](qo_stage*) {
            if (RaceRecord* rr = self.get(); rr && rr->racing_) ++rr->racers_[i].falls;
        });
    searchToken_ = race->onSearchingStarted.Add([self] {
        // A window's playback runs the session before this race unpaced.
        if (self) engine::Replay::SetPlayFrom(engine::Replay::frame());
    });
    finishToken_ = SeasonManager::Instance().OnGameFinishProcessed.Add([self](LevelRef level, int rank) {
        if (RaceRecord* rr = self.get()) rr->Finished(level ? level->levelId : 0, rank);
    });
}

// races_ counts the races that ended, so races_ + 1 names the next one: after two, a recorded
// "race.3" means playback stopped inside the third.
void RaceRecord::OnDestroy() {
    SeasonManager::Instance().OnGameFinishProcessed -= finishToken_;
    if (GamePlayManager* race = GamePlayManager::Instance.get()) {
        race->onSearchingStarted -= searchToken_;
    }
    for (Racer& r : racers_)
        if (r.racer) r.racer->onStageFailed -= r.token;
    // Playback that stopped before a recorded race came to its end went another way.
    if (engine::Replay::playing() && engine::Replay::finished() &&
        engine::Replay::RecordedInfo("race." + std::to_string(races_ + 1)))
        engine::Replay::MarkDiverged("race " + std::to_string(races_ + 1) + " of the record did not come to its end");
}

void RaceRecord::Update() {
    const GamePlayManager* race = GamePlayManager::Instance.get();
    // The counters are cleared on the frame the race opens, so falls from the lead-in or an
    // earlier race do not carry over. Bonus levels do not open one.
    if (!racing_ && race && race->isGameStarted && !race->IsBonusLevel) {
        racing_ = true;
        for (Racer& r : racers_) r.falls = 0, r.finishedFrame = -1;
    }
    if (!racing_) return;
    // The test for a negative value keeps the first frame on which the racer was done; one that
    // never got there stays at -1.
    for (Racer& r : racers_)
        if (r.finishedFrame < 0 && r.racer && r.racer->IsLevelCompleted) r.finishedFrame = engine::Time::frameCount();
}

// Playback compares this text byte for byte, so a change to a field, the order or the four
// decimals makes existing recordings count as diverged.
std::string RaceRecord::Outcome(int levelId, int rank) const {
    const GamePlayManager* race = GamePlayManager::Instance.get();
    std::string out = "{\"level\":" + std::to_string(levelId) + ",\"rank\":" + std::to_string(rank) +
                      ",\"frame\":" + std::to_string(engine::Time::frameCount()) + ",\"racers\":[";
    bool first = true;
    for (const Racer& r : racers_) {
        const TLX_ActorControllerBase* a = r.racer.get();
        if (!a || !a->gameObject()->activeSelf()) continue;
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s{\"rank\":%d,\"falls\":%d,\"finished\":%ld,\"path\":%.4f}", first ? "" : ",",
                      race ? race->RankOf(a) : 0, r.falls, r.finishedFrame, static_cast<double>(a->CompletedPathLength()));
        out += buf;
        first = false;
    }
    return out + "]}";
}

void RaceRecord::Finished(int levelId, int rank) {
    ++races_;
    racing_ = false;
    const std::string key = "race." + std::to_string(races_);
    const std::string outcome = Outcome(levelId, rank);
    if (engine::Replay::recording()) {
        engine::Replay::SetInfo(key, outcome);
        engine::Replay::SetInfo("races", std::to_string(races_));
        engine::Replay::SetInfo("level", std::to_string(levelId));
        return;
    }
    if (!engine::Replay::playing()) return;
    const auto recorded = engine::Replay::RecordedInfo(key);
    if (!recorded) return;  // past the races the record saw to their end
    const bool match = *recorded == outcome;
    std::printf("{\"replay_race\":%d,\"level\":%d,\"rank\":%d,\"match\":%s}\n", races_, levelId, rank, match ? "true" : "false");
    std::fflush(stdout);
    if (!match) engine::Replay::MarkDiverged("race " + std::to_string(races_) + " ended " + outcome + ", recorded " + *recorded);
}
