/*
 * Keeps a racer model's root tied to its first child, which holds the Rigidbody and may sit to one
 * side. Awake finds that child, its body, the Animator and the animation manager; the other
 * methods work through these references and skip the ones that are empty. The offset stored by
 * SetPositionOffset is what ResetPlayer later returns the child to.
 */
#include "game/race/TLX_CharacterBase.h"

#include "engine/anim/Animator.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/traversal/qo_Anim_Manager.h"

void TLX_CharacterBase::Awake() {
    engine::Transform& t = transform();
    if (t.childCount() == 0) {
        engine::Log::Error("TLX_CharacterBase on '" + name() + "': no inner object (first child); the model cannot move");
    } else {
        InnerObject = t.GetChild(0)->gameObject();
        // Takes over the x the child was placed with; the call also sets its y and z to 0.
        SetPositionOffset(InnerObject->transform().localPosition().x);
        _rigidbody = InnerObject->GetComponent<engine::Rigidbody>();
    }
    stateMachine_ = GetComponentInChildren<engine::Animator>(true);
    if (!animController) animController = GetComponentInChildren<qo_Anim_Manager>(true);
}

void TLX_CharacterBase::SetPositionOffset(float value) {
    _positionOffset = value;
    if (engine::GameObject* inner = InnerObject.get()) inner->transform().SetLocalPosition({value, 0, 0});
}

void TLX_CharacterBase::ResetPlayer() {
    engine::Rigidbody* body = _rigidbody.get();
    if (body) {
        body->SetVelocity(engine::Vector3::zero());
        body->SetAngularVelocity(engine::Vector3::zero());
    }
    if (engine::GameObject* inner = InnerObject.get()) {
        inner->transform().SetLocalPosition({_positionOffset, 0, 0});
        inner->transform().SetLocalRotation(engine::Quaternion::identity());
    }
    // Simulation resumes last, from rest and in the restored pose, so the body does not carry on
    // an old tumble.
    if (body) body->SetIsKinematic(false);
}

void TLX_CharacterBase::SetRenderersEnabled(bool on) {
    for (const auto& r : renderers)
        if (engine::MeshRenderer* m = r.get()) m->SetEnabled(on);
    if (engine::MeshRenderer* m = meshRenderer.get()) m->SetEnabled(on);
}

void TLX_CharacterBase::Update() {
    // Development aid on desktop: B puts a tumbled model back on its feet.
    if (engine::Input::GetKeyDown('b')) ResetPlayer();
}
