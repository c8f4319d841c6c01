#pragma once
// Inspection of built courses: --describe-level ID prints the course as JSON and ends the run;
// --course ID builds it and looks at it from above; --stage ID builds one stage between the
// start and the finish and looks at it from behind and above (both for --screenshot).
#include "engine/core/Engine.h"

class CourseInspector : public engine::Component {
public:
    enum class Mode { Describe, Photograph, StageView };
    Mode mode = Mode::Describe;
    int levelId = 0;  // the stage id in StageView
    engine::Ref<engine::GameObject> camera;

    void Start() override;

    // The course as JSON: per stage its name, id, entry, exit and path length; the total
    // length and the lowest point.
    static std::string Describe();

private:
    void FrameStage();
};
