#!/usr/bin/python3
"""How well the notes found in the audio match the notes the game makes from the MIDI file.

Renders real MIDI files (Debian's, gathered by scripts/midi-corpus.sh; never the game's own
catalog) to MP3 with songforge (the files of 30 s to 5 min, each tune once; a file the soundfont
renders as silence is left out), then for each song compares `tiltrun notes SONG.mp3` (the audio
analysis) with `tiltrun notes SONG.bin` (the game's Easy list from the MIDI file), both made into
obstacles as a run makes them (thinned to 0.8 s; not the first, the last, nor those of the first
1.5 s):

  F        one-to-one matches within 50 ms between the two lists of obstacles (harmonic mean of
           precision and recall)
  on-note  share of our obstacles within 50 ms of any note-on of the MIDI file
  rate     our obstacles per second of audio
  beat F   our beats against the MIDI file's quarter notes (first to last note), within 70 ms

Songs with tempo changes (the MIDI tempo moves by more than 5 % while notes play) are listed with
their beat F. Songs whose own Easy list has fewer than 0.4 obstacles a second are marked "sparse":
no level of 0.5 to 1.25 obstacles a second can match them well. Even song numbers are the tuning
half, odd ones are held out. With --degrade each song is also copied through reverb, compression
and noise (sox) and scored again.

  scripts/notes-accuracy.py [--build DIR] [--midi DIR] [--work DIR] [--jobs N] [--degrade]
                            [--songs N,N,...] [--half even|odd] [--verbose]
"""
import argparse
import bisect
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import mido

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GAP = 0.8          # the game's thinning
TOL = 0.05         # obstacle matching
BEAT_TOL = 0.07    # beat matching
MIN_SECONDS, MAX_SECONDS = 30, 300


def thin(times, gap=GAP):
    # As the game thins its note list: from the end, a note closer than `gap` to the next is dropped.
    t = sorted(times)
    i = len(t) - 2
    while i >= 0:
        if t[i + 1] - t[i] < gap:
            del t[i]
        i -= 1
    return t


def obstacles(times):
    # What a run places: the thinned notes but the first, the last and those of the first 1.5 s.
    t = thin(times)
    if len(t) < 3:
        return []
    return [x for x in t[1:-1] if x >= 1.5]


def matches(a, b, tol):
    b = sorted(b)
    used = [False] * len(b)
    m = 0
    for x in sorted(a):
        j = bisect.bisect_left(b, x - tol)
        while j < len(b) and b[j] <= x + tol:
            if not used[j]:
                used[j] = True
                m += 1
                break
            j += 1
    return m


def near(a, b, tol):
    b = sorted(b)
    n = 0
    for x in a:
        j = bisect.bisect_left(b, x - tol)
        if j < len(b) and b[j] <= x + tol:
            n += 1
    return n


def f_measure(m, na, nb):
    return 2 * m / (na + nb) if na + nb else 0.0


class Midi:
    """Note-ons, quarter-note beats and tempo range of a MIDI file (mido)."""

    def __init__(self, path):
        f = mido.MidiFile(path, clip=True)
        self.ppq = f.ticks_per_beat
        tempos, ons = [], []
        for track in f.tracks:
            tick = 0
            for msg in track:
                tick += msg.time
                if msg.type == 'set_tempo':
                    tempos.append((tick, msg.tempo))
                elif msg.type == 'note_on' and msg.velocity > 0:
                    ons.append(tick)
        tempos.sort()
        if not tempos or tempos[0][0] > 0:
            tempos.insert(0, (0, 500000))
        self.tempos = tempos
        # Seconds at each tempo change, for tick -> seconds.
        self.starts = []
        s, last, tempo = 0.0, 0, 500000
        for tick, tp in tempos:
            s += (tick - last) * tempo / self.ppq / 1e6
            self.starts.append((tick, s, tp))
            last, tempo = tick, tp
        self.ons = sorted(ons)

    def seconds(self, tick):
        i = bisect.bisect_right([t for t, _, _ in self.starts], tick) - 1
        t0, s0, tp = self.starts[max(i, 0)]
        return s0 + (tick - t0) * tp / self.ppq / 1e6

    def beats(self):
        if not self.ons:
            return []
        first, last = self.ons[0], self.ons[-1]
        k = (first + self.ppq - 1) // self.ppq * self.ppq
        out = []
        while k <= last:
            out.append(self.seconds(k))
            k += self.ppq
        return out

    def tempo_range(self):
        # Slowest and fastest tempo in force while notes play (beats a minute).
        if not self.ons:
            return 120.0, 120.0
        first, last = self.ons[0], self.ons[-1]
        inforce = [tp for i, (t, _, tp) in enumerate(self.starts)
                   if t <= last and (i + 1 == len(self.starts) or self.starts[i + 1][0] > first)]
        bpms = [60e6 / tp for tp in inforce]
        return min(bpms), max(bpms)


