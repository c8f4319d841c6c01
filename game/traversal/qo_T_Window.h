#pragma once
// Tilts its object a few degrees towards the pointer, smoothed: a window or sign that seems to
// follow the finger.
#include "engine/core/Engine.h"

class qo_T_Window : public engine::Component {
public:
    engine::Vector2 range{5, 3};  // degrees at the screen's edge: x turns about up, y about right
    engine::Ref<engine::GameObject> mTrans;
    engine::Quaternion mStart = engine::Quaternion::identity();
    engine::Vector2 mRot{};

    void Start() override;
    void Update() override;
};
