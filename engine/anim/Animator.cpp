/*
 * Runs the layered state machines of an animator controller and turns them into a pose on a
 * humanoid rig. Enabling an Animator enrols it with its scene's ticker, which calls Evaluate on
 * the animate hook. Evaluate first catches up with controller edits, then steps each layer, mixes
 * the sampled layers into accum_, writes the bones and handles root motion. Parameter setters only
 * store a value and mark it changed; transitions react at the next Evaluate. params_, layers_ and
 * states_ are indexed in the controller's own order, so they have to be brought up to date before
 * a controller index is used on them.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "engine/anim/AnimWarn.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace engine {

using anim_detail::WarnOnce;

namespace {

// Root motion comes only from states whose tag has this hash; SampleState zeroes it for the
// others.
constexpr int kMotionTag = HashName("Motion");

// Ticks the enabled Animators of one scene on its animate hook, in the order they were enabled.
// One per scene, alive while it has Animators; the scene's teardown disables them all, so the
// last one out unhooks it before the scene goes.
class AnimationSystem {
public:
    // The scene's first Animator creates the system, whose constructor hooks it up. New entries go
    // to the end, which keeps the enabling order and leaves the indices of a running Tick valid.
    static void Register(Animator* a) {
        Scene* scene = &a->scene();
        AnimationSystem* sys = For(scene);
        if (!sys) {
            systems().push_back(std::make_unique<AnimationSystem>(scene));
            sys = systems().back().get();
        }
        sys->animators_.push_back(a);
    }
    static void Unregister(Animator* a) {
        Scene* scene = &a->scene();
        AnimationSystem* sys = For(scene);
        if (!sys) return;
        auto it = std::find(sys->animators_.begin(), sys->animators_.end(), a);
        // The slot is emptied, not erased, because a Tick may be walking the list by index:
        // erasing would shift the next Animator into a place already passed.
        if (it != sys->animators_.end()) *it = nullptr;
        sys->dirty_ = true;
        // Outside a tick the list is compacted at once, during one Tick does it at the end.
        // Compact may delete sys, so nothing may use sys after this.
        if (!sys->ticking_) sys->Compact();
    }
    explicit AnimationSystem(Scene* scene) : scene_(scene) {
        animators_.reserve(64);
        // The hook captures this, so the destructor has to remove it by this token before the
        // object goes.
        token_ = scene->hooks.animate.Add([this] { Tick(); });
    }
    ~AnimationSystem() { scene_->hooks.animate.Remove(token_); }

private:
    static std::vector<std::unique_ptr<AnimationSystem>>& systems() {
        static std::vector<std::unique_ptr<AnimationSystem>> list;
        return list;
    }
    static AnimationSystem* For(Scene* scene) {
        for (auto& s : systems())
            if (s->scene_ == scene) return s.get();
        return nullptr;
    }
    void Tick() {
        ticking_ = true;
        const float dt = Time::deltaTime();
        // Animators enabled during the pass wait for the next frame.
        const std::size_t count = animators_.size();
        // Walks by index up to a count taken beforehand: an Evaluate that enables another Animator
        // may make the vector reallocate, which would break iterators. Slots emptied during the
        // pass are skipped.
        for (std::size_t k = 0; k < count; ++k)
            if (Animator* a = animators_[k]) a->Evaluate(dt);
        ticking_ = false;
        // Has to stay the last step, and after ticking_ is cleared, since it may destroy this
        // object.
        Compact();
    }
    // May delete this system (and its hook slot, which the Event tolerates mid-raise).
    void Compact() {
        if (!dirty_) return;
        dirty_ = false;
        std::erase(animators_, nullptr);
        if (!animators_.empty()) return;
        // No Animator is left, so the system removes itself from the list that owns it. A later
        // Register for the same scene makes a new one.
        auto& list = systems();
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == this) {
                list.erase(it);  // destroys this
                return;
            }
    }

    Scene* scene_;
    Event<>::Token token_ = 0;
    std::vector<Animator*> animators_;
    bool ticking_ = false;
    bool dirty_ = false;
};

// The hash overloads have no name to show, so the id stands in for it in the message.
std::string Quoted(std::string_view name, int id) {
    return name.empty() ? "id " + std::to_string(id) : "'" + std::string(name) + "'";
}

const char* KindName(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Float: return "float";
        case AnimatorParameterType::Int: return "int";
        case AnimatorParameterType::Bool: return "bool";
        case AnimatorParameterType::Trigger: return "trigger";
    }
    return "?";
}

}  // namespace

// ---- setup ------------------------------------------------------------------

void Animator::OnEnable() { AnimationSystem::Register(this); }
void Animator::OnDisable() { AnimationSystem::Unregister(this); }

// Starts over from the controller's defaults: parameter values, layer weights and running blends
// are all dropped. With a null controller the lists stay empty and Evaluate returns early.
void Animator::SetController(AnimatorControllerRef controller) {
    controller_ = std::move(controller);
    params_.clear();
    layers_.clear();
    consume_.clear();
    changed_ = 0;
    if (!controller_) return;
    AddNewParametersAndLayers();
    ReadController();
    accum_.Clear();
}

// Parameters and layers the controller gained since this animator last looked: appended at
// their defaults, so values set before are kept and no index reads past the lists.
void Animator::AddNewParametersAndLayers() {
    const auto& defs = controller_->parameters();
    // Starts at the number already held: with 3 values here and 5 in the controller, entries 3 and
    // 4 are appended. Positions must match the controller's, since conditions and blend trees
    // refer to parameters by index.
    for (std::size_t k = params_.size(); k < defs.size(); ++k) {
        const AnimatorParameter& p = defs[k];
        ParameterValue v;
        v.hash = p.nameHash;
        v.type = p.type;
        v.f = p.defaultFloat;
        v.i = p.defaultInt;
        v.b = p.defaultBool;
        params_.push_back(v);
    }
    // One flag per parameter, set when a transition uses it as a trigger and cleared at the end of
    // the same step.
    consume_.resize(params_.size(), 0);
    for (int l = layerCount(); l < controller_->layerCount(); ++l) {
        const AnimatorControllerLayer& def = controller_->layer(l);
        LayerRuntime rt;
        rt.weight = l == 0 ? 1.0f : def.defaultWeight;
        // -1 means the layer has no state to run. Otherwise the default is clamped into the list:
        // 7 with three states gives 2.
        rt.current = def.states.empty() ? -1 : std::clamp(def.defaultState, 0, static_cast<int>(def.states.size()) - 1);
        layers_.push_back(rt);
        for (std::size_t t = 0; t < def.transitions.size(); ++t) {
            const AnimatorTransition& tr = def.transitions[t];
            // Matches ExitTimeReached, which refuses a transition that has neither.
            if (tr.conditions.empty() && !tr.hasExitTime)
                WarnOnce(controller_->name() + "/" + def.name + "/t" + std::to_string(t),
                         "AnimatorController '" + controller_->name() + "': a transition of layer '" + def.name +
                             "' has neither conditions nor exit time; it never fires");
        }
    }
}

// Clearing written_ makes the next WriteBones set each bone, as the cached rotations belong to the
// previous rig. rigSearched_ is set even for an invalid rig, so Evaluate does not look for one
// again.
void Animator::BindRig(const Rig& rig) {
    rig_ = rig;
    written_ = false;
    rigBound_ = rig.valid();
    rigSearched_ = true;
    // The life tokens let BonesAlive notice a destroyed bone without touching the bone's own
    // pointer.
    for (std::size_t k = 0; k < kHumanBoneCount; ++k)
        boneLives_[k] = rigBound_ ? rig.bones[k]->gameObject()->lifeToken() : nullptr;
}

void Animator::SetRig(const Rig& rig) {
    BindRig(rig);
    if (!rigBound_) WarnOnce("rig:" + name(), "Animator on '" + name() + "': the rig given is incomplete; no bones are written");
}

bool Animator::BonesAlive() const {
    for (const auto& life : boneLives_)
        if (!life || !life->alive) return false;
    return true;
}

// ---- parameters ---------------------------------------------------------------

ParameterValue* Animator::FindParam(int id) {
    for (ParameterValue& p : params_)
        if (p.hash == id) return &p;
    return nullptr;
}

const ParameterValue* Animator::FindParam(int id) const {
    for (const ParameterValue& p : params_)
        if (p.hash == id) return &p;
    return nullptr;
}

// The shared lookup behind the getters and setters: returns null after a warning when the
// parameter is missing or of another type. Getters then give zero or false and setters do nothing.
// The warning keys hold no Animator name, so a bad id is reported once for all Animators together.
const ParameterValue* Animator::Param(int id, AnimatorParameterType type, std::string_view name,
                                      const char* call) const {
    const ParameterValue* p = FindParam(id);
    if (!p) {
        WarnOnce("param:" + std::to_string(id),
                 std::string("Animator.") + call + ": no parameter " + Quoted(name, id) + " on '" + this->name() + "'");
        return nullptr;
    }
    // GetBool may also read a trigger, while SetBool may not. The call's name decides this, so
    // that text is part of the logic and not just of the message.
    const bool fits = p->type == type || (type == AnimatorParameterType::Bool && p->type == AnimatorParameterType::Trigger &&
                                          std::string_view(call) == "GetBool");
    if (!fits) {
        WarnOnce("kind:" + std::to_string(id) + ":" + call,
                 std::string("Animator.") + call + ": parameter " + Quoted(name, id) + " is a " + KindName(p->type));
        return nullptr;
    }
    return p;
}

ParameterValue* Animator::MutableParam(int id, AnimatorParameterType type, std::string_view name, const char* call) {
    // Reuses the const lookup; casting const away is valid because this function itself is not
    // const.
    return const_cast<ParameterValue*>(std::as_const(*this).Param(id, type, name, call));
}

void Animator::SetFloat(int id, float value, std::string_view name) {
    if (auto* p = MutableParam(id, AnimatorParameterType::Float, name, "SetFloat")) {
        // Non-finite input is stored as 0, so no condition, speed or blend position set through
        // here is NaN or infinite.
        const float v = std::isfinite(value) ? value : 0.0f;
        // Only a real change is marked. A settled layer skips its transition scan while nothing it
        // reads has changed, so setting the same value each frame costs no scan.
        if (p->f != v) MarkChanged(p);
        p->f = v;
    }
}
void Animator::SetInteger(int id, int value, std::string_view name) {
    if (auto* p = MutableParam(id, AnimatorParameterType::Int, name, "SetInteger")) {
        if (p->i != value) MarkChanged(p);
        p->i = value;
    }
}
void Animator::SetBool(int id, bool value, std::string_view name) {
    if (auto* p = MutableParam(id, AnimatorParameterType::Bool, name, "SetBool")) {
        if (p->b != value) MarkChanged(p);
        p->b = value;
    }
}
// A set trigger stays set until a transition uses it or it is reset; it does not lapse at the end
// of a frame.
void Animator::SetTriggerValue(int id, bool value, std::string_view name) {
    if (auto* p = MutableParam(id, AnimatorParameterType::Trigger, name, value ? "SetTrigger" : "ResetTrigger")) {
        if (p->b != value) MarkChanged(p);
        p->b = value;
    }
}
float Animator::GetFloat(int id, std::string_view name) const {
    const ParameterValue* p = Param(id, AnimatorParameterType::Float, name, "GetFloat");
    return p ? p->f : 0.0f;
}
int Animator::GetInteger(int id, std::string_view name) const {
    const ParameterValue* p = Param(id, AnimatorParameterType::Int, name, "GetInteger");
    return p ? p->i : 0;
}
bool Animator::GetBool(int id, std::string_view name) const {
    const ParameterValue* p = Param(id, AnimatorParameterType::Bool, name, "GetBool");
    return p ? p->b : false;
}

// ---- layers and states --------------------------------------------------------

bool Animator::CheckLayer(int layer, const char* call) const {
    if (layer >= 0 && layer < layerCount()) return true;
    WarnOnce(std::string("layer:") + call + ":" + std::to_string(layer),
             std::string("Animator.") + call + ": layer " + std::to_string(layer) + " out of range (" +
                 std::to_string(layerCount()) + " layers) on '" + name() + "'");
    return false;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (!CheckLayer(layer, "SetLayerWeight")) return;
    // Layer 0 accepts and stores a weight too, but UpdateStateMachines counts the base layer as 1
    // whatever is stored here.
    layers_[static_cast<std::size_t>(layer)].weight = std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
}

float Animator::GetLayerWeight(int layer) const {
    return CheckLayer(layer, "GetLayerWeight") ? layers_[static_cast<std::size_t>(layer)].weight : 0.0f;
}

int Animator::GetLayerIndex(std::string_view layerName) const {
    // An unknown name gives -1 without a warning, so this can be used to ask whether a layer
    // exists.
    if (controller_)
        for (int l = 0; l < controller_->layerCount(); ++l)
            if (controller_->layer(l).name == layerName) return l;
    return -1;
}

// Finds the layer that a Play or CrossFade acts on, or -1 when there is none. Layer -1 means the
// lowest layer that has the state; a given layer is checked alone, with no fallback to others.
int Animator::ResolveLayerOfState(int stateHash, int layer, std::string_view name, const char* call) const {
    if (!controller_) return -1;
    auto stateIn = [&](int l) {
        const auto& states = controller_->layer(l).states;
        for (std::size_t k = 0; k < states.size(); ++k)
            if (states[k].nameHash == stateHash) return static_cast<int>(k);
        return -1;
    };
    if (layer == -1) {
        // Goes by this Animator's own layer count, because the callers use the result as an index
        // into layers_.
        for (int l = 0; l < layerCount(); ++l)
            if (stateIn(l) >= 0) return l;
    } else if (CheckLayer(layer, call) && stateIn(layer) >= 0) {
        return layer;
    }
    // A layer out of range was already reported by CheckLayer, so only a missing state is warned
    // about here.
    if (layer == -1 || (layer >= 0 && layer < layerCount()))
        WarnOnce(std::string("state:") + std::to_string(stateHash) + ":" + std::to_string(layer),
                 std::string("Animator.") + call + ": no state " + Quoted(name, stateHash) +
                     (layer == -1 ? std::string(" on any layer") : " on layer " + std::to_string(layer)) + " of '" +
                     this->name() + "'");
    return -1;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    const int hash = HashName(stateName);
    const int l = ResolveLayerOfState(hash, layer, stateName, "Play");
    if (l < 0) return;
    LayerRuntime& rt = layers_[static_cast<std::size_t>(l)];
    rt.current = controller_->FindState(l, stateName);
    // Times count passes through the state: 0.5 is halfway, 2.25 a quarter into the third loop.
    rt.time = std::isfinite(normalizedTime) ? normalizedTime : 0.0f;
    // Drops any running blend. settled can stay as it is: it holds a state index, so a different
    // current state is scanned anyway.
    rt.next = -1;
}

void Animator::Play(int stateHash, int layer, float normalizedTime) {
    const int l = ResolveLayerOfState(stateHash, layer, {}, "Play");
    if (l < 0) return;
    const auto& states = controller_->layer(l).states;
    for (std::size_t k = 0; k < states.size(); ++k)
        if (states[k].nameHash == stateHash) {
            LayerRuntime& rt = layers_[static_cast<std::size_t>(l)];
            rt.current = static_cast<int>(k);
            rt.time = std::isfinite(normalizedTime) ? normalizedTime : 0.0f;
            rt.next = -1;
            return;
        }
}

// Starts a blend from the current state, with seconds as its length. The blend advances in
// Evaluate; until then the current state keeps showing.
void Animator::CrossFade(std::string_view stateName, float seconds, int layer, float normalizedTime) {
    const int l = ResolveLayerOfState(HashName(stateName), layer, stateName, "CrossFade");
    if (l < 0) return;
    LayerRuntime& rt = layers_[static_cast<std::size_t>(l)];
    const int dest = controller_->FindState(l, stateName);
    const float start = std::isfinite(normalizedTime) ? normalizedTime : 0.0f;
    // For example, when C is asked for while A fades to B, B becomes current at its own time and
    // then fades to C. A layer holds just two states, so A cannot take part any longer.
    if (rt.next >= 0) {  // a blend already running: settle it where it is headed
        rt.current = rt.next;
        rt.time = rt.nextTime;
    }
    // Written as a negated test so that a NaN length also jumps straight to the state, as zero and
    // negative ones do. A blend therefore has a duration above zero, which the divisions by it
    // rely on.
    if (!(seconds > 0) || rt.current < 0) {
        rt.current = dest;
        rt.time = start;
        rt.next = -1;
        return;
    }
    rt.next = dest;
    rt.nextTime = start;
    rt.elapsed = 0;
    rt.duration = seconds;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (!CheckLayer(layer, "GetCurrentAnimatorStateInfo")) return info;
    const LayerRuntime& rt = layers_[static_cast<std::size_t>(layer)];
    // A layer without states gives the default info.
    if (rt.current < 0) return info;
    const AnimatorState& s = controller_->layer(layer).states[static_cast<std::size_t>(rt.current)];
    info.shortNameHash = s.nameHash;
    info.tagHash = s.tagHash;
    info.normalizedTime = rt.time;
    info.length = StateLength(s);
    info.speed = StateSpeed(s);
    info.loop = s.loop;
    return info;
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (!CheckLayer(layer, "GetNextAnimatorStateInfo")) return {};
    const LayerRuntime& rt = layers_[static_cast<std::size_t>(layer)];
    // With no blend running, the current state is reported in place of a next one.
    if (rt.next < 0) return GetCurrentAnimatorStateInfo(layer);
    const AnimatorState& s = controller_->layer(layer).states[static_cast<std::size_t>(rt.next)];
    AnimatorStateInfo info;
    info.shortNameHash = s.nameHash;
    info.tagHash = s.tagHash;
    info.normalizedTime = rt.nextTime;
    info.length = StateLength(s);
    info.speed = StateSpeed(s);
    info.loop = s.loop;
    return info;
}

bool Animator::IsInTransition(int layer) const {
    return CheckLayer(layer, "IsInTransition") && layers_[static_cast<std::size_t>(layer)].next >= 0;
}

// ---- evaluation -----------------------------------------------------------------

namespace {
// Where a value falls among sorted thresholds: the two children around it and the blend.
void BlendSpan(const std::vector<Motion::Child>& children, float v, std::size_t& i, std::size_t& j, float& t) {
    // Values at or below the first threshold, and lists of fewer than two children, stay on child
    // 0 with no blend.
    i = j = 0;
    t = 0;
    if (children.size() < 2 || v <= children.front().threshold) return;
    if (v >= children.back().threshold) {
        i = j = children.size() - 1;
        return;
    }
    // Takes the first span whose upper threshold reaches v. With thresholds 0, 2 and 6, v = 3
    // passes the first span and gives i = 1, j = 2 and t = (3 - 2) / (6 - 2) = 0.25.
    for (std::size_t k = 0; k + 1 < children.size(); ++k) {
        const float lo = children[k].threshold, hi = children[k + 1].threshold;
        if (v <= hi) {
            i = k;
            j = k + 1;
            t = hi > lo ? (v - lo) / (hi - lo) : 1.0f;
            return;
        }
    }
}
}  // namespace

// Length in seconds of one pass. A blend tree mixes the lengths of the two children around its
// parameter: 1 s and 2 s at t = 0.25 give 1.25 s. SampleState maps one phase onto both clips, so
// they stretch to this common length.
float Animator::StateLength(const AnimatorState& s) const {
    const Motion& m = s.motion;
    if (m.clip()) return m.clip()->length();
    if (!m.isBlendTree()) return 1.0f;  // an empty state still counts time for exit times
    const auto& ch = m.children();
    if (m.parameterIndex() < 0) return ch.front().clip->length();
    std::size_t i, j;
    float t;
    BlendSpan(ch, params_[static_cast<std::size_t>(m.parameterIndex())].f, i, j, t);
    return ch[i].clip->length() + (ch[j].clip->length() - ch[i].clip->length()) * t;
}

float Animator::StateSpeed(const AnimatorState& s) const {
    float v = s.speed;
    // The parameter multiplies the state's own speed, it does not replace it: 1.5 with a parameter
    // of 2 gives 3.
    if (s.speedParameterIndex >= 0) v *= params_[static_cast<std::size_t>(s.speedParameterIndex)].f;
    return v;
}

// All conditions must hold, so an empty list passes here; whether such a transition may fire is
// left to ExitTimeReached. An unresolved parameter, with index -1, blocks its transition.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    using M = AnimatorConditionMode;
    for (const AnimatorCondition& c : t.conditions) {
        if (c.parameterIndex < 0) return false;
        const ParameterValue& p = params_[static_cast<std::size_t>(c.parameterIndex)];
        const float v = p.type == AnimatorParameterType::Int ? static_cast<float>(p.i) : p.f;
        bool ok = false;
        switch (c.mode) {
            case M::Greater: ok = v > c.threshold; break;
            case M::Less: ok = v < c.threshold; break;
            // Equality is tested on whole numbers, with the threshold rounded to the nearest: 2.6
            // matches 3.
            case M::Equals: ok = p.i == static_cast<int>(std::lround(c.threshold)); break;
            case M::NotEqual: ok = p.i != static_cast<int>(std::lround(c.threshold)); break;
            case M::True:
            case M::Trigger: ok = p.b; break;
            case M::False: ok = !p.b; break;
        }
        if (!ok) return false;
    }
    return true;
}

// prev and now are the state's time before and after this step. With a looping state and exit time
// 0.75, going from 1.70 to 1.80 gives floor(1.05) = 1 against floor(0.95) = 0, so it passes; the
// following steps fail until 2.75 is crossed.
bool Animator::ExitTimeReached(const AnimatorTransition& t, const AnimatorState& s, float prev, float now) const {
    if (!t.hasExitTime) return !t.conditions.empty();
    // A looping state offers an exit time below 1 once per loop, as the time passes it.
    if (s.loop && t.exitTime < 1) return std::floor(now - t.exitTime) > std::floor(prev - t.exitTime);
    // One-shot states, and exit times of 1 or more, compare with the total time since the state
    // began, so the test stays true once reached.
    return now >= t.exitTime;
}

// Rebuilds what is derived from the controller, while keeping parameter values and each layer's
// current state and time. The revision is stored so that Evaluate repeats this only after an edit.
void Animator::ReadController() {
    revision_ = controller_->revision();
    AddNewParametersAndLayers();
    states_.clear();
    for (int l = 0; l < layerCount(); ++l) {
        LayerRuntime& rt = layers_[static_cast<std::size_t>(l)];
        const AnimatorControllerLayer& def = controller_->layer(l);
        // A layer that had no states when it was read starts in its default one once it has.
        if (rt.current < 0 && !def.states.empty())
            rt.current = std::clamp(def.defaultState, 0, static_cast<int>(def.states.size()) - 1);
        // Forces a fresh transition scan, since an edit may have added a transition that can fire
        // without any parameter changing.
        rt.settled = -1;
        rt.reads = 0;
        // All layers share one flat states_ list; state k of this layer sits at firstState + k.
        rt.firstState = states_.size();
        // (states_ is rebuilt whole, so no blend length survives an edit)
        rt.additive = def.blending == AnimatorLayerBlending::Additive;
        for (const AnimatorState& st : def.states) {
            StateRuntime sr;
            sr.empty = st.motion.empty();
            sr.fixedRate = st.speedParameterIndex < 0 && !st.motion.isBlendTree();
            // The rate is passes per second: speed 1.5 over a 3 s clip gives 0.5. It is fixed only
            // when neither a speed parameter nor a blend tree can alter it.
            if (sr.fixedRate) sr.rate = StateSpeed(st) / StateLength(st);
            states_.push_back(sr);
        }
        for (const AnimatorTransition& t : def.transitions) {
            // reads has one bit per parameter the layer's conditions use, tested against changed_.
            // Indices from 63 up share the last bit, so they can cause a needless scan of each
            // other's transitions.
            for (const AnimatorCondition& c : t.conditions)
                if (c.parameterIndex >= 0) rt.reads |= std::uint64_t{1} << (c.parameterIndex < 63 ? c.parameterIndex : 63);
            if (!t.hasExitTime) continue;
            // An exit time can come due with no parameter changing, so these states must be
            // scanned each step. A transition from any state marks every state of the layer.
            for (std::size_t k = 0; k < def.states.size(); ++k)
                if (t.source == AnimatorController::kAnyState || static_cast<std::size_t>(t.source) == k)
                    states_[rt.firstState + k].timed = true;
        }
    }
}

void Animator::UpdateStateMachines(float dt, LayerWeights& weight, int& start) {
    // Taken and cleared before the layers run, so that triggers spent at the end of this step
    // count as changes in the next one.
    const std::uint64_t changed = changed_;
    changed_ = 0;
    bool spent = false;
    const AnimatorControllerLayer* defs = controller_->layers().data();
    const std::size_t count = layers_.size();
    // One layer's step: its clock, the end of a blend, and a transition to take.
    auto step = [&](std::size_t l, LayerRuntime& rt, StateRuntime* runtime) {
        const AnimatorControllerLayer& def = defs[l];
        const auto& states = def.states;
        auto rate = [&](int state) {
            StateRuntime& r = runtime[state];
            if (r.fixedRate) return r.rate;
            const AnimatorState& s = states[static_cast<std::size_t>(state)];
            const int blendBy = s.motion.parameterIndex();
            if (!s.motion.isBlendTree() || blendBy < 0) return StateSpeed(s) / StateLength(s);
            // The blended length is kept until the blend parameter's bits change, which saves
            // finding the span again for a steady value.
            std::uint32_t at;
            std::memcpy(&at, &params_[static_cast<std::size_t>(blendBy)].f, sizeof at);
            if (!r.lengthKnown || r.lengthAt != at) {
                r.length = StateLength(s);
                r.lengthAt = at;
                r.lengthKnown = true;
            }
            return StateSpeed(s) / r.length;
        };
        // The time before the step is kept for ExitTimeReached, which looks for an exit time
        // crossed between the two.
        float prev = rt.time;
        rt.time += dt * rate(rt.current);
        if (rt.next >= 0) {
            const float nextPrev = rt.nextTime;
            rt.nextTime += dt * rate(rt.next);
            rt.elapsed += dt;
            // The blend is over and the incoming state takes over with its own clock. prev must
            // switch to that clock too, or an exit time would be tested against the old state's
            // time. The scan below can then fire from the new state in this same step.
            if (rt.elapsed >= rt.duration) {
                rt.current = rt.next;
                rt.time = rt.nextTime;
                prev = nextPrev;
                rt.next = -1;
            }
        }
        if (rt.next >= 0) {  // a running blend is not interrupted
            rt.settled = -1;
            return;
        }
        // The last scan of this state found nothing, and no parameter it depends on has changed,
        // so the result would be the same.
        if (rt.settled == rt.current && !(changed & rt.reads)) return;
        const AnimatorState& cur = states[static_cast<std::size_t>(rt.current)];
        const AnimatorTransition* fired = nullptr;
        // Transitions from any state come before the state's own, and the first one that passes in
        // list order wins.
        for (int pass = 0; pass < 2 && !fired; ++pass) {
            const std::vector<int>& list =
                pass == 0 ? def.anyStateTransitions : def.stateTransitions[static_cast<std::size_t>(rt.current)];
            for (int index : list) {
                const AnimatorTransition& t = def.transitions[static_cast<std::size_t>(index)];
                // Without this, a condition that stays true would restart the state again and
                // again.
                if (pass == 0 && t.destination == rt.current && !t.canTransitionToSelf) continue;
                if (!ConditionsHold(t) || !ExitTimeReached(t, cur, prev, rt.time)) continue;
                fired = &t;
                break;
            }
        }
        if (!fired) {
            // A state with an exit time never settles; the others rest until a parameter the layer
            // reads changes.
            rt.settled = runtime[rt.current].timed ? -1 : rt.current;
            return;
        }
        rt.settled = -1;
        for (const AnimatorCondition& c : fired->conditions)
            if (c.mode == AnimatorConditionMode::Trigger) {
                consume_[static_cast<std::size_t>(c.parameterIndex)] = 1;
                spent = true;
            }
        // A zero duration switches at once, which also keeps it out of the elapsed / duration
        // divisions.
        if (fired->duration <= 0) {
            rt.current = fired->destination;
            rt.time = fired->offset;
        } else {
            rt.next = fired->destination;
            rt.nextTime = fired->offset;
            rt.elapsed = 0;
            rt.duration = fired->duration;
        }
    };
    for (std::size_t l = 0; l < count; ++l) {
        LayerRuntime& rt = layers_[l];
        // A layer without states keeps its initial weight of 0, so Evaluate passes over it.
        if (rt.current < 0) continue;
        StateRuntime* runtime = states_.data() + rt.firstState;
        step(l, rt, runtime);
        // How much the layer shows. Empty states let the layers below through, so a layer
        // blending out of (or into) one fades with the blend.
        const bool cur = !runtime[rt.current].empty;
        float w = l == 0 ? 1.0f : rt.weight;
        if (rt.next >= 0) {
            const bool nxt = !runtime[rt.next].empty;
            const float t = rt.elapsed / rt.duration;
            // For example, a layer of weight 0.8 blending from an empty state into a full one
            // shows 0.8 * 0.25 = 0.2 a quarter of the way in. Between two full states the weight
            // is unchanged, as SampleLayer blends the poses themselves.
            if (l > 0) w *= cur && nxt ? 1.0f : cur ? 1.0f - t : nxt ? t : 0.0f;
        } else if (!cur && l > 0) {
            w = 0;
        }
        weight[l] = w;
        // A layer fully covering those below makes sampling them pointless.
        if (w >= 1 && !rt.additive) start = static_cast<int>(l);
    }
    // Every layer saw the same triggers this step; the ones used are spent now.
    if (!spent) return;
    for (std::size_t k = 0; k < consume_.size(); ++k)
        if (consume_[k]) {
            // The reset is marked as a change, so a settled layer looks again at the conditions
            // that read this parameter.
            if (params_[k].b) MarkChanged(&params_[k]);
            params_[k].b = false;
            consume_[k] = 0;
        }
}

// Returns false and leaves out untouched for an empty state; the caller decides what shows
// instead.
bool Animator::SampleState(const AnimatorState& s, float normalizedTime, Pose& out) {
    const Motion& m = s.motion;
    if (m.empty()) return false;
    // Looping times wrap, so 2.25 becomes 0.25 and -0.25 becomes 0.75. Other states are clamped
    // and hold their first or last moment.
    const float phase = s.loop ? normalizedTime - std::floor(normalizedTime) : std::clamp(normalizedTime, 0.0f, 1.0f);
    const ParameterView pv = view();
    if (m.clip()) {
        m.clip()->Sample(phase * m.clip()->length(), pv, out);
    } else {
        const auto& ch = m.children();
        std::size_t i = 0, j = 0;
        float t = 0;
        if (m.parameterIndex() >= 0) BlendSpan(ch, params_[static_cast<std::size_t>(m.parameterIndex())].f, i, j, t);
        // Children share the state's phase so feet stay in step across the blend.
        ch[i].clip->Sample(phase * ch[i].clip->length(), pv, out);
        if (t > 0 && j != i) {
            // scratch_ is kept for this second child. Callers pass accum_, a_ or b_ as out, so it
            // must not be any of those.
            ch[j].clip->Sample(phase * ch[j].clip->length(), pv, scratch_);
            Pose::Blend(out, scratch_, t, out);
        }
    }
    // Runs after the blend, so it clears what either child brought in.
    if (s.tagHash != kMotionTag) {
        out.rootVelocity = Vector3::zero();
        out.rootTurnSpeed = 0;
    }
    return true;
}

// Samples a layer's current state (and the one it blends to) into `out`. Upper layers get
// their blend in and out of empty states through their weight; the base blends with the rest pose.
void Animator::SampleLayer(int layer, Pose& out) {
    const LayerRuntime& rt = layers_[static_cast<std::size_t>(layer)];
    const auto& states = controller_->layer(layer).states;
    const bool haveCur = SampleState(states[static_cast<std::size_t>(rt.current)], rt.time, out);
    if (!haveCur) out.Clear();
    if (rt.next < 0) return;
    const bool haveNext = SampleState(states[static_cast<std::size_t>(rt.next)], rt.nextTime, b_);
    if (!haveNext) b_.Clear();
    const float t = rt.elapsed / rt.duration;
    // On an upper layer with one empty side, the full side is used unblended, because the layer's
    // weight already carries the fade; blending here as well would fade it twice.
    if (haveCur && haveNext)
        Pose::Blend(out, b_, t, out);
    else if (layer == 0)
        Pose::Blend(out, b_, t, out);
    else if (haveNext)
        out = b_;
}

void Animator::Evaluate(float dt) {
    if (!controller_) return;
    // Has to come before anything that uses the controller's indices, as an edit may have added
    // parameters, layers or states.
    if (controller_->revision() != revision_) ReadController();
    if (layers_.empty()) return;
    // The rig is looked up at the first evaluation, unless SetRig came before, and the search is
    // not repeated if it fails.
    if (!rigSearched_) BindRig(HumanoidRig::Find(*gameObject()));
    // Checked before WriteBones uses the transforms. Losing a bone stops only the bone writing;
    // the state machines and root motion go on.
    if (rigBound_ && !BonesAlive()) {
        rigBound_ = false;
        WarnOnce("rig-gone:" + name(), "Animator on '" + name() + "': a bone of its rig was destroyed; no bones are written");
    }
    dt = std::isfinite(dt) && dt > 0 ? dt * speed : 0.0f;
    if (!(dt >= 0)) dt = 0;  // a negative or NaN speed holds the pose
    LayerWeights weight{};
    int start = 0;
    UpdateStateMachines(dt, weight, start);
    // Only the base layer can lack a state here, since start moves up only to layers that have
    // one.
    if (layers_[static_cast<std::size_t>(start)].current >= 0)
        SampleLayer(start, accum_);
    else
        accum_.Clear();
    // Mixes the layers above start from low to high: additive ones are added, the rest pull the
    // result towards their own pose by their weight.
    for (int l = start + 1; l < layerCount(); ++l) {
        const float w = weight[static_cast<std::size_t>(l)];
        if (w <= 0) continue;
        SampleLayer(l, a_);
        if (layers_[static_cast<std::size_t>(l)].additive)
            Pose::Add(accum_, a_, w);
        else
            Pose::Blend(accum_, a_, w, accum_);
    }
    // Bones go first, so a component called from HandleRootMotion already finds this frame's pose
    // on them.
    if (rigBound_) WriteBones();
    HandleRootMotion(dt);
}

namespace {
// Compares bytes, not values, so a NaN equals itself and cannot force a write each frame.
bool SameBits(const Quaternion& a, const Quaternion& b) { return std::memcmp(&a, &b, sizeof(Quaternion)) == 0; }
bool SameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof(Vector3)) == 0; }
}  // namespace

void Animator::WriteBones() {
    for (std::size_t k = 0; k < kHumanBoneCount; ++k) {
        Transform* bone = rig_.bones[k];
        const Quaternion& q = accum_.rotations[k];
        // A bone is skipped only if its pose is unchanged and it still has the rotation left there
        // last time. If other code turned the bone, it is written again.
        if (written_ && SameBits(q, writtenPose_[k]) && SameBits(bone->localRotation(), writtenLocal_[k])) continue;
        bone->SetLocalRotation(rig_.restRotations[k] * q);
        writtenPose_[k] = q;
        // Read back from the bone, so the test above holds even if the transform stores a slightly
        // different rotation.
        writtenLocal_[k] = bone->localRotation();
    }
    written_ = true;
    const std::size_t hips = BoneIndex(HumanBone::Hips);
    // The hips are the only bone that is moved as well as turned. The offset is for a rig 1 unit
    // tall: 0.1 at scale 1.8 moves them by 0.18.
    const Vector3 at = rig_.restPositions[hips] + accum_.hipsOffset * rig_.scale;
    if (!SameBits(at, rig_.bones[hips]->localPosition())) rig_.bones[hips]->SetLocalPosition(at);
}

// Keeps the list of components to offer OnAnimatorMove to, rebuilt only when the object's
// components differ in number, identity or order. Components known to have no handler are thus not
// asked again each frame.
void Animator::RefreshReceivers() {
    const auto& owned = gameObject()->components();
    bool same = owned.size() == components_.size();
    for (std::size_t k = 0; same && k < owned.size(); ++k) same = owned[k].get() == components_[k];
    if (same) return;
    components_.clear();
    receivers_.clear();
    for (const auto& c : owned) {
        components_.push_back(c.get());
        if (c.get() != this && !c->TakesNoAnimatorMove()) receivers_.push_back(c.get());
    }
}

void Animator::HandleRootMotion(float dt) {
    const float scale = rigBound_ ? rig_.scale : 1.0f;
    Transform& tr = transform();
    // Speed becomes this step's distance, turned into world space: 1.5 units per second at scale 2
    // over 0.02 s is 0.06 units. Both deltas are worked out even when applyRootMotion is off.
    deltaPosition_ = tr.TransformVector(accum_.rootVelocity * (dt * scale));
    deltaRotation_ = Quaternion::AngleAxis(accum_.rootTurnSpeed * dt, tr.up());
    if (!applyRootMotion) return;
    RefreshReceivers();
    // A component without its own OnAnimatorMove learns so on its first call and is dropped.
    bool handled = false;
    bool dropped = false;
    for (Component* c : receivers_) {
        if (!c->isActiveAndEnabled()) continue;
        c->OnAnimatorMove();
        if (c->TakesNoAnimatorMove())
            dropped = true;
        else
            handled = true;
    }
    // Removed after the loop, since erasing inside it would upset the iteration.
    if (dropped) std::erase_if(receivers_, [](Component* c) { return c->TakesNoAnimatorMove(); });
    // One component with its own handler takes over the whole move, so the default below is
    // skipped.
    if (handled) return;
    // The transform is left alone when there is no motion. The turn is multiplied on the left
    // because its axis is the character's up in world space.
    if (deltaPosition_.sqrMagnitude() > 0) tr.SetPosition(tr.position() + deltaPosition_);
    if (accum_.rootTurnSpeed != 0) tr.SetRotation(deltaRotation_ * tr.rotation());
}

}  // namespace engine
