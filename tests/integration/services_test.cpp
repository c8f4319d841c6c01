// The ad facade, its two adapters, the remote configuration, the install record, the review
// and the daily reward, against the scriptable service doubles and a loopback HTTP server.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>
#include <thread>

#include "engine/platform/Events.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/services/Completions.h"
#include "engine/services/Desktop.h"
#include "engine/services/TestDoubles.h"
#include "game/progression/GameManager.h"
#include "game/race/Autopilot.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/services/ServicesUi.h"
#include "game/services/AdManager.h"
#include "game/services/ApplovinManager.h"
#include "game/services/DailyRewardPopup.h"
#include "game/services/FirebaseManager.h"
#include "game/services/NewAdmob.h"
#include "game/services/SocialAndReview.h"
#include "support/Command.h"
#include "integration/GameHarness.h"
#include "BuildPaths.h"

namespace {

using namespace engine::services;
using testing_support::GameHarness;

// The tests boot the real game with scriptable services, drive it frame by frame, and play the
// outside world's part through these pointers, finishing loads, closing videos or cutting the
// network. Services owns the doubles, so each pointer is only a view and is good only while
// Services still holds that double. Install fills them all inside the Boot callback, and the tests
// then read the call counts back from them.
struct Doubles {
    TestAdNetwork* first = nullptr;
    TestAdNetwork* second = nullptr;
    TestBackEnd* backEnd = nullptr;
    TestReferrer* referrer = nullptr;
    TestReview* review = nullptr;
};

// Swaps every service for its double before the first frame.
Doubles Install(std::optional<FetchResult> fetch, std::optional<std::string> referrer = "utm_source=test") {
    Doubles d;
    auto first = std::make_unique<TestAdNetwork>();
    auto second = std::make_unique<TestAdNetwork>();
    auto backEnd = std::make_unique<TestBackEnd>();
    auto ref = std::make_unique<TestReferrer>();
    auto review = std::make_unique<TestReview>();
    // The raw pointers are taken before the moves below, because a moved-from unique_ptr is null
    // and get() would then return nothing useful.
    d.first = first.get();
    d.second = second.get();
    d.backEnd = backEnd.get();
    d.referrer = ref.get();
    d.review = review.get();
    // The answers are scripted before the double is handed over, so that a fetch made during the
    // very first frames already finds them.
    backEnd->fetchAnswer = fetch;
    ref->value = referrer;
    Services::firstAds = std::move(first);
    Services::secondAds = std::move(second);
    Services::backEnd = std::move(backEnd);
    Services::referrer = std::move(ref);
    Services::review = std::move(review);
    // The social double gets no pointer in Doubles, since no test here inspects it.
    Services::social = std::make_unique<TestSocial>();
    return d;
}

// Wraps a document as a successful fetch. The JSON text is not checked here, which lets the
// bad-document test pass broken text through the same route.
FetchResult Doc(const std::string& json) { return {FetchResult::Status::Success, json, "", 0}; }

TEST(Services, TheNetworkSwitchPicksTheAdapterAndTheOtherStartsTwelveSecondsLater) {
    for (bool applovin : {true, false}) {
        GameHarness game;
        Doubles d;
        // Install runs inside the Boot callback because each harness needs its own doubles in
        // place before the game asks for its configuration.
        game.Boot([&] { d = Install(Doc(std::string(R"({"Zenpa_IsApplovin":)") + (applovin ? "true" : "false") + "}")); });
        game.Seconds(1);
        TestAdNetwork* chosen = applovin ? d.first : d.second;
        TestAdNetwork* other = applovin ? d.second : d.first;
        EXPECT_EQ(chosen->initializeCalls, 1) << applovin;
        EXPECT_EQ(other->initializeCalls, 0) << applovin;
        // Every format is asked for once the chosen network is up.
        for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::Banner, AdFormat::AppOpen})
            EXPECT_EQ(chosen->LoadCount(f), 1) << applovin << ToString(f);
        // One second has already run, so this reaches 13 s, past the twelve-second delay. The zero
        // count above and the one below together show that the other network starts late rather
        // than not at all.
        game.Seconds(12);
        EXPECT_EQ(other->initializeCalls, 1) << applovin;
        // Requests still go to the chosen one.
        chosen->FinishLoad(AdFormat::Interstitial, true);
        // Both networks now hold a loaded interstitial. The other one's empty show list below
        // therefore proves that the facade chose, not that there was nothing to show.
        other->FinishLoad(AdFormat::Interstitial, true);
        AdManager::instance->ShowInterstitial();
        // The overlay covers the screen for about a second before the ad is shown, so a shorter
        // run would find no show yet.
        game.Seconds(1.2f);
        EXPECT_EQ(chosen->shows.size(), 1u) << applovin;
        EXPECT_TRUE(other->shows.empty()) << applovin;
    }
}

