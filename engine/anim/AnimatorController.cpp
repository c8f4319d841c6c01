/*
 * Builds the data an Animator plays: parameters, layers, states and transitions, kept in vectors
 * and tied together by index. Names are resolved when an item is added, so a parameter has to
 * exist before the state, speed multiplier or condition that reads it, and states before the
 * transitions between them. A rejected index is logged and answered with -1, a null pointer or a
 * builder whose calls do nothing. Successful edits raise revision_, the number the Animator
 * records when it reads its per-state data.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

Motion Motion::FromClip(ClipRef clip) {
    Motion m;
    m.clip_ = std::move(clip);
    return m;
}

Motion Motion::Blend1D(std::string parameter, std::vector<Child> children) {
    Motion m;
    // Must run before the children are stored: loop() dereferences the front child's clip without
    // a check.
    std::erase_if(children, [](const Child& c) { return !c.clip; });
    // Stable, so children sharing a threshold keep the order they were given in: thresholds 1, 0,
    // 0 become the two 0s in that order, then 1.
    std::stable_sort(children.begin(), children.end(),
                     [](const Child& a, const Child& b) { return a.threshold < b.threshold; });
    m.children_ = std::move(children);
    m.parameter_ = std::move(parameter);
    return m;
}

// A blend tree follows its lowest-threshold child, and a motion with nothing to play counts as
// looping. AddState copies the answer into the state, where SetStateLoop can replace it.
bool Motion::loop() const {
    if (clip_) return clip_->loop();
    return children_.empty() ? true : children_.front().clip->loop();
}

int AnimatorController::FindParameter(int hash) const {
    for (std::size_t k = 0; k < parameters_.size(); ++k)
        if (parameters_[k].nameHash == hash) return static_cast<int>(k);
    return -1;
}

int AnimatorController::FindState(int layer, std::string_view name) const {
    if (layer < 0 || layer >= layerCount()) return -1;
    const int hash = HashName(name);
    const auto& states = layers_[static_cast<std::size_t>(layer)].states;
    for (std::size_t k = 0; k < states.size(); ++k)
        if (states[k].nameHash == hash) return static_cast<int>(k);
    return -1;
}

int AnimatorController::AddParameter(std::string name, AnimatorParameterType type, float defaultValue) {
    // A repeated name gets the first parameter's index back; its type and default stay, the new
    // ones are ignored, and revision_ does not move.
    if (const int existing = FindParameter(name); existing >= 0) {
        Log::Warning("AnimatorController '" + name_ + "': parameter '" + name + "' added twice");
        return existing;
    }
    AnimatorParameter p;
    // Hashed before the move on the next line, which would leave nothing dependable to hash.
    p.nameHash = HashName(name);
    p.name = std::move(name);
    p.type = type;
    p.defaultFloat = defaultValue;
    // The default is stored in each form whatever the type: 2.7 gives float 2.7, int 2 (truncated
    // towards zero) and bool true. The value must therefore fit an int even for a float parameter.
    p.defaultInt = static_cast<int>(defaultValue);
    // Triggers start unset, whatever default was passed.
    p.defaultBool = type != AnimatorParameterType::Trigger && defaultValue != 0;
    parameters_.push_back(std::move(p));
    ++revision_;
    return static_cast<int>(parameters_.size()) - 1;
}

int AnimatorController::AddLayer(std::string name, float defaultWeight, AnimatorLayerBlending blending) {
    // The Animator keeps its layer weights in an array of kMaxLayers entries, so a layer beyond
    // that would have no slot.
    if (layerCount() >= kMaxLayers) {
        Log::Warning("AnimatorController '" + name_ + "': layer '" + name + "' refused, at most " +
                     std::to_string(kMaxLayers) + " layers");
        return -1;
    }
    AnimatorControllerLayer l;
    l.name = std::move(name);
    l.defaultWeight = std::clamp(defaultWeight, 0.0f, 1.0f);
    l.blending = blending;
    layers_.push_back(std::move(l));
    ++revision_;
    return layerCount() - 1;
}

// Raises the revision before the caller writes through the pointer, so a call that later fails on
// a bad state index still counts as an edit. The pointer is good only until layers_ grows.
AnimatorControllerLayer* AnimatorController::EditLayer(int layer, const char* what) {
    if (layer >= 0 && layer < layerCount()) {
        ++revision_;
        return &layers_[static_cast<std::size_t>(layer)];
    }
    Log::Warning("AnimatorController '" + name_ + "': " + what + " on missing layer " + std::to_string(layer));
    return nullptr;
}

AnimatorState* AnimatorController::EditState(int layer, int state, const char* what) {
    AnimatorControllerLayer* l = EditLayer(layer, what);
    if (!l) return nullptr;
    if (state >= 0 && state < static_cast<int>(l->states.size())) return &l->states[static_cast<std::size_t>(state)];
    Log::Warning("AnimatorController '" + name_ + "': " + what + " on missing state " + std::to_string(state) +
                 " of layer '" + l->name + "'");
    return nullptr;
}

int AnimatorController::AddState(int layer, std::string name, Motion motion, std::string tag) {
    AnimatorControllerLayer* l = EditLayer(layer, "AddState");
    if (!l) return -1;
    // Only a warning: the duplicate is still added and can be reached by the index returned here,
    // while FindState stops at the first match.
    if (FindState(layer, name) >= 0)
        Log::Warning("AnimatorController '" + name_ + "': layer '" + l->name + "' has two states named '" + name +
                     "'; the first one answers to the name");
    if (motion.isBlendTree()) {
        motion.parameterIndex_ = FindParameter(motion.parameter_);
        if (motion.parameterIndex_ < 0 ||
            parameters_[static_cast<std::size_t>(motion.parameterIndex_)].type != AnimatorParameterType::Float) {
            Log::Warning("AnimatorController '" + name_ + "': blend of state '" + name + "' reads '" +
                         motion.parameter_ + "', which is no float parameter; it plays its first child");
            motion.parameterIndex_ = -1;
        }
    }
    AnimatorState s;
    s.nameHash = HashName(name);
    s.name = std::move(name);
    s.tagHash = HashName(tag);
    s.tag = std::move(tag);
    // Read before the motion is moved into the state on the next line.
    s.loop = motion.loop();
    s.motion = std::move(motion);
    l->states.push_back(std::move(s));
    // Keeps stateTransitions parallel to states, one list per state; AddTransition indexes it by
    // the source state.
    l->stateTransitions.emplace_back();
    return static_cast<int>(l->states.size()) - 1;
}

void AnimatorController::SetDefaultState(int layer, int state) {
    if (EditState(layer, state, "SetDefaultState")) layers_[static_cast<std::size_t>(layer)].defaultState = state;
}

void AnimatorController::SetStateSpeed(int layer, int state, float speed, std::string_view multiplierParameter) {
    AnimatorState* s = EditState(layer, state, "SetStateSpeed");
    if (!s) return;
    s->speed = speed;
    // Cleared first, so leaving out the multiplier, or naming one that does not fit, drops any
    // earlier one while the new speed stays.
    s->speedParameterIndex = -1;
    if (multiplierParameter.empty()) return;
    const int p = FindParameter(multiplierParameter);
    if (p < 0 || parameters_[static_cast<std::size_t>(p)].type != AnimatorParameterType::Float) {
        Log::Warning("AnimatorController '" + name_ + "': speed of state '" + s->name + "' reads '" +
                     std::string(multiplierParameter) + "', which is no float parameter; ignored");
        return;
    }
    s->speedParameterIndex = p;
}

void AnimatorController::SetStateLoop(int layer, int state, bool loop) {
    if (AnimatorState* s = EditState(layer, state, "SetStateLoop")) s->loop = loop;
}

// The source may be kAnyState, but the destination must be a real state. On failure the builder
// carries index -1, so a chain of calls on it needs no check.
TransitionBuilder AnimatorController::AddTransition(int layer, int from, int to) {
    AnimatorControllerLayer* l = EditLayer(layer, "AddTransition");
    const int count = l ? static_cast<int>(l->states.size()) : 0;
    if (!l || to < 0 || to >= count || (from != kAnyState && (from < 0 || from >= count))) {
        if (l)
            Log::Warning("AnimatorController '" + name_ + "': transition " + std::to_string(from) + " -> " +
                         std::to_string(to) + " on layer '" + l->name + "' names a missing state; dropped");
        return TransitionBuilder(this, layer, -1);
    }
    AnimatorTransition t;
    t.source = from;
    t.destination = to;
    l->transitions.push_back(std::move(t));
    // The per-source lists hold positions in transitions, not pointers, so they survive the vector
    // growing. The layer's third transition, from state 1, is stored at 2, and 2 is appended to
    // stateTransitions[1].
    const int index = static_cast<int>(l->transitions.size()) - 1;
    (from == kAnyState ? l->anyStateTransitions : l->stateTransitions[static_cast<std::size_t>(from)]).push_back(index);
    return TransitionBuilder(this, layer, index);
}

// Looks the transition up again on each call, because adding layers or transitions in between may
// move the storage. The controller must outlive the builder.
AnimatorTransition* TransitionBuilder::get() {
    if (index_ < 0) return nullptr;
    ++owner_->revision_;
    return &owner_->layers_[static_cast<std::size_t>(layer_)].transitions[static_cast<std::size_t>(index_)];
}

TransitionBuilder& TransitionBuilder::When(std::string_view parameter, AnimatorConditionMode mode, float threshold) {
    AnimatorTransition* t = get();
    if (!t) return *this;
    AnimatorCondition c;
    c.mode = mode;
    c.threshold = threshold;
    c.parameterIndex = owner_->FindParameter(parameter);
    using M = AnimatorConditionMode;
    using P = AnimatorParameterType;
    // Starts false so that an unknown parameter and one of the wrong kind end in the same branch
    // below.
    bool fits = false;
    if (c.parameterIndex >= 0) {
        const P type = owner_->parameters_[static_cast<std::size_t>(c.parameterIndex)].type;
        switch (mode) {
            case M::Greater:
            case M::Less: fits = type == P::Float || type == P::Int; break;
            case M::Equals:
            case M::NotEqual: fits = type == P::Int; break;
            case M::True:
            case M::False: fits = type == P::Bool; break;
            case M::Trigger: fits = type == P::Trigger; break;
        }
    }
    if (!fits) {
        Log::Warning("AnimatorController '" + owner_->name_ + "': condition on '" + std::string(parameter) +
                     "' fits no parameter of that kind; the transition never fires");
        // The condition is still added, with no parameter, instead of being skipped; without it
        // the transition would be judged on its remaining conditions alone.
        c.parameterIndex = -1;
    }
    t->conditions.push_back(c);
    return *this;
}

TransitionBuilder& TransitionBuilder::ExitTime(float normalizedTime) {
    if (AnimatorTransition* t = get()) {
        // A separate flag, so an exit time of 0 stays distinct from having none.
        t->hasExitTime = true;
        t->exitTime = std::max(0.0f, normalizedTime);
    }
    return *this;
}

TransitionBuilder& TransitionBuilder::Duration(float seconds) {
    // Negative durations become 0.
    if (AnimatorTransition* t = get()) t->duration = std::max(0.0f, seconds);
    return *this;
}

TransitionBuilder& TransitionBuilder::Offset(float normalizedTime) {
    // Limited only from below: -0.5 becomes 0, while 1.25 is kept.
    if (AnimatorTransition* t = get()) t->offset = std::max(0.0f, normalizedTime);
    return *this;
}

TransitionBuilder& TransitionBuilder::CanTransitionToSelf(bool on) {
    if (AnimatorTransition* t = get()) t->canTransitionToSelf = on;
    return *this;
}

}  // namespace engine
