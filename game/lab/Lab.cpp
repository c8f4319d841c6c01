/*
 * Simulates many races in forked worker processes and turns the results into CSV tables, plots and
 * a one-line JSON summary. Main checks the arguments and calls RunReport for each chosen report;
 * there BuildJobs lists the work, RunPool spreads it over the workers, Aggregate folds the
 * returned lines into tables and WriteOutputs plots them and moves the files into place. Jobs and
 * results travel as text lines over two pipes per worker. Results are kept by job index, so the
 * tables do not depend on the number of workers. The flag gInterrupted ends a run early with code
 * 130.
 */
#include "game/lab/Lab.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "game/lab/LabJobs.h"
#include "game/lab/StageTrial.h"
#include "game/lab/StorePrices.h"
#include "game/tools/TextParse.h"
#include "BuildPaths.h"

namespace GameLab {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr int kAiPowers = 90;
constexpr int kLevelSlots = 32;
// Booting costs about as much as a race: the AI table plays a few races per boot.
constexpr int kRacesPerBoot = 4;
// The AI report's second table follows this many simulated players over kTrajectoryRaces races
// each.
constexpr int kTrajectories = 8;
constexpr int kTrajectoryRaces = 60;
constexpr int kCareers = 8;
// Careers are followed to this season; it is also the last row of the seasons table and the size
// of the arrays in RacesToReach.
constexpr int kLastSeason = 50;
constexpr int kStagePowers[] = {10, 50, 90};

const char* const kReports[] = {"ai", "stages", "seasons", "economy"};

struct Options {
    std::string report;
    // -1 means not given: RunReport then picks 900, 20 or 400 depending on the report.
    int races = -1;
    std::uint64_t seed = 1;
    std::string out = "lab";
    int jobs = 0;
};

std::string Usage() {
    return "usage: dashderby lab REPORT [--races N] [--seed S] [--out DIR] [--jobs J]\n"
           "  REPORT      ai | stages | seasons | economy | all (the four in turn, --races applying to each)\n"
           "  --races N   ai: races in the AI power table (default 900, spread over powers 1-90, 4 per boot);\n"
           "              stages: attempts per stage and AI power (default 20);\n"
           "              seasons, economy: races each of the 8 simulated players plays at most (default 400)\n"
           "  --seed S    seed of the whole run (default 1); the same seed gives the same files\n"
           "  --out DIR   where REPORT.csv, REPORT.png and REPORT.svg go (default ./lab)\n"
           "  --jobs J    worker processes (default: every core); the output does not depend on it\n";
}

// ---- interruption ------------------------------------------------------------------------------

std::atomic<bool> gInterrupted{false};
// Only sets the flag, since little else may be done inside a signal handler. RunPool, WriteOutputs
// and RunReport's callers act on it later.
extern "C" void OnLabSignal(int) { gInterrupted = true; }

// ---- the worker pool ---------------------------------------------------------------------------

bool WriteAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    // A write to a pipe may take only part of the text or be cut short by a signal, so go on from
    // where it stopped until all is written. Any other error gives false.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Prefers the memory-backed /dev/shm for the workers' data folders, if it exists and can be
// written to, and falls back to the system's temporary folder.
std::string ScratchRoot() {
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return fs::temp_directory_path(ec).string();
}

// The life of one worker: read a job index per line, run the job, and answer on resultFd with "L
// job text" for each result line, then "E job" for success or "F job error" for failure. It ends
// when the lab closes the command pipe or sends something that is not a valid index. The job list
// itself was copied by the fork, so an index is enough.
[[noreturn]] void WorkerMain(const std::vector<Job>& jobs, int commandFd, int resultFd, const std::string& dataDir) {
    std::signal(SIGINT, SIG_IGN);  // the lab ends its workers itself
    // The fork inherits the lab's handler, which would only set a flag here; the default action
    // lets RunPool's SIGTERM end the worker at once. Ctrl-C reaches the whole process group, hence
    // the ignored SIGINT.
    std::signal(SIGTERM, SIG_DFL);
    // Only the lab writes to standard output.
    if (int devnull = ::open("/dev/null", O_WRONLY); devnull >= 0) {
        ::dup2(devnull, STDOUT_FILENO);
        ::close(devnull);
    }
    FILE* commands = ::fdopen(commandFd, "r");
    char buf[64];
    while (commands && std::fgets(buf, sizeof buf, commands)) {
        int index = -1;
        // The line is parsed without its newline, and the index is checked against the job list
        // before it is used.
        if (!ToolScripts::TryParseInt(std::string(buf, std::strlen(buf) - (std::strchr(buf, '\n') ? 1 : 0)), index) || index < 0 ||
            index >= static_cast<int>(jobs.size()))
            break;
        std::string error;
        const std::string tag = std::to_string(index);
        const bool ok = RunJob(jobs[static_cast<std::size_t>(index)], dataDir,
                               [&](const std::string& line) { WriteAll(resultFd, "L " + tag + " " + line + "\n"); }, error);
        WriteAll(resultFd, ok ? "E " + tag + "\n" : "F " + tag + " " + error + "\n");
    }
    std::error_code ec;
    // Leave with _exit, which skips the exit handlers and stdio flushing that belong to the parent
    // this process was forked from.
    fs::remove_all(dataDir, ec);
    ::_exit(0);
}

// The progress line on standard error. It is redrawn in place with a carriage return, at most
// every 100 ms unless forced, and not at all when `shown` is false.
struct Progress {
    bool shown = false;
    long total = 1, done = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now(), lastDraw{};
    std::string label;

