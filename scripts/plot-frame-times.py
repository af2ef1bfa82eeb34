#!/usr/bin/python3
"""Plots the per-frame GPU cost a `quillmoor-capture --stats-csv FILE` run wrote.

Usage: scripts/plot-frame-times.py STATS.csv OUTPUT.png [--title TEXT]

Each frame's cost is drawn in full-screen passes (fsp, the unit the capture
measures against its reference pass), its passes stacked in the order the
frame runs them, over the beat. The part boundaries are marked and named; the
two budget lines show 50 fsp (a part's mean) and 100 fsp (the worst second).
A second panel shows each part's mean and the worst one-second window.
"""
import argparse
import csv
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

FIXED = ["frame", "beat", "part", "cpu_ms", "gpu_ms", "fsp"]


def read(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    if not rows or rows[0][: len(FIXED)] != FIXED:
        sys.exit(f"{path}: not a --stats-csv file (header must start with {','.join(FIXED)})")
    passes = rows[0][len(FIXED):]
    frames = []
    for line, row in enumerate(rows[1:], start=2):
        if len(row) != len(rows[0]):
            sys.exit(f"{path}:{line}: {len(row)} columns, the header has {len(rows[0])}")
        frame = {"beat": float(row[1]), "part": row[2], "gpu": float(row[4]), "fsp": float(row[5])}
        # A pass's share of the frame in fsp: the reference pass is gpu_ms / fsp.
        scale = frame["fsp"] / frame["gpu"] if frame["gpu"] > 0 else 0.0
        frame["passes"] = [float(v) * scale for v in row[len(FIXED):]]
        frames.append(frame)
    if not frames:
        sys.exit(f"{path}: no frames")
    return passes, frames


def windows(frames, beats_per_second):
    """The worst mean fsp over any one second of song, per part."""
    worst = {}
    start = 0
    for end in range(len(frames)):
        while frames[end]["beat"] - frames[start]["beat"] >= beats_per_second:
            start += 1
        span = [f for f in frames[start:end + 1] if f["part"] == frames[end]["part"]]
        mean = sum(f["fsp"] for f in span) / len(span)
        part = frames[end]["part"]
        worst[part] = max(worst.get(part, 0.0), mean)
    return worst


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("csv")
    parser.add_argument("png")
    parser.add_argument("--title", default="Frame cost per beat (full-screen passes)")
    parser.add_argument("--bpm", type=float, default=140.0)
    args = parser.parse_args()

    passes, frames = read(args.csv)
    beats = [f["beat"] for f in frames]
    layers = [[f["passes"][i] for f in frames] for i in range(len(passes))]

    fig, (top, bottom) = plt.subplots(2, 1, figsize=(16, 9), gridspec_kw={"height_ratios": [3, 1]})
    top.stackplot(beats, layers, labels=passes, linewidth=0)
    top.axhline(50, color="black", linestyle="--", linewidth=0.8)
    top.axhline(100, color="red", linestyle="--", linewidth=0.8)
    top.set_xlim(beats[0], beats[-1])
    top.set_ylabel("fsp per frame")
    top.set_xlabel("beat")
    top.set_title(args.title)

    parts = []
    for f in frames:
        if not parts or parts[-1][0] != f["part"]:
            parts.append([f["part"], f["beat"], []])
        parts[-1][2].append(f["fsp"])
    for name, begin, _ in parts:
        top.axvline(begin, color="gray", linewidth=0.8)
        top.text(begin, 1.0, " " + name, transform=top.get_xaxis_transform(), va="top", fontsize=9)
    top.legend(loc="upper right", fontsize=8, ncol=2)

    worst = windows(frames, args.bpm / 60.0)
    names = [p[0] for p in parts]
    means = [sum(p[2]) / len(p[2]) for p in parts]
    x = range(len(names))
    bottom.bar([i - 0.2 for i in x], means, width=0.4, label="mean")
    bottom.bar([i + 0.2 for i in x], [worst[n] for n in names], width=0.4, label="worst 1-s window")
    bottom.axhline(50, color="black", linestyle="--", linewidth=0.8)
    bottom.axhline(100, color="red", linestyle="--", linewidth=0.8)
    bottom.set_xticks(list(x))
    bottom.set_xticklabels(names)
    bottom.set_ylabel("fsp")
    bottom.legend(fontsize=8)

    fig.tight_layout()
    fig.savefig(args.png, dpi=100)
    for name, mean in zip(names, means):
        print(f"{name}\tmean {mean:.1f} fsp\tworst 1-s window {worst[name]:.1f} fsp")


if __name__ == "__main__":
    main()
