#pragma once
// A behaviour attached to a game object. The scene calls its hooks in the frame order.
#include <cstdint>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Scene;
class Collider;
struct Collision;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject* gameObject() const { return gameObject_; }
    Transform& transform() const;
    Scene& scene() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(const std::string& tag) const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;
    bool started() const { return started_; }
    // Destroy was called; GetComponent no longer finds it, though it lives to the frame's end.
    bool destroyQueued() const { return destroyQueued_; }

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Runs the routine at once up to its first wait. Refused (with a warning) while the
    // object is inactive, as nothing would ever resume it.
    Coroutine StartCoroutine(Routine routine);
    void StopCoroutine(Coroutine handle);
    void StopAllCoroutines();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The base versions only note that this component has no such step, so the frame loop
    // skips it from then on (most components have none): an override must not call them.
    virtual void FixedUpdate() { emptySteps_ |= kNoFixedUpdate; }
    virtual void Update() { emptySteps_ |= kNoUpdate; }
    virtual void LateUpdate() { emptySteps_ |= kNoLateUpdate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    // As the steps above: the base only notes that this component takes no root motion.
    virtual void OnAnimatorMove() { emptySteps_ |= kNoAnimatorMove; }
    // Whether a call reached the base OnAnimatorMove, so the component takes no root motion.
    bool TakesNoAnimatorMove() const { return (emptySteps_ & kNoAnimatorMove) != 0; }

    // Which engine module's component this is (0: none), set by that module's component base so
    // the module picks its own components off an object without a cast.
    unsigned char moduleKind() const { return moduleKind_; }
    // UiPartBit of each UI part this component is (LayoutVersion.h), 0 for most.
    unsigned char uiParts() const { return uiParts_; }

protected:
    unsigned char moduleKind_ = 0;
    unsigned char uiParts_ = 0;

private:
    friend class GameObject;
    friend class Scene;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // OnEnable ran without a matching OnDisable
    bool destroyQueued_ = false;
    bool retired_ = false;  // its destruction began: it never joins a step list again
    static constexpr unsigned char kNoFixedUpdate = 1, kNoUpdate = 2, kNoLateUpdate = 4, kNoAnimatorMove = 8;
    unsigned char emptySteps_ = 0;
    unsigned char listed_ = 0;  // the scene's step lists it is in, one bit per step
    std::uint64_t order_ = 0;   // registration order in its scene, the order the steps are called in
};

}  // namespace engine
