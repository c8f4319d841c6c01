/*
 * Holds a renderer's material, which stays shared until material() is first called and then swaps
 * in a private copy.
 */
#include "engine/render/MeshRenderer.h"

namespace engine {

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    material_ = std::move(m);
    ownsMaterial_ = false;
}

Material& MeshRenderer::material() {
    if (!ownsMaterial_) {
        material_ = material_ ? material_->Clone() : Material::Create("Lit");
        ownsMaterial_ = true;
    }
    return *material_;
}

}  // namespace engine
