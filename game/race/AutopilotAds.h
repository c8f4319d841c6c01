#pragma once
// The autopilot's side of the services: it watches every ad card to its end and leaves it
// through the card's own close button, claims the daily reward (doubled when a video is to be
// had), rates the game when asked, and says which placements were shown in its JSON lines.
#include <string>

#include "engine/core/Engine.h"

namespace AutopilotAds {

// Something of the services holds the screen: the ad overlay or card, the daily popup, the
// rating card or the offline notice.
bool Busy(engine::Scene& scene);
// The object to tap now to get on ("" to wait).
std::string NextTap(engine::Scene& scene);
// A name for a picture of what holds the screen ("ad-card", "daily-reward", "review-card",
// "offline"), or "".
std::string ScreenName(engine::Scene& scene);
// The serving network holds a rewarded video now.
bool RewardedReady();
// `,"ads_shown":[...],"rewards":[...]` for the race just reported; clears both lists.
std::string TakeReport();

}  // namespace AutopilotAds
