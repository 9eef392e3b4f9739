#!/usr/bin/env python3
"""The built standalone app as a Linux musician runs it: under a JACK server (its dummy backend,
a real-time server with no sound card), its window on a virtual display of its own, a tone played
into its inputs by a JACK client, and "Rec New Loop" pressed twice in the window. Another client
records its output, which must then play the take as a loop: the material of the take, at its own
speed, repeating after a whole number of bars at the tempo the window shows (120 bpm, 4/4).

    StandaloneJackTest.py APP on|off     "Sync to DAW" as the app starts (on) or pressed off first

Exits 77 (skipped) where the app or a JACK or X tool is missing."""

import math
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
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


class Rig:
    """The JACK server, the virtual display, the app and the JACK clients, each ended on the way out."""

    def __init__(self, app, work):
        self.app, self.work, self.processes = app, work, []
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
        self.start("jackd", ["jackd", "-n", self.server, "-d", "dummy", "-r", str(RATE), "-p", str(PERIOD)])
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
                    ' audioDeviceRate="48000.0" audioDeviceBufferSize="%d"/>\n  </VALUE>\n</PROPERTIES>\n' % PERIOD)
        self.app_process = self.start("app", [self.app], env=dict(self.env, HOME=home, XDG_CONFIG_HOME=config))
        self.wait_for("the app's ports in JACK", lambda: "Varnock:in_1" in self.ports() and "Varnock:out_2" in self.ports(), 120)
        self.window = self.wait_for("the app's window", lambda: self.run("xdotool", "search", "--name", "^Varnock$").stdout.split(), 60)[0]
        # The window paints and its timers start before the first press.
        time.sleep(2.0)

    def press(self, where):
        """A held press, as a hand gives it: a click of no length does not press a pad."""
        x, y = where
        self.run("xdotool", "mousemove", "--window", self.window, str(x), str(y))
        time.sleep(0.2)
        self.run("xdotool", "mousedown", "1")
        time.sleep(0.12)
        self.run("xdotool", "mouseup", "1")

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
    if len(sys.argv) != 3 or sys.argv[2] not in ("on", "off"):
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

    work = tempfile.mkdtemp(prefix="varnock-standalone-")
    rig = Rig(app, work)
    try:
        write_input(os.path.join(work, "input.wav"))
        rig.start_server_and_display()
        rig.start_app()

        # The app stays connected to the system ports, as it connects itself; the dummy backend's
        # capture ports carry silence, so what it hears is the player's tone.
        recorder = rig.start("jack-record", ["jack-record", "-n", "3", "-b", str(RECORD_RING_FRAMES), "-t", str(RECORD_SECONDS),
                                            os.path.join(work, "output.wav")])
        recorder_ports = rig.wait_for("the recorder's ports", lambda: [p for p in rig.ports() if p.startswith("jack-record-%d:" % recorder.pid)], 10)
        recorder_ports.sort(key=lambda name: int(name.rsplit("_", 1)[1]))
        for port, inlet in zip(("1", "2"), recorder_ports):
            rig.run("jack_connect", "Varnock:out_" + port, inlet)
        time.sleep(0.5)
        player = rig.start("jack-play", ["jack-play", "-b", str(PLAY_RING_FRAMES), os.path.join(work, "input.wav")])
        player_ports = rig.wait_for("the player's ports", lambda: [p for p in rig.ports() if p.startswith("jack-play-%d:" % player.pid)], 10)
        for port, outlet in zip(("1", "2"), sorted(player_ports)):
            rig.run("jack_connect", outlet, "Varnock:in_" + port)
        rig.run("jack_connect", sorted(player_ports)[0], recorder_ports[2])
        played_at = time.monotonic()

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
        print("\n".join(table))
        if rig.app_process.poll() is not None:
            failures.append("the app ended during the test")
        if failures:
            for failure in failures:
                print("FAILED: " + failure)
            for name in ("app", "jackd", "jack-record", "jack-play"):
                with open(os.path.join(work, name + ".log"), errors="replace") as f:
                    print("--- end of %s's output\n%s" % (name, "".join(f.readlines()[-10:])))
            return 1
        print("the take plays as a loop of whole bars after its close")
        return 0
    finally:
        rig.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
