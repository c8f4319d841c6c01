#pragma once
// Runs an AnimatorController on a humanoid rig: parameters, per-layer state machines with
// cross-fades, layer mixing, bone writes and root motion. Ticked on the scene's animate hook.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/HumanoidRig.h"
#include "engine/core/Component.h"

namespace engine {

struct AnimatorStateInfo {
    int shortNameHash = 0;
    int tagHash = 0;
    float normalizedTime = 0;  // keeps counting past 1; the integer part is the loops done
    float length = 0;          // seconds at speed 1
    float speed = 1;           // the state's speed times its multiplier
    bool loop = false;

    bool IsName(std::string_view name) const { return shortNameHash == HashName(name); }
    bool IsTag(std::string_view tag) const { return tagHash == HashName(tag); }
};

class Animator : public Component {
public:
    static int StringToHash(std::string_view name) { return HashName(name); }

    // Resets parameters to their defaults and every layer to its default state.
    void SetController(AnimatorControllerRef controller);
    const AnimatorControllerRef& controller() const { return controller_; }
    // Without an explicit rig the Animator binds the humanoid bones found under its object on
    // its first evaluation; with none found it still runs its state machines.
    void SetRig(const Rig& rig);
    const Rig& rig() const { return rig_; }
    bool hasRig() const { return rigBound_; }

    // Unknown names or ids, and kind mismatches, warn once per name and change nothing; the
    // getters then answer 0 / false.
    void SetFloat(std::string_view name, float value) { SetFloat(HashName(name), value, name); }
    void SetFloat(int id, float value) { SetFloat(id, value, {}); }
    void SetInteger(std::string_view name, int value) { SetInteger(HashName(name), value, name); }
    void SetInteger(int id, int value) { SetInteger(id, value, {}); }
    void SetBool(std::string_view name, bool value) { SetBool(HashName(name), value, name); }
    void SetBool(int id, bool value) { SetBool(id, value, {}); }
    void SetTrigger(std::string_view name) { SetTriggerValue(HashName(name), true, name); }
    void SetTrigger(int id) { SetTriggerValue(id, true, {}); }
    void ResetTrigger(std::string_view name) { SetTriggerValue(HashName(name), false, name); }
    void ResetTrigger(int id) { SetTriggerValue(id, false, {}); }
    float GetFloat(std::string_view name) const { return GetFloat(HashName(name), name); }
    float GetFloat(int id) const { return GetFloat(id, {}); }
    int GetInteger(std::string_view name) const { return GetInteger(HashName(name), name); }
    int GetInteger(int id) const { return GetInteger(id, {}); }
    bool GetBool(std::string_view name) const { return GetBool(HashName(name), name); }
    bool GetBool(int id) const { return GetBool(id, {}); }
    bool HasParameter(int id) const { return FindParam(id) != nullptr; }

    int layerCount() const { return static_cast<int>(layers_.size()); }
    // Layer 0 is the base and always applies in full; its weight is kept for callers that scan
    // the weights. Out-of-range layers warn once; the getter answers 0.
    void SetLayerWeight(int layer, float weight);
    float GetLayerWeight(int layer) const;
    int GetLayerIndex(std::string_view layerName) const;

    // Jumps to the state at once, cancelling a blend. Layer -1: the first layer that has it.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0);
    void Play(int stateHash, int layer = -1, float normalizedTime = 0);
    // Blends into the state over `seconds` from wherever the layer is.
    void CrossFade(std::string_view stateName, float seconds, int layer = -1, float normalizedTime = 0);

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // The state being blended to; the current one's info when no blend runs.
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;

    bool applyRootMotion = false;
    float speed = 1;

    // Root displacement of the last evaluation, in world space: valid inside OnAnimatorMove
    // and until the next evaluation.
    Vector3 deltaPosition() const { return deltaPosition_; }
    Quaternion deltaRotation() const { return deltaRotation_; }
    // The pose written to the bones by the last evaluation.
    const Pose& pose() const { return accum_; }

    // One animation step of `dt` seconds (before `speed`). The animation system calls it each
    // frame with Time::deltaTime; tools may call it directly.
    void Evaluate(float dt);

