#pragma once
// Text in a rectangle: size, nine alignments, colour, bold, outline, shadow, wrapping and an
// optional best fit that shrinks the size until it fits.
#include <string>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutField.h"

namespace engine {

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }

    // What a layout measures is a LayoutField; the rest is read only when drawing.
    LayoutField<std::string> text{this};
    LayoutField<float> fontSize{this, 48.0f};  // reference units per em
    TextAnchor alignment = TextAnchor::MiddleCenter;
    LayoutField<bool> bold{this, true};
    LayoutField<bool> wrap{this, false};
    LayoutField<float> lineSpacing{this, 1.0f};

    bool outline = false;
    Color outlineColor{0.09f, 0.1f, 0.22f, 1.0f};
    float outlineThickness = 4.0f;  // reference units

    bool shadow = false;
    Color shadowColor{0.0f, 0.0f, 0.1f, 0.45f};
    Vector2 shadowOffset{0.0f, -5.0f};

    bool bestFit = false;
    float minFontSize = 16.0f;

    // Unwrapped width and the height at the current width, in reference units.
    float preferredWidth() const;
    float preferredHeight() const;
    // The width of one line at a size.
    static float MeasureWidth(const std::string& line, float size, bool bold);
    // The size drawn last (smaller than fontSize under best fit).
    float shownFontSize() const { return shownSize_; }
    // The right end of the text's last line, in reference units from the rect's left (caret).
    float LastLineEnd() const;

    void Populate(UiMesh& mesh) override;

private:
    struct Line {
        std::size_t begin = 0, end = 0;
        float width = 0;
    };
    // Breaks at newlines, and at spaces (or anywhere) to stay within maxWidth when it is > 0.
    void Lines(float size, float maxWidth, std::vector<Line>& out) const;
    float FitSize(float width, float height) const;
    mutable float shownSize_ = 48.0f;
};

}  // namespace engine
