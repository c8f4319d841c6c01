/*
 * Waits three seconds through the shared coroutine handler, then tells GameManager that loading
 * has finished, skipping a step whose instance is absent.
 */
#include "game/scene/BootLoader.h"

#include "game/progression/GameManager.h"
#include "game/tools/TLX_BasicCoroutineHandler.h"

void BootLoader::Start() {
    if (!TLX_BasicCoroutineHandler::Instance) return;
    TLX_BasicCoroutineHandler::Instance->WaitForSeconds(kLoadingSeconds, [] {
        if (GameManager::Instance) GameManager::Instance->LoadingFinished();
    });
}
