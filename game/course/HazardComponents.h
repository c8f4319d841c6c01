#pragma once

namespace Course {

// Loaders of the hazards a stage template may carry (cannons, hammer effects, their sprites,
// the ground probe). Called by RegisterStageComponents.
void RegisterHazardComponents();

}  // namespace Course
