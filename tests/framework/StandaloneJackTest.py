#!/usr/bin/env python3
"""The built standalone app as a Linux musician runs it: under a JACK server (its dummy backend,
a real-time server with no sound card), its window on a virtual display of its own, a tone played
into its inputs by a JACK client, and "Rec New Loop" pressed twice in the window. Another client
records its output, which must then play the take as a loop: the material of the take, at its own
speed, repeating after a whole number of bars at the tempo the window shows (120 bpm, 4/4).

    StandaloneJackTest.py APP on|off     "Sync to DAW" as the app starts (on) or pressed off first

An overdub, as a user presses it: a steady tone recorded as a loop with "Rec New Loop" twice, the
input then silent, "Stack Current Loop" on and off again 4.6 s later, then "Stop Current Loop",
"Play Current Loop" and "Clear Current Loop". The loop must still sound after the overdub, kept at
the looper's -6 dB for each pass stacked over the silence, play again after the stop and be gone
after the clear; and no press may put a step into the output steeper than the tone's own, except
where each pass starts with the take's overhang folded onto it.

    StandaloneJackTest.py APP overdub     (run by hand: its steps are judged sample by sample,
                                          which a busy machine's missed blocks spoil)

Presses as a hand gives them to a busy window: with 24 loops of a tone recorded and playing, 40
presses of "Rec New Loop", each held 20 ms to 300 ms, must make 20 more loops. The app is then
closed as a user closes it, and its saved state must hold 44 loops, each of whole bars.

    StandaloneJackTest.py APP presses

A loop's effects changed as a user changes them: a steady tone recorded as a loop, a Delay put on
the loop's chain from the window's menu, the chain row scrolled to its far right, then the Delay's
power button pressed twice and its remove button once. No press may put a step into the output
steeper than 1.5 times the tone's own (or the loop's with its echoes, where that is larger), and the row must stay where it was scrolled: screenshots
before and after each press ("chain-*.png", kept where VARNOCK_TEST_OUTPUT names, else in the
working folder) show it, and the row's scroll bar is compared between them.

    StandaloneJackTest.py APP chain

Exits 77 (skipped) where the app or a JACK or X tool is missing."""

import ctypes
import ctypes.util
import math
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

SKIPPED = 77
RATE = 48000
# The server's block: long enough that a debug build of the app on a busy machine keeps up.
PERIOD = 1024
BAR_SECONDS = 2.0                # 120 bpm, 4/4: what the window shows on a fresh start
INPUT_SECONDS = 12.0
RECORD_SECONDS = 30.0
FIRST_PRESS_AT = 1.5             # seconds after the tone starts
SECOND_PRESS_AFTER = 7.0
TONE_HZ = 437.3
# The JACK clients' buffers to and from disk, for a machine busy with builds: the recorder's holds
# seconds. The player ends once it has read its file, dropping what its buffer still holds: its
# file ends in more silence than that.
RECORD_RING_FRAMES = 1 << 18
PLAY_RING_FRAMES = 1 << 15
TRAILING_SILENCE_SECONDS = 2.0

# Where the buttons are in the window at its default size, from its top-left corner.
REC_NEW_LOOP = (531, 148)
SYNC_TO_DAW = (677, 85)
PLAY_CURRENT_LOOP = (561, 199)
STOP_CURRENT_LOOP = (591, 199)
STACK_CURRENT_LOOP = (621, 199)
CLEAR_CURRENT_LOOP = (651, 199)

# The overdub: a steady tone, then each press at its time after the tone starts. The take is two
# bars; the stack lasts more than a pass, so part of the loop is stacked onto twice.
OVERDUB_TONE_SECONDS = 8.0
OVERDUB_AMPLITUDE = 0.5
OVERDUB_PRESSES = [("rec", 1.5, REC_NEW_LOOP), ("close", 5.5, REC_NEW_LOOP), ("stack on", 10.0, STACK_CURRENT_LOOP),
                   ("stack off", 14.6, STACK_CURRENT_LOOP), ("stop", 20.0, STOP_CURRENT_LOOP),
                   ("play", 22.3, PLAY_CURRENT_LOOP), ("clear", 27.1, CLEAR_CURRENT_LOOP)]
OVERDUB_RECORD_SECONDS = 32.0
OVERDUB_BARS = 2
# From its mouse move, a press reaches its button this much later.
PRESS_LAG_SECONDS = 0.22
# A longer block than the other runs': the steps are judged sample by sample, and a block the
# app misses on a busy machine puts a step of its own into the output.
OVERDUB_PERIOD = 2048
OVERDUB_TRIES = 3
OVERDUB_LATE_BLOCKS = 3

# Presses in a busy window: loops made before, then the takes whose presses are timed, each
# press's hold (seconds) in turn. The takes' presses are ones a hand gives: the shortest a tap.
PRESSES_LOOPS_BEFORE = 24
PRESSES_TAKES = 20
PRESSES_HOLDS = [0.02, 0.3, 0.05, 0.02, 0.12, 0.2, 0.03, 0.08, 0.02, 0.25]
PRESSES_SETUP_HOLD = 0.3
# A take closes at the bar line after its second press is heard: the next take's press waits a
# bar after that.
PRESSES_TAKE_SECONDS = 1.0
PRESSES_AFTER_CLOSE_SECONDS = 2.3
PRESSES_PERIOD = 1024
PRESSES_TONE_HZ = 375.0          # 128 samples a cycle: the tone file is one cycle repeated

