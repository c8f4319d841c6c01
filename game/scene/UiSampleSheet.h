#pragma once
// Every widget of the UI kit on one screen, over the course showcase (--showcase ui).
#include "engine/core/Scene.h"

namespace GameScene {

void BuildUiSampleSheet(engine::Scene& scene);

}  // namespace GameScene
