#!/usr/bin/env python3
"""Small synthetic MOD music modules, and the demo collection made from them.

A module has the structure of a four-channel "M.K." module: a 20-byte song title, 31 sample
records of 30 bytes, the song length, the restart byte, a 128-byte order table, the signature
at offset 1080, patterns of 64 rows by 4 channels by 4 bytes, and the sample data. Everything
is drawn from a seeded random generator, so the same seed gives the same bytes on every machine.

Run as a program, it writes the demo collection:

    examples/make_modules.py [directory]      (default: examples/demo beside this script)

The benchmark imports make_module, retitled and make_collection from here.
"""

import os
import random
import struct
import sys

TITLE_LENGTH = 20
SAMPLE_COUNT = 31
SAMPLE_NAME_LENGTH = 22
ORDER_COUNT = 128
SIGNATURE = b"M.K."
PATTERN_ROWS = 64
CHANNELS = 4
PATTERN_LENGTH = PATTERN_ROWS * CHANNELS * 4
HEADER_LENGTH = 1084  # title, sample records, song length, restart, orders, signature
HEADER_COMPARED = 4096  # the bytes the duplicate finder compares

MIN_SIZE = HEADER_LENGTH + PATTERN_LENGTH + 64
MAX_SIZE = 40 * 1024

# Amiga periods of three octaves, C-1 to B-3: the notes a tracker writes.
PERIODS = [
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
]

SAMPLE_WORDS = [b"bass", b"kick", b"snare", b"hihat", b"pad", b"lead", b"strings",
                b"choir", b"piano", b"organ", b"brass", b"flute", b"synth", b"tom"]


def _padded(text, length):
    return text[:length].ljust(length, b"\0")


