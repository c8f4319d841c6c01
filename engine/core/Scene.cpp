#include "engine/core/Scene.h"

#include <algorithm>
#include <utility>

#include "engine/core/Time.h"

namespace engine {

Scene::Scene() {
    if (!current_) current_ = this;
}

Scene::~Scene() {
    tearingDown_ = true;
    for (StepList& list : steps_) list.entries.clear(), list.holes = 0;
    // Every hook runs while every object still exists; then everything goes.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (!c || !c->awoken_) continue;
        if (c->enableCalled_) {
            c->enableCalled_ = false;
            c->OnDisable();
        }
    }
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c && c->awoken_) c->OnDestroy();
    }
    routines_.StopAll();
    roots_.clear();
    components_.clear();
    objects_.clear();
    if (current_ == this) current_ = nullptr;
}

GameObject* Scene::CreateGameObject(std::string name, Transform* parent) {
    auto owned = std::make_unique<GameObject>(this, std::move(name));
    GameObject* go = owned.get();
    go->sceneIndex_ = objects_.size();
    objects_.push_back(std::move(owned));
    roots_.push_back(go);
    if (parent) go->transform().SetParent(parent, false);
    return go;
}

GameObject* Scene::Instantiate(const PrefabRef& prefab, Transform* parent) {
    if (!prefab) return nullptr;
    BeginBuild();
    GameObject* root = CreateGameObject(prefab->name, parent);
    root->prefab_ = prefab.get();
    if (prefab->build) prefab->build(*root);
    EndBuild();
    return root;
}

GameObject* Scene::Instantiate(const PrefabRef& prefab, const Vector3& position, const Quaternion& rotation,
                               Transform* parent) {
    if (!prefab) return nullptr;
    BeginBuild();
    GameObject* root = CreateGameObject(prefab->name, parent);
    root->prefab_ = prefab.get();
    root->transform().SetPositionAndRotation(position, rotation);
    if (prefab->build) prefab->build(*root);
    EndBuild();
    return root;
}

void Scene::Register(Component* component) {
    component->order_ = nextOrder_++;
    components_.push_back(component);
    pendingStart_.emplace_back(component);
    if (buildDepth_ > 0)
        pendingAwake_.push_back(component);
    else
        Wake(component);
}

void Scene::Relist(Component* c) {
    if (tearingDown_) return;
    constexpr unsigned char kStepEmptyBit[] = {Component::kNoFixedUpdate, Component::kNoUpdate, Component::kNoLateUpdate};
    const bool due = !c->retired_ && c->started_ && c->enabled_ && c->gameObject_->activeInHierarchy_;
    for (int k = 0; k < kStepCount; ++k) {
        const unsigned char bit = static_cast<unsigned char>(1u << k);
        const bool want = due && !(c->emptySteps_ & kStepEmptyBit[k]);
        if (want == ((c->listed_ & bit) != 0)) continue;
        StepList& list = steps_[k];
        auto at = std::lower_bound(list.entries.begin(), list.entries.end(), c->order_,
                                   [](const StepEntry& e, std::uint64_t order) { return e.order < order; });
        const bool ownSlot = at != list.entries.end() && at->order == c->order_;
        if (want) {
            // A component leaving leaves a hole that keeps its order, so coming back refills it.
            if (ownSlot) {
                at->component = c;
                --list.holes;
            } else {
                list.entries.insert(at, StepEntry{c->order_, c});
                ++list.version;
            }
            c->listed_ |= bit;
        } else {
            // A hole, not an erase: the first pass over thousands of new components drops most
            // of them (their step is empty), and erasing each would move the list every time.
            if (ownSlot && at->component == c) {
                at->component = nullptr;
                ++list.holes;
            }
            c->listed_ &= static_cast<unsigned char>(~bit);
        }
    }
}

void Scene::CloseHoles(StepList& list) {
    std::erase_if(list.entries, [](const StepEntry& e) { return e.component == nullptr; });
    list.holes = 0;
    ++list.version;
}

