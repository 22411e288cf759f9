#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs Quillkey on libraries with one member damaged at random, many times over.

  scripts/damage-content.py [-b BUILD] [-n RUNS] [-j JOBS] [-s SEED] [-k KEEP]

Each run copies the built libraries and quillkey-replay (best a -DQUILLKEY_SANITIZE=ON
build) into a fresh folder, damages one member that the run reads (a font, a picture, a
title index, an exercise text or a photo: bytes flipped, a run overwritten, zeroed or
filled with 0xFF, the start moved, the first bytes changed, or the member cut short), and replays a walk through the introduction, a
lesson, a practice, a test, the statistics, the Progress pages and the About box. A run passes when the
program ends by itself with 0 (the damage did no harm, or its error box led back to the
menu and the walk went on) or 1 (an error box, then a clean end); a sanitizer report, a signal, a replay error (2) or a program that
does not end (3) is a failure, and its folder is kept in KEEP. Prints the totals.
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

# The libraries the walk reads, in groups of the same members for each display class: the
# member chosen is damaged in every library of its group, so the damage is met whichever
# display mode the program starts in. None: any member; else the members the walk reads.
GROUPS = {
    "pictures": (["EGAVGA.GXL", "XGA.GXL"], None),
    "fonts": (["FONT.EGA", "FONT.VGA", "FONT.XGA"], None),
    "lessons": (["LESSON.GXL"], ["INFO.INI", "LES001.TXT"]),
    "practices": (["PRAC000.GXL"], None),
    "photos": (["PHOTO000.EGA", "PHOTO000.VGA", "PHOTO000.XGA"], None),
}


# One volume (no volume dialog, whose keys would race the walk). Introduction, a lesson typed a
# little and left, a practice, a test, the statistics, the Progress pages, the About box, and
# out; every step also answers an error box if one is up. A key ends the introduction; the
# snapshot waits until the program asks for input, so the menu is up before its keys come (it
# drops keys typed before).
WALK = """wait 4000
key Enter
wait 1500
snap ../menu.png
key Down
key Enter
wait 500
key Enter
wait 1500
type fjfj fj
key Esc
wait 1500
key Home
key Down x2
key Enter
wait 500
key Enter
wait 1500
type The
key Esc
wait 1500
key Home
key Down x3
key Enter
wait 1500
type a b
key Esc
wait 1500
key Home
key Down x4
key Enter
wait 1500
key Enter
wait 1500
key Home
key Down x5
key Enter
wait 1000
key Right x3
key Esc
wait 1500
key Home
key Down x6
key Enter
wait 500
key Enter
wait 500
key Esc
wait 500
key Enter
"""


def members(path):
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<H", data, 94)[0]
    out = []
    for i in range(count):
        e = 128 + 26 * i
        if e + 26 > len(data):
            break
        name = data[e + 1:e + 13].decode("latin-1").replace(" ", "")
        offset, size = struct.unpack_from("<II", data, e + 14)
        out.append((name, offset, size, i))
    return out


def damage(rng, path, name):
    """Damages member `name` of the library at `path`; what was done."""
    data = bytearray(open(path, "rb").read())
    found = [m for m in members(path) if m[0] == name]
    if not found:
        return "absent"
    _, offset, size, index = found[0]
    if size == 0:
        return "empty"
    # Headers are where most damage shows, so half the runs hit the member's first bytes.
    how = rng.choice(["head", "head", "head", "short", "short", "flip", "run", "zero", "ones", "shift"])
    if how == "head":
        for _ in range(rng.randint(1, 4)):
            data[offset + rng.randrange(min(size, 64))] = rng.randrange(256)
    elif how == "short":
        # The member cut short: its directory entry gives fewer bytes.
        struct.pack_into("<I", data, 128 + 26 * index + 18, rng.randrange(size))
    elif how == "flip":
        for _ in range(rng.randint(1, 8)):
            data[offset + rng.randrange(size)] ^= 1 << rng.randrange(8)
    elif how == "shift":
        # The member's bytes moved on by a few places: every field read from the wrong spot.
        k = rng.randint(1, min(16, size))
        data[offset:offset + size] = data[offset + k:offset + size] + bytes(data[offset:offset + k])
    else:
        start = rng.randrange(size)
        length = rng.randint(1, min(64, size - start))
        fill = {"zero": b"\0" * length, "ones": b"\xff" * length,
                "run": bytes(rng.randrange(256) for _ in range(length))}[how]
        data[offset + start:offset + start + length] = fill
    open(path, "wb").write(data)
    return how