    void Draw(bool force = false) {
        if (!shown) return;
        const auto now = std::chrono::steady_clock::now();
        if (!force && now - lastDraw < std::chrono::milliseconds(100)) return;
        lastDraw = now;
        const double secs = std::chrono::duration<double>(now - start).count();
        const double rate = secs > 0 ? done / secs : 0;
        // The time left assumes the average rate so far. With 450 of 900 races done in 90 s the
        // rate is 5 a second, so 90 s are left, drawn as "1:30" beside 15 of 30 marks. Before the
        // first race is done there is no rate, and "?" is shown.
        const long left = rate > 0 ? static_cast<long>((total - done) / rate + 0.5) : -1;
        constexpr int kWidth = 30;
        const int filled = static_cast<int>(kWidth * std::min(1.0, static_cast<double>(done) / std::max(1L, total)));
        char line[200];
        std::snprintf(line, sizeof line, "\r%s [%s%s] %ld/%ld races  %.1f races/s  %s left ", label.c_str(),
                      std::string(static_cast<std::size_t>(filled), '#').c_str(),
                      std::string(static_cast<std::size_t>(kWidth - filled), '.').c_str(), done, total, rate,
                      left < 0 ? "?" : (std::to_string(left / 60) + ":" + (left % 60 < 10 ? "0" : "") + std::to_string(left % 60)).c_str());
        std::fputs(line, stderr);
        std::fflush(stderr);
    }
    void Clear() {
        if (!shown) return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
};

// What RunPool collected. `lines` and `done` are indexed like the job list; a job is done only
// once its "E" line came in, so a failed or cut-off job may have lines without being done. `error`
// keeps the first failure.
struct PoolResult {
    std::vector<Lines> lines;
    std::vector<bool> done;
    bool interrupted = false;
    std::string error;
};

// Runs every job in `workers` processes; results are kept by job index, so their order never
// depends on who ran what.
PoolResult RunPool(const std::vector<Job>& jobs, int workers, Progress& progress) {
    PoolResult r;
    r.lines.resize(jobs.size());
    r.done.assign(jobs.size(), false);
    // Never more workers than jobs, and at least one.
    workers = std::max(1, std::min<int>(workers, static_cast<int>(jobs.size())));
    // The lab's side of one worker. `job` is -1 while it has no work, `buffer` holds the start of
    // a line whose end has not arrived, and `open` tells whether its result pipe is still being
    // read.
    struct Worker {
        pid_t pid = -1;
        int command = -1, result = -1;
        int job = -1;
        std::string buffer;
        bool open = false;
    };
    std::vector<Worker> pool(static_cast<std::size_t>(workers));
    const std::string scratch = ScratchRoot();
    for (int w = 0; w < workers; ++w) {
        int cmd[2], res[2];
        if (::pipe(cmd) != 0 || ::pipe(res) != 0) {
            r.error = "cannot make a pipe for a worker";
            break;
        }
        const std::string dataDir = (fs::path(scratch) / ("dd-lab-" + std::to_string(::getpid()) + "-" + std::to_string(w))).string();
        // Empty the stdio buffers before forking, or the child would start with its own copy of
        // text not yet written.
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid < 0) {
            r.error = "cannot start a worker process";
            break;
        }
        if (pid == 0) {
            ::close(cmd[1]);
            ::close(res[0]);
            // The child also inherits the lab's ends of the earlier workers' pipes. If it kept a
            // command end open, that worker would not see end of file when the lab closes its own
            // copy, and waiting for it would hang.
            for (const Worker& other : pool) {
                if (other.command >= 0) ::close(other.command);
                if (other.result >= 0) ::close(other.result);
            }
            WorkerMain(jobs, cmd[0], res[1], dataDir);
        }
        ::close(cmd[0]);
        ::close(res[1]);
        Worker& wk = pool[static_cast<std::size_t>(w)];
        wk.pid = pid;
        wk.command = cmd[1];
        wk.result = res[0];
        wk.open = true;
    }
    std::size_t next = 0;
    // Hands the worker the next job in the list. When none is left, or after an error or
    // interruption, it closes the command pipe instead, which ends the worker's read loop. Calling
    // it again on such a worker does no harm.
    auto give = [&](Worker& wk) {
        if (next < jobs.size() && r.error.empty() && !gInterrupted) {
            wk.job = static_cast<int>(next);
            WriteAll(wk.command, std::to_string(next++) + "\n");
        } else {
            wk.job = -1;
            if (wk.command >= 0) ::close(wk.command);
            wk.command = -1;
        }
    };
    // Each worker gets one job now and another whenever it reports an end, so quick workers simply
    // take more.
    for (Worker& wk : pool)
        if (wk.open) give(wk);
    // What a finished job still adds to the progress count. Race lines were counted as they
    // arrived, so a career of weight 400 that ended after 350 lines adds the last 50; a stage row
    // counts as a whole when it ends.
    auto weightLeft = [&](int job) {
        const Job& j = jobs[static_cast<std::size_t>(job)];
        if (j.kind == JobKind::StageRow || j.kind == JobKind::Schedule) return static_cast<long>(j.weight);
        return std::max(0L, static_cast<long>(j.weight) - static_cast<long>(r.lines[static_cast<std::size_t>(job)].size()));
    };
    for (;;) {
        if (gInterrupted) {
            r.interrupted = true;
            break;
        }
        std::vector<pollfd> fds;
        std::vector<Worker*> owners;
        for (Worker& wk : pool)
            if (wk.open) {
                fds.push_back({wk.result, POLLIN, 0});
                owners.push_back(&wk);
            }
        // Every result pipe has reached its end, so all workers are finished.
        if (fds.empty()) break;
        // The 100 ms limit keeps the progress line moving and the interrupt flag checked while no
        // worker has anything to say. A timeout and a call broken off by a signal both just go
        // round again.
        const int n = ::poll(fds.data(), fds.size(), 100);
        progress.Draw();
        if (n <= 0) continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Worker& wk = *owners[i];
            char buf[65536];
            const ssize_t got = ::read(wk.result, buf, sizeof buf);
            if (got < 0 && errno == EINTR) continue;
            // End of file is normal for a worker that was told to stop, as its job is -1 by then.
            // With a job still set, the process ended before answering, and that fails the run.
            if (got <= 0) {
                wk.open = false;
                ::close(wk.result);
                wk.result = -1;
                if (wk.job >= 0 && r.error.empty()) r.error = "a worker ended in the middle of job " + std::to_string(wk.job);
                continue;
            }
            // One read can bring several lines or end inside one. Only whole lines are taken out;
            // the rest waits for the next read.
            wk.buffer.append(buf, static_cast<std::size_t>(got));
            std::size_t eol;
            while ((eol = wk.buffer.find('\n')) != std::string::npos) {
                const std::string line = wk.buffer.substr(0, eol);
                wk.buffer.erase(0, eol + 1);
                // The job index stands between the first and second space and the text follows the
                // second. "L 12 {...}" gives 12 and the JSON; "E 12" has no second space, so the
                // index runs to the end of the line.
                const std::size_t sp1 = line.find(' ');
                const std::size_t sp2 = line.find(' ', sp1 + 1);
                int index = -1;
                ToolScripts::TryParseInt(line.substr(sp1 + 1, sp2 == std::string::npos ? std::string::npos : sp2 - sp1 - 1), index);
                if (index < 0 || index >= static_cast<int>(jobs.size())) continue;
                const auto job = static_cast<std::size_t>(index);
                if (line[0] == 'L') {
                    r.lines[job].push_back(sp2 == std::string::npos ? std::string() : line.substr(sp2 + 1));
                    const JobKind kind = jobs[job].kind;
                    if (kind == JobKind::AiRace || kind == JobKind::Career) ++progress.done;
                } else if (line[0] == 'E') {
                    progress.done += weightLeft(index);
                    r.done[job] = true;
                    give(wk);
                } else if (line[0] == 'F') {
                    if (r.error.empty()) r.error = "job " + std::to_string(index) + ": " + (sp2 == std::string::npos ? "" : line.substr(sp2 + 1));
                    give(wk);
                }
            }
        }
        // After a failure no new work goes out: every command pipe is closed, and the loop goes on
        // until the workers have finished the job they are in and closed their ends.
        if (!r.error.empty())
            for (Worker& wk : pool) give(wk);
    }
    // Closing the commands lets idle workers leave by themselves. After an interruption they may
    // be deep in a job, so they are also sent SIGTERM; either way each one is waited for, so none
    // stays behind as a zombie.
    for (Worker& wk : pool) {
        if (wk.command >= 0) ::close(wk.command);
        if (r.interrupted && wk.pid > 0) ::kill(wk.pid, SIGTERM);
    }
    for (Worker& wk : pool) {
        if (wk.pid > 0) ::waitpid(wk.pid, nullptr, 0);
        if (wk.result >= 0) ::close(wk.result);
    }
    // A worker removes its own folder when it ends normally; this catches those that were killed.
    // The names must match the ones made before the fork.
    std::error_code ec;
    for (int w = 0; w < workers; ++w)
        fs::remove_all(fs::path(scratch) / ("dd-lab-" + std::to_string(::getpid()) + "-" + std::to_string(w)), ec);
    return r;
}