// One loop per step, so a pass decides nothing per component beyond the call itself. The list's
// storage is read again only when its version says it moved (inserts and closing holes bump it);
// a component that leaves during the pass leaves a hole, skipped here and closed after the pass.
template <int K>
void Scene::RunStep() {
    static_assert(Component::kNoFixedUpdate == 1 && Component::kNoUpdate == 2 && Component::kNoLateUpdate == 4);
    constexpr unsigned char kEmpty = static_cast<unsigned char>(1u << K);
    StepList& list = steps_[K];
    if (list.holes > 0) CloseHoles(list);
    const StepEntry* entries = list.entries.data();
    std::size_t count = list.entries.size();
    std::uint64_t version = list.version;
    std::size_t i = 0;
    while (i < count) {
        const std::uint64_t order = entries[i].order;
        Component* c = entries[i].component;
        if (!c) [[unlikely]] {
            ++i;
            continue;
        }
        if constexpr (K == 0)
            c->FixedUpdate();
        else if constexpr (K == 1)
            c->Update();
        else
            c->LateUpdate();
        // The base step only notes that there is none; drop the component from this list.
        if (c->emptySteps_ & kEmpty) [[unlikely]]
            Relist(c);
        if (list.version == version) [[likely]] {
            ++i;
            continue;
        }
        entries = list.entries.data();
        count = list.entries.size();
        version = list.version;
        i = static_cast<std::size_t>(std::upper_bound(entries, entries + count, order,
                                                      [](std::uint64_t o, const StepEntry& x) { return o < x.order; }) -
                                     entries);
    }
    if (list.holes > 0) CloseHoles(list);
}

void Scene::Wake(Component* c) {
    if (c->awoken_) return;
    c->awoken_ = true;
    ++activationEpoch;
    c->Awake();
    if (!c->destroyQueued_ && c->enabled_ && c->gameObject_->activeInHierarchy() && !c->enableCalled_) {
        c->enableCalled_ = true;
        c->OnEnable();
    }
}

void Scene::EndBuild() {
    if (buildDepth_ == 0 || --buildDepth_ > 0) return;
    // Index loop: an Awake may add components, which queue behind.
    for (std::size_t i = 0; i < pendingAwake_.size(); ++i) {
        Ref<Component> c(pendingAwake_[i]);
        if (c) Wake(c.get());
    }
    pendingAwake_.clear();
}

void Scene::Destroy(GameObject* object) {
    if (!object || object->destroyQueued_) return;
    object->destroyQueued_ = true;
    object->transform().TouchLayout();
    destroyObjects_.emplace_back(object);
}

void Scene::Destroy(Component* component) {
    if (!component || component->destroyQueued_) return;
    component->destroyQueued_ = true;
    if (component->gameObject_) component->gameObject_->ComponentsChanged();
    if (component->gameObject_) component->gameObject_->transform().TouchLayout();
    destroyComponents_.emplace_back(component);
}

GameObject* Scene::Find(const std::string& name) const {
    for (const auto& go : objects_)
        if (go->activeInHierarchy() && !go->destroyQueued_ && go->name == name) return go.get();
    return nullptr;
}

GameObject* Scene::FindWithTag(const std::string& tag) const {
    for (const auto& go : objects_)
        if (go->activeInHierarchy() && !go->destroyQueued_ && go->tag == tag) return go.get();
    return nullptr;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    for (const auto& go : objects_)
        if (go->activeInHierarchy() && !go->destroyQueued_ && go->tag == tag) out.push_back(go.get());
    return out;
}

void Scene::RunPendingStarts() {
    if (pendingStart_.empty()) return;
    if (scannedEpoch_ == activationEpoch && scannedPending_ == pendingStart_.size()) return;
    const std::uint64_t epoch = activationEpoch;
    std::size_t keep = 0;
    // Index loop: a Start may add components; those start in this pass too.
    for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i].get();
        if (!c || c->started_ || c->destroyQueued_) continue;
        if (c->awoken_ && c->isActiveAndEnabled()) {
            c->started_ = true;
            c->Start();
            Relist(c);
        } else {
            // Moved, and only when it shifts: a copy would touch the handle's count for each.
            if (keep != i) pendingStart_[keep] = std::move(pendingStart_[i]);
            ++keep;
        }
    }
    pendingStart_.resize(keep);
    // A change during the pass (a Start activating something) scans again next time.
    scannedEpoch_ = epoch;
    scannedPending_ = pendingStart_.size();
}

