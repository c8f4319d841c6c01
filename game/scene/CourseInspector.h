#pragma once
// Inspection of built courses: --describe-level ID prints the course as JSON and ends the run;
// --course ID builds it and looks at it from above (for --screenshot).
#include "engine/core/Engine.h"

class CourseInspector : public engine::Component {
public:
    enum class Mode { Describe, Photograph };
    Mode mode = Mode::Describe;
    int levelId = 0;
    engine::Ref<engine::GameObject> camera;

    void Start() override;

    // The course as JSON: per stage its name, id, entry, exit and path length; the total
    // length and the lowest point.
    static std::string Describe();
};
