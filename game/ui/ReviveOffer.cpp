/*
 * Lays out the revive offer: a title, a countdown ring around a play sign, and two buttons that
 * call straight into the player's racer. It runs no countdown itself. The caller gets back the
 * panel, switched off, and the ring, whose fill is there for other code to drive.
 */
#include "game/ui/ReviveOffer.h"

#include "engine/ui/Ui.h"
#include "game/race/PlayerController.h"

namespace GameUI {

ReviveOfferObjects BuildReviveOffer(engine::Transform& parent, PlayerController* player) {
    using namespace engine;
    Image* revive = UiFactory::Panel(parent, {860, 1040});
    revive->gameObject()->name = "RevivePanel";
    revive->gameObject()->AddComponent<UiScaleInAnimation>();
    revive->rectTransform()->SetPoint({0.5f, 0.5f}, {0, 60}, {860, 1040});
    Text* title = UiFactory::Label(revive->transform(), "CONTINUE?", 104);
    title->rectTransform()->SetPoint({0.5f, 1}, {0, -100}, {780, 150});
    Text* hint = UiFactory::Label(revive->transform(), "Keep your place in the race", 48, {0.85f, 0.9f, 1, 1});
    hint->rectTransform()->SetPoint({0.5f, 1}, {0, -232}, {780, 70});

    // The ring and the play sign are children of this track, so moving it moves all three
    // together.
    Image* track = UiFactory::Panel(revive->transform(), {330, 330}, UiTheme::track, 0, false);
    track->gameObject()->name = "RingTrack";
    track->shape = ImageShape::Ring;
    track->raycastTarget = false;
    track->rectTransform()->SetPoint({0.5f, 0.5f}, {0, 55}, {330, 330});
    Image* ring = UiFactory::Panel(track->transform(), {330, 330}, UiTheme::secondary, 0, false);
    ring->gameObject()->name = "Ring";
    ring->shape = ImageShape::Ring;
    ring->type = ImageType::Filled;
    ring->fillMethod = FillMethod::Radial360;
    ring->fillOrigin = FillOrigin::Top;
    // Starts with no arc, so just the track shows until the fill is raised.
    ring->fillAmount = 0;
    ring->raycastTarget = false;
    Text* play = UiFactory::Label(track->transform(), "\xE2\x96\xB6", 120);  // U+25B6 play
    play->gameObject()->name = "PlayIcon";

    Button* go = UiFactory::PrimaryButton(revive->transform(), "\xE2\x96\xB6 CONTINUE", {600, 160});
    go->gameObject()->name = "ReviveContinueButton";
    go->GetComponent<RectTransform>()->SetPoint({0.5f, 0}, {0, 215}, {600, 160});
    Button* close = UiFactory::SecondaryButton(revive->transform(), "NO THANKS", {480, 130});
    close->gameObject()->name = "ReviveCloseButton";
    close->GetComponent<RectTransform>()->SetPoint({0.5f, 0}, {0, 60}, {480, 130});
    // The handlers keep their own copy of this reference, since a click comes long after this
    // function has returned. They look the racer up at each click, and a null one leads to a
    // warning instead of a call.
    Ref<PlayerController> who(player);
    go->onClick += [who] {
        if (auto* p = who.get()) p->Oncontinue();
        else Log::Warning("Revive offer: no player racer to continue");
    };
    close->onClick += [who] {
        if (auto* p = who.get()) p->closeBtnRevivePanel();
        else Log::Warning("Revive offer: no player racer to close the offer for");
    };
    revive->gameObject()->SetActive(false);
    return {revive->gameObject(), ring};
}

}  // namespace GameUI