void Scene::FixedSteps(float scaledDelta) {
    const float step = Time::fixedDeltaTime_;
    if (step <= 0 || scaledDelta <= 0) return;
    // Bound the steps of one frame so a tiny step length cannot stall the game.
    constexpr int kMaxStepsPerFrame = 100;
    int steps = 0;
    while (Time::fixedTime_ + step <= Time::time_ + 1e-7) {
        if (++steps > kMaxStepsPerFrame) {
            Time::fixedTime_ = Time::time_;
            break;
        }
        Time::fixedTime_ += step;
        Time::inFixedStep_ = true;
        RunStep<0>();
        hooks.physicsStep.Raise(step);
        ++Time::fixedStepCount_;
        routines_.ResumeFixedStep();
        Time::inFixedStep_ = false;
    }
}

void Scene::Frame(float unscaledDelta) {
    Scene* previous = current_;
    current_ = this;
    if (unscaledDelta < 0) unscaledDelta = 0;
    ++Time::frameCount_;
    Time::unscaledDeltaTime_ = unscaledDelta;
    Time::unscaledTime_ += unscaledDelta;
    const float scaled = std::min(unscaledDelta, Time::maximumDeltaTime_) * Time::timeScale_;
    Time::deltaTime_ = scaled;
    Time::time_ += scaled;

    hooks.pollInput.Raise();
    RunPendingStarts();
    FixedSteps(scaled);
    RunStep<1>();
    routines_.ResumeFrame();
    hooks.animate.Raise();
    RunStep<2>();
    hooks.render.Raise();
    routines_.ResumeEndOfFrame();
    ProcessDestroys();
    routines_.Compact();
    hooks.flush.Raise();
    current_ = previous ? previous : this;
}

void Scene::DestroyComponentNow(Component* c) {
    c->retired_ = true;
    // A laid-out canvas may list it: the next layout must not find it.
    if (c->gameObject_) c->gameObject_->transform().TouchLayout();
    Relist(c);
    if (c->enableCalled_) {
        c->enableCalled_ = false;
        c->OnDisable();
    }
    if (c->awoken_) c->OnDestroy();
    routines_.StopOwner(c);
    auto it = std::find(components_.begin(), components_.end(), c);
    if (it != components_.end()) *it = nullptr;
    componentsDirty_ = true;
}

void Scene::DestroyNow(GameObject* object) {
    // Children first; copy since their destruction edits the list.
    const std::vector<Transform*> kids = object->transform().children();
    for (Transform* child : kids) DestroyNow(child->gameObject());
    for (auto& c : object->components_) DestroyComponentNow(c.get());
    object->transform().TouchLayout();
    object->transform().Detach();
    const std::size_t index = object->sceneIndex_;
    if (index < objects_.size() && objects_[index].get() == object) {
        std::unique_ptr<GameObject> doomed = std::move(objects_[index]);
        if (index + 1 != objects_.size()) {
            objects_[index] = std::move(objects_.back());
            objects_[index]->sceneIndex_ = index;
        }
        objects_.pop_back();
        doomed.reset();
    }
}

void Scene::RemoveRoot(GameObject* object) {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), object), roots_.end());
}

void Scene::ProcessDestroys() {
    // A destroy hook may queue more destroys; drain until quiet.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        std::vector<Ref<Component>> comps;
        comps.swap(destroyComponents_);
        for (auto& ref : comps) {
            Component* c = ref.get();
            if (!c) continue;
            GameObject* owner = c->gameObject_;
            if (owner->destroyQueued_) continue;  // goes with its object
            DestroyComponentNow(c);
            auto& list = owner->components_;
            list.erase(std::remove_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }),
                       list.end());
            owner->ComponentsChanged();
        }
        std::vector<Ref<GameObject>> objs;
        objs.swap(destroyObjects_);
        for (auto& ref : objs)
            if (GameObject* go = ref.get()) DestroyNow(go);
    }
    if (componentsDirty_) {
        std::erase(components_, nullptr);
        componentsDirty_ = false;
    }
}

}  // namespace engine
