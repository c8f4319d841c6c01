#pragma once
// The window checker's part for the swing and trampoline stages (see traversal_check.cpp).
#include <nlohmann/json.hpp>
#include <string>

namespace engine {
class GameObject;
class Scene;
}  // namespace engine
class qo_stage;

namespace TraversalCheck {

// The stage has a swing or trampoline stretch.
bool IsTraversalStage(const qo_stage& stage);
// Presses the traversal of a placed, started stage at every moment of its obstacle's cycle and
// prints the verdict per decision point; true when a window fails. Suggested windows go into
// `suggestions` keyed "stem/point".
bool Check(const std::string& stem, engine::Scene& scene, engine::GameObject& root, qo_stage& stage,
           nlohmann::json& suggestions);

}  // namespace TraversalCheck