// ---- reading results ---------------------------------------------------------------------------

struct Race {
    int race = 0, level = 0, racers = 0, rank = 0, playerFalls = 0, botFalls = 0;
    int aiBefore = 0, aiAfter = 0, season = 0, stage = 0, finishState = 0, coinsBefore = 0, coinsAfter = 0;
    double seconds = 0;
    bool abandoned = false;
    // A finish state of 2 moves the player on to the next season; with any other the season stays.
    int seasonAfter() const { return season + (finishState == 2 ? 1 : 0); }
};

std::vector<Race> ParseRaces(const Lines& lines) {
    std::vector<Race> out;
    for (const std::string& l : lines) {
        // Parsing without exceptions: a broken line gives a discarded value, which is not an
        // object and is skipped, as is an object without "race".
        const nlohmann::json j = nlohmann::json::parse(l, nullptr, false);
        if (!j.is_object() || !j.contains("race")) continue;
        Race r;
        r.race = j.value("race", 0);
        r.level = j.value("level", 0);
        r.racers = j.value("racers", 0);
        r.rank = j.value("rank", 0);
        r.playerFalls = j.value("player_falls", 0);
        r.botFalls = j.value("bot_falls", 0);
        r.aiBefore = j.value("ai_power_before", 0);
        r.aiAfter = j.value("ai_power_after", 0);
        r.season = j.value("season", 0);
        r.stage = j.value("stage", 0);
        r.finishState = j.value("finish_state", 0);
        r.coinsBefore = j.value("coins_before", 0);
        // What the race paid: the store may have spent some of it before the line was written.
        r.coinsAfter = j.value("coins_after", 0) + j.value("coins_spent", 0);
        r.seconds = j.value("seconds", 0.0);
        r.abandoned = j.contains("abandoned");
        out.push_back(r);
    }
    return out;
}

