#pragma once
// Writes each race's outcome (level, ranks, falls, finish frames, distances) into the replay
// being recorded, and on playback checks that every race ends exactly as it did then.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"

class TLX_ActorControllerBase;

class RaceRecord : public engine::Component {
public:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // The race's outcome as the replay keeps it (compact JSON).
    std::string Outcome(int levelId, int rank) const;
    int racesSeen() const { return races_; }

private:
    struct Racer {
        engine::Ref<TLX_ActorControllerBase> racer;
        int falls = 0;
        long finishedFrame = -1;
        int token = 0;
    };
    void Finished(int levelId, int rank);

    std::vector<Racer> racers_;
    int races_ = 0;
    int finishToken_ = 0;
    int searchToken_ = 0;
    bool racing_ = false;
};
