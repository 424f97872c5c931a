#!/usr/bin/env python3
"""A few lines of VNC client: moves the pointer, presses its left button and keys, through a
VNC server's UNIX socket (wayvnc -u). Each argument is one action:
  move:X,Y   down:X,Y   up:X,Y   key:NAME (F5, F9, Return)   text:CHARACTERS   sleep:SECONDS
Coordinates are the server's framebuffer pixels (the output's device pixels)."""
import socket
import struct
import sys
import time

KEYS = {"F5": 0xFFC2, "F9": 0xFFC6, "Return": 0xFF0D}


def keysym(character):
    """X's keysym of a character: Latin-1 as itself, the rest of Unicode above 0x01000000."""
    c = ord(character)
    return c if c < 0x100 else 0x01000000 + c


def press(s, sym):
    for down in (1, 0):
        s.sendall(struct.pack(">BBxxI", 4, down, sym))
        time.sleep(0.05)


def recv_exact(s, n):
    data = b""
    while len(data) < n:
        chunk = s.recv(n - len(data))
        if not chunk:
            raise SystemExit("vnc: the server closed the connection")
        data += chunk
    return data


def main():
    path, actions = sys.argv[1], sys.argv[2:]
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(path)
    version = recv_exact(s, 12)
    if not version.startswith(b"RFB 003."):
        raise SystemExit(f"vnc: not a VNC server: {version!r}")
    s.sendall(b"RFB 003.008\n")
    count = recv_exact(s, 1)[0]
    types = recv_exact(s, count)
    if 1 not in types:
        raise SystemExit(f"vnc: the server wants authentication ({list(types)})")
    s.sendall(b"\x01")
    if struct.unpack(">I", recv_exact(s, 4))[0] != 0:
        raise SystemExit("vnc: security handshake failed")
    s.sendall(b"\x01")  # shared
    recv_exact(s, 20)
    name_length = struct.unpack(">I", recv_exact(s, 4))[0]
    recv_exact(s, name_length)
    buttons = 0
    for action in actions:
        kind, _, arg = action.partition(":")
        if kind == "sleep":
            time.sleep(float(arg))
            continue
        if kind == "key":
            press(s, KEYS[arg])
            continue
        if kind == "text":
            for character in arg:
                press(s, keysym(character))
            continue
        x, y = (int(v) for v in arg.split(","))
        if kind == "down":
            buttons |= 1
        elif kind == "up":
            buttons &= ~1
        s.sendall(struct.pack(">BBHH", 5, buttons, x, y))
        time.sleep(0.03)
    s.close()


if __name__ == "__main__":
    main()