std::string Num(double v, int decimals = 3) {
    // NaN and infinity become an empty CSV cell, which is how the reports show a mean over
    // nothing.
    if (!std::isfinite(v)) return "";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// What a report function hands back: `files` go to the output folder, `summary` is printed as one
// line on standard output.
struct Output {
    std::map<std::string, std::string> files;  // name -> CSV text
    nlohmann::json summary;
};

// ---- the reports -------------------------------------------------------------------------------

std::uint64_t CareerSeed(std::uint64_t seed, int career) { return MixSeed(seed, {3, static_cast<std::uint64_t>(career)}); }

// Turns a report and its race count into jobs. `weight` is the job's share of the progress bar in
// races. Each random stream has its own number in MixSeed: 1 for the AI table, 2 for the
// trajectories, 3 for careers.
std::vector<Job> BuildJobs(const std::string& report, const Options& o, int races) {
    std::vector<Job> jobs;
    if (report == "ai") {
        // The long runs first, so they do not hold the pool's last moments alone.
        for (int t = 0; t < kTrajectories; ++t) {
            Job j;
            j.kind = JobKind::Career;
            j.a = kTrajectoryRaces;
            j.seed = MixSeed(o.seed, {2, static_cast<std::uint64_t>(t)});
            j.weight = kTrajectoryRaces;
            jobs.push_back(j);
        }
        // Race r is at power 1 + r % 90; each power's races are played a few per boot.
        int index = 0;
        // Each round gives every power up to four races. For 900 races each power has 10, played
        // in rounds of 4, 4 and 2; for 400 races the powers 1 to 40 have 5 and the rest 4, so the
        // second round holds one race for each of the first 40 and none for the others.
        for (int round = 0; round * kRacesPerBoot * kAiPowers < races; ++round)
            for (int p = 1; p <= kAiPowers; ++p) {
                const int atPower = races / kAiPowers + (p <= races % kAiPowers ? 1 : 0);
                const int n = std::min(kRacesPerBoot, atPower - round * kRacesPerBoot);
                if (n <= 0) continue;
                Job j;
                j.kind = JobKind::AiRace;
                j.a = p;
                j.c = n;
                // The index counts jobs, not powers, so two rounds at the same power get different
                // seeds.
                j.seed = MixSeed(o.seed, {1, static_cast<std::uint64_t>(index++)});
                // Drawn, not in turn: no power keeps to the same few levels.
                j.b = static_cast<int>((j.seed >> 33) % kLevelSlots);
                j.weight = n;
                jobs.push_back(j);
            }
    } else if (report == "stages") {
        for (int id : TrialStageIds())
            for (int power : kStagePowers) {
                Job j;
                j.kind = JobKind::StageRow;
                j.a = id;
                j.b = power;
                j.c = races;
                j.seed = o.seed;
                j.weight = races;
                jobs.push_back(j);
            }
    } else {
        // The seasons and economy reports build the same careers: with the same seed and race
        // count they simulate the same players.
        for (int c = 0; c < kCareers; ++c) {
            Job j;
            j.kind = JobKind::Career;
            j.a = races;
            j.b = kLastSeason;
            j.seed = CareerSeed(o.seed, c);
            j.weight = races;
            jobs.push_back(j);
        }
        // The extra job asks for the bonus seasons. It races nothing, so its weight is 0 and the
        // bar ignores it.
        if (report == "seasons") {
            Job j;
            j.kind = JobKind::Schedule;
            j.a = kLastSeason;
            j.seed = o.seed;
            j.weight = 0;
            jobs.push_back(j);
        }
    }
    return jobs;
}

// Builds two tables: results per AI power from the AiRace jobs, and the AI power after each race
// from the trajectory careers. Only finished jobs are used, so it also works on an interrupted
// run.
Output AiReport(const std::vector<Job>& jobs, const PoolResult& pr) {
    struct Row {
        int races = 0, wins = 0, abandoned = 0;
        double rank = 0, racers = 0, playerFalls = 0, botFalls = 0, seconds = 0;
    };
    // Indexed by the power itself, 1 to 90, so slot 0 stays empty.
    std::vector<Row> rows(kAiPowers + 1);
    // Slot k holds every player's AI power after k races; slot 0 is the value before the first.
    std::vector<std::vector<int>> trajectory(kTrajectoryRaces + 1);
    int tableRaces = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (!pr.done[i]) continue;
        const std::vector<Race> races = ParseRaces(pr.lines[i]);
        if (jobs[i].kind == JobKind::AiRace) {
            for (const Race& r : races) {
                Row& row = rows[static_cast<std::size_t>(jobs[i].a)];
                ++row.races;
                ++tableRaces;
                if (r.abandoned) ++row.abandoned;
                // An abandoned race is never a win, whatever rank it ended with, though it still
                // counts among the races.
                if (r.rank == 1 && !r.abandoned) ++row.wins;
                row.rank += r.rank;
                row.racers += r.racers;
                row.playerFalls += r.playerFalls;
                row.botFalls += r.botFalls;
                row.seconds += r.seconds;
            }
        } else {
            for (std::size_t k = 0; k < races.size() && k < static_cast<std::size_t>(kTrajectoryRaces); ++k) {
                if (k == 0) trajectory[0].push_back(races[k].aiBefore);
                trajectory[k + 1].push_back(races[k].aiAfter);
            }
        }
    }
    Output out;
    std::string csv = "ai_power,races,wins,win_rate,mean_rank,mean_racers,player_falls_per_race,bot_falls_per_race,mean_seconds,abandoned\n";
    for (int p = 1; p <= kAiPowers; ++p) {
        const Row& r = rows[static_cast<std::size_t>(p)];
        // A power without races gets no row, which also avoids dividing by zero: a run of 50 races
        // leaves out powers 51 to 90.
        if (r.races == 0) continue;
        const double n = r.races;
        csv += std::to_string(p) + "," + std::to_string(r.races) + "," + std::to_string(r.wins) + "," + Num(r.wins / n) + "," +
               Num(r.rank / n) + "," + Num(r.racers / n) + "," + Num(r.playerFalls / n) + "," + Num(r.botFalls / n) + "," +
               Num(r.seconds / n, 2) + "," + std::to_string(r.abandoned) + "\n";
    }
    out.files["ai.csv"] = csv;
    std::string season = "race,players,mean_ai_power,min_ai_power,max_ai_power\n";
    double lastMean = NAN;
    for (std::size_t k = 0; k < trajectory.size(); ++k) {
        const auto& v = trajectory[k];
        if (v.empty()) continue;
        double sum = 0;
        for (int x : v) sum += x;
        lastMean = sum / v.size();
        season += std::to_string(k) + "," + std::to_string(v.size()) + "," + Num(lastMean, 2) + "," +
                  std::to_string(*std::min_element(v.begin(), v.end())) + "," + std::to_string(*std::max_element(v.begin(), v.end())) + "\n";
    }
    out.files["ai-season.csv"] = season;
    // The win rate over a range of powers, from summed wins and races rather than the mean of the
    // rates, so a power with more races weighs more. 12 wins in 90 races give 0.133; -1 stands for
    // no races.
    auto band = [&](int lo, int hi) {
        int n = 0, w = 0;
        for (int p = lo; p <= hi; ++p) n += rows[static_cast<std::size_t>(p)].races, w += rows[static_cast<std::size_t>(p)].wins;
        return n > 0 ? std::round(1000.0 * w / n) / 1000.0 : -1.0;
    };
    out.summary = {{"report", "ai"},
                   {"races", tableRaces},
                   {"win_rate_ai_1_10", band(1, 10)},
                   {"win_rate_ai_41_50", band(41, 50)},
                   {"win_rate_ai_81_90", band(81, 90)},
                   {"ai_power_after_" + std::to_string(kTrajectoryRaces) + "_races", std::isfinite(lastMean) ? lastMean : -1.0}};
    return out;
}

