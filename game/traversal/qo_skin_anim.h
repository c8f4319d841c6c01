#pragma once
// The slide run over moving road pieces: the smoothed run, riding along with the piece under
// the racer's feet, and a fall when there is none.
#include "engine/physics/Physics.h"
#include "game/traversal/qo_Anim_M.h"

class qo_road;

class qo_skin_anim : public qo_Anim_M {
public:
    float runAnimSmoothness = 2.0f;
    engine::Ref<qo_road> activeRoad;
    int sliderRoadLayer = engine::Physics::DefaultRaycastLayers;

    void StartAnim() override;
    void EndAnim(bool resetForward) override;
    void Move() override;
    void Stop() override;

    // Handler of the active road's onDeltaChanged: the racer rides along.
    void RoadMoveUpdate(const engine::Vector3& deltaMove);
    bool subscribed() const { return roadToken_ != 0; }

    void Update() override;
    void OnDisable() override;

protected:
    void OnReady() override;

private:
    void LeaveRoad();
    void Die();
    int roadToken_ = 0;
};
