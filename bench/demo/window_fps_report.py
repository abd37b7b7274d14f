#!/usr/bin/env python3
"""Reads a Mesa HUD fps dump (one count per line, one line per second from
the GL context's creation) and prints the frames of each second, whether every
whole second from 2 s to 115 s reaches 60, and the least and median frames per
second of each scene. Exits 1 when a second in that span is below 60."""
import re
import statistics
import sys

GOAL_FPS = 60
# The whole seconds from 2 s to 115 s must reach the goal: lines 2 to 114,
# as line n counts the frames from n to n + 1 s. The second after 115 s ends
# with the demo, and the HUD writes a line only at a frame drawn after its
# second is over, so that line is often missing.
FIRST_SECOND, LAST_SECOND = 2, 114
SPAN = "from %d s to %d s" % (FIRST_SECOND, LAST_SECOND + 1)
DEMO_SECONDS = 116

# The script's spans in seconds: (name, from, to).
SCENES = [
    ("opening picture", 0, 10),
    ("pillar hall", 10, 39),
    ("grey fade", 39, 41),
    ("title", 41, 70),
    ("checker zoom", 70, 102),
    ("end credits", 102, 116),
]


def read_counts(path):
    counts = []
    with open(path) as dump:
        for line in dump:
            numbers = re.findall(r"[-+]?\d+(?:\.\d+)?", line)
            if numbers:
                counts.append(float(numbers[-1]))
    return counts


def scene_of(second, stretch):
    # A line is counted for the scene that holds its middle. The HUD ends a
    # line at the first frame a second or more after the last one, so with
    # slow frames the lines grow longer than a second and fewer than 116
    # cover the run: the lines are then stretched over the run's 116 s.
    middle = (second + 0.5) * stretch
    for name, start, end in SCENES:
        if start <= middle < end:
            return name
    return None


def main():
    counts = read_counts(sys.argv[1])
    seconds = list(range(len(counts)))
    print("frames in each second (second: frames):")
    row = []
    for second in seconds:
        row.append("%3d:%4.0f" % (second, counts[second]))
        if len(row) == 10:
            print("  " + "  ".join(row))
            row = []
    if row:
        print("  " + "  ".join(row))

    checked = [s for s in seconds if FIRST_SECOND <= s <= LAST_SECOND]
    below = [s for s in checked if counts[s] < GOAL_FPS]
    complete = len(checked) == LAST_SECOND - FIRST_SECOND + 1
    if not complete:
        print("only %d of the whole seconds %s were counted" % (len(checked), SPAN))
    if below:
        print("seconds %s below %d: %s" % (SPAN, GOAL_FPS,
                                              ", ".join("%d (%.0f)" % (s, counts[s]) for s in below)))
    else:
        print("every whole second %s reaches %d: %s" % (SPAN, GOAL_FPS,
                                                      "yes" if complete else "no"))
    if checked:
        print("over the seconds %s: least %.0f, median %.0f" % (
            SPAN, min(counts[s] for s in checked),
            statistics.median(counts[s] for s in checked)))

    stretch = max(1.0, DEMO_SECONDS / len(counts)) if counts else 1.0
    print("per scene (seconds %s):" % SPAN)
    print("  %-16s %8s %7s %7s  %s" % ("scene", "seconds", "least", "median", "least at"))
    for name, _, _ in SCENES:
        own = [s for s in checked if scene_of(s, stretch) == name]
        if not own:
            continue
        least = min(own, key=lambda s: counts[s])
        print("  %-16s %8d %7.0f %7.0f  %d s" % (name, len(own), counts[least],
                                                 statistics.median(counts[s] for s in own), least))
    return 0 if complete and not below else 1


if __name__ == "__main__":
    sys.exit(main())
