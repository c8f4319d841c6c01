#pragma once
// One warning per hazard object and field for scene data that does not fit (a missing list, lists
// of different lengths): the hazard then works on what matches and leaves the rest alone.
#include <string>

#include "engine/core/Engine.h"

namespace ToolScripts {

// "<script> on stage 'Hammer row' (id 5), object 'Obstacle/Hammers', field 'waveSprites': <reason>",
// logged once per stage id, object path and field in a boot.
void WarnHazardField(const engine::Component& hazard, const char* script, const std::string& field, const std::string& reason);

}  // namespace ToolScripts
