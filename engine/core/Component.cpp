/*
 * Forwards a component's queries to its game object and keeps the enable hooks paired. SetEnabled
 * flips the flag, has the scene relist the component, then runs OnEnable or OnDisable if the
 * object is active. Coroutines start in the scene's runner with this component recorded as owner,
 * which is how StopAllCoroutines finds them.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

Transform& Component::transform() const { return gameObject_->transform(); }
Scene& Component::scene() const { return gameObject_->scene(); }
const std::string& Component::name() const { return gameObject_->name; }
const std::string& Component::tag() const { return gameObject_->tag; }
bool Component::CompareTag(const std::string& t) const { return gameObject_->tag == t; }

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_->activeInHierarchy(); }

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (gameObject_) gameObject_->transform().TouchLayout();
    if (on) ++Scene::activationEpoch;
    scene().Relist(this);
    // On an inactive object no hook runs here; GameObject::RefreshActive calls OnEnable once the
    // object turns active, if the component is still enabled.
    if (!awoken_ || !gameObject_->activeInHierarchy()) return;
    if (on && !enableCalled_) {
        // Set before the hook, so a SetEnabled(false) made inside OnEnable finds it true and still
        // gets its OnDisable.
        enableCalled_ = true;
        OnEnable();
    } else if (!on && enableCalled_) {
        enableCalled_ = false;
        OnDisable();
    }
}

Coroutine Component::StartCoroutine(Routine routine) {
    if (!gameObject_->activeInHierarchy()) {
        Log::Warning("Coroutine couldn't be started because the game object '" + gameObject_->name +
                     "' is inactive");
        return {};
    }
    return scene().routines().Start(this, std::move(routine));
}

void Component::StopCoroutine(Coroutine handle) { scene().routines().Stop(handle); }
void Component::StopAllCoroutines() { scene().routines().StopOwner(this); }

}  // namespace engine
