#!/usr/bin/env python3
"""Makes the game's small sound set into assets/sounds/: 22050 Hz mono 16-bit WAV files, and the
music, which is long, as an 11025 Hz mono 8-bit WAV file to stay small.

Standard library only, with a fixed random seed, so running it again gives the same files.
"""
import math
import os
import random
import struct
import wave

RATE = 22050
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sounds")
rng = random.Random(20240611)


def write(name, samples, rate=RATE, bits=16):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.9 / peak if peak > 0.9 else 1.0
    clamped = (max(-1.0, min(1.0, s * scale)) for s in samples)
    if bits == 8:
        frames = bytes(int(round(128 + s * 127)) for s in clamped)  # 8-bit WAV samples are unsigned
    else:
        frames = b"".join(struct.pack("<h", int(s * 32767)) for s in clamped)
    with wave.open(os.path.join(OUT, name + ".wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(bits // 8)
        w.setframerate(rate)
        w.writeframes(frames)


def envelope(i, n, attack=0.005, decay=8.0):
    t = i / RATE
    a = min(1.0, t / attack) if attack > 0 else 1.0
    return a * math.exp(-decay * t / (n / RATE))


def tone(freqs, seconds, decay=4.0, volume=0.6, attack=0.005):
    n = int(RATE * seconds)
    return [volume * envelope(i, n, attack, decay) *
            sum(math.sin(2 * math.pi * f * i / RATE) for f in freqs) / len(freqs) for i in range(n)]


def noise_burst(seconds, decay, lowpass, volume=0.8):
    n = int(RATE * seconds)
    out, last = [], 0.0
    for i in range(n):
        last += lowpass * (rng.uniform(-1, 1) - last)
        out.append(volume * envelope(i, n, 0.001, decay) * last)
    return out


def mix(*tracks):
    n = max(len(t) for t in tracks)
    return [sum(t[i] for t in tracks if i < len(t)) for i in range(n)]


def sequence(notes, note_seconds, **kw):
    out = []
    for f in notes:
        out += tone([f], note_seconds, **kw)
    return out


def machine_gun():
    crack = noise_burst(0.12, 9.0, 0.6, 1.0)
    thump = tone([90, 140], 0.12, decay=10.0, volume=0.8, attack=0.0005)
    return mix(crack, thump)


def metal_hit():
    ring = tone([1250, 1870, 2630], 0.25, decay=6.0, volume=0.5, attack=0.0005)
    return mix(ring, noise_burst(0.05, 12.0, 0.8, 0.6))


def wood_hit():
    knock = tone([210, 330], 0.18, decay=9.0, volume=0.7, attack=0.001)
    return mix(knock, noise_burst(0.08, 10.0, 0.25, 0.4))


def concrete_hit():
    return mix(noise_burst(0.2, 7.0, 0.15, 0.9), tone([70], 0.15, decay=10.0, volume=0.4))


MUSIC_RATE = 11025


def music_loop():
    """64 s at 120 beats per minute: 32 bars over a four-chord round, in four parts that come in
    and drop out (bass, arpeggio, lead, drums), ending where it begins so it loops."""
    r = MUSIC_RATE
    beat = 0.5
    bar = 4 * beat
    bars = 32
    n = int(r * bar * bars)
    out = [0.0] * n
    hiss = random.Random(7031)  # the music's own noise, so the shared sequence is untouched

    def add(start, seconds, freq, volume, decay, shape="sine"):
        first = int(start * r)
        count = min(int(seconds * r), n - first)
        step = 2 * math.pi * freq / r
        for i in range(count):
            t = i / r
            env = min(1.0, t / 0.004) * math.exp(-decay * t)
            phase = step * i
            if shape == "square":
                w = 0.6 * math.sin(phase) + 0.2 * math.sin(3 * phase) + 0.12 * math.sin(5 * phase)
            else:
                w = math.sin(phase) + 0.3 * math.sin(2 * phase)
            out[first + i] += volume * env * w

    def drum(start, seconds, volume, decay, pitch=None, lowpass=0.5):
        first = int(start * r)
        count = min(int(seconds * r), n - first)
        last = 0.0
        for i in range(count):
            t = i / r
            env = math.exp(-decay * t)
            if pitch:  # a kick: a tone that falls as it fades
                out[first + i] += volume * env * math.sin(2 * math.pi * pitch * t * (1 - 0.5 * min(1.0, t * 8)))
            else:
                last += lowpass * (hiss.uniform(-1, 1) - last)
                out[first + i] += volume * env * last

    # A minor, F major, C major, G major: root, third, fifth, octave.
    chords = [(110.0, 130.81, 164.81, 220.0), (87.31, 110.0, 130.81, 174.61),
              (130.81, 164.81, 196.0, 261.63), (98.0, 123.47, 146.83, 196.0)]
    lead = [[440, 0, 523.25, 493.88, 440, 0, 392, 440], [349.23, 0, 440, 0, 523.25, 493.88, 440, 0],
            [392, 0, 329.63, 392, 523.25, 0, 493.88, 0], [392, 440, 493.88, 0, 587.33, 0, 493.88, 392]]
    for b in range(bars):
        at = b * bar
        chord = chords[b % 4]
        section = b // 8  # 0 bass and arpeggio, 1 drums join, 2 lead joins, 3 the lead drops out
        for k in range(4):
            add(at + k * beat, beat, chord[0] / 2, 0.45, 3.0)
        for k in range(8):
            add(at + k * beat / 2, beat / 2, chord[k % 4] * 2, 0.16 if section else 0.2, 6.0)
        if section >= 1:
            for k in range(4):
                drum(at + k * beat, 0.25, 0.7, 14.0, pitch=90)
                drum(at + k * beat + beat / 2, 0.06, 0.22, 60.0, lowpass=0.9)
            drum(at + beat, 0.18, 0.35, 18.0, lowpass=0.35)
            drum(at + 3 * beat, 0.18, 0.35, 18.0, lowpass=0.35)
        if section == 2:
            for k, f in enumerate(lead[b % 4]):
                if f:
                    add(at + k * beat / 2, beat / 2, f, 0.22, 4.0, shape="square")
    fade = int(r * 0.01)
    for i in range(fade):
        out[i] *= i / fade
        out[-1 - i] *= i / fade
    return out


def engine_loop():
    # An engine's hum at 55 Hz with its firing pulse: every part repeats a whole number of times in
    # the half second, so the loop has no seam; the game bends its pitch with the revs.
    n = int(RATE * 0.5)
    out = []
    for i in range(n):
        t = i / RATE
        hum = sum(math.sin(2 * math.pi * 55 * h * t) / h for h in range(1, 9))
        pulse = 0.6 + 0.4 * math.sin(2 * math.pi * 110 * t)
        out.append(0.45 * hum * pulse)
    return out


def tyre_skid():
    # A squeal that wavers over road noise; its end fades into its start so it loops.
    n = int(RATE * 0.6)
    squeal = [0.4 * math.sin(2 * math.pi * (920 * i / RATE + 3 * math.sin(2 * math.pi * 5 * i / RATE) / (2 * math.pi)))
              for i in range(n)]
    rough = noise_burst(0.6, 0.0, 0.5, 0.5)
    body = [a + b for a, b in zip(squeal, rough)]
    seam = int(RATE * 0.1)
    loop = body[:n - seam]
    for i in range(seam):
        w = i / seam
        loop[i] = loop[i] * w + body[n - seam + i] * (1 - w)
    return loop


SOUNDS = {
    "machine_gun": machine_gun,
    "metal_hit": metal_hit,
    "wood_hit": wood_hit,
    "concrete_hit": concrete_hit,
    "button_click": lambda: tone([1800, 2400], 0.05, decay=12.0, volume=0.6, attack=0.0005),
    "purchase": lambda: sequence([880, 1318.5], 0.1, decay=3.0, volume=0.5),
    "not_enough": lambda: sequence([220, 174.6], 0.14, decay=2.0, volume=0.5),
    "car_unlocked": lambda: sequence([523.25, 659.25, 783.99, 1046.5], 0.09, decay=2.5, volume=0.5),
    "car_equipped": lambda: mix(tone([392, 587.33], 0.25, decay=4.0, volume=0.5),
                                noise_burst(0.04, 12.0, 0.5, 0.3)),
    "music_loop": music_loop,
    # Added after the others, so the shared random sequence leaves the earlier files unchanged.
    "metal_hit2": lambda: mix(tone([980, 1530, 2210], 0.22, decay=7.0, volume=0.5, attack=0.0005),
                              noise_burst(0.04, 12.0, 0.7, 0.5)),
    "wood_hit2": lambda: mix(tone([170, 260], 0.2, decay=8.0, volume=0.7, attack=0.001),
                             noise_burst(0.1, 9.0, 0.2, 0.4)),
    "rocket_launch": lambda: mix(noise_burst(0.6, 3.0, 0.35, 0.8), tone([120, 180], 0.4, decay=5.0, volume=0.3)),
    "explosion": lambda: mix(noise_burst(1.0, 4.0, 0.08, 1.0), tone([45, 60], 0.8, decay=4.0, volume=0.6)),
    "engine_loop": engine_loop,
    "tyre_skid": tyre_skid,
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, make in SOUNDS.items():
        if name == "music_loop":
            write(name, make(), rate=MUSIC_RATE, bits=8)
        else:
            write(name, make())
        print(name + ".wav")
