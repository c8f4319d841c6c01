/*
 * Holds the key strings under which player data is saved, so that code reading and writing a value
 * shares one spelling. SeasonManager, for one, passes them to PlayerPrefs.
 */
#pragma once
// Names of the saved player data. Used exactly as written: saved games depend on them.

namespace DataScripts::PrefKeys {

inline constexpr const char* Nickname = "Nickname";
inline constexpr const char* GoldCount = "GoldCount";
inline constexpr const char* FPSCalculated = "FPSCalculated";
inline constexpr const char* CompletedLevels = "CompletedLevels";
inline constexpr const char* AiStartValueTaken = "AiStartValueTaken";
inline constexpr const char* AiPower = "AiPower";
inline constexpr const char* CurrentSeason = "CurrentSeason";
inline constexpr const char* CurrentStage = "CurrentStage";
// Holds a season number, not a level id: SeasonManager reads it clamped to the season range and
// compares it with the current season.
inline constexpr const char* LastPlayedBonusLevel = "LastPlayedBonusLevel";
inline constexpr const char* AdUser = "AdUser";
// The stored text starts in lower case, unlike the constant; correcting it to match would lose the
// saved value.
inline constexpr const char* RateCount = "rateCount";
// The {0} is a slot to fill before use, so this text is a pattern and not a finished key.
inline constexpr const char* PurchasedStoreItemsFormat = "PurchasedStoreItems_{0}";
inline constexpr const char* StoreItemInUseFormat = "StoreItemInUse_{0}";
inline constexpr const char* PurchaseSkinPrefix = "PurchaseSkin";
inline constexpr const char* RandomSkinPrefix = "RandomSkin";
inline constexpr const char* CNT = "CNT";
inline constexpr const char* LoadingBar = "LoadingBar";
inline constexpr const char* Random = "Random";
inline constexpr const char* FirstTime = "FirstTime";
// The underscore is part of the stored key, though the constant has none.
inline constexpr const char* FillBar = "Fill_Bar";
inline constexpr const char* SelectedFrame = "SelectedFrame";
inline constexpr const char* EquipStrikerPrefix = "EquipStriker";
inline constexpr const char* StrikerSavePrefix = "StrikerSave";
// The puzzle mini-game.
inline constexpr const char* PuzzleLevel = "level";
// Differs from the key "level" above, and only its first letter is a capital.
inline constexpr const char* PuzzleLastLevel = "Lastlevel";
inline constexpr const char* SfxIndex = "sfxindex";
inline constexpr const char* Vibration = "vib";
// Online services.
inline constexpr const char* RemoteConfigCache = "RemoteConfigCache";
inline constexpr const char* InstallRecordKey = "InstallRecordKey";
inline constexpr const char* InstallReferrer = "InstallReferrer";
inline constexpr const char* InstallRecordPending = "InstallRecordPending";
inline constexpr const char* DailyRewardLastDay = "DailyRewardLastDay";
inline constexpr const char* DailyRewardStreak = "DailyRewardStreak";

}  // namespace DataScripts::PrefKeys