    void OnEnable() override;
    void OnDisable() override;

private:
    struct LayerRuntime {
        float weight = 0;
        int current = -1;
        float time = 0;  // normalized
        int next = -1;
        float nextTime = 0;
        float elapsed = 0;
        float duration = 0;
        // Conditions only move when a parameter they read does, and a state without exit-time
        // transitions cannot leave on time alone: such a state, once checked and found staying,
        // stays until a parameter it reads changes (or the layer moves).
        int settled = -1;            // that state, or -1
        std::uint64_t reads = 0;     // parameter bits the layer's conditions read
        std::size_t firstState = 0;  // the layer's states in states_
        bool additive = false;
    };
    // What the step needs of a state, read from the controller once per edit of it.
    struct StateRuntime {
        float rate = 0;        // normalized time per second, when fixed
        bool fixedRate = false;  // no speed parameter and no blend tree
        bool timed = false;    // some transition out of it has an exit time
        bool empty = true;     // plays nothing
        // A blend tree's length at the parameter value it was last worked out for.
        bool lengthKnown = false;
        std::uint32_t lengthAt = 0;  // the value's bits
        float length = 0;
    };

    void SetFloat(int id, float value, std::string_view name);
    void SetInteger(int id, int value, std::string_view name);
    void SetBool(int id, bool value, std::string_view name);
    void SetTriggerValue(int id, bool value, std::string_view name);
    float GetFloat(int id, std::string_view name) const;
    int GetInteger(int id, std::string_view name) const;
    bool GetBool(int id, std::string_view name) const;
    ParameterValue* FindParam(int id);
    const ParameterValue* FindParam(int id) const;
    const ParameterValue* Param(int id, AnimatorParameterType type, std::string_view name, const char* call) const;
    ParameterValue* MutableParam(int id, AnimatorParameterType type, std::string_view name, const char* call);
    bool CheckLayer(int layer, const char* call) const;
    int ResolveLayerOfState(int stateHash, int layer, std::string_view name, const char* call) const;

    ParameterView view() const { return {params_.data(), params_.size()}; }
    float StateLength(const AnimatorState& s) const;
    float StateSpeed(const AnimatorState& s) const;
    bool ConditionsHold(const AnimatorTransition& t) const;
    bool ExitTimeReached(const AnimatorTransition& t, const AnimatorState& s, float prev, float now) const;
    using LayerWeights = std::array<float, AnimatorController::kMaxLayers>;
    // Steps every layer's state machine and says how much each layer shows, and the lowest
    // layer worth sampling.
    void UpdateStateMachines(float dt, LayerWeights& weight, int& start);
    void ReadController();
    void AddNewParametersAndLayers();
    void MarkChanged(const ParameterValue* p) {
        const auto k = static_cast<std::size_t>(p - params_.data());
        changed_ |= std::uint64_t{1} << (k < 63 ? k : 63);
    }
    bool SampleState(const AnimatorState& s, float normalizedTime, Pose& out);
    void SampleLayer(int layer, Pose& out);
    void WriteBones();
    void HandleRootMotion(float dt);
    void RefreshReceivers();
    void BindRig(const Rig& rig);
    bool BonesAlive() const;

    AnimatorControllerRef controller_;
    std::vector<ParameterValue> params_;
    std::vector<std::uint8_t> consume_;  // triggers to clear once every layer has looked
    std::uint64_t changed_ = 0;          // parameters changed since the last step (bit 63: any past 62)
    std::vector<LayerRuntime> layers_;
    std::vector<StateRuntime> states_;
    std::uint32_t revision_ = 0;  // the controller's revision states_ was read at
    Rig rig_;
    std::array<std::shared_ptr<LifeToken>, kHumanBoneCount> boneLives_{};  // a destroyed bone unbinds the rig
    bool rigBound_ = false;
    bool rigSearched_ = false;
    Pose accum_, a_, b_, scratch_;
    // Per bone, the pose rotation last written and the local rotation that left on the bone:
    // a bone whose both still match needs no write (and its subtree no refresh).
    std::array<Quaternion, kHumanBoneCount> writtenPose_{}, writtenLocal_{};
    bool written_ = false;
    Vector3 deltaPosition_{};
    Quaternion deltaRotation_ = Quaternion::identity();
    std::vector<Component*> components_;  // the object's components when receivers were found
    std::vector<Component*> receivers_;   // those overriding OnAnimatorMove
};

}  // namespace engine