def _waveform(rng, length):
    """Signed 8-bit sample data: one period of a simple wave, repeated, starting at zero."""
    period = rng.choice([16, 24, 32, 48, 64])
    shape = rng.choice(["square", "saw", "triangle", "noise"])
    amplitude = rng.randint(40, 120)
    cycle = []
    for k in range(period):
        if shape == "square":
            value = amplitude if k < period // 2 else -amplitude
        elif shape == "saw":
            value = -amplitude + (2 * amplitude * k) // period
        elif shape == "triangle":
            half = period // 2
            rise = k if k < half else period - k
            value = -amplitude + (2 * amplitude * rise) // half
        else:
            value = rng.randint(-amplitude, amplitude)
        cycle.append(value & 0xFF)
    data = (bytes(cycle) * (length // period + 1))[:length]
    return b"\0\0" + data[2:] if length >= 2 else data


def _cell(rng, used_samples):
    """One pattern cell: a note with its sample, an effect now and then, or nothing."""
    if rng.random() < 0.45:
        return b"\0\0\0\0"
    sample = rng.randint(1, used_samples)
    period = rng.choice(PERIODS)
    effect, parameter = 0, 0
    roll = rng.random()
    if roll < 0.15:
        effect, parameter = 0xC, rng.randint(16, 64)  # set volume
    elif roll < 0.20:
        effect, parameter = 0xA, rng.choice([0x01, 0x02, 0x10, 0x20])  # volume slide
    return bytes([(sample & 0xF0) | (period >> 8), period & 0xFF,
                  ((sample & 0x0F) << 4) | effect, parameter])


def _pattern(rng, used_samples):
    cells = bytearray()
    for row in range(PATTERN_ROWS):
        for channel in range(CHANNELS):
            cell = _cell(rng, used_samples)
            if row == 0 and channel == 0:
                cell = cell[:2] + bytes([cell[2] & 0xF0 | 0xF, 6])  # set speed 6
            cells += cell
    return bytes(cells)


def make_module(rng, title, size):
    """A module of `size` bytes (at least MIN_SIZE, at most MAX_SIZE) with this title.

    `rng` is a random.Random; the same generator state gives the same module.
    """
    size = max(MIN_SIZE, min(MAX_SIZE, size))
    size -= size % 2  # sample lengths count in words
    pattern_count = rng.randint(1, max(1, min(8, (size - HEADER_LENGTH - 64) // PATTERN_LENGTH)))
    sample_bytes = size - HEADER_LENGTH - pattern_count * PATTERN_LENGTH
    used_samples = rng.randint(2, 8)

    # Cut the sample data into used_samples pieces of whole words.
    words = sample_bytes // 2
    cuts = sorted(rng.randint(1, words - 1) for _ in range(used_samples - 1))
    lengths = [b - a for a, b in zip([0] + cuts, cuts + [words])]

    records = bytearray()
    for number in range(SAMPLE_COUNT):
        if number < used_samples:
            name = rng.choice(SAMPLE_WORDS) + b"-%02d" % rng.randint(1, 99)
            length = lengths[number]
            if length > 8 and rng.random() < 0.5:
                loop_start = rng.randint(0, length // 2)
                loop_length = length - loop_start
            else:
                loop_start, loop_length = 0, 1
            records += _padded(name, SAMPLE_NAME_LENGTH)
            records += struct.pack(">HBBHH", length, rng.randint(0, 15), rng.randint(32, 64),
                                   loop_start, loop_length)
        else:
            records += _padded(b"", SAMPLE_NAME_LENGTH) + struct.pack(">HBBHH", 0, 0, 0, 0, 1)

    # Every stored pattern is played at least once; the song starts with pattern 0.
    song_length = rng.randint(pattern_count, pattern_count + 8)
    rest = list(range(1, pattern_count))
    rest += [rng.randrange(pattern_count) for _ in range(song_length - pattern_count)]
    rng.shuffle(rest)
    orders = [0] + rest
    order_table = bytes(orders) + bytes(ORDER_COUNT - song_length)

    module = bytearray(_padded(title, TITLE_LENGTH))
    module += records
    module += bytes([song_length, 127])
    module += order_table
    module += SIGNATURE
    assert len(module) == HEADER_LENGTH
    for _ in range(pattern_count):
        module += _pattern(rng, used_samples)
    for length in lengths:
        module += _waveform(rng, 2 * length)
    assert len(module) == size
    return bytes(module)


def retitled(module, title):
    """The same module under another song title: only bytes 1 to 20 differ."""
    return _padded(title, TITLE_LENGTH) + module[TITLE_LENGTH:]


def with_byte_changed(module, offset):
    """The module with the byte at this 0-based offset changed (a near miss)."""
    changed = bytearray(module)
    changed[offset] ^= 0x5A
    return bytes(changed)


def make_collection(directory, count, seed, copy_share=0.05, retitle_share=0.05):
    """Writes `count` modules named M0001.MOD, M0002.MOD, ... into `directory`.

    About copy_share of them are exact copies of an earlier module and retitle_share retitled
    copies; the rest are distinct modules of 2 to 40 KiB. Returns the list of file names.
    """
    rng = random.Random(seed)
    os.makedirs(directory, exist_ok=True)
    made = []
    names = []
    for number in range(1, count + 1):
        roll = rng.random()
        if made and roll < copy_share:
            module = rng.choice(made)
        elif made and roll < copy_share + retitle_share:
            module = retitled(rng.choice(made), b"retitled %d" % number)
        else:
            module = make_module(rng, b"song %d" % number, rng.randint(2 * 1024, MAX_SIZE))
            made.append(module)
        name = "M%04d.MOD" % number
        with open(os.path.join(directory, name), "wb") as file:
            file.write(module)
        names.append(name)
    return names


# The demo collection: (host name, how it is made, what it shows).
def demo_modules():
    rng = random.Random(1994)
    acid = make_module(rng, b"acid jazz", 9 * 1024)
    chip = make_module(rng, b"chip tune", 2 * 1024)
    deep = make_module(rng, b"deep blue", 12 * 1024)
    morko = make_module(rng, b"morko", 6 * 1024)
    stardust = make_module(rng, b"stardust", 20 * 1024)
    techno = make_module(rng, b"techno drive", 40 * 1024)
    lonely = make_module(rng, b"lonely one", 15 * 1024)
    return [
        ("ACIDJAZZ.MOD", acid, "original"),
        ("ACIDCOPY.MOD", acid, "exact copy of ACIDJAZZ.MOD: duplicate"),
        ("Acid Jazz (Remastered Version).mod", retitled(acid, b"acid jazz remaster"),
         "retitled copy of ACIDJAZZ.MOD (a long mixed-case name with blanks, listed as "
         "ACIDJ~RK.MOD): possible duplicate"),
        ("CHIPTUNE.MOD", chip, "original, shorter than the 4096 bytes compared"),
        ("chiptune-v2.mod", with_byte_changed(chip, 1500),
         "near miss: differs from CHIPTUNE.MOD in one byte of its first pattern, listed as "
         "CHIPT~TE.MOD: no finding"),
        ("DEEPBLUE.MOD", deep, "original"),
        ("DEEPBLU2.MOD", with_byte_changed(deep, 8000),
         "differs from DEEPBLUE.MOD only after byte 4096: the program compares 4096 bytes, so "
         "it reports a duplicate"),
        ("MORKO.MOD", morko, "original"),
        ("Mörkö.mod", retitled(morko, b"morko (final mix)"),
         "retitled copy of MORKO.MOD under a UTF-8 name, listed as M\u00d6RK\u00d6.MOD: "
         "possible duplicate"),
        ("STARDUST.MOD", stardust,
         "original, listed as STARD~MB.MOD: its case twin contends for STARDUST.MOD"),
        ("stardust.mod", stardust,
         "exact copy whose name differs only in case, listed as STARD~HV.MOD: duplicate"),
        ("TECHNO.MOD", techno, "original, 40 KiB"),
        ("TECHNO2.MOD", retitled(techno, b"techno drive 2"),
         "retitled copy of TECHNO.MOD: possible duplicate"),
        ("LONELY.MOD", lonely, "a module with no copy: no finding"),
    ]


def write_demo(directory):
    os.makedirs(directory, exist_ok=True)
    for entry in os.listdir(directory):
        if entry.lower().endswith(".mod"):
            os.remove(os.path.join(directory, entry))
    for name, module, note in demo_modules():
        with open(os.path.join(directory, name), "wb") as file:
            file.write(module)
        print("%-36s %6d bytes  %s" % (name, len(module), note))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_demo(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "demo"))