// Each result line of a finished job becomes one CSV row, in job order: by stage, then by AI
// power.
Output StagesReport(const std::vector<Job>& jobs, const PoolResult& pr) {
    Output out;
    std::string csv = "stage,name,ai_power,attempts,pass_rate,mean_seconds_to_cross,falls_per_attempt,capped\n";
    int rows = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (!pr.done[i]) continue;
        for (const std::string& l : pr.lines[i]) {
            const nlohmann::json j = nlohmann::json::parse(l, nullptr, false);
            if (!j.is_object()) continue;
            // At least 1, so a line without attempts gives zero rates and not a division by zero.
            const double n = std::max(1, j.value("attempts", 0));
            const int crossed = j.value("crossed", 0);
            std::string name = j.value("name", std::string());
            // The cells are not quoted, so a comma in a stage's name would shift the columns after
            // it.
            std::replace(name.begin(), name.end(), ',', ' ');
            csv += std::to_string(j.value("stage", 0)) + "," + name + "," + std::to_string(j.value("power", 0)) + "," +
                   std::to_string(j.value("attempts", 0)) + "," + Num(j.value("passed", 0) / n) + "," +
                   (crossed > 0 ? Num(j.value("cross_seconds", 0.0) / crossed, 2) : std::string()) + "," + Num(j.value("falls", 0) / n) +
                   "," + std::to_string(j.value("capped", 0)) + "\n";
            ++rows;
        }
    }
    out.files["stages.csv"] = csv;
    out.summary = {{"report", "stages"}, {"rows", rows}};
    return out;
}

