#pragma once
// A sprite or a plain colour; rounded corners from a rounded-rect sprite made at run time;
// filled horizontally or radially; an optional soft drop shadow.
#include <memory>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/ui/Graphic.h"

namespace engine {

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Radial360 };
// Horizontal fills grow from the left or the right; radial fills start at the top.
enum class FillOrigin { Left, Right, Top };
// What an image without a sprite of its own shows: a box (rounded by cornerRadius), a disc or a ring.
enum class ImageShape { Box, Circle, Ring };

class Image : public Graphic {
public:
    std::shared_ptr<Texture> sprite;  // drawn whole, stretched to the rect; null: the shape
    ImageShape shape = ImageShape::Box;
    // Reference units; a box's corners keep this radius however it stretches (nine-sliced).
    float cornerRadius = 0.0f;

    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    FillOrigin fillOrigin = FillOrigin::Left;
    bool fillClockwise = true;
    float fillAmount = 1.0f;

    // Degrees counter-clockwise about the pivot. Turns only this image's own triangles (and
    // its shadow, whose offset stays screen-down); children and pointer hits stay unrotated.
    float rotation = 0.0f;

    bool shadow = false;
    Color shadowColor{0.05f, 0.07f, 0.2f, 0.35f};
    Vector2 shadowOffset{0.0f, -12.0f};  // reference units
    float shadowSoftness = 28.0f;         // reference units

    void Populate(UiMesh& mesh) override;

    // The texture holding the shapes and the soft shadow: the UI atlas page they were baked
    // into on the CPU, shared with the glyphs so panels, buttons and labels batch together.
    static const std::shared_ptr<Texture>& BuiltinAtlas();
};

// Clips triangles (positions and uvs) to what a fill shows; exposed for the tests.
struct UiTriangle {
    OverlayVertex v[3];
};
void ClipHorizontalFill(std::vector<UiTriangle>& tris, const Rect& rect, float amount, bool fromLeft);
void ClipRadialFill(std::vector<UiTriangle>& tris, const Rect& rect, float amount, bool clockwise);

}  // namespace engine
