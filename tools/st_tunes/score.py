#!/usr/bin/env python3
"""Render the real Atari ST tunes and score them against the reference envelopes.

For each disk in the folder (default /work/shared/atari-st-tunes), tune 1's first 20 s are
rendered with velmora-render, mixed to mono, and cut into 100 ms RMS levels (mean removed).
The score is the Pearson correlation with the reference's levels at the best shift within
+-0.5 s, and the overall level against the reference's in dB.

  tools/st_tunes/score.py [--render BIN] [--tunes DIR] [--save FILE] [--against FILE]

--save writes the table as JSON; --against adds a column from such a file. Not part of the
test suite: the music is not in the repository.
"""
import argparse
import concurrent.futures
import json
import math
import os
import statistics
import struct
import subprocess
import tempfile
import wave

SECONDS = 20
MAX_SHIFT = 5  # blocks of 100 ms


def mono_samples(path):
    with wave.open(path) as w:
        frames = w.readframes(w.getnframes())
        channels = w.getnchannels()
        rate = w.getframerate()
    values = struct.unpack('<%dh' % (len(frames) // 2), frames)
    if channels == 2:
        values = [(values[i] + values[i + 1]) / 2 for i in range(0, len(values), 2)]
    return values[:rate * SECONDS], rate


def rms(block):
    mean = sum(block) / len(block)
    return math.sqrt(sum((x - mean) ** 2 for x in block) / len(block))


def pearson(a, b):
    ma, mb = sum(a) / len(a), sum(b) / len(b)
    num = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    den = math.sqrt(sum((x - ma) ** 2 for x in a) * sum((y - mb) ** 2 for y in b))
    return num / den if den else 0.0


def best_correlation(ours, ref):
    best = -1.0
    for shift in range(-MAX_SHIFT, MAX_SHIFT + 1):
        pairs = [(ours[i], ref[i + shift]) for i in range(len(ours)) if 0 <= i + shift < len(ref)]
        best = max(best, pearson([p[0] for p in pairs], [p[1] for p in pairs]))
    return best


def score(render, tunes, name, reference):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'tune.wav')
        run = subprocess.run([render, os.path.join(tunes, name), out, '--subtune', '0',
                              '--seconds', str(SECONDS)], capture_output=True, text=True)
        if run.returncode != 0 or not os.path.exists(out):
            return None
        samples, rate = mono_samples(out)
    block = rate // 10
    levels = [rms(samples[i:i + block]) for i in range(0, len(samples) - block + 1, block)]
    db = 20 * math.log10(max(rms(samples), 1e-9) / 32768) if samples else -120.0
    return {'corr': best_correlation(levels, reference['rms100ms']), 'db': db - reference['db']}


def cell(result):
    return '%6.3f (%+5.2f)' % (result['corr'], result['db']) if result else '   failed     '


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--render', default=os.path.join(here, '../../build/release/tools/render/velmora-render'))
    parser.add_argument('--tunes', default='/work/shared/atari-st-tunes')
    parser.add_argument('--save')
    parser.add_argument('--against')
    args = parser.parse_args()

    with open(os.path.join(args.tunes, 'reference.json')) as f:
        references = json.load(f)
    names = sorted(references)
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        results = dict(zip(names, pool.map(
            lambda n: score(args.render, args.tunes, n, references[n]), names)))
    before = {}
    if args.against:
        with open(args.against) as f:
            before = json.load(f)

    for name in names:
        line = '%-58s %s' % (name[:-len('.sc68')], cell(results[name]))
        if args.against:
            line += '   before %s' % cell(before.get(name))
        print(line)
    scores = [r['corr'] for r in results.values() if r]
    line = '%-58s %6.3f' % ('median', statistics.median(scores) if scores else 0.0)
    if args.against:
        line += '            before %6.3f' % statistics.median(r['corr'] for r in before.values() if r)
    print(line)
    if args.save:
        with open(args.save, 'w') as f:
            json.dump(results, f, indent=1)


if __name__ == '__main__':
    main()
