#!/usr/bin/env python3
"""Measures how long a live MIDI note takes from its sending to its first
sample, over JACK, for one of the desktop programs.

    bench/live-midi-latency.py PROGRAM SENDER [--notes N] [--jack-period P]

PROGRAM is synth-float or synth-fixed from a build tree, SENDER that tree's
tests/e2e/midi-note-sender. The script starts its own JACK server on the
dummy driver (44,100 Hz, P frames a cycle, 64 by default, each cycle
taking its frames' time), the program on
SDL's dummy video and disk audio drivers, and the sender, which sends N
notes (200 by default) of key 36 at random moments, each long after the one
before has died away. The disk driver writes each audio buffer to the file
the program's callbacks render it, and the program, given
SYNTH_AUDIO_TIMELINE, writes down when each callback began and its first
sample: a sample "plays" when its callback began, plus its place in the
buffer, as a sound device that took each buffer as it came would play it.
For each note: the time from the sender's stamp just before it sent the
note-on to the moment its first sounding sample plays. It prints the
distribution in milliseconds. The figures include the sender's own wait for
its next JACK cycle (up to one period); a real sound device adds its own
constant output latency.

Needs jackd (jackd2). Run it on an otherwise idle machine: it measures time.
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

RATE = 44100
BUFFER = 512  # the programs' audio buffer, in samples
SAMPLE_BYTES = 2


def wait_for(condition, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.01)
    sys.exit(f"live-midi-latency: {what} within {seconds} s")


def read_timeline(path):
    """The program's audio timeline: (callback's time in ns, its first sample)."""
    with open(path) as f:
        return [tuple(int(x) for x in line.split()) for line in f if line.strip()]


def played_at(timeline, sample):
    """When sample is rendered: its callback's time plus its place in the buffer."""
    for (t, first), following in zip(timeline, timeline[1:] + [(None, None)]):
        if first <= sample and (following[1] is None or sample < following[1]):
            return t + (sample - first) * 1_000_000_000 // RATE
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("sender")
    parser.add_argument("--notes", type=int, default=200)
    parser.add_argument("--jack-period", type=int, default=64)
    args = parser.parse_args()
    if shutil.which("jackd") is None:
        sys.exit("live-midi-latency: jackd is not installed (jackd2)")

    work = tempfile.mkdtemp(prefix="live-midi-latency.")
    server = f"latency{os.getpid()}"
    env = dict(os.environ, JACK_DEFAULT_SERVER=server, JACK_NO_START_SERVER="1")
    audio = os.path.join(work, "out.raw")
    timeline_file = os.path.join(work, "timeline.txt")
    procs = []
    try:
        jack = subprocess.Popen(["jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", str(RATE),
                                 "-p", str(args.jack_period),
                                 # The dummy driver waits 21,333 us a cycle unless told: a
                                 # cycle's length of time, so that its frames keep time.
                                 "-w", str(args.jack_period * 1_000_000 // RATE)], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        procs.append(jack)
        wait_for(lambda: subprocess.run(["jack_lsp"], env=env, capture_output=True).returncode == 0, 20,
                 "the JACK server did not start")
        name = os.path.basename(args.program)
        program = subprocess.Popen([os.path.abspath(args.program)], cwd=work,
                                   env=dict(env, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="disk",
                                            SDL_DISKAUDIOFILE=audio, SDL_DISKAUDIODELAY="11",
                                            SYNTH_AUDIO_TIMELINE=timeline_file),
                                   stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "program.txt"), "w"))
        procs.append(program)
        wait_for(lambda: f"{name}:midi-in" in subprocess.run(["jack_lsp"], env=env, capture_output=True,
                                                             text=True).stdout, 20,
                 f"{name} opened no JACK MIDI port")
        sender = subprocess.Popen([os.path.abspath(args.sender), f"{name}:midi-in", "--script", "20"], env=env,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        procs.append(sender)
        sender.stdin.write("wait\n")
        if sender.stdout.readline().strip() != "sent":
            sys.exit("live-midi-latency: the sender did not connect")
        sent = []
        for i in range(args.notes):
            time.sleep(0.25 + random.random() * 0.05)  # long after the last note has died away
            sender.stdin.write("stamp\nnote 36 30\n")
            line = sender.stdout.readline().split()
            sent.append(int(line[1]))
            if (i + 1) % 20 == 0 or i + 1 == args.notes:
                print(f"{i + 1} of {args.notes} notes sent", file=sys.stderr, flush=True)
        time.sleep(0.5)
        sender.stdin.close()
        sender.wait(20)
        program.terminate()  # quits cleanly, writing its timeline
        if program.wait(20) != 0:
            sys.exit("live-midi-latency: the program did not quit cleanly")
        timeline = read_timeline(timeline_file)

        with open(audio, "rb") as f:
            data = f.read()
        samples = memoryview(data)[: len(data) // 2 * 2].cast("h")
        # Each note's onset: the first sounding sample after a tenth of a
        # second of silence.
        onsets = []
        quiet = RATE // 10
        silent = quiet
        for i, s in enumerate(samples):
            if s == 0:
                silent += 1
                continue
            if silent >= quiet:
                onsets.append(i)
            silent = 0
        if len(onsets) != len(sent):
            sys.exit(f"live-midi-latency: {len(sent)} notes sent, {len(onsets)} heard")
        # SDL may write one buffer of silence before the program's first
        # callback (its audio thread can run once before it is unpaused):
        # whatever the file holds beyond what the callbacks rendered comes
        # first.
        lead = len(samples) - (timeline[-1][1] + BUFFER)
        if lead < 0:
            sys.exit("live-midi-latency: the audio file is shorter than what the program rendered")
        latencies = []
        for t, onset in zip(sent, onsets):
            played = played_at(timeline, onset - lead)
            if played is not None:
                latencies.append((played - t) / 1e6)
        latencies.sort()
        q = statistics.quantiles(latencies, n=20)
        print(f"{name}, JACK period {args.jack_period}: {len(latencies)} of {len(sent)} notes timed, "
              f"send to first sample in ms: min {latencies[0]:.2f}, 5% {q[0]:.2f}, median "
              f"{statistics.median(latencies):.2f}, 95% {q[-1]:.2f}, max {latencies[-1]:.2f}, "
              f"spread (95% - 5%) {q[-1] - q[0]:.2f}")
    finally:
        for p in reversed(procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
