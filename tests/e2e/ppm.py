#!/usr/bin/env python3
"""Checks on screenshots (binary PPM) for the Wayland end-to-end test.
  pixel FILE X Y SCALE            "r,g,b" of frame pixel (X, Y)
  handle FILE X LO HI             the first row in LO..HI of column X with a handle's colour
  same-but-pedals A B             A and B equal but where the pedals' bars and numbers are
  blocks FILE SCALE W H           W x H, every SCALE x SCALE block of one colour
  same-logo A B SCALE             A's logo (at SCALE) equals B's (at 1)
  crop-frame SHOT REF OUT         finds the frame REF in the screenshot SHOT (equal but where the
                                  pedals move), writes that part of SHOT to OUT and prints its
                                  "x y"; fails if absent"""
import sys

GRAPH_LEFT = (285, 410, 540)


def load(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:  # magic, width, height, maxval; comments skipped
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    if fields[0] != b"P6":
        raise SystemExit(f"{path}: not a binary PPM")
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[at:at + w * h * 3]


def at(img, x, y, scale=1):
    w, _, px = img
    i = ((y * scale) * w + x * scale) * 3
    return tuple(px[i:i + 3])


def is_handle(c):
    r, g, b = c
    return (r, g, b) == (160, 112, 32) or (170 <= r <= 240 and 115 <= g <= 170 and 30 <= b <= 50) or (r, g, b) == (255, 255, 0)


def moving(x, y):
    for L in GRAPH_LEFT:
        if L <= x < L + 20 and 28 <= y < 294:      # the raw bar
            return True
        if L + 33 <= x < L + 98 and 28 <= y < 306:  # the output bar and its percentage
            return True
        if L - 50 <= x < L + 70 and 316 <= y < 331:  # the position
            return True
    return False


def main():
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "pixel":
        img = load(args[0])
        print(",".join(str(v) for v in at(img, int(args[1]), int(args[2]), int(args[3]))))
    elif cmd == "handle":
        img = load(args[0])
        x, lo, hi = int(args[1]), int(args[2]), int(args[3])
        for y in range(lo, hi + 1):
            if is_handle(at(img, x, y)):
                print(y)
                return
    elif cmd == "same-but-pedals":
        a, b = load(args[0]), load(args[1])
        if a[:2] != b[:2]:
            raise SystemExit(f"sizes differ: {a[:2]} and {b[:2]}")
        diff = [(x, y) for y in range(a[1]) for x in range(a[0]) if not moving(x, y) and at(a, x, y) != at(b, x, y)]
        if diff:
            raise SystemExit(f"{len(diff)} pixels differ, first at {diff[0]}: {at(a, *diff[0])} and {at(b, *diff[0])}")
    elif cmd == "blocks":
        img = load(args[0])
        s, w, h = int(args[1]), int(args[2]), int(args[3])
        if img[:2] != (w, h):
            raise SystemExit(f"size {img[:2]}, not {(w, h)}")
        for y in range(0, h, s):
            for x in range(0, w, s):
                c = at(img, x, y)
                for dy in range(s):
                    for dx in range(s):
                        if at(img, x + dx, y + dy) != c:
                            raise SystemExit(f"block at {x},{y} is not one colour")
    elif cmd == "same-logo":
        a, b, s = load(args[0]), load(args[1]), int(args[2])
        for y in range(95, 275):
            for x in range(20, 230):
                if at(a, x, y, s) != at(b, x, y):
                    raise SystemExit(f"logo pixel {x},{y} differs")
    elif cmd == "crop-frame":
        shot, ref = load(args[0]), load(args[1])
        (sw, sh, spx), (rw, rh, _) = shot, ref
        probes = [(x, y, at(ref, x, y)) for y in range(100, 270, 17) for x in range(30, 220, 19)]
        for oy in range(sh - rh + 1):
            for ox in range(sw - rw + 1):
                if all(at(shot, ox + x, oy + y) == c for x, y, c in probes) and all(
                        at(shot, ox + x, oy + y) == at(ref, x, y) for y in range(rh) for x in range(rw)
                        if not moving(x, y)):
                    rows = b"".join(spx[((oy + y) * sw + ox) * 3:((oy + y) * sw + ox + rw) * 3] for y in range(rh))
                    with open(args[2], "wb") as f:
                        f.write(b"P6\n%d %d\n255\n" % (rw, rh) + rows)
                    print(ox, oy)
                    return
        raise SystemExit("the frame is not in the screenshot")
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