def run_json(cmd):
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode:
        raise RuntimeError(' '.join(cmd) + ': ' + r.stderr.strip())
    return json.loads(r.stdout)


def gather_midi(midi_dir):
    if not os.path.isdir(midi_dir) or not any(n.lower().endswith('.mid') for n in os.listdir(midi_dir)):
        subprocess.run([os.path.join(ROOT, 'scripts', 'midi-corpus.sh'), midi_dir], check=True)


def choose_songs(midi_dir):
    """The corpus's files of 30 s to 5 min, each tune once (identical note-on lists are one)."""
    chosen, seen = [], set()
    for name in sorted(os.listdir(midi_dir)):
        if not re.match(r'^\d{3}-.*\.mid$', name, re.I):
            continue
        path = os.path.join(midi_dir, name)
        try:
            m = Midi(path)
        except Exception:
            continue
        if not m.ons:
            continue
        length = m.seconds(m.ons[-1])
        if not MIN_SECONDS <= length <= MAX_SECONDS:
            continue
        key = hashlib.sha1(repr([round(m.seconds(t), 3) for t in m.ons]).encode()).hexdigest()
        if key in seen:
            continue
        seen.add(key)
        chosen.append(path)
    return chosen


def render(songforge, midis, out_dir, jobs):
    os.makedirs(out_dir, exist_ok=True)
    todo = [m for m in midis if not os.path.exists(os.path.join(out_dir, os.path.basename(m)[:-4] + '.mp3'))]
    if todo:
        if not os.access(songforge, os.X_OK):
            sys.exit(f'{songforge} is missing: build it first')
        subprocess.run([songforge, 'build', *todo, '--out', out_dir, '--base-url', 'file://' + out_dir,
                        '--jobs', str(jobs)], check=True, stderr=subprocess.DEVNULL)


def silent(mp3):
    # A MIDI file whose instruments the soundfont cannot play renders as silence: nothing to score.
    dec = subprocess.run(['mpg123', '-q', '-m', '-s', mp3], capture_output=True, check=True).stdout
    st = subprocess.run(['sox', '-t', 'raw', '-r', '44100', '-e', 'signed', '-b', '16', '-c', '1', '-', '-n', 'stat'],
                        input=dec, capture_output=True).stderr.decode()
    peak = re.search(r'Maximum amplitude:\s*([-0-9.e]+)', st)
    return peak is not None and float(peak.group(1)) < 1e-3