// Races each career needed to reach every season (index = season; -1 = not reached).
std::vector<std::vector<int>> RacesToReach(const std::vector<Job>& jobs, const PoolResult& pr, std::vector<std::vector<Race>>& careers) {
    std::vector<std::vector<int>> reach;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (!pr.done[i] || jobs[i].kind != JobKind::Career) continue;
        careers.push_back(ParseRaces(pr.lines[i]));
        // Seasons count from 1 and every career begins in season 1, so that one takes 0 races.
        std::vector<int> at(kLastSeason + 1, -1);
        at[1] = 0;
        const std::vector<Race>& races = careers.back();
        // A season is reached with the first race that leaves the player in it or beyond. If the
        // 12th race finishes season 2, season 3 is marked with 12. Seasons passed over in one race
        // get the same count, and marks already set are not changed.
        for (std::size_t k = 0; k < races.size(); ++k)
            for (int s = 2; s <= std::min(kLastSeason, races[k].seasonAfter()); ++s)
                if (at[static_cast<std::size_t>(s)] < 0) at[static_cast<std::size_t>(s)] = static_cast<int>(k + 1);
        reach.push_back(at);
    }
    return reach;
}

// For each season, how many of the simulated players reached it and after how many races. The
// means cover only those who did, so read them together with players_reached.
Output SeasonsReport(const std::vector<Job>& jobs, const PoolResult& pr) {
    std::vector<std::vector<Race>> careers;
    const auto reach = RacesToReach(jobs, pr, careers);
    std::vector<int> bonus;
    for (std::size_t i = 0; i < jobs.size(); ++i)
        if (pr.done[i] && jobs[i].kind == JobKind::Schedule)
            for (const std::string& l : pr.lines[i]) {
                const nlohmann::json j = nlohmann::json::parse(l, nullptr, false);
                if (j.is_object() && j.contains("bonus_season")) bonus.push_back(j["bonus_season"].get<int>());
            }
    Output out;
    std::string csv = "season,players,players_reached,mean_races,min_races,max_races,bonus_level\n";
    nlohmann::json milestones = nlohmann::json::object();
    for (int s = 1; s <= kLastSeason; ++s) {
        std::vector<int> v;
        for (const auto& at : reach)
            if (at[static_cast<std::size_t>(s)] >= 0) v.push_back(at[static_cast<std::size_t>(s)]);
        double mean = NAN;
        if (!v.empty()) {
            double sum = 0;
            for (int x : v) sum += x;
            mean = sum / v.size();
        }
        const bool b = std::find(bonus.begin(), bonus.end(), s) != bonus.end();
        csv += std::to_string(s) + "," + std::to_string(reach.size()) + "," + std::to_string(v.size()) + "," + Num(mean, 1) + "," +
               (v.empty() ? "" : std::to_string(*std::min_element(v.begin(), v.end()))) + "," +
               (v.empty() ? "" : std::to_string(*std::max_element(v.begin(), v.end()))) + "," + (b ? "1" : "0") + "\n";
        // A milestone is given only if every player reached the season, and is null otherwise: a
        // mean over the quick ones alone would look too good. Going through Num rounds it to one
        // decimal.
        if (s == 5 || s == 10 || s == 20 || s == 50)
            milestones["season_" + std::to_string(s)] = v.size() == reach.size() && !v.empty() ? nlohmann::json(std::stod(Num(mean, 1)))
                                                                                            : nlohmann::json(nullptr);
    }
    out.files["seasons.csv"] = csv;
    out.summary = {{"report", "seasons"}, {"players", reach.size()}, {"mean_races_to_reach", milestones}, {"bonus_level_seasons", bonus}};
    return out;
}