# The chain run: a tone of whole cycles in its two-bar loop, so the loop has no seam of its own;
# where the window's parts are once the Delay's tile is open and the row is scrolled to its right.
CHAIN_TONE_HZ = 437.5
CHAIN_TONE_SECONDS = 8.0
CHAIN_RECORD_SECONDS = 34.0
CHAIN_EFFECT_TILE = (630, 540)       # the chain's first, folded, empty slot
CHAIN_LOAD_BUTTON = (744, 507)       # its load button once unfolded
CHAIN_SCROLL_BAR_Y = 598
CHAIN_POWER_BUTTON = (268, 433)      # the Delay's slot once the row is at its far right
CHAIN_REMOVE_BUTTON = (699, 432)
CHAIN_PRESSES = [("power off", 16.0, CHAIN_POWER_BUTTON), ("power on", 21.0, CHAIN_POWER_BUTTON),
                 ("remove", 26.0, CHAIN_REMOVE_BUTTON)]
CHAIN_STEP_LIMIT = 1.5

# The tone's level changes every 100 ms by a fixed pseudo-random pattern, so that any stretch of
# the output says which moment of the input it plays.
STEP_SECONDS = 0.1
FRAME = 480                      # 10 ms envelope frames


def step_levels(count):
    levels, x = [], 12345
    for _ in range(count):
        x = (1103515245 * x + 12345) % (1 << 31)
        levels.append(0.1 + 0.5 * (x / float(1 << 31)))
    return levels


def write_input(path):
    """A stereo 16-bit tone whose level steps through the pattern, with 5 ms ramps between steps,
    then silence."""
    steps = int(INPUT_SECONDS / STEP_SECONDS)
    levels = step_levels(steps)
    step = int(STEP_SECONDS * RATE)
    ramp = int(0.005 * RATE)
    frames = bytearray()
    for k in range(steps):
        before = levels[k - 1] if k > 0 else 0.0
        for i in range(step):
            level = levels[k] if i >= ramp else before + (levels[k] - before) * i / ramp
            t = k * step + i
            v = int(32767 * level * math.sin(2.0 * math.pi * TONE_HZ * t / RATE))
            frames += struct.pack("<hh", v, v)
    frames += bytes(4 * int(TRAILING_SILENCE_SECONDS * RATE))
    data_size = len(frames)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + data_size) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, RATE, RATE * 4, 4, 16))
        f.write(b"data" + struct.pack("<I", data_size))
        f.write(frames)


