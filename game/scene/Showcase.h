#pragma once
// Sample scenes to look at the engine's drawing with (--showcase NAME).
#include <string>

#include "engine/core/Scene.h"

namespace GameScene {

bool HasShowcase(const std::string& name);
// The names, comma separated, for messages.
std::string ShowcaseList();
// Builds the named scene; an unknown name logs an error and builds nothing.
void BuildShowcase(const std::string& name, engine::Scene& scene);
// "scene": a stretch of course over water under a cloudy sky, seen from the racer's camera.
void BuildCourseShowcase(engine::Scene& scene);
// The race camera on one stage (--race-view ID@DISTANCE): a course of that stage, the player's
// runner walked to the distance on it and standing there, its obstacle moving, the HUD up.
// Added to the main scene being built.
void AddRaceView(engine::Scene& scene, int stageId, float distance);

}  // namespace GameScene