// Works out coin income per race and, from the running totals, how many races each store item
// takes to afford. The careers come from RacesToReach, whose season counts are not needed here.
Output EconomyReport(const std::vector<Job>& jobs, const PoolResult& pr) {
    std::vector<std::vector<Race>> careers;
    RacesToReach(jobs, pr, careers);
    Output out;
    // Coins earned, race by race (nothing is bought in between).
    std::vector<std::vector<long>> earnedAfter;
    double raceCoins = 0, racesCounted = 0, seasonCoins = 0, seasonsCounted = 0;
    std::size_t longest = 0;
    for (const auto& races : careers) {
        std::vector<long> cum;
        long total = 0;
        std::map<int, long> bySeason;
        for (const Race& r : races) {
            // coinsAfter already has the coins spent added back, so a purchase does not lower the
            // gain.
            const long gain = r.coinsAfter - r.coinsBefore;
            total += gain;
            cum.push_back(total);
            raceCoins += gain;
            ++racesCounted;
            // Booked under the season the race was run in, so the race that finishes a season
            // belongs to it.
            bySeason[r.season] += gain;
        }
        // Whole seasons only: the one a career stopped in is not over.
        for (const auto& [s, coins] : bySeason)
            if (!races.empty() && s < races.back().seasonAfter()) seasonCoins += coins, ++seasonsCounted;
        longest = std::max(longest, cum.size());
        earnedAfter.push_back(std::move(cum));
    }
    std::string coins = "race,players,mean_coins_earned,mean_coins_this_race\n";
    for (std::size_t k = 0; k < longest; ++k) {
        // Careers may differ in length, so each row averages only those that got this far; the
        // players column says how many. `longest` makes sure there is at least one.
        double sum = 0, gain = 0;
        int n = 0;
        for (const auto& cum : earnedAfter)
            if (k < cum.size()) sum += cum[k], gain += cum[k] - (k > 0 ? cum[k - 1] : 0), ++n;
        coins += std::to_string(k + 1) + "," + std::to_string(n) + "," + Num(sum / n, 1) + "," + Num(gain / n, 1) + "\n";
    }
    out.files["economy-coins.csv"] = coins;
    std::string items = "item_type,item_id,price,players,players_affording,mean_races,min_races,max_races\n";
    nlohmann::json perItem = nlohmann::json::array();
    for (const StorePrice& p : StorePrices()) {
        // For each career, the first race after which its total covers the price, as if the player
        // had saved from the start. Totals of 40, 90 and 150 reach a price of 100 after 3 races. A
        // career that never gets there adds nothing, and a free item takes 0 races.
        std::vector<int> v;
        for (const auto& cum : earnedAfter) {
            if (p.price <= 0) {
                v.push_back(0);
                continue;
            }
            for (std::size_t k = 0; k < cum.size(); ++k)
                if (cum[k] >= p.price) {
                    v.push_back(static_cast<int>(k + 1));
                    break;
                }
        }
        double mean = NAN;
        if (!v.empty()) {
            double sum = 0;
            for (int x : v) sum += x;
            mean = sum / v.size();
        }
        items += std::string(p.type) + "," + std::to_string(p.itemId) + "," + std::to_string(p.price) + "," +
                 std::to_string(earnedAfter.size()) + "," + std::to_string(v.size()) + "," + Num(mean, 1) + "," +
                 (v.empty() ? "" : std::to_string(*std::min_element(v.begin(), v.end()))) + "," +
                 (v.empty() ? "" : std::to_string(*std::max_element(v.begin(), v.end()))) + "\n";
    }
    out.files["economy.csv"] = items;
    // The two means are rounded to one decimal; -1 stands for no races, or no season played to its
    // end.
    out.summary = {{"report", "economy"},
                   {"players", careers.size()},
                   {"coins_per_race", racesCounted > 0 ? std::round(10 * raceCoins / racesCounted) / 10 : -1.0},
                   {"coins_per_season", seasonsCounted > 0 ? std::round(10 * seasonCoins / seasonsCounted) / 10 : -1.0},
                   {"prices_from", "assets/store/catalogue.json"}};
    return out;
}

Output Aggregate(const std::string& report, const std::vector<Job>& jobs, const PoolResult& pr) {
    if (report == "ai") return AiReport(jobs, pr);
    if (report == "stages") return StagesReport(jobs, pr);
    if (report == "seasons") return SeasonsReport(jobs, pr);
    return EconomyReport(jobs, pr);
}

// ---- files -------------------------------------------------------------------------------------

std::string PlotScript() {
    // Looks for the script beside the running program first, found through Linux's /proc/self/exe,
    // and otherwise beside the asset folder set at build time.
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && fs::exists(exe.parent_path() / "authoring" / "lab_plot.py", ec)) return (exe.parent_path() / "authoring" / "lab_plot.py").string();
    return (fs::path(DD_ASSET_DIR).parent_path() / "authoring" / "lab_plot.py").string();
}

// Debian's python3 is the one scripts/setup gives matplotlib; a python of the user's own on the
// PATH may lack it. DD_PYTHON names another.
std::string Python() {
    // An empty DD_PYTHON counts as not set.
    if (const char* chosen = std::getenv("DD_PYTHON"); chosen && *chosen) return chosen;
    std::error_code ec;
    return fs::exists("/usr/bin/python3", ec) ? "/usr/bin/python3" : "python3";
}

std::string Quote(const std::string& s) {
    // Single quotes keep the shell from reading anything inside them. A single quote in the text
    // has to close the string, add an escaped quote and open it again: it's becomes 'it'\''s'.
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Writes the CSVs and plots into a scratch folder inside `out`, then moves each into place, so
// an interrupted run leaves no half-written file under a final name.
int WriteOutputs(const std::string& report, const Output& output, const std::string& outDir) {
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "dashderby lab: cannot make %s: %s\n", outDir.c_str(), ec.message().c_str());
        return 1;
    }
    // The scratch folder lies inside the output folder so that the renames below stay on one file
    // system. The process id keeps two runs with the same folder apart.
    const fs::path scratch = fs::path(outDir) / (".lab-" + report + "-" + std::to_string(::getpid()));
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch, ec);
    auto cleanup = [&] { fs::remove_all(scratch, ec); };
    for (const auto& [name, text] : output.files) {
        std::ofstream f(scratch / name, std::ios::binary);
        f << text;
        if (!f) {
            std::fprintf(stderr, "dashderby lab: cannot write %s\n", (scratch / name).c_str());
            cleanup();
            return 1;
        }
    }
    // The script's output is sent to standard error, since standard output carries the JSON
    // summary.
    const std::string cmd = Python() + " " + Quote(PlotScript()) + " " + report + " " + Quote(scratch.string()) + " >&2";
    const int status = std::system(cmd.c_str());
    // system() ignores SIGINT in this process while the command runs, so a Ctrl-C then shows only
    // in the command's status and the flag stays unset. Both have to be asked.
    if (gInterrupted || (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)) {
        cleanup();
        return 130;
    }
    // The plot counts only if the script ended with 0 and both pictures exist. The files are moved
    // in either case, so the tables survive a failed plot and the return code alone tells of it.
    const bool plotted = status == 0 && fs::exists(scratch / (report + ".png"), ec) && fs::exists(scratch / (report + ".svg"), ec);
    for (const auto& entry : fs::directory_iterator(scratch, ec)) fs::rename(entry.path(), fs::path(outDir) / entry.path().filename(), ec);
    cleanup();
    if (!plotted) {
        std::fprintf(stderr, "dashderby lab: the %s plot could not be drawn (python3 with matplotlib is needed: scripts/setup installs it); "
                             "the CSV files are written\n", report.c_str());
        return 1;
    }
    return 0;
}

