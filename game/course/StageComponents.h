#pragma once

namespace Course {

// Registers the loaders of every component a stage template may carry. Safe to call often.
void RegisterStageComponents();

}  // namespace Course
