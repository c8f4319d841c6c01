/*
 * Turns a field write into a touch of its owner's transform subtree or a global bump.
 */
#include "engine/ui/LayoutField.h"

#include "engine/core/GameObject.h"

namespace engine::layout_detail {

void Changed(const Component* owner) {
    if (!owner) {
        LayoutVersion::Bump();
        return;
    }
    if (GameObject* go = owner->gameObject()) go->transform().TouchLayoutSubtree();
}

}  // namespace engine::layout_detail
