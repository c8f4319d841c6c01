#pragma once
// A hanging rope of jointed segments: built from the segment template at start, hanging from
// the start anchor as long as the anchors are apart, and pushed sideways every 15 seconds so
// it keeps swaying.
#include <vector>

#include "engine/core/Engine.h"

namespace engine {
class Rigidbody;
}

class RopeSpawn : public engine::Component {
public:
    static constexpr float kPushInterval = 15.0f;
    static constexpr float kPushPerUnit = 12.0f;
    static constexpr float kDragStep = -0.025f;

    float ropeDistance = 0;
    engine::Ref<engine::GameObject> ropeFinishPosition;
    // One segment: a body with a character joint, 2 units tall at scale 1 (y scale sets it).
    engine::PrefabRef ropePrefab;
    std::vector<engine::Ref<engine::Rigidbody>> rigids;
    engine::Ref<engine::GameObject> startPosition;
    float forceTime = 0;

    void Spawn();
    void AddForceToRope();
    void SetRopeDrags();
    // The first segment whose drag SetRopeDrags lowers, for a rope of n segments.
    static int FirstFreeSegment(int n);

    void Start() override;
    void FixedUpdate() override;
};
