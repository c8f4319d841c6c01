#!/usr/bin/env python3
"""Draws the balance lab's plots from its CSV files.

    python3 authoring/lab_plot.py REPORT DIR

Reads REPORT's CSV files in DIR (written by `dashderby lab REPORT`) and writes REPORT.png and
REPORT.svg next to them. The lab runs this itself; run it by hand to redraw after editing.
"""
import csv
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

# Same bytes for the same data: no dates in the files, fixed ids in the SVG.
plt.rcParams["svg.hashsalt"] = "dashderby-lab"
plt.rcParams["figure.dpi"] = 100
plt.rcParams["axes.grid"] = True
plt.rcParams["grid.alpha"] = 0.3


def read(directory, name):
    with open(os.path.join(directory, name), newline="") as f:
        return list(csv.DictReader(f))


def num(row, key):
    value = row.get(key, "")
    return float(value) if value not in ("", None) else float("nan")


def save(fig, directory, report):
    fig.tight_layout()
    fig.savefig(os.path.join(directory, report + ".png"), metadata={"Software": None})
    fig.savefig(os.path.join(directory, report + ".svg"), metadata={"Date": None, "Creator": None})
    plt.close(fig)


def plot_ai(directory):
    table = read(directory, "ai.csv")
    season = read(directory, "ai-season.csv")
    fig, (left, right) = plt.subplots(1, 2, figsize=(12, 4.8))
    powers = [num(r, "ai_power") for r in table]
    win = [num(r, "win_rate") for r in table]
    rank = [num(r, "mean_rank") for r in table]
    left.plot(powers, win, "o", ms=3, color="#2e7d32", alpha=0.5, label="win rate per AI power")
    # A running mean over 9 powers shows the trend through the noise of a few races each.
    smooth = []
    for i in range(len(win)):
        window = [w for w in win[max(0, i - 4): i + 5] if w == w]
        smooth.append(sum(window) / len(window) if window else float("nan"))
    left.plot(powers, smooth, "-", color="#2e7d32", lw=2, label="win rate, mean over 9 powers")
    left.set_xlabel("AI power")
    left.set_ylabel("player win rate")
    left.set_ylim(-0.02, 1.02)
    left.set_xlim(0, 91)
    twin = left.twinx()
    twin.plot(powers, rank, "-", color="#ef6c00", lw=1, alpha=0.8, label="mean rank")
    twin.set_ylabel("mean rank (1 = first)")
    twin.set_ylim(0.9, 3.1)
    twin.grid(False)
    lines = left.get_legend_handles_labels()[0] + twin.get_legend_handles_labels()[0]
    labels = left.get_legend_handles_labels()[1] + twin.get_legend_handles_labels()[1]
    left.legend(lines, labels, loc="upper right", fontsize=8)
    races = sum(int(r["races"]) for r in table)
    left.set_title("The autopilot against bots by AI power (%d races)" % races)
    x = [num(r, "race") for r in season]
    mean = [num(r, "mean_ai_power") for r in season]
    lo = [num(r, "min_ai_power") for r in season]
    hi = [num(r, "max_ai_power") for r in season]
    right.fill_between(x, lo, hi, color="#1565c0", alpha=0.2, label="range over players")
    right.plot(x, mean, "-", color="#1565c0", lw=2, label="mean AI power")
    right.set_xlabel("races played from a fresh install")
    right.set_ylabel("AI power after the race")
    players = int(season[0]["players"]) if season else 0
    right.set_title("AI power over the first races (%d players)" % players)
    right.legend(loc="lower right", fontsize=8)
    save(fig, directory, "ai")


def plot_stages(directory):
    rows = read(directory, "stages.csv")
    stages = []
    for r in rows:
        key = (int(r["stage"]), r["name"])
        if key not in stages:
            stages.append(key)
    powers = sorted({int(r["ai_power"]) for r in rows})
    colours = {10: "#c62828", 50: "#f9a825", 90: "#2e7d32"}
    fig, (top, middle, bottom) = plt.subplots(3, 1, figsize=(14, 10), sharex=True)
    width = 0.8 / max(1, len(powers))
    for i, p in enumerate(powers):
        xs, rate, falls, seconds = [], [], [], []
        for j, key in enumerate(stages):
            match = [r for r in rows if int(r["stage"]) == key[0] and int(r["ai_power"]) == p]
            if not match:
                continue
            xs.append(j + (i - (len(powers) - 1) / 2) * width)
            rate.append(num(match[0], "pass_rate"))
            falls.append(num(match[0], "falls_per_attempt"))
            seconds.append(num(match[0], "mean_seconds_to_cross"))
        top.bar(xs, rate, width, color=colours.get(p, None), label="AI power %d" % p)
        middle.bar(xs, seconds, width, color=colours.get(p, None), label="AI power %d" % p)
        bottom.bar(xs, falls, width, color=colours.get(p, None), label="AI power %d" % p)
    top.set_ylabel("pass rate (no fall)")
    top.set_ylim(0, 1.05)
    top.legend(loc="lower center", bbox_to_anchor=(0.5, 1.08), fontsize=8, ncol=len(powers), frameon=False)
    middle.set_ylabel("mean seconds to cross")
    attempts = int(rows[0]["attempts"]) if rows else 0
    top.set_title("Bots on each stage (%d attempts per bar)" % attempts)
    bottom.set_ylabel("falls per attempt")
    bottom.set_xticks(range(len(stages)))
    bottom.set_xticklabels(["%d %s" % s for s in stages], rotation=60, ha="right", fontsize=8)
    save(fig, directory, "stages")