TEST(Services, EachPlacementGrantsItsRewardOnlyWhenTheVideoRunsToItsEnd) {
    for (bool applovin : {true, false}) {
        GameHarness game;
        Doubles d;
        game.Boot([&] { d = Install(Doc(std::string(R"({"Zenpa_IsApplovin":)") + (applovin ? "true" : "false") + "}")); });
        game.Seconds(1);
        TestAdNetwork* net = applovin ? d.first : d.second;
        std::map<std::string, int> granted;
        // Every placement gets a counting receiver, so a grant that goes to the wrong name shows
        // up as a wrong count for that name.
        for (const std::string& p : AdManager::Placements())
            AdManager::SetGrant(p, [&granted, p] { ++granted[p]; });
        for (const std::string& p : AdManager::Placements()) {
            // The aborted video must come first. The counter is not cleared between the two
            // passes, so it reads 0 after the early close and 1 after the full run; in the
            // opposite order the early close would see the 1 left over.
            for (bool completed : {false, true}) {
                // Each show uses up the loaded video, so a fresh load has to finish before the
                // next request.
                net->FinishLoad(AdFormat::Rewarded, true);
                AdManager::instance->ShowRewardAd(p);
                EXPECT_TRUE(AdManager::instance->overlayShown());
                game.Seconds(1.1f);
                // This stops the test if no video is up, since closing one that never opened would
                // make the grant count below meaningless.
                ASSERT_EQ(net->showing.size(), 1u) << p;
                net->Close(AdFormat::Rewarded, completed);
                game.Frames(2);
                EXPECT_EQ(granted[p], completed ? 1 : 0) << p << " applovin=" << applovin;
            }
        }
        // A shown video is replaced by a new load every time.
        EXPECT_GE(net->LoadCount(AdFormat::Rewarded), static_cast<int>(AdManager::Placements().size()) * 2);
        // An unknown name grants nothing.
        AdManager::instance->RewardType = "Bogus";
        // Calling the result handler directly with a name set by hand skips the network, so only
        // the lookup of the placement is under test.
        AdManager::instance->HandleShowResult();
        EXPECT_TRUE(game.Logged(engine::LogLevel::Warning, "AdManager: \"Bogus\" is no rewarded placement; nothing is granted"));
    }
}

TEST(Services, PlacementsWithoutAReceiverSayTheyGrantNothing) {
    GameHarness game;
    game.Boot([&] { Install(Doc("{}")); });
    game.Seconds(1);
    // The screens register theirs; the mini-game's placements have no receiver in this game.
    for (const char* p : {"oncontinus", "NextLevel_AD", "ContinuePlayButton_ADS", "ExitButton_AD", "SeasonLevel_AD", "FreeCoins",
                          "Daily_reaward_two_x", "Fail_restsrt_btn", "BonusExitButton_AD", "Striker1", "Striker9"})
        EXPECT_TRUE(AdManager::HasGrant(p)) << p;
    // This name is a known placement without a receiver, so its warning differs from the one for a
    // name that is no placement at all.
    AdManager::instance->RewardType = "PlayNewBounsLevel";
    AdManager::instance->HandleShowResult();
    EXPECT_TRUE(game.Logged(engine::LogLevel::Warning, "AdManager: no receiver for the reward of \"PlayNewBounsLevel\"; nothing is granted"));
    // The balance is read just before the grant, so that only the difference of 75 is checked and
    // whatever the save started with does not matter.
    const int coins = GameManager::Instance->GoldCount();
    AdManager::instance->RewardType = "FreeCoins";
    AdManager::instance->HandleShowResult();
    EXPECT_EQ(GameManager::Instance->GoldCount(), coins + 75);
}

TEST(Services, AFailedLoadRetriesWithBackOffAndASuccessResetsIt) {
    GameHarness game;
    Doubles d;
    game.Boot([&] { d = Install(Doc(R"({"Zenpa_IsApplovin":true})")); });
    game.Seconds(1);
    // The load made at startup is the baseline: after n failures and their waits the count must be
    // n + 1.
    ASSERT_EQ(d.first->LoadCount(AdFormat::Interstitial), 1);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        d.first->FinishLoad(AdFormat::Interstitial, false);
        const float wait = ApplovinManager::RetryDelay(attempt);
        // The wait doubles with each failure: 2 s, 4 s, then 8 s for attempts 1 to 3.
        EXPECT_FLOAT_EQ(wait, static_cast<float>(1 << attempt));
        // The two runs bracket the retry. For attempt 1 the count is still 1 at 1.9 s and has
        // become 2 at 2.1 s, so a retry that comes too early fails as surely as one that comes too
        // late.
        game.Seconds(wait - 0.1f);
        EXPECT_EQ(d.first->LoadCount(AdFormat::Interstitial), attempt) << attempt;
        game.Seconds(0.2f);
        EXPECT_EQ(d.first->LoadCount(AdFormat::Interstitial), attempt + 1) << attempt;
    }
    d.first->FinishLoad(AdFormat::Interstitial, true);
    // With the counter back at zero, the next failure would wait 2 s again instead of carrying on
    // from 8 s.
    EXPECT_EQ(ApplovinManager::Instance->retryAppLovinIniterstialAttempt, 0);
    EXPECT_TRUE(AdManager::loaded);
    // The delay is capped: doubling alone would give 512 s for the ninth attempt.
    EXPECT_FLOAT_EQ(ApplovinManager::RetryDelay(9), 64.0f);
}