def one_run(build, program, seed, keep):
    rng = random.Random(seed)
    work = tempfile.mkdtemp(prefix="qk-damage-", dir=os.path.dirname(program))
    try:
        bin_dir, data_dir = os.path.join(work, "bin"), os.path.join(work, "work")
        os.makedirs(bin_dir)
        os.makedirs(data_dir)
        # A link to the one copy made before the runs began: a copy made here could still be
        # open for writing in a child another thread forks, and would not start (ETXTBSY).
        os.link(program, os.path.join(bin_dir, "quillkey-replay"))
        for libs, _ in GROUPS.values():
            for lib in libs:
                src = os.path.join(build, lib)
                if os.path.exists(src):
                    shutil.copy(src, bin_dir)
        with open(os.path.join(build, "VOLUME.DAT"), "rb") as f:
            open(os.path.join(bin_dir, "VOLUME.DAT"), "wb").write(f.read(83))
        group = rng.choice(sorted(GROUPS))
        libs, wanted = GROUPS[group]
        names = [m[0] for m in members(os.path.join(bin_dir, libs[0]))]
        names = [n for n in names if wanted is None or n.upper() in wanted] or names
        member = rng.choice(names)
        hows = {damage(random.Random(f"{seed}:{lib}"), os.path.join(bin_dir, lib), member)
                for lib in libs}
        lib, how = "/".join(libs), "+".join(sorted(hows))
        script = os.path.join(work, "walk.txt")
        open(script, "w").write(WALK)
        env = dict(os.environ)
        env["ASAN_OPTIONS"] = "detect_leaks=1:abort_on_error=0:exitcode=86"
        env["UBSAN_OPTIONS"] = "halt_on_error=1:exitcode=87:print_stacktrace=1"
        try:
            p = subprocess.run([os.path.join(bin_dir, "quillkey-replay"), script], cwd=data_dir,
                               env=env, capture_output=True, timeout=120)
            status, err = p.returncode, p.stderr.decode("latin-1")
        except subprocess.TimeoutExpired:
            status, err = "hang", "no end within 120 s of wall time"
        what = f"{lib}:{member} {how}"
        ok = status in (0, 1) and "Sanitizer" not in err and "runtime error" not in err
        if not ok and keep:
            dest = os.path.join(keep, f"seed{seed}")
            shutil.rmtree(dest, ignore_errors=True)
            shutil.copytree(work, dest)
            open(os.path.join(dest, "stderr.txt"), "w").write(err)
        return seed, what, status, ok, err
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("-b", "--build", default="build-asan")
    ap.add_argument("-n", "--runs", type=int, default=3000)
    ap.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 4)
    ap.add_argument("-s", "--seed", type=int, default=1)
    ap.add_argument("-k", "--keep", default="")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    if a.keep:
        os.makedirs(a.keep, exist_ok=True)
    totals = {"ended 0": 0, "ended 1": 0, "crashes": 0, "hangs": 0, "other": 0}
    failures = []
    stage = tempfile.mkdtemp(prefix="qk-damage-stage-")
    program = os.path.join(stage, "quillkey-replay")
    shutil.copy(os.path.join(build, "quillkey-replay"), program)
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        for seed, what, status, ok, err in pool.map(
                lambda s: one_run(build, program, s, a.keep), range(a.seed, a.seed + a.runs)):
            if ok:
                totals["ended %d" % status] += 1
            else:
                if status in ("hang", 3):
                    totals["hangs"] += 1
                elif isinstance(status, int) and (status < 0 or status in (86, 87)):
                    totals["crashes"] += 1
                else:
                    totals["other"] += 1
                failures.append((seed, what, status, err.strip().splitlines()[-3:]))
    shutil.rmtree(stage, ignore_errors=True)
    print(f"damaged libraries run: {a.runs}; " + "; ".join(f"{k}: {v}" for k, v in totals.items()))
    for seed, what, status, tail in failures[:20]:
        print(f"  seed {seed}: {what}: status {status}: {' / '.join(tail)}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
