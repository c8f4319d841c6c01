#pragma once
// Text in the 3D world (signs, floating labels): glyph quads from the UI's font atlas on a
// mesh in the object's XY plane, facing -Z like a sprite, drawn unlit and blended.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"

namespace engine {

class MeshRenderer;
class Mesh;

enum class TextMeshAnchor { Left, Center, Right };

class TextMesh : public Component {
public:
    std::string text;
    float characterSize = 0.5f;  // world units per em
    Color color = Color::white();
    TextMeshAnchor anchor = TextMeshAnchor::Center;
    bool bold = true;

    // Rebuilds the glyphs; also done by itself when the text, size, colour or anchor change.
    void Rebuild();
    // Visible glyphs of the last build, and the width of the text in world units.
    int glyphCount() const { return glyphs_; }
    float width() const { return width_; }

    void Awake() override { Rebuild(); }
    void LateUpdate() override;

private:
    std::string builtText_;
    float builtSize_ = -1;
    Color builtColor_;
    TextMeshAnchor builtAnchor_ = TextMeshAnchor::Center;
    bool builtBold_ = true;
    std::uint64_t builtGeneration_ = 0;
    int glyphs_ = 0;
    float width_ = 0;
    // One renderer per atlas page the glyphs landed on.
    std::vector<Ref<MeshRenderer>> pages_;
};

}  // namespace engine