TEST(Services, TheCohortComesFromTheReferrerOnceAndTheRecordIsWrittenOnce) {
    // The directory is declared outside both scopes, so it outlives the first harness and the
    // second one starts on the preferences the first one saved.
    testing_support::TempDir data;
    const std::string doc = R"({"Zenpa_IsDB":true,"Zenpa_C1":"one","Zenpa_C2":"two","Zenpa_C3":"three",
        "C2_Zenpa_reward_admobid":"c2-reward","Zenpa_reward_admobid":"plain-reward"})";
    {
        GameHarness game(GameHarness::Options{1, data.path()});
        Doubles d;
        // The referrer contains "two", which is the match string of Zenpa_C2, so the player lands
        // in cohort 2.
        game.Boot([&] { d = Install(Doc(doc), "utm_campaign=two&x=1"); });
        game.Seconds(1);
        EXPECT_EQ(engine::PlayerPrefs::GetInt("AdUser", -1), 2);
        // The document carries both a plain id and one with the C2_ prefix; the prefixed one has
        // to win for a player of cohort 2.
        EXPECT_EQ(FirebaseManager::rewardAdmobId, "c2-reward");
        ASSERT_EQ(d.backEnd->writes.size(), 1u);
        EXPECT_EQ(d.backEnd->writes[0].node, "comdashderbygame");
        EXPECT_EQ(d.backEnd->writes[0].key.size(), 15u);
        EXPECT_EQ(d.backEnd->writes[0].value, "utm_campaign=two&x=1");
        // Either sign of a finished write is enough: the log line, or the pending flag back at 0.
        // The default of -1 keeps a flag that was never stored from passing as finished.
        EXPECT_TRUE(game.Logged(engine::LogLevel::Log, "Data added to the database successfully!") ||
                    engine::PlayerPrefs::GetInt("InstallRecordPending", -1) == 0);
    }
    {
        // A later start reads the stored cohort's ids without asking for the referrer.
        GameHarness game(GameHarness::Options{1, data.path()});
        Doubles d;
        // This referrer would match cohort 1 if it were read, so keeping the cohort 2 id below
        // shows that the stored cohort is used.
        game.Boot([&] { d = Install(Doc(doc), "utm_campaign=one"); });
        game.Seconds(1);
        EXPECT_EQ(d.referrer->calls, 0);
        EXPECT_TRUE(d.backEnd->writes.empty());
        EXPECT_EQ(FirebaseManager::rewardAdmobId, "c2-reward");
    }
    EXPECT_EQ(FirebaseManager::CohortFor("anything", "", "x", "y"), 1);  // an empty match string matches all
    // No match string occurs in the referrer, so the player falls into cohort 4, the one after the
    // three configured ones.
    EXPECT_EQ(FirebaseManager::CohortFor("zzz", "a", "b", "c"), 4);
    // The node name is the package name with its dots taken out.
    EXPECT_EQ(FirebaseManager::NodeFor("com.dashderby.game"), "comdashderbygame");
}

TEST(Services, AFailedRecordIsWrittenAgainAtTheNextStart) {
    testing_support::TempDir data;
    const std::string doc = R"({"Zenpa_IsDB":true})";
    std::string key;
    {
        GameHarness game(GameHarness::Options{1, data.path()});
        Doubles d;
        game.Boot([&] {
            d = Install(Doc(doc));
            // The failure has to be scripted inside the Boot callback, because the record is
            // written during the second that follows.
            d.backEnd->writeSucceeds = false;
        });
        game.Seconds(1);
        ASSERT_EQ(d.backEnd->writes.size(), 1u);
        // The key is kept for comparison with the next start. A retry under a new key would leave
        // two records for one install if the first write had in fact arrived.
        key = d.backEnd->writes[0].key;
        // The flag stays at 1 after a failed write, and it is what carries the unfinished record
        // over to the next start.
        EXPECT_EQ(engine::PlayerPrefs::GetInt("InstallRecordPending", -1), 1);
    }
    GameHarness game(GameHarness::Options{1, data.path()});
    Doubles d;
    game.Boot([&] { d = Install(Doc(doc)); });
    game.Seconds(1);
    ASSERT_EQ(d.backEnd->writes.size(), 1u);
    EXPECT_EQ(d.backEnd->writes[0].key, key);  // the same child
    EXPECT_EQ(engine::PlayerPrefs::GetInt("InstallRecordPending", -1), 0);
}

