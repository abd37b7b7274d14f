#!/usr/bin/env python3
"""Per-second loudness of 16-bit WAV renders of the song, and how two renders agree.

loudness.py A.wav [B.wav]: prints the RMS level (dBFS) and peak of each second, the peak
of the whole file and, with two files, the Pearson correlation of their per-second levels
over the seconds both cover."""
import array
import math
import sys
import wave


def read_mono(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            sys.exit(f"{path}: only 16-bit PCM is read")
        rate, channels = w.getframerate(), w.getnchannels()
        data = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        data.byteswap()
    return rate, channels, data


def per_second(path):
    rate, channels, data = read_mono(path)
    step = rate * channels
    levels, peaks = [], []
    for start in range(0, len(data) - step + 1, step):
        chunk = data[start:start + step]
        energy = sum(v * v for v in chunk) / len(chunk)
        levels.append(10 * math.log10(max(energy, 1e-9) / 32768.0 ** 2))
        peaks.append(max(abs(min(chunk)), abs(max(chunk))))
    peak = max(abs(min(data)), abs(max(data))) if data else 0
    return levels, peaks, peak


def correlation(a, b):
    n = min(len(a), len(b))
    a, b = a[:n], b[:n]
    ma, mb = sum(a) / n, sum(b) / n
    cov = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    va = sum((x - ma) ** 2 for x in a)
    vb = sum((y - mb) ** 2 for y in b)
    return cov / math.sqrt(va * vb), n


def main():
    files = sys.argv[1:]
    if not 1 <= len(files) <= 2:
        sys.exit(__doc__)
    results = [per_second(f) for f in files]
    print("second  " + "  ".join(f"{f[-24:]:>24}" for f in files))
    for s in range(max(len(r[0]) for r in results)):
        cells = []
        for levels, peaks, _ in results:
            cells.append(f"{levels[s]:7.1f} dB pk {peaks[s]:5d}" if s < len(levels) else " " * 24)
        print(f"{s:6d}  " + "  ".join(f"{c:>24}" for c in cells))
    for f, (_, _, peak) in zip(files, results):
        dbfs = 20 * math.log10(peak / 32768.0) if peak else float("-inf")
        print(f"peak {f}: {peak} ({dbfs:.2f} dBFS)")
    if len(files) == 2:
        r, n = correlation(results[0][0], results[1][0])
        print(f"correlation of per-second levels over {n} s: {r:.4f}")


if __name__ == "__main__":
    main()