def degrade(src_dir, out_dir, names, jobs):
    # Reverb, a strong compressor and white noise about 30 dB down, re-encoded as MP3.
    os.makedirs(out_dir, exist_ok=True)

    def one(name):
        src = os.path.join(src_dir, name + '.mp3')
        dst = os.path.join(out_dir, name + '.mp3')
        if os.path.exists(dst):
            return
        raw, tmp, noise = dst + '.raw.wav', dst + '.wav', dst + '.noise.wav'
        subprocess.run(['mpg123', '-q', '-m', '-w', raw, src], check=True)
        subprocess.run(['sox', '-V1', raw, tmp, 'reverb', '50', '50', '80',
                        'compand', '0.01,0.25', '6:-60,-40,-30,-15,-10,-6,0,-3', '-3'], check=True)
        seconds = float(subprocess.run(['soxi', '-D', tmp], capture_output=True, text=True, check=True).stdout)
        rate = subprocess.run(['soxi', '-r', tmp], capture_output=True, text=True, check=True).stdout.strip()
        subprocess.run(['sox', '-V1', '-n', '-r', rate, '-c', '1', noise, 'synth', str(seconds), 'whitenoise',
                        'vol', '0.03'], check=True)
        mixed = dst + '.mix.wav'
        subprocess.run(['sox', '-V1', '-m', tmp, noise, mixed], check=True)
        subprocess.run(['lame', '--quiet', '-b', '160', mixed, dst], check=True)
        for f in (raw, tmp, noise, mixed):
            os.remove(f)
        if not os.path.exists(os.path.join(out_dir, name + '.bin')):
            shutil.copyfile(os.path.join(src_dir, name + '.bin'), os.path.join(out_dir, name + '.bin'))

    with ThreadPoolExecutor(jobs) as pool:
        list(pool.map(one, names))


def score(tiltrun, mp3, midi_path):
    base = mp3[:-4]
    bin_ = base + '.bin'
    try:
        os.remove(base + '.notes')  # analyse afresh, never from a kept result
    except FileNotFoundError:
        pass
    game = run_json([tiltrun, 'notes', bin_, '--json'])
    try:
        ours = run_json([tiltrun, 'notes', mp3, '--json'])
    except RuntimeError as e:
        # No level from the audio: it counts as no obstacle matched (and is listed as failed).
        seconds = float(subprocess.run(['soxi', '-D', mp3], capture_output=True, text=True).stdout or 1)
        ours = {'notes': [], 'beats': [], 'bpm': 0, 'tempo': [], 'seconds': seconds, 'failed': str(e)}
    every = run_json([tiltrun, 'notes', bin_, '--all-notes', '--json'])
    allnotes = [n['seconds'] for n in every['notes']]
    mine = obstacles(ours['notes'])
    ref = obstacles([n['timeAppear'] for n in game['notes']])
    m = matches(mine, ref, TOL)
    midi = Midi(midi_path)
    beats = midi.beats()
    bm = matches(ours['beats'], beats, BEAT_TOL)
    lo, hi = midi.tempo_range()
    seconds = ours['seconds']
    return {
        'name': os.path.basename(base), 'matched': m, 'ours': len(mine), 'ref': len(ref),
        'F': f_measure(m, len(mine), len(ref)), 'onnote': near(mine, allnotes, TOL) / max(1, len(mine)),
        'rate': len(mine) / seconds, 'refrate': len(ref) / seconds,
        'beatF': f_measure(bm, len(ours['beats']), len(beats)), 'bpm': ours['bpm'],
        'midibpm': (lo, hi), 'tempochange': hi / lo > 1.05, 'sparse': len(ref) / seconds < 0.4,
        'sections': len(ours['tempo']), 'seconds': seconds, 'failed': 'failed' in ours,
    }


def summary(label, rows, out):
    if not rows:
        return
    M = sum(r['matched'] for r in rows)
    A = sum(r['ours'] for r in rows)
    B = sum(r['ref'] for r in rows)
    on = sum(r['onnote'] * r['ours'] for r in rows) / max(1, A)
    failed = sum(r['failed'] for r in rows)
    out.write(f"{label:28s} songs {len(rows):3d}  pooled F {f_measure(M, A, B):.3f}  mean F "
              f"{sum(r['F'] for r in rows) / len(rows):.3f}  on-note {100 * on:5.1f} % (worst "
              f"{100 * min(r['onnote'] for r in rows):5.1f} %)  rate {min(r['rate'] for r in rows):.2f}-"
              f"{max(r['rate'] for r in rows):.2f}/s  mean beat F {sum(r['beatF'] for r in rows) / len(rows):.3f}"
              f"{f'  FAILED {failed}' if failed else ''}\n")


