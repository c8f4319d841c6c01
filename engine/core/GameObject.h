/*
 * Holds an object's components and answers typed lookups over them and over the transform tree.
 * AddComponent builds a component and hands it to Attach, which takes ownership; the lookups then
 * cast each one in the order it was added and pass over those queued for destruction. Searches
 * downwards follow the transform's children, searches upwards its parents. UI parts are looked up
 * through a small cache that is rebuilt on the first read after the component list changes.
 */
#pragma once
// A named node of the scene: a transform, a tag, a layer and owned components.
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/LayoutVersion.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;
struct Prefab;

class GameObject : public Object {
public:
    GameObject(Scene* scene, std::string name);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";

    int layer() const { return layer_; }
    void SetLayer(int layer) {
        // Clamped to 0..31: a layer of 40 is stored as 31 and one of -2 as 0.
        layer_ = layer < 0 ? 0 : (layer > 31 ? 31 : layer);
        transform_.Touch();  // physics sorts the object into its new layer
    }
    bool CompareTag(const std::string& t) const { return tag == t; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene& scene() const { return *scene_; }
    // The prefab this object was instantiated from (its root only), or null.
    const Prefab* prefab() const { return prefab_; }

    bool activeSelf() const { return activeSelf_; }
    // The object's own flag combined with its ancestors': an object with activeSelf() true below
    // an inactive parent reports false here.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // The returned pointer is not owning; the object keeps the component. Attach has registered it
    // with the scene by the time this returns.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (c->destroyQueued_) continue;
            // A dynamic cast, so T may be a base class and the first component derived from it
            // matches.
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyQueued_) out.push_back(t);
        return out;
    }
    // Depth first, this object first; inactive objects only when asked for.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        // Ends the search for the whole branch, as nothing below an inactive object is active in
        // the hierarchy.
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* child : transform_.children())
            if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        // Starts at this object and climbs to the root. Activity is not checked, so components on
        // inactive objects are found too.
        for (const GameObject* go = this; go;
             go = go->transform_.parent() ? go->transform_.parent()->gameObject() : nullptr) {
            if (T* t = go->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // What GetComponent of that part's class returns (the first component not queued for
    // destruction), kept from the last change of the component list.
    Component* uiPart(engine::UiPart part) const {
        if (uiPartsStale_) RefreshUiParts();
        return uiParts_[static_cast<std::size_t>(part)];
    }

    bool destroyQueued() const { return destroyQueued_; }

private:
    friend class Scene;
    friend class Transform;
    void Attach(std::unique_ptr<Component> component);
    // A component was added, queued for destruction or removed.
    void ComponentsChanged() { uiPartsStale_ = true; }
    // Const because uiPart is: it writes only the mutable cache fields.
    void RefreshUiParts() const;
    void RefreshActive(bool parentActive);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyQueued_) out.push_back(t);
        for (Transform* child : transform_.children())
            child->gameObject()->CollectInChildren(out, includeInactive);
    }

    Scene* scene_;
    // Declared before components_, so it is destroyed after them and a component's destructor
    // still finds a live transform.
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    const Prefab* prefab_ = nullptr;
    int layer_ = 0;
    bool activeSelf_ = true;
    // Cached by RefreshActive, so reading it needs no walk up the parents. It has to be refreshed
    // whenever the own flag or the parent's state changes.
    bool activeInHierarchy_ = true;
    bool destroyQueued_ = false;
    std::size_t sceneIndex_ = 0;
    mutable bool uiPartsStale_ = true;
    // Plain pointers into components_, valid only while uiPartsStale_ is false. Whatever removes a
    // component or queues it for destruction must call ComponentsChanged, or uiPart could return a
    // dangling pointer.
    mutable std::array<Component*, static_cast<std::size_t>(engine::UiPart::Count)> uiParts_{};
};

// Defined here rather than in Component.h, where GameObject is only declared and its members can't
// be used.
template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

}  // namespace engine
