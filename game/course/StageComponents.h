#pragma once

namespace Course {

// Registers the loaders of every component a stage template may carry. Safe to call often.
void RegisterStageComponents();
// The falling road, random walls, circular saw and moving road pieces (HazardRoadComponents.cpp).
void RegisterHazardRoadComponents();
// The rope and the checks of the path-traversal stretches (ramp, zipline, rope).
void RegisterPathTraversalComponents();

}  // namespace Course
