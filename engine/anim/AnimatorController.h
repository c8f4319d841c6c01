#pragma once
// The state machine asset an Animator runs: parameters, layers, states and transitions.
// Built once in code and shared (read-only) by every Animator that uses it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimTypes.h"
#include "engine/anim/Clip.h"

namespace engine {

struct AnimatorParameter {
    std::string name;
    int nameHash = 0;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

// What a state plays: nothing (the layer lets the layers below show through), one clip, or
// clips blended along one float parameter.
class Motion {
public:
    struct Child {
        float threshold = 0;
        ClipRef clip;
    };
    Motion() = default;
    static Motion FromClip(ClipRef clip);
    // Children are sorted by threshold; the parameter is resolved when the state is added.
    static Motion Blend1D(std::string parameter, std::vector<Child> children);

    bool empty() const { return !clip_ && children_.empty(); }
    bool isBlendTree() const { return !children_.empty(); }
    const ClipRef& clip() const { return clip_; }
    const std::vector<Child>& children() const { return children_; }
    const std::string& parameter() const { return parameter_; }
    int parameterIndex() const { return parameterIndex_; }
    bool loop() const;

private:
    friend class AnimatorController;
    ClipRef clip_;
    std::vector<Child> children_;
    std::string parameter_;
    int parameterIndex_ = -1;
};

struct AnimatorState {
    std::string name;
    int nameHash = 0;
    std::string tag;
    int tagHash = 0;
    Motion motion;
    float speed = 1;
    int speedParameterIndex = -1;  // a float parameter multiplying the speed, or -1
    bool loop = true;
};

enum class AnimatorConditionMode : std::uint8_t {
    Greater,   // float or int above the threshold
    Less,      // float or int below the threshold
    Equals,    // int
    NotEqual,  // int
    True,      // bool
    False,     // bool
    Trigger,   // trigger set; consumed when the transition fires
};

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::True;
    int parameterIndex = -1;  // -1: unknown parameter, the condition never holds
    float threshold = 0;
};

struct AnimatorTransition {
    int source = -1;       // a state index, or AnimatorController::kAnyState
    int destination = 0;
    std::vector<AnimatorCondition> conditions;  // all must hold
    bool hasExitTime = false;
    float exitTime = 1;    // normalized time of the source state
    float duration = 0.25f;  // blend, seconds
    float offset = 0;      // normalized start time of the destination
    bool canTransitionToSelf = false;  // any-state transitions only
};

enum class AnimatorLayerBlending : std::uint8_t { Override, Additive };

struct AnimatorControllerLayer {
    std::string name;
    float defaultWeight = 0;
    AnimatorLayerBlending blending = AnimatorLayerBlending::Override;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    // Indices into `transitions`, in the order they were added: any-state ones are checked
    // first, then those leaving the current state.
    std::vector<int> anyStateTransitions;
    std::vector<std::vector<int>> stateTransitions;  // per state
    int defaultState = 0;
};

class AnimatorController;

// Fills in a transition after AddTransition; every call returns the builder for chaining.
class TransitionBuilder {
public:
    TransitionBuilder(AnimatorController* owner, int layer, int index) : owner_(owner), layer_(layer), index_(index) {}
    TransitionBuilder& When(std::string_view parameter, AnimatorConditionMode mode, float threshold = 0);
    TransitionBuilder& ExitTime(float normalizedTime);
    TransitionBuilder& Duration(float seconds);
    TransitionBuilder& Offset(float normalizedTime);
    TransitionBuilder& CanTransitionToSelf(bool on = true);

private:
    AnimatorTransition* get();
    AnimatorController* owner_;
    int layer_;
    int index_;
};

class AnimatorController {
public:
    static constexpr int kMaxLayers = 13;
    static constexpr int kAnyState = -1;

    explicit AnimatorController(std::string name = "Controller") : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    // A repeated name warns and returns the existing index. Add parameters before the states and
    // transitions that read them.
    int AddParameter(std::string name, AnimatorParameterType type, float defaultValue = 0);
    // -1 (with a warning) past kMaxLayers.
    int AddLayer(std::string name, float defaultWeight = 0,
                 AnimatorLayerBlending blending = AnimatorLayerBlending::Override);
    // The first state of a layer is its default. Returns the state index, or -1 on a bad layer.
    int AddState(int layer, std::string name, Motion motion = {}, std::string tag = {});
    void SetDefaultState(int layer, int state);
    void SetStateSpeed(int layer, int state, float speed, std::string_view multiplierParameter = {});
    void SetStateLoop(int layer, int state, bool loop);
    // `from` is a state index or kAnyState.
    TransitionBuilder AddTransition(int layer, int from, int to);

    int layerCount() const { return static_cast<int>(layers_.size()); }
    const AnimatorControllerLayer& layer(int index) const { return layers_[static_cast<std::size_t>(index)]; }
    const std::vector<AnimatorControllerLayer>& layers() const { return layers_; }
    const std::vector<AnimatorParameter>& parameters() const { return parameters_; }
    int FindParameter(std::string_view name) const { return FindParameter(HashName(name)); }
    int FindParameter(int hash) const;
    int FindState(int layer, std::string_view name) const;
    // Counts edits, so Animators running this controller know to take it again.
    std::uint32_t revision() const { return revision_; }

private:
    friend class TransitionBuilder;
    AnimatorControllerLayer* EditLayer(int layer, const char* what);
    AnimatorState* EditState(int layer, int state, const char* what);

    std::string name_;
    std::vector<AnimatorParameter> parameters_;
    std::vector<AnimatorControllerLayer> layers_;
    std::uint32_t revision_ = 0;
};
using AnimatorControllerRef = std::shared_ptr<const AnimatorController>;

}  // namespace engine