def read_channels(path):
    """Every channel of a WAV file in 16-bit or float samples, as jack-record writes it."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a WAV file")
    pos, fmt, channels, bits, samples = 12, None, 0, 0, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            fmt, channels, _, _, _, bits = struct.unpack("<HHIIHH", body[:16])
            if fmt == 0xFFFE:
                fmt = struct.unpack("<H", body[24:26])[0]
        elif chunk == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if samples is None or fmt not in (1, 3) or bits not in (16, 32):
        raise ValueError("unexpected WAV layout: format %s, %s bits" % (fmt, bits))
    width = bits // 8
    count = len(samples) // (width * channels)
    code = "<" + ("f" if fmt == 3 else "h") * (count * channels)
    values = struct.unpack(code, samples[:count * width * channels])
    scale = 1.0 if fmt == 3 else 1.0 / 32768.0
    return [[v * scale for v in values[c::channels]] for c in range(channels)]


def write_steady_tone(path, hz=None, seconds=OVERDUB_TONE_SECONDS):
    """A stereo 16-bit tone at a steady level (the overdub's tone unless another is named), 10 ms
    ramps at its ends, then silence; returns its largest step from one sample to the next."""
    hz = TONE_HZ if hz is None else hz
    n, ramp = int(seconds * RATE), int(0.01 * RATE)
    values = []
    for t in range(n):
        gain = min(1.0, t / ramp, (n - 1 - t) / ramp)
        values.append(int(32767 * OVERDUB_AMPLITUDE * gain * math.sin(2.0 * math.pi * hz * t / RATE)))
    values += [0] * int(TRAILING_SILENCE_SECONDS * RATE)
    frames = struct.pack("<%dh" % (2 * len(values)), *[v for v in values for _ in (0, 1)])
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(frames)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, RATE, RATE * 4, 4, 16))
        f.write(b"data" + struct.pack("<I", len(frames)))
        f.write(frames)
    return max(abs(b - a) for a, b in zip(values, values[1:])) / 32768.0


def envelope(samples):
    return [math.sqrt(sum(x * x for x in samples[i:i + FRAME]) / FRAME)
            for i in range(0, len(samples) - FRAME + 1, FRAME)]


def best_match(piece, expected):
    """The offset in expected whose stretch is most like piece (Pearson's r), and that r."""
    n = len(piece)
    mean = sum(piece) / n
    centred = [x - mean for x in piece]
    norm = math.sqrt(sum(x * x for x in centred))
    if norm == 0.0:
        return 0, 0.0
    sums, squares = [0.0], [0.0]
    for y in expected:
        sums.append(sums[-1] + y)
        squares.append(squares[-1] + y * y)
    best, at = -1.0, 0
    for offset in range(0, len(expected) - n):
        total = sums[offset + n] - sums[offset]
        spread = squares[offset + n] - squares[offset] - total * total / n
        if spread <= 0.0:
            continue
        r = sum(x * y for x, y in zip(centred, expected[offset:offset + n])) / (norm * math.sqrt(spread))
        if r > best:
            best, at = r, offset
    return at, best


def analyse(output, delivered):
    """Maps each second of the output after the tone has ended to the moment of the tone it
    plays, as the app received it (recorded beside its output, on the same clock, so that a
    player's late block on a busy machine is in both). Returns (failures, table)."""
    expected = envelope(delivered)
    heard = envelope(output)
    sounding = [i for i, level in enumerate(expected) if level > 1e-3]
    if not sounding:
        return ["the tone never reached the app"], []
    chunk, hop = 100, 50          # one second of frames, every half second
    start = sounding[-1] + 30
    table, mapped = [], []
    for c in range(start, len(heard) - chunk, hop):
        piece = heard[c:c + chunk]
        level = sum(piece) / chunk
        if level < 1e-3:
            table.append("%6.2f s  silent" % (c / 100.0))
            mapped.append(None)
            continue
        at, best = best_match(piece, expected)
        table.append("%6.2f s  level %.3f  plays the tone heard at %6.2f s  (match %.3f)" % (c / 100.0, level, at / 100.0, best))
        mapped.append(at / 100.0 if best > 0.9 else None)

    failures = []
    # A take may hold silence where the tone reached the app late; what sounds must be the take.
    heard_take = [m for m in mapped if m is not None]
    sounded = sum(1 for line in table if "silent" not in line)
    if sounded == 0:
        failures.append("the output stayed silent after the tone ended: the take never played as a loop")
        return failures, table
    if len(heard_take) < sounded // 2 or len(heard_take) < 4:
        failures.append("after the tone ended, the output did not play the take (%d of %d sounding seconds matched it)"
                        % (len(heard_take), sounded))
        return failures, table

    # The loop's length: how long after a stretch the same moment of the take sounds again. A late
    # block (an xrun on a busy machine) can leave a gap in the take, but every pass repeats it.
    good = [(i * hop / 100.0, m) for i, m in enumerate(mapped) if m is not None]
    lengths = []
    for i, (t0, m0) in enumerate(good):
        again = [t1 - t0 for t1, m1 in good[i + 1:] if abs(m1 - m0) <= 0.02 and t1 - t0 > 1.0]
        if again:
            lengths.append(again[0])
    # Its speed: within a pass, the take advances as the output does.
    rates = sorted((m1 - m0) / (t1 - t0) for (t0, m0), (t1, m1) in zip(good, good[1:]) if m1 > m0)
    if not lengths:
        failures.append("the take never started again: no loop was heard")
        return failures, table
    length = sorted(lengths)[len(lengths) // 2]
    bars = length / BAR_SECONDS
    if round(bars) < 1 or abs(bars - round(bars)) * BAR_SECONDS > 0.02:
        failures.append("the loop is %.3f s long, not a whole number of %.1f s bars" % (length, BAR_SECONDS))
    elif not SECOND_PRESS_AFTER - BAR_SECONDS <= length <= SECOND_PRESS_AFTER + BAR_SECONDS:
        failures.append("the loop is %.3f s long, though the presses were %.1f s apart" % (length, SECOND_PRESS_AFTER))
    if rates and abs(rates[len(rates) // 2] - 1.0) > 0.01:
        failures.append("the take plays at %.3f times its speed" % rates[len(rates) // 2])
    table.append("loop length %.3f s (%.2f bars) from %d repeats" % (length, bars, len(lengths)))
    return failures, table


def analyse_overdub(output, delivered, own_step, presses, played_at, xruns):
    """The overdub's recording against the presses (each a name and its time on the clock the tone
    started at, played_at) and the server's xruns (their times). Returns (failures, table)."""
    failures, table = [], []
    onset = next((i for i, x in enumerate(delivered) if abs(x) > 1e-3), None)
    if onset is None:
        return ["the tone never reached the app"], table

    def at(seconds):   # a moment of the monotonic clock, as a sample of the recording
        return onset + int((seconds - played_at) * RATE)

    pressed = {name: at(played_at + t + PRESS_LAG_SECONDS) for name, t in presses}
    heard = envelope(output)
    level = OVERDUB_AMPLITUDE / math.sqrt(2.0)
    start = next((i * FRAME for i, e in enumerate(heard) if i * FRAME > pressed["close"] - RATE and e > level / 2), None)
    if start is None:
        return ["the take never played as a loop"], table

    # The loop's length in whole bars: where the output repeats itself sample for sample. Scale
    # does not matter, so a pass the stack turned down still matches.
    window = output[start + RATE // 5:start + RATE // 5 + RATE]

    def match(lag):
        other = output[start + RATE // 5 + lag:start + RATE // 5 + lag + RATE]
        if len(other) < len(window):
            return 0.0
        norm = math.sqrt(sum(x * x for x in window) * sum(y * y for y in other))
        return sum(x * y for x, y in zip(window, other)) / norm if norm > 0.0 else 0.0

    matches = {bars: match(int(bars * BAR_SECONDS * RATE)) for bars in (1, 2, 3, 4)}
    bars = max(matches, key=matches.get)
    length = int(bars * BAR_SECONDS * RATE)
    table.append("the loop starts at %.3f s: %d bars (repeats with r = %.3f)" % (start / RATE, bars, matches[bars]))
    if bars != OVERDUB_BARS or matches[bars] < 0.99:
        failures.append("the loop is not the %d bars the presses made" % OVERDUB_BARS)
        return failures, table

    # Each moment's level against the loop's second pass, at the same place in the loop: what
    # the stack writes is heard a pass later, so that pass is the loop as taken if it began by then.
    reference = start + length
    if pressed["stack on"] < reference:
        failures.append("the stack began in the loop's first pass")
        return failures, table

    def ratios(a, b):
        values = []
        for i in range(a // FRAME, b // FRAME):
            phase = (i * FRAME - start) % length
            r = heard[(reference + phase) // FRAME]
            if i < len(heard) and r > 0.0:
                values.append(heard[i] / r)
        return sorted(values) or [0.0]

    median = lambda v: v[len(v) // 2]
    tenth = int(0.1 * RATE)
    stretches = [("the pass after the overdub", pressed["stack off"] + length + 3 * tenth, pressed["stop"] - tenth, 0.5, 0.05),
                 ("its part stacked twice", pressed["stack on"] + 2 * length + tenth, pressed["stack off"] + length - tenth, 0.25, 0.03),
                 ("after the play", pressed["play"] + 3 * tenth, pressed["clear"] - tenth, None, None)]
    for name, a, b, expected, within in stretches:
        r = ratios(a, b)
        table.append("%-27s %6.2f-%6.2f s: level %.3f of the loop's before the stack (least %.3f)" % (name, a / RATE, b / RATE, median(r), r[0]))
        if expected is not None and abs(median(r) - expected) > within:
            failures.append("%s is at %.3f of the loop's level, not %.2f" % (name, median(r), expected))
        if r[0] < 0.2:
            failures.append("the loop fell silent in %s" % name)
    for name, a, b in (("after the stop", pressed["stop"] + 3 * tenth, pressed["play"]),
                       ("after the clear", pressed["clear"] + 5 * tenth, len(output))):
        peak = max(abs(x) for x in output[a:b])
        table.append("%-27s %6.2f-%6.2f s: peak %.5f" % (name, a / RATE, b / RATE, peak))
        if peak > 1e-3:
            failures.append("the output still sounds %s (peak %.4f)" % (name, peak))

    # Every step steeper than the tone's own, from the loop's first pass on, falls at a pass's
    # start, where the take's overhang adds onto it, and is at most the two added.
    late = [at(t) for t in xruns if t >= played_at]
    events = []
    for i in range(start, len(output) - 1):
        step = abs(output[i + 1] - output[i])
        if step > 1.05 * own_step:
            if events and i - events[-1][1] < RATE // 10:
                events[-1][1], events[-1][2] = i, max(events[-1][2], step)
            else:
                events.append([i, i, step])
    for a, b, step in events:
        phase = (a - start) % length
        where = "at a pass's start" if phase < 0.3 * RATE or phase > length - tenth else "inside a pass"
        # A block the app missed while it recorded or stacked is written into the loop and
        # sounds at its place on every pass after.
        late_block = any(abs(a - x) < RATE // 4 or (abs(a - x) % length) < RATE // 4 or (abs(a - x) % length) > length - RATE // 4
                         for x in late)
        # A step written into the loop sounds again at the place of the press that wrote it.
        near = min(pressed, key=lambda name: abs(pressed[name] - a))
        written = min((name for name in pressed if pressed[name] < a),
                      key=lambda name: min((a - pressed[name]) % length, length - (a - pressed[name]) % length))
        said = "near the press \"%s\", at the loop's place of \"%s\"" % (near, written)
        table.append("step of %.4f (%.2f times the tone's) at %.3f s, %s; %s%s"
                     % (step, step / own_step, a / RATE, where, said, ", in a late block" if late_block else ""))
        if late_block:
            continue
        if where != "at a pass's start":
            failures.append("a step of %.2f times the tone's own at %.3f s, %s" % (step / own_step, a / RATE, said))
        elif step > 2.05 * own_step:
            failures.append("the fold at %.3f s steps %.2f times the tone's own" % (a / RATE, step / own_step))
    for name, _ in presses:
        a = pressed[name]
        steepest = max(abs(output[i + 1] - output[i]) for i in range(a - 3 * tenth, a + 7 * tenth))
        table.append("%-9s at %6.2f s: steepest step around it %.2f times the tone's own" % (name, a / RATE, steepest / own_step))
    return failures, table


class Rig:
    """The JACK server, the virtual display, the app and the JACK clients, each ended on the way out."""

    def __init__(self, app, work, period=PERIOD):
        self.app, self.work, self.processes, self.period = app, work, [], period
        self.server = "varnock-test-%d" % os.getpid()
        self.env = dict(os.environ, JACK_DEFAULT_SERVER=self.server, JACK_NO_START_SERVER="1",
                        JACK_NO_AUDIO_RESERVATION="1")

    def start(self, name, command, env=None):
        log = open(os.path.join(self.work, name + ".log"), "wb")
        process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, env=env or self.env, cwd=self.work)
        self.processes.append((name, process))
        return process

    def run(self, *command):
        # A connection waits until every client has taken note of it, which a client busy starting
        # up on a loaded machine can take long to do.
        return subprocess.run(list(command), env=self.env, capture_output=True, text=True, timeout=90)

    def ports(self):
        result = self.run("jack_lsp")
        return result.stdout.split() if result.returncode == 0 else []

    def wait_for(self, what, check, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            value = check()
            if value:
                return value
            time.sleep(0.1)
        raise RuntimeError("timed out waiting for " + what)

    def start_server_and_display(self):
        # The server's report of each block a client missed, timed as it comes.
        self.xruns = []
        server = subprocess.Popen(["jackd", "-n", self.server, "-d", "dummy", "-r", str(RATE), "-p", str(self.period)],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=self.env, cwd=self.work)
        self.processes.append(("jackd", server))

        def note(log):
            for line in iter(server.stdout.readline, b""):
                if b"XRun" in line:
                    self.xruns.append(time.monotonic())
                log.write(line)
                log.flush()
        threading.Thread(target=note, args=(open(os.path.join(self.work, "jackd.log"), "wb"),), daemon=True).start()
        self.wait_for("the JACK server", lambda: "system:playback_1" in self.ports(), 30)

        read_end, write_end = os.pipe()
        log = open(os.path.join(self.work, "xvfb.log"), "wb")
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1100x24", "-nolisten", "tcp"],
                                stdout=log, stderr=subprocess.STDOUT, pass_fds=(write_end,))
        self.processes.append(("xvfb", xvfb))
        os.close(write_end)
        with os.fdopen(read_end) as display_number:
            number = display_number.readline().strip()
        if not number:
            raise RuntimeError("the virtual display did not start")
        self.env["DISPLAY"] = ":" + number

    def start_app(self):
        home = os.path.join(self.work, "home")
        config = os.path.join(home, ".config")
        os.makedirs(config)
        # What a user picks in "Audio & Midi": JACK, connected to the system ports, the input heard.
        with open(os.path.join(config, "Varnock.settings"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n'
                    '  <VALUE name="shouldMuteInput" val="0"/>\n  <VALUE name="audioSetup">\n'
                    '    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"'
                    ' audioDeviceRate="48000.0" audioDeviceBufferSize="%d"/>\n  </VALUE>\n</PROPERTIES>\n' % self.period)
        self.app_process = self.start("app", [self.app], env=dict(self.env, HOME=home, XDG_CONFIG_HOME=config))
        self.wait_for("the app's ports in JACK", lambda: "Varnock:in_1" in self.ports() and "Varnock:out_2" in self.ports(), 120)
        self.window = self.wait_for("the app's window", lambda: self.run("xdotool", "search", "--name", "^Varnock$").stdout.split(), 60)[0]
        # The window paints and its timers start before the first press.
        time.sleep(2.0)

    def press(self, where, hold=0.3):
        """A held press, as a hand gives it: a click of no length does not press a pad. One
        xdotool run moves, presses and lets go, so the hold is the one asked even when starting
        a process takes long on a busy machine."""
        x, y = where
        self.run("xdotool", "mousemove", "--window", self.window, str(x), str(y), "sleep", "0.2",
                 "mousedown", "1", "sleep", "%.3f" % hold, "mouseup", "1")

    def drag(self, start, end):
        """A held drag from one point of the window to another."""
        self.run("xdotool", "mousemove", "--window", self.window, str(start[0]), str(start[1]))
        time.sleep(0.2)
        self.run("xdotool", "mousedown", "1")
        time.sleep(0.3)
        for k in range(1, 11):
            x = start[0] + (end[0] - start[0]) * k // 10
            y = start[1] + (end[1] - start[1]) * k // 10
            self.run("xdotool", "mousemove", "--window", self.window, str(x), str(y))
            time.sleep(0.05)
        time.sleep(0.3)
        self.run("xdotool", "mouseup", "1")

    def key(self, name):
        self.run("xdotool", "key", name)
        time.sleep(0.3)

    def screenshot(self, path):
        """The window as the display shows it, as a PNG; returns its origin on the screen."""
        geometry = self.run("xdotool", "getwindowgeometry", self.window).stdout
        x, y = [int(v) for v in geometry.split("Position:")[1].split()[0].split(",")]
        subprocess.run("xwd -root -silent | convert xwd:- -crop 766x613+%d+%d +repage png:%s" % (x, y, path),
                       shell=True, env=self.env, check=True, timeout=60)

    def stop(self):
        for name, process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(5)


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("on", "off", "overdub", "presses", "chain"):
        print(__doc__)
        return 2
    app, sync = sys.argv[1], sys.argv[2]
    missing = [tool for tool in ("jackd", "jack_lsp", "jack_connect", "jack-play", "jack-record",
                                 "xdotool", "Xvfb") if shutil.which(tool) is None]
    if not os.access(app, os.X_OK):
        missing.append(app)
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return SKIPPED

    if sync == "overdub":
        return overdub(app)
    if sync == "presses":
        return presses(app)
    if sync == "chain":
        return chain(app)

    work = tempfile.mkdtemp(prefix="varnock-standalone-")
    rig = Rig(app, work)
    try:
        write_input(os.path.join(work, "input.wav"))
        rig.start_server_and_display()
        rig.start_app()

        recorder, played_at = connect_clients(rig, work, os.path.join(work, "input.wav"), RECORD_SECONDS)

        if sync == "off":
            rig.press(SYNC_TO_DAW)
        time.sleep(max(0.0, FIRST_PRESS_AT - (time.monotonic() - played_at)))
        rig.press(REC_NEW_LOOP)
        time.sleep(max(0.0, FIRST_PRESS_AT + SECOND_PRESS_AFTER - (time.monotonic() - played_at)))
        rig.press(REC_NEW_LOOP)
        recorder.wait(RECORD_SECONDS + 30)

        output, _, delivered = read_channels(os.path.join(work, "output.wav"))
        print("recorded %.2f s of the app's output" % (len(output) / RATE))
        failures, table = analyse(output, delivered)
        return report(rig, work, failures, table, "the take plays as a loop of whole bars after its close")
    finally:
        rig.stop()
        shutil.rmtree(work, ignore_errors=True)


def clients_ports(rig, prefix, count):
    """A client's ports once it has registered all of them: it registers them one by one."""
    ports = [p for p in rig.ports() if p.startswith(prefix)]
    return ports if len(ports) >= count else []


def connect_clients(rig, work, input_path, seconds):
    """The recorder on the app's outputs and on the player's first channel (what the app heard, on
    the same clock), then the player into the app. Returns the recorder and when the tone began.
    The app stays connected to the system ports, as it connects itself; the dummy backend's
    capture ports carry silence, so what it hears is the player's tone."""
    recorder = rig.start("jack-record", ["jack-record", "-n", "3", "-b", str(RECORD_RING_FRAMES), "-t", str(seconds),
                                        os.path.join(work, "output.wav")])
    recorder_ports = rig.wait_for("the recorder's ports", lambda: clients_ports(rig, "jack-record-%d:" % recorder.pid, 3), 10)
    recorder_ports.sort(key=lambda name: int(name.rsplit("_", 1)[1]))
    for port, inlet in zip(("1", "2"), recorder_ports):
        rig.run("jack_connect", "Varnock:out_" + port, inlet)
    time.sleep(0.5)
    player = rig.start("jack-play", ["jack-play", "-b", str(PLAY_RING_FRAMES), input_path])
    player_ports = rig.wait_for("the player's ports", lambda: clients_ports(rig, "jack-play-%d:" % player.pid, 2), 10)
    for port, outlet in zip(("1", "2"), sorted(player_ports)):
        rig.run("jack_connect", outlet, "Varnock:in_" + port)
    rig.run("jack_connect", sorted(player_ports)[0], recorder_ports[2])
    return recorder, time.monotonic()


def overdub(app):
    """Runs the overdub again where the app missed more of the server's blocks than a few: then
    its output says nothing of the app's own. Skipped if every try was so."""
    for attempt in range(OVERDUB_TRIES):
        work = tempfile.mkdtemp(prefix="varnock-standalone-")
        rig = Rig(app, work, OVERDUB_PERIOD)
        try:
            result = overdub_once(rig, work)
        finally:
            rig.stop()
            shutil.rmtree(work, ignore_errors=True)
        if result is not None:
            return result
    print("skipped: the app missed the server's blocks in each of %d tries: a machine too busy for real time" % OVERDUB_TRIES)
    return SKIPPED


def overdub_once(rig, work):
    input_path = os.path.join(work, "input.wav")
    own_step = write_steady_tone(input_path)
    rig.start_server_and_display()
    rig.start_app()
    recorder, played_at = connect_clients(rig, work, input_path, OVERDUB_RECORD_SECONDS)
    presses = []
    for name, t, where in OVERDUB_PRESSES:
        time.sleep(max(0.0, t - (time.monotonic() - played_at)))
        presses.append((name, time.monotonic() - played_at))
        rig.press(where)
    recorder.wait(OVERDUB_RECORD_SECONDS + 30)

    output, _, delivered = read_channels(os.path.join(work, "output.wav"))
    print("recorded %.2f s of the app's output; the tone's own largest step %.4f" % (len(output) / RATE, own_step))
    failures, table = analyse_overdub(output, delivered, own_step, presses, played_at, rig.xruns)
    late = sum(1 for t in rig.xruns if t >= played_at)
    if late > OVERDUB_LATE_BLOCKS:
        print("\n".join(table))
        print("the app missed %d of the server's blocks while it played: trying again" % late)
        return None
    return report(rig, work, failures, table, "the overdub keeps the loop at the stack's decay, and no press steps the output")


def scroll_thumb(path):
    """Where the chain row's scroll bar thumb begins, in pixels from the window's left: the first
    column of the bar's row, inside the window's frame, brighter than halfway between the track
    and the thumb."""
    row = subprocess.run(["convert", path, "-crop", "766x1+0+%d" % CHAIN_SCROLL_BAR_Y, "+repage", "-depth", "8", "gray:-"],
                         capture_output=True, check=True, timeout=60).stdout[10:756]
    ordered = sorted(row)
    low, high = ordered[len(ordered) // 10], ordered[len(ordered) * 9 // 10]
    if high - low < 10:
        return None
    return 10 + next(i for i, v in enumerate(row) if v > (low + high) / 2)


def chain(app):
    work = tempfile.mkdtemp(prefix="varnock-standalone-")
    shots = os.environ.get("VARNOCK_TEST_OUTPUT") or os.getcwd()
    os.makedirs(shots, exist_ok=True)
    rig = Rig(app, work, OVERDUB_PERIOD)
    try:
        input_path = os.path.join(work, "input.wav")
        # Whole cycles of the tone in a bar: the loop has no seam of its own.
        own_step = write_steady_tone(input_path, CHAIN_TONE_HZ, CHAIN_TONE_SECONDS)
        rig.start_server_and_display()
        rig.start_app()
        recorder, played_at = connect_clients(rig, work, input_path, CHAIN_RECORD_SECONDS)

        def at(t):
            time.sleep(max(0.0, t - (time.monotonic() - played_at)))

        at(1.5)
        rig.press(REC_NEW_LOOP)
        at(5.5)
        rig.press(REC_NEW_LOOP)
        # The Delay from the menu of the chain's first slot: the internal effects' maker, then the
        # fifth of its effects in their order (AutoFilter, BitCrusher, Chorus, Compressor, Delay).
        at(9.0)
        rig.press(CHAIN_EFFECT_TILE)
        time.sleep(1.5)
        rig.press(CHAIN_LOAD_BUTTON)
        time.sleep(1.5)
        for name in ["Down", "Right", "Down", "Down", "Down", "Down", "Return"]:
            rig.key(name)
        time.sleep(2.5)
        rig.drag((300, CHAIN_SCROLL_BAR_Y), (760, CHAIN_SCROLL_BAR_Y))
        failures, table, presses = [], [], []
        for name, t, where in CHAIN_PRESSES:
            at(t - 1.0)
            before = os.path.join(shots, "chain-%s-before.png" % name.replace(" ", "-"))
            rig.screenshot(before)
            at(t)
            presses.append((name, time.monotonic() - played_at))
            rig.press(where)
            time.sleep(2.5)
            after = os.path.join(shots, "chain-%s-after.png" % name.replace(" ", "-"))
            rig.screenshot(after)
            thumbs = scroll_thumb(before), scroll_thumb(after)
            table.append("%s: the row's scroll bar begins at %s before the press and at %s after" % ((name,) + thumbs))
            if thumbs[0] is None or thumbs[0] < 100:
                failures.append("before %s the row was not scrolled to its right (see %s)" % (name, before))
            elif thumbs[1] is None or abs(thumbs[1] - thumbs[0]) > 2:
                failures.append("%s moved the row (see %s and %s)" % (name, before, after))
        recorder.wait(CHAIN_RECORD_SECONDS + 30)

        output, _, delivered = read_channels(os.path.join(work, "output.wav"))
        onset = next((i for i, x in enumerate(delivered) if abs(x) > 1e-3), None)
        if onset is None:
            failures.append("the tone never reached the app")
            return report(rig, work, failures, table, "")
        heard = max(abs(x) for x in output[onset + int(12 * RATE):onset + int(15 * RATE)])
        table.append("the loop with its Delay peaks at %.3f; the tone's own largest step %.4f" % (heard, own_step))
        if heard < OVERDUB_AMPLITUDE / 2:
            failures.append("the loop is not heard before the presses")
        def largest_step(a, b):
            piece = output[max(1, a):b]
            return max((abs(y - x) for x, y in zip(piece, piece[1:])), default=0.0)

        for name, t in presses:
            # The loop with the Delay's echoes on it steps more than the tone alone: the press is
            # judged against the larger of the two, the output's own over the 1.5 s before it.
            press_at = onset + int(t * RATE)
            before = largest_step(press_at - int(1.5 * RATE), press_at - int(0.1 * RATE))
            step = largest_step(press_at - int(0.1 * RATE), press_at + int(2.0 * RATE))
            own = max(own_step, before)
            table.append("%s: largest step %.4f, %.2f x the tone's own, %.2f x the output's own before the press (%.4f)"
                         % (name, step, step / own_step, step / max(before, 1e-9), before))
            if step > CHAIN_STEP_LIMIT * own:
                failures.append("%s stepped the output by %.4f, %.2f x its own" % (name, step, step / own))
        late = sum(1 for t in rig.xruns if t >= played_at)
        table.append("the app missed %d of the server's blocks while it played" % late)
        return report(rig, work, failures, table, "the Delay's power and remove buttons change the loop without a step, and the row stays where it was")
    finally:
        rig.stop()
        shutil.rmtree(work, ignore_errors=True)


def write_cycled_tone(path, seconds):
    """A stereo 16-bit tone of whole cycles at a steady low level, for as long as asked."""
    period = int(RATE / PRESSES_TONE_HZ)
    cycle = b"".join(struct.pack("<hh", v, v) for v in
                     (int(32767 * 0.2 * math.sin(2.0 * math.pi * i / period)) for i in range(period)))
    frames = cycle * int(seconds * RATE / period)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(frames)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, RATE, RATE * 4, 4, 16))
        f.write(b"data" + struct.pack("<I", len(frames)))
        f.write(frames)


def wav_frames(path):
    """A WAV file's frame count and rate, from its header."""
    with open(path, "rb") as f:
        data = f.read()
    pos, align, rate = 12, None, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if chunk == b"fmt ":
            _, _, rate, _, align = struct.unpack("<HHIIH", data[pos + 8:pos + 22])
        elif chunk == b"data" and align:
            return min(size, len(data) - pos - 8) // align, rate
        pos += 8 + size + (size & 1)
    raise ValueError("no audio in %s" % path)


class ClientMessage(ctypes.Structure):
    """Xlib's XClientMessageEvent, with the rest of its XEvent union."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


class WindowManagerMessages:
    """What a window manager sends the app's window: WM_DELETE_WINDOW when its close button is
    pressed (the app then saves its state and quits, as it does for a user), and WM_TAKE_FOCUS,
    which the app answers by taking the keyboard focus from its message thread, once that thread
    has dealt with every event before it. Made before the app starts: with no window manager on
    the display, the app looks for these messages' atoms once as it starts and would find none,
    so this connection makes them and stays open, since the display forgets them once its last
    client leaves."""

    def __init__(self, display):
        self.x11 = x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        x11.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
        self.connection = x11.XOpenDisplay(display.encode())
        if not self.connection:
            raise RuntimeError("cannot open the display " + display)
        self.protocols = x11.XInternAtom(self.connection, b"WM_PROTOCOLS", 0)
        self.delete = x11.XInternAtom(self.connection, b"WM_DELETE_WINDOW", 0)
        self.take_focus = x11.XInternAtom(self.connection, b"WM_TAKE_FOCUS", 0)
        x11.XSync(self.connection, 0)

    def send(self, window, protocol):
        event = ClientMessage()
        event.type = 33                      # ClientMessage
        event.window = int(window)
        event.message_type = self.protocols
        event.format = 32
        event.data[0] = protocol
        self.x11.XSendEvent(self.connection, int(window), 0, 0, ctypes.byref(event))
        self.x11.XFlush(self.connection)

    def close(self, window):
        self.send(window, self.delete)

    def wait_until_handled(self, window, seconds=120.0):
        """Waits until the app's message thread has dealt with every event sent to it so far:
        the focus goes back to the display, and the app takes it in answer to WM_TAKE_FOCUS.
        Returns the seconds waited."""
        pointer_root = 1
        self.x11.XSetInputFocus(self.connection, pointer_root, pointer_root, 0)
        self.x11.XSync(self.connection, 0)
        began = time.monotonic()
        self.send(window, self.take_focus)
        focus, revert = ctypes.c_ulong(), ctypes.c_int()
        while time.monotonic() - began < seconds:
            self.x11.XGetInputFocus(self.connection, ctypes.byref(focus), ctypes.byref(revert))
            if focus.value not in (0, pointer_root):
                return time.monotonic() - began
            time.sleep(0.01)
        raise RuntimeError("the app's window did not answer for %.0f s" % seconds)

    def end(self):
        self.x11.XCloseDisplay(self.connection)


def presses(app):
    work = tempfile.mkdtemp(prefix="varnock-standalone-")
    rig = Rig(app, work, PRESSES_PERIOD)
    rig.server = "varnock-presses-%d" % os.getpid()
    rig.env["JACK_DEFAULT_SERVER"] = rig.server
    try:
        return presses_once(rig, work)
    finally:
        rig.stop()
        shutil.rmtree(work, ignore_errors=True)


def presses_once(rig, work):
    takes = PRESSES_LOOPS_BEFORE + PRESSES_TAKES
    per_take = PRESSES_TAKE_SECONDS + PRESSES_AFTER_CLOSE_SECONDS + 1.0
    input_path = os.path.join(work, "input.wav")
    write_cycled_tone(input_path, takes * per_take + 120.0)
    rig.start_server_and_display()
    closer = WindowManagerMessages(rig.env["DISPLAY"])
    try:
        return presses_with(rig, work, closer, takes, per_take, input_path)
    finally:
        closer.end()


def presses_with(rig, work, closer, takes, per_take, input_path):
    rig.start_app()
    player = rig.start("jack-play", ["jack-play", "-b", str(PLAY_RING_FRAMES), input_path])
    player_ports = rig.wait_for("the player's ports", lambda: clients_ports(rig, "jack-play-%d:" % player.pid, 2), 10)
    for port, outlet in zip(("1", "2"), sorted(player_ports)):
        rig.run("jack_connect", outlet, "Varnock:in_" + port)

    # Each press waits for the window to have dealt with the one before: a take closes at the bar
    # line after its second press is heard, and a press heard while it still records would close
    # it again. How long the window took is printed, not judged: the presses must be heard anyway.
    holds, lags = [], []
    began = time.monotonic()
    closer.wait_until_handled(rig.window)
    for k in range(takes):
        timed = k >= PRESSES_LOOPS_BEFORE
        for which in ("open", "close"):
            hold = PRESSES_HOLDS[len(holds) % len(PRESSES_HOLDS)] if timed else PRESSES_SETUP_HOLD
            rig.press(REC_NEW_LOOP, hold)
            lag = closer.wait_until_handled(rig.window)
            if timed:
                holds.append(hold)
                lags.append(lag)
            time.sleep(PRESSES_TAKE_SECONDS if which == "open" else PRESSES_AFTER_CLOSE_SECONDS)
        closer.wait_until_handled(rig.window)
        if k + 1 == PRESSES_LOOPS_BEFORE:
            print("%d loops recorded through the window in %.0f s" % (k + 1, time.monotonic() - began))
    print("the window dealt with each timed press %.2f s (median) to %.2f s after its release"
          % (sorted(lags)[len(lags) // 2], max(lags)))
    print("%d presses held %s s" % (len(holds), ", ".join("%.2f" % h for h in sorted(set(holds)))))

    # Closed as a user closes it, the app saves its state: each loop's take in a file of its own.
    home = os.path.join(work, "home")
    closer.close(rig.window)
    try:
        rig.app_process.wait(120)
    except subprocess.TimeoutExpired:
        return report(rig, work, ["the app did not end within 120 s of being closed"], [], "")
    takes_saved = []
    for folder, _, files in os.walk(home):
        takes_saved += [os.path.join(folder, f) for f in files if f.lower().endswith(".wav")]
    failures, table = [], []
    bar_frames = None
    for path in sorted(takes_saved):
        frames, rate = wav_frames(path)
        bars = frames / (BAR_SECONDS * rate)
        table.append("%-40s %8d frames at %d Hz: %.4f bars" % (os.path.relpath(path, home), frames, rate, bars))
        if round(bars) < 1 or abs(bars - round(bars)) * BAR_SECONDS * rate > 1:
            failures.append("the loop in %s is %.4f bars, not whole bars" % (os.path.basename(path), bars))
    if len(takes_saved) != takes:
        failures.append("%d presses of \"Rec New Loop\" (%d held 20-300 ms, with %d loops playing) left %d loops, not %d"
                        % (2 * takes, len(holds), PRESSES_LOOPS_BEFORE, len(takes_saved), takes))
    if rig.app_process.returncode != 0:
        failures.append("the app ended with status %d on being closed" % rig.app_process.returncode)
    return report(rig, work, failures, table, "every press was heard: %d loops of whole bars" % takes, ended_ok=True)


def report(rig, work, failures, table, passed, ended_ok=False):
    print("\n".join(table))
    if rig.app_process.poll() is not None and not ended_ok:
        failures.append("the app ended during the test")
    if not failures:
        print(passed)
        return 0
    for failure in failures:
        print("FAILED: " + failure)
    for name in ("app", "jackd", "jack-record", "jack-play"):
        if not os.path.exists(os.path.join(work, name + ".log")):
            continue
        with open(os.path.join(work, name + ".log"), errors="replace") as f:
            print("--- end of %s's output\n%s" % (name, "".join(f.readlines()[-10:])))
    return 1


if __name__ == "__main__":
    sys.exit(main())
