/*
 * Decides which screen is visible and turns game events into screen changes. Awake registers the
 * manager and lines the panels up by UiPanelType; Start then opens the menu and subscribes to the
 * race, the season, the HUD countdown and the bonus loader. Those handlers switch screens or, for
 * the countdown, start the race. ShowPanel keeps the current and the previous type, so Previous
 * can go back. The store page address is built from two static settings.
 */
#include "game/ui/TLX_UiManager.h"

#include <cstdio>

#include "game/progression/SeasonManager.h"
#include "game/race/GamePlayManager.h"
#include "game/services/SocialAndReview.h"
#include "game/ui/TLX_BonusFinishUi.h"
#include "game/ui/TLX_BonusLoadingUi.h"
#include "game/ui/TLX_GamePlayUi.h"
#include "game/ui/TLX_LevelCompletedUi.h"
#include "game/ui/TLX_MainMenuUi.h"
#include "game/ui/TLX_SearchingUi.h"
#include "game/ui/TLX_SettingsPanel.h"

namespace {
// Statics outlive a scene, so a reset run has to put them back to the values the header gives
// them; the constant exists to make Register run at static initialization.
const bool kReset = engine::StaticResets::Register([] {
    TLX_UiManager::Instance.reset();
    TLX_UiManager::storeWebAddress.clear();
    TLX_UiManager::packageIdentifier = "com.dashderby.game";
});

// Query values go out percent-encoded so an odd package name cannot change the address.
std::string Encode(const std::string& text) {
    std::string out;
    // Reading bytes as unsigned keeps values above 0x7F at two hex digits; a negative char would
    // widen to eight and not fit the buffer. A space becomes %20, which with the terminator fills
    // all four chars.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}
}  // namespace

const char* ToString(UiPanelType type) {
    switch (type) {
        case UiPanelType::MainPanel: return "MainPanel";
        case UiPanelType::SearchPanel: return "SearchPanel";
        case UiPanelType::BonusLoading: return "BonusLoading";
        case UiPanelType::GamePlay: return "GamePlay";
        case UiPanelType::LevelCompleted: return "LevelCompleted";
        case UiPanelType::BonusCompleted: return "BonusCompleted";
        case UiPanelType::Settings: return "Settings";
        case UiPanelType::Previous: return "Previous";
    }
    return "?";
}

InputSystem TLX_UiManager::CurrentInputSystem() {
    const TLX_UiManager* manager = Instance.get();
    return manager ? manager->currentInputSystem : InputSystem::Default;
}

void TLX_UiManager::Awake() {
    engine::AppSettings::targetFrameRate = 60;
    // A second manager leaves before registered_ is set and before it fills its list, so the first
    // one keeps Instance, and Start subscribes nothing for the newcomer.
    if (Instance && Instance.get() != this) {
        engine::Log::Warning("TLX_UiManager: a screen manager is already registered; this one removes itself");
        scene().Destroy(gameObject());
        return;
    }
    Instance = engine::Ref<TLX_UiManager>(this);
    registered_ = true;
    // The order must follow the values of UiPanelType, 0 to 6, because ShowPanel compares the list
    // index with the type. Previous, 7, is a request and has no slot.
    _uiPanels = {engine::Ref<TLX_UiPanelBase>(mainMenuUi.get()),      engine::Ref<TLX_UiPanelBase>(searchingUi.get()),
                 engine::Ref<TLX_UiPanelBase>(bonusLoadingUi.get()),  engine::Ref<TLX_UiPanelBase>(gamePlayUi.get()),
                 engine::Ref<TLX_UiPanelBase>(levelCompletedUi.get()), engine::Ref<TLX_UiPanelBase>(bonusCompletedUi.get()),
                 engine::Ref<TLX_UiPanelBase>(settingsPanel.get())};
    for (std::size_t i = 0; i < _uiPanels.size(); ++i)
        if (!_uiPanels[i])
            engine::Log::Error(std::string("TLX_UiManager: no panel for ") + ToString(static_cast<UiPanelType>(i)));
}

void TLX_UiManager::Start() {
    if (!registered_) return;
    ShowPanel(UiPanelType::MainPanel);
    // The handlers hold a Ref and test it when they run, because OnDestroy removes no
    // subscriptions and the event sources may outlive this manager.
    engine::Ref<TLX_UiManager> self(this);
    GamePlayManager* race = GamePlayManager::Instance.get();
    if (!race) engine::Log::Error("TLX_UiManager: no race controller; the screens will not follow the race");
    if (race)
        race->onLevelInitialized += [self](LevelRef) {
            if (auto* m = self.get()) m->ShowPanel(UiPanelType::MainPanel);
        };
    SeasonManager::Instance().OnGameFinishProcessed += [self](LevelRef level, int rank) {
        if (auto* m = self.get()) m->OnGameFinished(level, rank);
    };
    if (race) {
        race->onSearchingStarted += [self] {
            if (auto* m = self.get()) m->OnSearchingStarted();
        };
        race->onLoadBonusLevelCalled += [self] {
            if (auto* m = self.get()) m->ShowPanel(UiPanelType::BonusLoading);
        };
        // The coins are booked by then: the round's own screen closes it.
        race->onBonusLevelCompleted += [self](int) {
            if (auto* m = self.get()) m->OnBonusLevelFinished();
        };
    }
    if (auto* hud = gamePlayUi.get())
        hud->onCountDownCompleted += [] {
            if (auto* r = GamePlayManager::Instance.get()) r->StartGame();
        };
    if (auto* loading = bonusLoadingUi.get())
        loading->onBonusLevelLoaded += [self] {
            if (auto* m = self.get()) m->ShowPanel(UiPanelType::GamePlay);
        };
}

void TLX_UiManager::OnDestroy() {
    // A duplicate that is being destroyed must not clear the registration of the manager that
    // stays.
    if (Instance.get() == this) Instance.reset();
}

void TLX_UiManager::ShowPanel(UiPanelType panelType) {
    // Going back swaps the two types. From MainPanel to Settings the pair is previous 0, current
    // 6; Previous then shows 0 and remembers 6, so another Previous returns to Settings.
    if (panelType == UiPanelType::Previous) {
        panelType = _previousPanelType;
        if (panelType == UiPanelType::Previous) {
            _previousPanelType = UiPanelType::MainPanel;
            panelType = UiPanelType::MainPanel;
        }
    }
    _previousPanelType = _currentPanelType;
    _currentPanelType = panelType;
    for (std::size_t i = 0; i < _uiPanels.size(); ++i)
        if (TLX_UiPanelBase* panel = _uiPanels[i].get()) panel->Show(static_cast<int>(i) == static_cast<int>(panelType));
}

void TLX_UiManager::Initialize() {
    for (const auto& ref : _uiPanels)
        if (TLX_UiPanelBase* panel = ref.get()) panel->Init();
}

void TLX_UiManager::LoadBonusLevel() { ShowPanel(UiPanelType::BonusLoading); }
void TLX_UiManager::LoadingBounce() { ShowPanel(UiPanelType::BonusLoading); }
void TLX_UiManager::OnBonusLevelFinished() { ShowPanel(UiPanelType::BonusCompleted); }
void TLX_UiManager::BounceComplate() { ShowPanel(UiPanelType::BonusCompleted); }

std::string TLX_UiManager::StorePageAddress() {
    // Trailing slashes are dropped first, so a base set with or without one joins the path with a
    // single slash.
    std::string base = storeWebAddress;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/store/apps/details?id=" + Encode(packageIdentifier);
}

void TLX_UiManager::GoToStorePage() {
    // The address is a setting and stays out of the log.
    if (storeWebAddress.empty()) {
        engine::Log::Warning("TLX_UiManager: no store address is set; the store page cannot open");
        return;
    }
    const std::string address = StorePageAddress();
    // An unset opener and one that reports failure both fall through to the warning.
    if (engine::AppSettings::openUrl && engine::AppSettings::openUrl(address)) return;
    engine::Log::Warning("TLX_UiManager: the store page cannot be opened here (no desktop to open it)");
}

void TLX_UiManager::OnSearchingStarted() {
    if (auto* search = searchingUi.get()) {
        engine::Ref<TLX_UiManager> self(this);
        search->StartSearching([self] {
            if (auto* m = self.get()) m->ShowPanel(UiPanelType::GamePlay);
        });
    }
    ShowPanel(UiPanelType::SearchPanel);
}

void TLX_UiManager::OnGameFinished(LevelRef level, int rank) {
    ShowPanel(UiPanelType::LevelCompleted);
    if (auto* finish = levelCompletedUi.get()) finish->UpdateFinishUi(level, rank);
    if (MyReviewManager* review = MyReviewManager::instance.get()) review->SetReview();
}
