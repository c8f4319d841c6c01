#pragma once
// Impact marks of the hazards: fading sprites whose progress runs from 0 to 1 once triggered
// (-1 while idle), and the run-time pictures they show (a crack, a shock-wave ring).
#include <memory>

#include "engine/core/Engine.h"

namespace engine {
class SpriteRenderer;
class Texture;
}  // namespace engine

namespace ToolScripts {

namespace HazardEffects {

constexpr float kIdle = -1.0f;
constexpr float kCrackRate = 0.75f;  // progress per second
constexpr float kWaveRate = 2.0f;

// Advances a running effect (progress in [0, 1)) and returns the new progress clamped to
// [0, 1]; any other progress is left as it is and -1 is returned (nothing to draw).
float Advance(float& progress, float rate, float deltaTime);

// Opaque for the first half, then fading linearly to 0.
inline float CrackAlpha(float t) { return engine::Mathf::Clamp01(2.0f - 2.0f * t); }
inline float WaveAlpha(float t) { return engine::Mathf::Clamp01(1.0f - t); }

// Advances a crack and draws it: white, alpha 2 - 2t.
void StepCrack(float& progress, engine::SpriteRenderer* sprite, float deltaTime);
// Advances a wave and draws it: grows from defaultScale to destScale, white, alpha 1 - t.
void StepWave(float& progress, engine::SpriteRenderer* sprite, float defaultScale, float destScale, float deltaTime);

// Shared pictures, drawn once and kept while a sprite holds them.
std::shared_ptr<engine::Texture> CrackTexture();
std::shared_ptr<engine::Texture> RingTexture();

}  // namespace HazardEffects

}  // namespace ToolScripts
