#pragma once
// A textured quad in the world, in the object's XY plane, blended over what is behind it.
#include <memory>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {

class Texture;
class Material;

class SpriteRenderer : public Component {
  public:
    std::shared_ptr<Texture> sprite;  // null: a plain colour quad
    Color color = Color::white();
    Vector2 size{1, 1};         // world units before the transform's scale
    Vector2 pivot{0.5f, 0.5f};  // 0..1 inside the quad
    bool flipX = false;
    bool flipY = false;
    // Extra order among overlapping sprites at the same distance.
    int sortingOrder = 0;

  private:
    friend class Renderer;
    std::shared_ptr<Material> drawMaterial_;  // made by the renderer, fed from the fields above
};

}  // namespace engine