TEST(Services, BadDocumentsPlayOnTheCachedOrDefaultValuesWithOneWarningPerCause) {
    struct Case {
        const char* doc;
        const char* warning;
    };
    // The third case names its two keys in alphabetical order, not in document order, and both
    // share one warning. The fourth reports only how many keys were unknown, not which.
    const Case cases[] = {
        {"not json", "remote configuration: the document is not a JSON object; it is ignored"},
        {"[1,2]", "remote configuration: the document is not a JSON object; it is ignored"},
        {R"({"Zenpa_IsApplovin":"maybe","Zenpa_C1":5})", "remote configuration: value(s) of the wrong kind ignored: Zenpa_C1, Zenpa_IsApplovin"},
        {R"({"Whatever":1,"Other":"x"})", "remote configuration: 2 unknown key(s) ignored"},
    };
    for (const Case& c : cases) {
        GameHarness game;
        Doubles d;
        game.Boot([&] { d = Install(Doc(c.doc)); });
        game.Seconds(1);
        // The count must be exactly one, so a warning repeated for every bad key or on every frame
        // fails as well as a missing one.
        EXPECT_EQ(game.CountLogged(engine::LogLevel::Warning, c.warning), 1) << c.doc;
        EXPECT_FALSE(FirebaseManager::IsApplovin) << c.doc;
        // A useless document must not hold the ads back; they start on the values already in
        // place.
        EXPECT_TRUE(FirebaseManager::Instance->adsStarted()) << c.doc;
    }
    std::map<std::string, nlohmann::json> out;
    std::vector<std::string> warnings;
    // A string of 600 characters is too long for a value. The parse still returns true because the
    // document itself is a JSON object; only that entry is dropped, with one warning.
    EXPECT_TRUE(FirebaseManager::ParseDocument(R"({"Zenpa_C1":")" + std::string(600, 'x') + "\"}", out, warnings));
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(warnings.size(), 1u);
}

TEST(Services, TheLastGoodValuesHoldWhenTheFetchFails) {
    testing_support::TempDir data;
    {
        GameHarness game(GameHarness::Options{1, data.path()});
        game.Boot([&] { Install(Doc(R"({"Zenpa_IsApplovin":true})")); });
        game.Seconds(1);
        EXPECT_TRUE(FirebaseManager::IsApplovin);
    }
    // The second start shares the data directory, and its fetch fails, so the network switch can
    // only come out true through what the first start saved. The warning below confirms that
    // source.
    GameHarness game(GameHarness::Options{1, data.path()});
    game.Boot([&] { Install(FetchResult{FetchResult::Status::Failure, "", "no connection", 0}); });
    game.Seconds(1);
    EXPECT_TRUE(FirebaseManager::IsApplovin);
    EXPECT_TRUE(game.Logged(engine::LogLevel::Warning, "remote configuration: playing on the values saved from the last good fetch"));
}

TEST(Services, TheOfflineNoticeHoldsTheClockOnlyWhenTheConfigurationEnablesIt) {
    for (bool enabled : {false, true}) {
        GameHarness game;
        Doubles d;
        game.Boot([&] { d = Install(Doc(std::string(R"({"Zenpa_networkpanel":)") + (enabled ? "true" : "false") + "}")); });
        game.Seconds(1);
        d.backEnd->reachable = false;
        game.Frames(2);
        engine::GameObject* panel = FirebaseManager::Instance->NetworkPanel.get();
        // The panel must exist in both rounds. The configuration decides only whether it is shown,
        // so a missing panel would be a different failure from a hidden one.
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->activeSelf(), enabled);
        // GameTime is the opposite of the notice: false while the panel holds the clock, true
        // again once the server can be reached.
        EXPECT_EQ(FirebaseManager::GameTime, !enabled);
        EXPECT_EQ(engine::Time::timeScale(), enabled ? 0.0f : 1.0f);
        d.backEnd->reachable = true;
        game.Frames(2);
        EXPECT_FALSE(panel->activeSelf());
        EXPECT_TRUE(FirebaseManager::GameTime);
        // The time scale is global, so it is set to 1 before the next round boots its own game.
        engine::Time::SetTimeScale(1);
    }
}