// Runs one report from jobs to files. Returns 0 on success, 1 for a failure and 130 for an
// interruption, the value Main looks for to stop the remaining reports.
int RunReport(const std::string& report, const Options& o) {
    int races = o.races;
    if (races < 0) races = report == "ai" ? 900 : report == "stages" ? 20 : 400;
    const std::vector<Job> jobs = BuildJobs(report, o, races);
    if (jobs.empty()) {
        std::fprintf(stderr, "dashderby lab: nothing to simulate for %s\n", report.c_str());
        return 1;
    }
    Progress progress;
    progress.shown = ::isatty(STDERR_FILENO) == 1;
    progress.label = "lab " + report;
    // The total starts at 1, which is taken off again after the sum; the floor of 1 is for jobs
    // that all weigh nothing.
    for (const Job& j : jobs) progress.total += j.weight;
    progress.total = std::max(1L, progress.total - 1);
    // hardware_concurrency may answer 0 when the number of cores is unknown.
    const int workers = o.jobs > 0 ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    const auto start = std::chrono::steady_clock::now();
    const PoolResult pr = RunPool(jobs, workers, progress);
    progress.Draw(true);
    progress.Clear();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long doneJobs = std::count(pr.done.begin(), pr.done.end(), true);
    if (pr.interrupted) {
        // What there is goes to the terminal; nothing is written under the output names.
        const Output partial = Aggregate(report, jobs, pr);
        for (const auto& [name, text] : partial.files) std::printf("# %s (partial)\n%s", name.c_str(), text.c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "dashderby lab: interrupted after %ld of %zu jobs; no files written\n", doneJobs, jobs.size());
        return 130;
    }
    // One failed job fails the whole report, and nothing is written.
    if (!pr.error.empty()) {
        std::fprintf(stderr, "dashderby lab: %s\n", pr.error.c_str());
        return 1;
    }
    Output output = Aggregate(report, jobs, pr);
    // Added after Aggregate because these two describe the run, not the races: they change from
    // run to run while the CSV files do not.
    output.summary["wall_seconds"] = std::round(seconds * 10) / 10;
    output.summary["workers"] = std::min<long>(workers, static_cast<long>(jobs.size()));
    const int code = WriteOutputs(report, output, o.out);
    if (code == 130) {
        std::fprintf(stderr, "dashderby lab: interrupted while plotting; no files written\n");
        return code;
    }
    std::printf("%s\n", output.summary.dump().c_str());
    std::fflush(stdout);
    return code;
}

}  // namespace

// Returns the exit code: 0 for success or help, 1 for a failed report, 2 for bad arguments, 130
// for an interruption. No simulation starts until every argument has been checked.
int Main(const std::vector<std::string>& args) {
    Options o;
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(Usage().c_str(), args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    o.report = args[0];
    const bool all = o.report == "all";
    if (!all && std::find(std::begin(kReports), std::end(kReports), o.report) == std::end(kReports)) {
        std::fprintf(stderr, "dashderby lab: no report named '%s'\n%s", o.report.c_str(), Usage().c_str());
        return 2;
    }
    // Every option takes a value, so the loop steps over pairs.
    for (std::size_t i = 1; i < args.size(); i += 2) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        int n = 0;
        if (a == "--races" && hasValue && ToolScripts::TryParseInt(args[i + 1], n) && n > 0) {
            o.races = n;
        } else if (a == "--seed" && hasValue && ToolScripts::TryParseInt(args[i + 1], n) && n >= 0) {
            o.seed = static_cast<std::uint64_t>(n);
        } else if (a == "--out" && hasValue && !args[i + 1].empty()) {
            o.out = args[i + 1];
        } else if (a == "--jobs" && hasValue && ToolScripts::TryParseInt(args[i + 1], n) && n > 0) {
            o.jobs = n;
        } else {
            // An unknown option, one without its value and one with a value out of range all end
            // up here.
            std::fprintf(stderr, "dashderby lab: bad argument '%s'\n%s", a.c_str(), Usage().c_str());
            return 2;
        }
    }
    // Cleared and the handlers set just before the work begins, so a signal during the reports
    // ends them in an orderly way.
    gInterrupted = false;
    struct sigaction sa {};
    sa.sa_handler = OnLabSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    int code = 0;
    for (const char* report : kReports) {
        if (!all && o.report != report) continue;
        // The highest code wins, so with "all" a failed report does not stop the next ones but
        // still shows in the exit code. An interruption ends the series.
        code = std::max(code, RunReport(report, o));
        if (code == 130) break;
    }
    return code;
}

}  // namespace GameLab
