/*
 * Attaches components to an object and carries activity changes down the tree. Attach links the
 * component, marks the cached UI parts stale and registers it with the scene. SetActive changes
 * the object's own flag; RefreshActive then combines that with the parent's state, relists the
 * components, runs their hooks and repeats for the children.
 */
#include "engine/core/GameObject.h"

#include "engine/core/LayoutVersion.h"
#include "engine/core/Scene.h"

namespace engine {

GameObject::GameObject(Scene* scene, std::string n) : name(std::move(n)), scene_(scene), transform_(this) {}

GameObject::~GameObject() {
    // A moved transform leaves its scene's list with its object.
    if (transform_.queued_) std::erase(scene_->moved_, &transform_);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // The back pointer is set before Register, as Component's accessors dereference it.
    raw->gameObject_ = this;
    components_.push_back(std::move(component));
    ComponentsChanged();
    if (raw->moduleKind() == kUiModuleKind) transform_.MarkUiNode();
    transform_.TouchLayout();
    scene_->Register(raw);
}

void GameObject::RefreshUiParts() const {
    uiParts_.fill(nullptr);
    for (const auto& c : components_) {
        if (c->destroyQueued_ || !c->uiParts_) continue;
        // One component may fill several slots; a slot already taken keeps the earlier component.
        for (std::size_t i = 0; i < uiParts_.size(); ++i)
            if (!uiParts_[i] && (c->uiParts_ & (1u << i))) uiParts_[i] = c.get();
    }
    uiPartsStale_ = false;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    transform_.TouchLayout();
    const Transform* p = transform_.parent();
    // A root has no parent to hold it back, so a missing parent counts as active.
    RefreshActive(p ? p->gameObject()->activeInHierarchy() : true);
}

void GameObject::RefreshActive(bool parentActive) {
    const bool now = parentActive && activeSelf_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        transform_.TouchLayout();
        if (now) ++Scene::activationEpoch;
        for (const auto& c : components_) scene_->Relist(c.get());
        // Walked by index, since a hook may add a component and so reallocate the vector.
        for (std::size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (!c->awoken_ || c->destroyQueued_) continue;
            if (now) {
                if (c->enabled_ && !c->enableCalled_) {
                    c->enableCalled_ = true;
                    c->OnEnable();
                }
            } else {
                // Deactivation stops routines of every component, enabled or not.
                scene_->routines().StopOwner(c);
                if (c->enableCalled_) {
                    c->enableCalled_ = false;
                    c->OnDisable();
                }
            }
        }
    }
    // Children may have changed state inside the hooks above; walk a copy.
    const std::vector<Transform*> kids = transform_.children();
    // Passes the member rather than the local value, because a hook above may have switched this
    // object again.
    for (Transform* child : kids) child->gameObject()->RefreshActive(activeInHierarchy_);
}

}  // namespace engine
