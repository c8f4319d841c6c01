/*
 * Keeps one flag, whether the runner should be moving, and calls Move on the player at each
 * GameManager update while it is set. Start only subscribes to the game-initialized event; the
 * touch area is hooked up when that fires. From then on a press or release flips the flag, in
 * opposite directions for the two modes, and Stop is called at the moment it turns off.
 */
#include "game/race/PlayerControllerInputSystem.h"

#include "engine/ui/EventSystem.h"
#include "game/progression/GameManager.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/PlayerController.h"

void PlayerControllerInputSystem::Start() {
    engine::Ref<PlayerControllerInputSystem> self(this);
    initToken_ = GameManager::OnGameInitialized.Add([self] {
        if (auto* input = self.get()) input->Wire();
    });
}

void PlayerControllerInputSystem::OnDestroy() {
    GameManager::OnGameInitialized -= initToken_;
    if (auto* trigger = playerControllerEventTrigger.get()) {
        trigger->pointerDown -= downToken_;
        trigger->pointerUp -= upToken_;
    }
    if (GameManager* gm = GameManager::Instance.get()) gm->onUpdate -= updateToken_;
}

void PlayerControllerInputSystem::Wire() {
    // A second initialized event would add the listeners again and overwrite their tokens, so
    // OnDestroy could remove only the newer set.
    if (wired_) return;
    wired_ = true;
    // The inverse mode runs with no finger down, so the flag starts true there, before the first
    // release could set it.
    _isMovePressed = TLX_UiManager::CurrentInputSystem() == InputSystem::Inverse;
    if (auto* trigger = playerControllerEventTrigger.get()) {
        downToken_ = trigger->pointerDown.Add([this] { OnPress(); });
        upToken_ = trigger->pointerUp.Add([this] { OnRelease(); });
    } else {
        engine::Log::Error("PlayerControllerInputSystem: no touch area to listen to; the runner cannot be controlled");
    }
    if (GameManager* gm = GameManager::Instance.get())
        updateToken_ = gm->onUpdate.Add([this] {
            if (!_isMovePressed) return;
            if (PlayerController* player = PlayerController::Instance.get()) player->Move();
        });
}

void PlayerControllerInputSystem::OnPress() {
    PlayerController* player = PlayerController::Instance.get();
    if (player) player->CheckForJump();
    if (TLX_UiManager::CurrentInputSystem() == InputSystem::Inverse) {
        if (player) player->Stop();
        _isMovePressed = false;
    } else {
        _isMovePressed = true;
    }
}

void PlayerControllerInputSystem::OnRelease() {
    if (TLX_UiManager::CurrentInputSystem() == InputSystem::Inverse) {
        _isMovePressed = true;
    } else {
        if (PlayerController* player = PlayerController::Instance.get()) player->Stop();
        _isMovePressed = false;
    }
}