TEST(Services, TheReviewIsAskedOnceAfterTheFirstFinishedRace) {
    testing_support::TempDir data;
    // Two runs on one data directory check both limits: within a run the second call asks for
    // nothing, and after a restart the saved count of 1 keeps the request from coming back.
    for (int run = 0; run < 2; ++run) {
        GameHarness game(GameHarness::Options{1, data.path()});
        Doubles d;
        game.Boot([&] { d = Install(Doc("{}")); });
        game.Seconds(1);
        for (int race = 0; race < 2; ++race) {
            MyReviewManager::instance->SetReview();
            game.Frames(5);
        }
        EXPECT_EQ(d.review->requests, run == 0 ? 1 : 0) << run;
        EXPECT_EQ(d.review->launches, run == 0 ? 1 : 0) << run;
        EXPECT_EQ(engine::PlayerPrefs::GetInt("rateCount", 0), 1);
    }
}

TEST(Services, TheDailyRewardPaysOncePerDayKeepsAStreakAndNeverTwiceForAClockTurnedBack) {
    GameHarness game;
    int day = 20000;
    game.Boot([&] {
        Install(Doc("{}"));
        // The popup's date source is replaced by one that reads the local variable by reference,
        // so changing day moves the calendar without waiting.
        DailyRewardPopup::today = [&day] { return day; };
    });
    game.Seconds(1);
    DailyRewardPopup& daily = *DailyRewardPopup::Instance;
    GameManager& gm = *GameManager::Instance;
    const int start = gm.GoldCount();
    EXPECT_TRUE(daily.Claim(1));
    EXPECT_FALSE(daily.Claim(1));  // the same day
    ++day;
    EXPECT_TRUE(daily.Claim(2));   // day two of the streak, doubled
    // The argument of Claim multiplies the reward: the first day pays kRewards[0] once and the
    // second pays kRewards[1] twice. The refused claim in between must add nothing.
    EXPECT_EQ(gm.GoldCount(), start + DailyRewardPopup::kRewards[0] + 2 * DailyRewardPopup::kRewards[1]);
    // The last claim was on day 20001, so this makes it 19996. An earlier date is not due,
    // otherwise setting the clock back would pay again.
    day -= 5;                      // the clock turned back
    EXPECT_FALSE(DailyRewardPopup::Due());
    EXPECT_FALSE(daily.Claim(1));
    // The day is now 20003. Day 20002 passed without a claim, so the next claim counts as the
    // first of a new streak.
    day += 7;                      // a gap: the streak starts over
    EXPECT_EQ(DailyRewardPopup::StreakIfClaimedToday(), 1);
}

// ---- the desktop back end against a loopback server ------------------------------------

struct Loopback {
    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::atomic<bool> stopping{false};
    Loopback() {
        server.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"Zenpa_IsApplovin":true})", "application/json");
        });
        server.Get("/fail", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
        // The route redirects to itself without end, so a client gets out only by limiting how
        // many redirects it follows.
        server.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // The reply is held back for 50 steps of 100 ms, five seconds in all. Sleeping in
            // short steps lets the destructor cut the wait to about a tenth of a second.
            for (int i = 0; i < 50 && !stopping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            res.set_content("{}", "application/json");
        });
        server.Put(R"(/db/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            // The request is stored before the reply goes out, so a test that has received its
            // answer can read lastPut.
            lastPut = req.path + " " + req.body;
            res.set_content("null", "application/json");
        });
        // The system picks a free port, so parallel test runs do not collide. Binding happens
        // before the thread starts, so the port is known by the time Url needs it.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Loopback() {
        // The flag goes up first, because a handler still sleeping in /slow would otherwise keep
        // the server thread busy and join would wait for it.
        stopping = true;
        server.stop();
        thread.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    std::string lastPut;
};

FetchResult FetchVia(GameHarness& game, DesktopBackEnd& backEnd, float seconds) {
    std::optional<FetchResult> got;
    backEnd.FetchConfig([&](FetchResult r) { got = r; });
    game.RunUntil([&] { return got.has_value(); }, seconds);
    return got.value_or(FetchResult{FetchResult::Status::Failure, "", "no answer in the test's time", 0});
}

