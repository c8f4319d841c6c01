#pragma once
// Every racer: its place on the course (stage index and distance along that stage's path)
// and what the stage asks of it while it moves.
#include <string>

#include "engine/core/Engine.h"

class qo_stage;

struct PlayerData {
    std::string name;
    int characterTypeId = 0;
    int finishAnimationId = 0;
    engine::Color skinColor = engine::Color::white();
};

class TLX_ActorControllerBase : public engine::Component {
public:
    PlayerData playerData;
    float actorSpeed = 2.0f;
    bool IsPlayer = false;
    bool IsLevelCompleted = false;
    float CurrentDistanceInStage = 0;
    int CurrentStageIndex = 0;
    bool IsActive = false;

    engine::Event<qo_stage*> onStageCompleted;
    engine::Event<qo_stage*> onStageFailed;

    // The selected model's forward factor, 0..1: the stage multiplies the racer's speed by it.
    virtual float GetAnimForward() const { return 1.0f; }
    // Whether the model runs (move type run) and takes input, so it may lean into bends.
    virtual bool IsRunReady() const { return false; }
    // Leans the model towards a point ahead on the path.
    virtual void SetTurn(const engine::Vector3& /*look*/) {}
    // The stage's path reports that the racer reached its end.
    virtual void StageCompleted() { onStageCompleted.Raise(nullptr); }
};