def plot_seasons(directory):
    rows = read(directory, "seasons.csv")
    fig, ax = plt.subplots(figsize=(10, 5))
    s = [num(r, "season") for r in rows]
    mean = [num(r, "mean_races") for r in rows]
    lo = [num(r, "min_races") for r in rows]
    hi = [num(r, "max_races") for r in rows]
    ax.fill_between(s, lo, hi, color="#6a1b9a", alpha=0.2, label="range over players")
    ax.plot(s, mean, "-", color="#6a1b9a", lw=2, label="mean races to reach the season")
    for milestone in (5, 10, 20, 50):
        row = [r for r in rows if int(r["season"]) == milestone]
        if row and row[0]["mean_races"]:
            y = num(row[0], "mean_races")
            ax.plot([milestone], [y], "o", color="#6a1b9a")
            ax.annotate("season %d: %.0f races" % (milestone, y), (milestone, y), textcoords="offset points",
                        xytext=(-10, 10), ha="right", fontsize=8)
    bonus = [num(r, "season") for r in rows if r["bonus_level"] == "1"]
    for i, b in enumerate(bonus):
        ax.axvline(b - 0.5, color="#ef6c00", lw=1, ls="--", label="a bonus level opens the season" if i == 0 else None)
    ax.set_xlabel("season")
    ax.set_ylabel("races played")
    players = int(rows[0]["players"]) if rows else 0
    ax.set_title("Races to reach each season (%d players, the autopilot playing)" % players)
    ax.legend(loc="upper left", fontsize=8)
    save(fig, directory, "seasons")


def plot_economy(directory):
    coins = read(directory, "economy-coins.csv")
    items = read(directory, "economy.csv")
    # Only races every player played: past them the mean is over fewer players and jumps.
    everyone = max([int(r["players"]) for r in coins] + [0])
    coins = [r for r in coins if int(r["players"]) == everyone]
    fig, (left, right) = plt.subplots(1, 2, figsize=(13, 5))
    race = [num(r, "race") for r in coins]
    left.plot(race, [num(r, "mean_coins_earned") for r in coins], "-", color="#f9a825", lw=2, label="mean coins earned")
    prices = sorted({int(r["price"]) for r in items if int(r["price"]) > 0})
    top = max([num(r, "mean_coins_earned") for r in coins] + prices + [1])
    labelled = -top
    for p in prices:
        left.axhline(p, color="#9e9e9e", lw=0.8, ls=":")
        # Close prices share one label, so the labels never pile up.
        if p - labelled > top * 0.04:
            left.annotate("%d" % p, (race[-1] if race else 0, p), fontsize=7, ha="right", va="bottom", color="#616161")
            labelled = p
    left.set_xlabel("races played")
    left.set_ylabel("coins earned in total (nothing bought)")
    left.set_title("Coins over a career (dotted: store prices)")
    left.legend(loc="upper left", fontsize=8)
    # Items of one type and price in a row are one bar ("Shirt 5-19").
    groups = []
    for r in items:
        if int(r["price"]) <= 0:
            continue
        if groups and groups[-1]["type"] == r["item_type"] and groups[-1]["price"] == r["price"]:
            groups[-1]["last"] = r["item_id"]
            continue
        groups.append({"type": r["item_type"], "price": r["price"], "first": r["item_id"], "last": r["item_id"],
                       "races": num(r, "mean_races")})
    labels = ["%s %s (%s coins)" % (g["type"], g["first"] if g["first"] == g["last"] else g["first"] + "-" + g["last"], g["price"])
              for g in groups]
    colours = {"Shirt": "#1565c0", "Animation": "#2e7d32", "Character": "#c62828"}
    right.barh(range(len(groups)), [g["races"] for g in groups], color=[colours.get(g["type"], "#616161") for g in groups])
    right.set_yticks(range(len(groups)))
    right.set_yticklabels(labels, fontsize=8)
    right.invert_yaxis()
    right.set_xlabel("mean races until the player can afford it (saving from a fresh install)")
    right.set_title("Races to afford each store item")
    save(fig, directory, "economy")


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    report, directory = sys.argv[1], sys.argv[2]
    plots = {"ai": plot_ai, "stages": plot_stages, "seasons": plot_seasons, "economy": plot_economy}
    if report not in plots:
        print("lab_plot: no report named %r" % report, file=sys.stderr)
        return 2
    plots[report](directory)
    return 0


if __name__ == "__main__":
    sys.exit(main())
