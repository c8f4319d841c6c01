/*
 * Each frame the pointer's offset from the screen centre becomes a smoothed tilt on top of the
 * rotation captured in Start.
 */
#include "game/traversal/qo_T_Window.h"

#include <algorithm>

#include "engine/input/Input.h"

void qo_T_Window::Start() {
    if (!mTrans) mTrans = gameObject();
    mStart = mTrans->transform().localRotation();
}

void qo_T_Window::Update() {
    engine::GameObject* target = mTrans.get();
    if (!target) return;
    const float halfW = std::max(1.0f, engine::Screen::width() * 0.5f);
    const float halfH = std::max(1.0f, engine::Screen::height() * 0.5f);
    const engine::Vector3 pointer = engine::Input::mousePosition();
    // Clamped so a pointer outside the screen tilts no further than the edge does.
    const engine::Vector2 aim(engine::Mathf::Clamp((pointer.x - halfW) / halfW, -1.0f, 1.0f),
                              engine::Mathf::Clamp((pointer.y - halfH) / halfH, -1.0f, 1.0f));
    // Capped at 1: a frame longer than 0.2 s lands on the aim instead of overshooting.
    const float k = std::min(std::max(engine::Time::deltaTime() * 5.0f, 0.0f), 1.0f);
    mRot = mRot + (aim - mRot) * k;
    target->transform().SetLocalRotation(mStart * engine::Quaternion::Euler(-mRot.y * range.y, mRot.x * range.x, 0));
}
