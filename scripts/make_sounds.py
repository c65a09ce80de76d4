#!/usr/bin/env python3
"""Makes the game's small sound set into assets/sounds/: 22050 Hz mono 16-bit WAV files.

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


def write(name, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.9 / peak if peak > 0.9 else 1.0
    frames = b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s * scale)) * 32767)) for s in samples)
    with wave.open(os.path.join(OUT, name + ".wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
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


def music_loop():
    # Four bars of a bass and arpeggio at 120 beats per minute: 2 s, ending where it begins.
    beat = 0.25
    bass = sequence([55, 55, 65.41, 65.41, 49, 49, 58.27, 58.27], beat, decay=2.0, volume=0.5)
    arp = sequence([220, 277.18, 329.63, 440, 261.63, 329.63, 392, 523.25,
                    196, 246.94, 293.66, 392, 233.08, 293.66, 349.23, 466.16], beat / 2, decay=3.0, volume=0.25)
    loop = mix(bass, arp)
    fade = int(RATE * 0.01)
    for i in range(fade):
        loop[i] *= i / fade
        loop[-1 - i] *= i / fade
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
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, make in SOUNDS.items():
        write(name, make())
        print(name + ".wav")