TEST(Services, TheDesktopBackEndFetchesOverHttpAndFailsSoundlyOnBadServers) {
    Loopback server;
    GameHarness game;
    game.Boot();
    struct Case {
        std::string url;
        bool ok;
        bool reachable;
    };
    // Reachable is about the connection, not the answer: an error status, a redirect loop and a
    // missing page all count as reachable, while a refused port and an unknown host do not. The
    // .invalid domain is reserved and never resolves. The unsupported scheme fails too, but does
    // not mark the network as down.
    const Case cases[] = {
        {server.Url("/ok"), true, true},
        {server.Url("/fail"), false, true},
        {server.Url("/loop"), false, true},
        {server.Url("/missing"), false, true},
        {"http://127.0.0.1:1/refused", false, false},
        {"http://no-such-host.invalid/x", false, false},
        {"ftp://127.0.0.1/x", false, true},
    };
    for (const Case& c : cases) {
        // Real wall time for the worker; the frames are cheap.
        DesktopBackEnd backEnd({c.url, "", "", 1.0f, 1.0f});
        FetchResult r;
        // The limit is in wall time because the request runs outside the game's own clock. Frames
        // keep running meanwhile, and the short sleep gives the worker time to make progress.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::optional<FetchResult> got;
        backEnd.FetchConfig([&](FetchResult f) { got = f; });
        while (!got && std::chrono::steady_clock::now() < until) {
            game.Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(got) << c.url;
        EXPECT_EQ(got->status == FetchResult::Status::Success, c.ok) << c.url << " " << got->error;
        EXPECT_EQ(backEnd.Reachable(), c.reachable) << c.url;
        if (!c.ok) {
            // The error text must not give away the server's address, so a message that quotes the
            // URL fails here.
            EXPECT_EQ(got->error.find("127.0.0.1"), std::string::npos) << got->error;
        }
    }
    (void)&FetchVia;
    // The record goes as one JSON write under the node.
    DesktopBackEnd db({"", server.Url("/db"), "", 1.0f, 1.0f});
    std::optional<bool> written;
    db.WriteRecord("comdashderbygame", "KEY", "ref=1", [&](bool ok, const std::string&) { written = ok; });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!written && std::chrono::steady_clock::now() < until) {
        game.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(written);
    EXPECT_TRUE(*written);
    // The path is the base address, the node, and the key with .json added. The value arrives as a
    // JSON string, which is why it carries quotes.
    EXPECT_EQ(server.lastPut, "/db/comdashderbygame/KEY.json \"ref=1\"");
}

TEST(Services, NoFrameWaitsForAServerThatAnswersAfterFiveSeconds) {
    Loopback server;
    GameHarness game;
    game.Boot();
    DesktopBackEnd backEnd({server.Url("/slow"), "", "", 1.0f, 10.0f});
    std::optional<FetchResult> got;
    backEnd.FetchConfig([&](FetchResult r) { got = r; });
    double worst = 0;
    // The frames are not paced to real time, so 120 of them should be over well before the five
    // seconds are. The slowest single frame is recorded, since an average would hide one long
    // stall.
    for (int i = 0; i < 120 && !got; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        game.Frames(1);
        worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    EXPECT_FALSE(got);  // still waiting on the server
    // A frame that waited for the server would take seconds, so a quarter of a second leaves room
    // for a slow machine and still catches it.
    EXPECT_LT(worst, 0.25);  // frames went on meanwhile
}

}  // namespace

namespace {

TEST(Services, FramesKeepTheirPaceWhileTheConfigurationServerTakesFiveSeconds) {
    Loopback server;
    GameHarness::Options o;
    // No doubles are installed here: the address goes in through the command-line flag, so the
    // game's own startup path makes the slow request. The daily reward is switched off to keep its
    // popup out of the way.
    o.flags = {{"--remote-config", server.Url("/slow")}, {"--no-daily-reward", ""}};
    GameHarness game(o);
    game.BootToInitialized();
    double worst = 0;
    for (int i = 0; i < 90; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        game.Frames(1);
        worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    // The race screens ran on while the answer was still out.
    EXPECT_FALSE(FirebaseManager::Instance->adsStarted());
    // The game finishes its startup without the configuration; only the ads wait for it.
    EXPECT_TRUE(GameManager::Instance->gameInitialized());
    EXPECT_LT(worst, 0.25);
}

TEST(Services, TheAutopilotTakesTheReviveVideoAndWatchesItToTheEndThroughItsCloseButton) {
    GameHarness::Options o;
    o.flags = {{"--no-daily-reward", ""}, {"--ads-latency", "0.2"}};
    GameHarness game(o);
    game.Boot([&] { game.scene().CreateGameObject("Autopilot")->AddComponent<Autopilot>()->races = 1; });
    ASSERT_TRUE(game.RunUntil([] { return GamePlayManager::Instance && GamePlayManager::Instance->isGameStarted; }, 20));
    // The video must be loaded before the player falls, otherwise the autopilot would have nothing
    // to watch when the revive panel opens.
    ASSERT_TRUE(game.RunUntil([] { return NewAdmob::Instance && NewAdmob::Instance->rewardedAd; }, 5));
    PlayerController& player = *PlayerController::Instance;
    for (int fall = 0; fall < 3; ++fall) {
        // Each fall waits until the player is active again, so that the three count as separate
        // falls. The third one opens the revive panel.
        ASSERT_TRUE(game.RunUntil([&] { return player.IsActive; }, 5));
        player.Fail({0, 0, 0});
    }
    ASSERT_TRUE(player.IsRevivePanelTrue);
    ASSERT_TRUE(game.RunUntil([] { return AdManager::instance->overlayShown(); }, 0.5f));
    EXPECT_EQ(AdManager::instance->RewardType, "oncontinus");
    const auto* card = dynamic_cast<const AdCard*>(Services::presenter);
    // The test needs the on-screen card as presenter; the cast gives null for any other kind, and
    // this stops the test before the pointer is used.
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(game.RunUntil([&] { return card->cardShown(); }, 1.5f));
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);  // the video holds the game
    // The run stops half a second before the video's full length to catch a card that closes
    // early. The next wait then leaves the autopilot up to two seconds to press the close button.
    game.Seconds(AdCard::kRewardedSeconds - 0.5f);
    EXPECT_TRUE(card->cardShown());  // no way out before its end
    EXPECT_TRUE(player.IsRevivePanelTrue);
    ASSERT_TRUE(game.RunUntil([&] { return !card->cardShown(); }, 2));
    game.Frames(2);
    EXPECT_FALSE(player.IsRevivePanelTrue);  // revived where it stood
    EXPECT_TRUE(player.IsActive);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    ASSERT_FALSE(AdManager::grantedLog.empty());
    // The last entry in the log must be the placement that opened the video, which ties the
    // revival to this reward.
    EXPECT_EQ(AdManager::grantedLog.back(), "oncontinus");
}

}  // namespace

namespace {

TEST(Services, TheFacadesTimingRulesAndTheBannerAndAppOpenFormats) {
    for (bool applovin : {true, false}) {
        SCOPED_TRACE(applovin ? "first network" : "second network");
        GameHarness game;
        Doubles d;
        game.Boot([&] { d = Install(Doc(std::string(R"({"Zenpa_IsApplovin":)") + (applovin ? "true" : "false") + "}")); });
        game.Seconds(1);
        TestAdNetwork* net = applovin ? d.first : d.second;
        AdManager& ads = *AdManager::instance;
        // The two adapters place the banner differently, so the anchor also shows which one is in
        // charge.
        EXPECT_EQ(net->anchor(), applovin ? BannerAnchor::BottomRight : BannerAnchor::Bottom);

        // Two rewarded requests within a second: the second name is granted for the video.
        std::vector<std::string> granted;
        // The receivers append to one list, so it shows both which name was granted and how many
        // times.
        for (const char* p : {"FreeCoins", "NextLevel_AD"}) AdManager::SetGrant(p, [&granted, p] { granted.push_back(p); });
        net->FinishLoad(AdFormat::Rewarded, true);
        ads.ShowRewardAd("FreeCoins");
        game.Seconds(0.5f);
        ads.ShowRewardAd("NextLevel_AD");
        game.Seconds(0.6f);
        // This is 1.1 s after the first request but only 0.6 s after the second, so the first
        // request's delay sets the moment of the show, and the two requests give one video.
        ASSERT_EQ(net->showing.size(), 1u);
        net->Close(AdFormat::Rewarded, true);
        // The extra second runs past the point 1.5 s in where the second request's own delay would
        // end, so a second grant would show up in the list.
        game.Seconds(1);
        EXPECT_EQ(granted, std::vector<std::string>({"NextLevel_AD"}));

        // The banner: a show before it loaded fails and loads one; it loads hidden, shows on the
        // next request; under the overlay it waits 2 s.
        const int bannerLoads = net->LoadCount(AdFormat::Banner);
        ads.ShowBigBanner();
        EXPECT_FALSE(net->bannerShown());
        EXPECT_EQ(net->LoadCount(AdFormat::Banner), bannerLoads + 1);
        net->FinishLoad(AdFormat::Banner, true);
        EXPECT_FALSE(net->bannerShown());
        ads.ShowInterstitial();  // the overlay is up for a second
        ads.ShowBigBanner();
        // The overlay is gone after about a second, yet the banner must still be hidden at 1.5 s.
        // It appears by 2.2 s, once its two-second wait is over.
        game.Seconds(1.5f);
        EXPECT_FALSE(net->bannerShown());
        game.Seconds(0.7f);
        EXPECT_TRUE(net->bannerShown());
        ads.HideBigBanner();
        EXPECT_FALSE(net->bannerShown());

        // Back to the foreground (not away from it): the app-open ad, once one has loaded.
        net->FinishLoad(AdFormat::AppOpen, true);
        // The app-open ad is already loaded when the focus is lost, so the unchanged count shows
        // that leaving the game does not trigger it.
        const std::size_t before = net->shows.size();
        engine::EventQueue::Push({engine::PlatformEventType::FocusLost});
        game.Frames(2);
        EXPECT_EQ(net->shows.size(), before);
        engine::EventQueue::Push({engine::PlatformEventType::FocusGained});
        game.Frames(2);
        ASSERT_EQ(net->shows.size(), before + 1);
        EXPECT_EQ(net->shows.back(), AdFormat::AppOpen);
    }
}

TEST(Services, TheSecondNetworkRetriesFullScreenLoadsOnlyAtTheNextShowRequest) {
    GameHarness game;
    Doubles d;
    game.Boot([&] { d = Install(Doc("{}")); });
    game.Seconds(1);
    d.second->FinishLoad(AdFormat::Interstitial, false);
    // Seventy seconds is longer than the 64 s at which the first network's retry delay is capped,
    // so a retry on that schedule would have shown up.
    game.Seconds(70);
    EXPECT_EQ(d.second->LoadCount(AdFormat::Interstitial), 1);  // no retry of its own
    // With nothing loaded, the request returns false and logs an error, but it also starts the new
    // load that the count of 2 below confirms.
    EXPECT_FALSE(NewAdmob::Instance->ShowInterstitial());
    EXPECT_TRUE(game.Logged(engine::LogLevel::Error, "AdmobInterstialAdFailed"));
    EXPECT_EQ(d.second->LoadCount(AdFormat::Interstitial), 2);
    // A failed banner loads again at once.
    const int banners = d.second->LoadCount(AdFormat::Banner);
    d.second->FinishLoad(AdFormat::Banner, false);
    // No frame runs between the failure and this check, so the new request must come from within
    // the failure callback itself.
    EXPECT_EQ(d.second->LoadCount(AdFormat::Banner), banners + 1);
}

}  // namespace

namespace {

using CliRun = testing_support::CommandRun;

// Runs the built game as a separate process, so flags, exit code and printed results are tested as
// a user would meet them. Standard error is dropped to keep the captured output to the result
// lines.
CliRun Autoplay(const std::string& args, const std::string& dataDir) {
    const std::string cmd = std::string(DD_BINARY_DIR) + "/dashderby --headless --autoplay --data-dir " + dataDir + " " + args + " 2>/dev/null";
    return testing_support::RunCommand(cmd);
}

TEST(Services, TheAutopilotPlaysWithAdsOnTheFixtureConfigurationAndOnDefaultsWhenItsServerIsDown) {
    // The runs need separate directories: in a shared one the offline run would find the values
    // saved by the first and would not be playing on the defaults.
    testing_support::TempDir withConfig, offline;
    // The seed is fixed because the expected lines depend on how the races go.
    const CliRun a = Autoplay("--races 8 --seed 2 --remote-config " + std::string(DD_TEST_FIXTURES) + "/remote-config.json", withConfig.path());
    EXPECT_EQ(a.exitCode, 0) << a.out;
    EXPECT_NE(a.out.find(R"("ads_shown":["Daily_reaward_two_x","interstitial"],"rewards":["Daily_reaward_two_x"])"), std::string::npos) << a.out;
    EXPECT_NE(a.out.find(R"("rewards":["NextLevel_AD"])"), std::string::npos) << a.out;
    EXPECT_NE(a.out.find(R"({"races":8,)"), std::string::npos) << a.out;
    // The social start event and the rating went to the analytics log.
    std::ifstream log(withConfig.path() + "/analytics.log");
    // The log is read only after the process has ended, so nothing is still being written to it.
    const std::string events((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(events.find(R"("content_id":"Start App")"), std::string::npos) << events;
    EXPECT_NE(events.find(R"("event":"review_rating")"), std::string::npos) << events;
    EXPECT_NE(events.find(R"("event":"ad_reward","params":{"placement":"NextLevel_AD"})"), std::string::npos) << events;

    // Nothing is expected to listen on port 1, so the fetch is refused at once instead of running
    // into a timeout.
    const CliRun b = Autoplay("--races 8 --seed 2 --remote-config http://127.0.0.1:1/config.json", offline.path());
    EXPECT_EQ(b.exitCode, 0) << b.out;
    // Interstitials on the defaults (a race after the reward panel's store shows two).
    EXPECT_NE(b.out.find(R"("ads_shown":["interstitial")"), std::string::npos) << b.out;
    // The summary must still count all eight races, so a lost server may change the ads but not
    // cut the run short.
    EXPECT_NE(b.out.find(R"({"races":8,)"), std::string::npos) << b.out;
}

}  // namespace
