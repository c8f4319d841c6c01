#pragma once
#include <cstdint>
// Owns every object of the running game and runs the frame in its fixed order.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace engine {

// A recipe that builds a fresh object tree under the root Instantiate makes for it.
// Its address is its identity.
struct Prefab {
    std::string name;
    std::function<void(GameObject& root)> build;
};
using PrefabRef = std::shared_ptr<const Prefab>;

// Systems of the other engine modules hook into the frame here.
struct FrameHooks {
    Event<> pollInput;           // 1
    Event<float> physicsStep;    // 3, after FixedUpdate, once per fixed step (step length)
    Event<> animate;             // 6
    Event<> render;              // 8
    Event<> flush;               // 11
};

class Scene {
public:
    // Bumped whenever a component may have become able to start (woken, activated, enabled).
    static inline std::uint64_t activationEpoch = 0;
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The scene the app is running; set by whoever drives the frame loop.
    static Scene* Current() { return current_; }
    static void SetCurrent(Scene* scene) { current_ = scene; }

    GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
    GameObject* Instantiate(const PrefabRef& prefab, Transform* parent = nullptr);
    GameObject* Instantiate(const PrefabRef& prefab, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr);

    // Takes effect at the end of the frame, children first; until then the object answers.
    void Destroy(GameObject* object);
    void Destroy(Component* component);

    // Awake and OnEnable of components added inside a build wait until the outermost build
    // ends, so a whole tree exists before any of it wakes up.
    void BeginBuild() { ++buildDepth_; }
    void EndBuild();

    GameObject* Find(const std::string& name) const;
    GameObject* FindWithTag(const std::string& tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (Component* c : components_)
            if (c && !c->destroyQueued_ && (includeInactive || c->gameObject_->activeInHierarchy()))
                if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Component* c : components_)
            if (c && !c->destroyQueued_ && (includeInactive || c->gameObject_->activeInHierarchy()))
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }
    const std::vector<GameObject*>& roots() const { return roots_; }
    std::size_t ObjectCount() const { return objects_.size(); }

    // One frame of the given real length, in the engine's frame order.
    void Frame(float unscaledDelta);

    FrameHooks hooks;
    RoutineRunner& routines() { return routines_; }

    // Watched transforms (Transform::Watch) changed since the last drain, each once, in the order
    // they changed; `fn(Transform&)` sees each, then the list is empty. A transform moved by `fn`
    // goes on the next drain's list.
    template <class F>
    void DrainMovedTransforms(F&& fn) {
        drained_.swap(moved_);
        for (Transform* t : drained_) t->queued_ = false;
        for (Transform* t : drained_) fn(*t);
        drained_.clear();
    }

private:
    friend class GameObject;
    friend class Transform;
    friend class Component;
    void Register(Component* component);
    // Puts a component in, or takes it out of, the step lists whose step it is due: started,
    // enabled, on an active object and not known to have an empty step.
    void Relist(Component* component);
    template <int Step>
    void RunStep();
    struct StepList;
    static void CloseHoles(StepList& list);
    void Wake(Component* component);
    void RunPendingStarts();
    void FixedSteps(float scaledDelta);
    void ProcessDestroys();
    void DestroyNow(GameObject* object);
    void DestroyComponentNow(Component* component);
    void RemoveRoot(GameObject* object);

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    std::vector<Component*> components_;  // registration order; null once destroyed
    // Per step (FixedUpdate, Update, LateUpdate) the components due it, in registration order,
    // so a frame visits only those. A walk that sees its list change finds its place again by
    // order: a component joining behind the walk's place is called this pass, one ahead is not.
    struct StepEntry {
        std::uint64_t order;
        Component* component;
    };
    // A component that leaves a list leaves a hole (a null component that keeps its order) until
    // the list's next pass closes it.
    struct StepList {
        std::vector<StepEntry> entries;
        std::uint64_t version = 0;
        std::size_t holes = 0;
    };
    static constexpr int kStepCount = 3;
    StepList steps_[kStepCount];
    std::uint64_t nextOrder_ = 0;
    std::vector<Component*> pendingAwake_;
    std::vector<Ref<Component>> pendingStart_;
    // Most waiting components sit on inactive objects: the list is only scanned again once
    // something woke, was activated or enabled, or joined it.
    std::uint64_t scannedEpoch_ = ~std::uint64_t{0};
    std::size_t scannedPending_ = 0;
    std::vector<Transform*> moved_;
    std::vector<Transform*> drained_;
    std::vector<Ref<GameObject>> destroyObjects_;
    std::vector<Ref<Component>> destroyComponents_;
    RoutineRunner routines_;
    int buildDepth_ = 0;
    bool componentsDirty_ = false;
    bool tearingDown_ = false;
    static inline Scene* current_ = nullptr;
};

// Free helpers in the style of the engine the game was designed against.
inline void Destroy(GameObject* object) {
    if (object) object->scene().Destroy(object);
}
inline void Destroy(Component* component) {
    if (component) component->scene().Destroy(component);
}

}  // namespace engine