def report(rows, out, verbose, title):
    out.write(f"== {title}\n")
    if verbose:
        for r in rows:
            lo, hi = r['midibpm']
            tempo = f"{lo:.0f}" if hi / lo < 1.005 else f"{lo:.0f}-{hi:.0f}"
            out.write(f"  {r['name'][:30]:30s} F {r['F']:.2f}  on {100 * r['onnote']:5.1f} %  rate {r['rate']:.2f} "
                      f"(midi {r['refrate']:.2f})  beat F {r['beatF']:.2f}  bpm {r['bpm']:.0f} (midi {tempo})"
                      f"{'  sparse' if r['sparse'] else ''}{'  FAILED' if r['failed'] else ''}\n")
    summary('all', rows, out)
    summary('  tuning (even numbers)', [r for r in rows if int(r['name'][:3]) % 2 == 0], out)
    summary('  held out (odd numbers)', [r for r in rows if int(r['name'][:3]) % 2 == 1], out)
    summary('  without sparse MIDI lists', [r for r in rows if not r['sparse']], out)
    tc = [r for r in rows if r['tempochange']]
    summary('  tempo changes', tc, out)
    if tc:
        out.write('  tempo changes, beat F: ' + ', '.join(f"{r['name'][:3]} {r['beatF']:.2f}" for r in tc) +
                  f"  ({sum(r['beatF'] >= 0.9 for r in tc)} of {len(tc)} at 0.9 or more)\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--build', default=os.path.join(ROOT, 'build'))
    ap.add_argument('--midi', default=os.path.expanduser('~/.cache/tiltrun/midi-corpus'))
    ap.add_argument('--work', default=os.path.expanduser('~/.cache/tiltrun/notes-accuracy'))
    ap.add_argument('--jobs', type=int, default=4)
    ap.add_argument('--degrade', action='store_true')
    ap.add_argument('--songs', help='only these song numbers, e.g. 4,46,59')
    ap.add_argument('--half', choices=['even', 'odd'], help='only the tuning (even) or held-out (odd) songs')
    ap.add_argument('--verbose', '-v', action='store_true')
    a = ap.parse_args()
    tiltrun = os.path.join(a.build, 'tiltrun')
    songforge = os.path.join(a.build, 'tools', 'songforge', 'songforge')
    if not os.access(tiltrun, os.X_OK):
        sys.exit(f'{tiltrun} is missing: build it first (ninja -C {a.build} tiltrun songforge)')
    gather_midi(a.midi)
    midis = choose_songs(a.midi)
    if a.songs:
        wanted = {int(x) for x in a.songs.split(',')}
        midis = [m for m in midis if int(os.path.basename(m)[:3]) in wanted]
    if a.half:
        midis = [m for m in midis if int(os.path.basename(m)[:3]) % 2 == (a.half == 'odd')]
    rendered = os.path.join(a.work, 'rendered')
    render(songforge, midis, rendered, a.jobs)
    names = [os.path.basename(m)[:-4] for m in midis]
    with ThreadPoolExecutor(a.jobs) as pool:
        quiet = list(pool.map(lambda n: silent(os.path.join(rendered, n + '.mp3')), names))
    if any(quiet):
        print('left out, rendered as silence: ' + ', '.join(n for n, q in zip(names, quiet) if q))
    names = [n for n, q in zip(names, quiet) if not q]
    by_name = {os.path.basename(m)[:-4]: m for m in midis}

    def score_dir(d):
        with ThreadPoolExecutor(a.jobs) as pool:
            rows = list(pool.map(lambda n: score(tiltrun, os.path.join(d, n + '.mp3'), by_name[n]), names))
        return rows

    report(score_dir(rendered), sys.stdout, a.verbose, f'{len(names)} songs rendered from {a.midi}')
    if a.degrade:
        deg = os.path.join(a.work, 'degraded')
        degrade(rendered, deg, names, a.jobs)
        report(score_dir(deg), sys.stdout, a.verbose, 'the same, with reverb, compression and noise')


if __name__ == '__main__':
    main()
