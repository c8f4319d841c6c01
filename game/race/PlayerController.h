#pragma once
// The player's runner: moves while the input asks for it, scores by distance, counts fails and
// opens the revive offer on the third one instead of falling.
#include "game/race/TLX_ActorControllerBase.h"

namespace engine {
class Image;
class Text;
}

class PlayerController : public TLX_ActorControllerBase {
public:
    static constexpr int kReviveFail = 3;
    static constexpr float kRingFillPerSecond = 0.4f;

    float _distanceCounterForScore = 0;
    engine::Ref<engine::Image> h;  // the revive countdown ring
    bool IsRevivePanelTrue = false;
    int cntyou = 0;
    engine::Ref<engine::GameObject> levelCom;  // the finish screen's root, with a CanvasGroup
    engine::Ref<engine::GameObject> revivePanel;
    // The finish screen's win and lose panels and the lose view's controls.
    engine::Ref<engine::GameObject> winPanel;
    engine::Ref<engine::GameObject> losePanel;
    engine::Ref<engine::GameObject> LAyout;
    // The race HUD's control hint, put away at the first step from the start of the course.
    engine::Ref<engine::Text> holdToRunText;

    static inline engine::Ref<PlayerController> Instance;

    void Move();
    void Stop();
    void CheckForJump();
    void Fail(const engine::Vector3& force) override;
    void Oncontinue();
    void on_continue();
    void closeBtnRevivePanel();

    // Shows or hides the finish screen's root (fully visible, interactable and blocking, or not).
    void SetLevelComShown(bool on);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Routine ReviveTimeUp();
    bool timeUpPending_ = false;
    int gameplayToken_ = 0;
    int triggerToken_ = 0;
};
