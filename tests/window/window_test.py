#!/usr/bin/python3
"""reelhost --window under a private Xvfb: a click from xdotool reaches the script's handler, the
window shows exactly the frame the runner draws, keys arrive as engine keys and the back key
ends the run.

usage: window_test.py REELHOST SCRIPT WORKDIR
Exits 77 (skipped) only when Xvfb, xdotool or xwd is not installed."""
import os
import shutil
import socket
import struct
import subprocess
import sys
import time
import zlib

SKIP = 77
TIMEOUT = 60.0  # generous: the only wait, and every wait polls for a result
WIDTH, HEIGHT = 320, 240
CLICK = (40, 200)  # window pixels from the top left: inside the button


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def wait_for(what, check, proc=None):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        result = check()
        if result:
            return result
        if proc is not None and proc.poll() is not None:
            fail("reelhost exited with %d while waiting for %s" % (proc.returncode, what))
        time.sleep(0.05)
    fail("no %s within %d s" % (what, TIMEOUT))


def read_file(path):
    try:
        with open(path) as f:
            return f.read()
    except FileNotFoundError:
        return None


def decode_png(data):
    """RGB rows (top first) of an 8-bit RGB or RGBA PNG without interlace."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("not a PNG")
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if depth != 8 or ctype not in (2, 6) or interlace:
        fail("unexpected PNG format depth %d colour type %d" % (depth, ctype))
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(v for x in range(w) for v in line[x * bpp:x * bpp + 3]))
        prev = line
    return w, h, rows


def decode_xwd(data):
    """RGB rows (top first) of a ZPixmap XWD dump of a TrueColor window."""
    fields = struct.unpack(">25I", data[:100])
    (header_size, _, fmt, _, w, h, _, byte_order, _, _, _, bpp, bpl, _, rmask, gmask, bmask,
     _, _, ncolors) = fields[:20]
    if fmt != 2 or bpp not in (24, 32):
        fail("unexpected xwd format %d with %d bits per pixel" % (fmt, bpp))
    start = header_size + ncolors * 12
    step = bpp // 8

    def channel(v, mask):
        shift = (mask & -mask).bit_length() - 1
        return (v & mask) >> shift

    rows = []
    for y in range(h):
        line = data[start + y * bpl:start + y * bpl + w * step]
        out = bytearray()
        for x in range(w):
            px = line[x * step:(x + 1) * step]
            v = int.from_bytes(px, "little" if byte_order == 0 else "big")
            out += bytes((channel(v, rmask), channel(v, gmask), channel(v, bmask)))
        rows.append(bytes(out))
    return w, h, rows


def close_window(display, window):
    """Asks the window to close as a window manager would: a WM_DELETE_WINDOW client message,
    sent over the X protocol itself (xdotool's windowclose destroys the window instead)."""
    conn = socket.socket(socket.AF_UNIX)
    conn.connect("/tmp/.X11-unix/X" + display)

    def read(n):
        data = b""
        while len(data) < n:
            chunk = conn.recv(n - len(data))
            if not chunk:
                fail("the X server closed the connection")
            data += chunk
        return data

    conn.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))  # little-endian, no auth
    head = read(8)
    if head[0] != 1:
        fail("the X server refused the connection")
    read(struct.unpack("<H", head[6:8])[0] * 4)

    def intern(name):
        padded = name + b"\0" * (-len(name) % 4)
        conn.sendall(struct.pack("<BBHHxx", 16, 0, 2 + len(padded) // 4, len(name)) + padded)
        reply = read(32)
        if reply[0] != 1:
            fail("InternAtom %s failed" % name)
        return struct.unpack("<I", reply[8:12])[0]

    protocols, delete = intern(b"WM_PROTOCOLS"), intern(b"WM_DELETE_WINDOW")
    event = struct.pack("<BBHII5I", 33, 32, 0, window, protocols, delete, 0, 0, 0, 0)
    conn.sendall(struct.pack("<BBHII", 25, 0, 11, window, 0) + event)
    intern(b"WM_PROTOCOLS")  # a round trip: the event has been sent once this answers
    conn.close()


def main():
    reelhost, script, work = sys.argv[1:4]
    missing = [tool for tool in ("Xvfb", "xdotool", "xwd") if not shutil.which(tool)]
    if missing:
        print("SKIP: %s not installed (scripts/install-deps.sh installs xvfb, xdotool and "
              "x11-apps)" % ", ".join(missing), flush=True)
        sys.exit(SKIP)
    shutil.rmtree(work, ignore_errors=True)
    data = os.path.join(work, "data")
    package = os.path.join(work, "package")
    os.makedirs(data)
    os.makedirs(package)
    shot = os.path.join(work, "frame.png")

    # Xvfb picks a free display and writes its number to the pipe once it accepts clients.
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    proc = None
    try:
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                fail("Xvfb ended before it reported its display")
            number += chunk
        os.close(read_end)
        env = dict(os.environ, DISPLAY=":" + number.decode().strip(), SDL_RENDER_DRIVER="software",
                   SDL_AUDIODRIVER="dummy")
        # Under the sanitizers (make sanitize) the leak check is off for these runs: SDL unloads
        # the X and D-Bus libraries it opened at quit, so what they keep for the process's life
        # shows as leaks that cannot be named or suppressed. The runner's own code is checked
        # for leaks by every other test.
        if "ASAN_OPTIONS" in env:
            env["ASAN_OPTIONS"] += ":detect_leaks=0"

        def x(*args):
            return subprocess.run(list(args), env=env, check=True, capture_output=True).stdout

        proc = subprocess.Popen([reelhost, "--package", package, "--data", data,
                                 "--screen", "%dx%d" % (WIDTH, HEIGHT), "--window",
                                 "--fps", "60", "--log", os.path.join(work, "run.log"),
                                 "--screenshot", shot, "--exec", script], env=env)
        wait_for("ready marker", lambda: read_file(os.path.join(data, "ready")), proc)
        window = x("xdotool", "search", "--sync", "--name", "^reelhost$").split()[0].decode()

        x("xdotool", "mousemove", "--window", window, str(CLICK[0]), str(CLICK[1]), "click", "1")
        marker = wait_for("click marker", lambda: read_file(os.path.join(data, "clicked")), proc)
        # The window's pixel (40, 200) from the top left is the engine's pixel centre from the
        # bottom left.
        expected = "click %.1f %.1f hit" % (CLICK[0] + 0.5, HEIGHT - CLICK[1] - 0.5)
        if marker != expected:
            fail("the handler saw %r, expected %r" % (marker, expected))

        ww, wh, window_rows = decode_xwd(x("xwd", "-silent", "-id", window))
        # One key at a time, each after the last has had frames to arrive, then the back key.
        x("xdotool", "key", "--delay", "50", "space", "Up", "a", "7", "Return", "Escape")
        try:
            rc = proc.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            fail("the back key did not end the run")
        if rc != 0:
            fail("reelhost exited with %d" % rc)

        with open(os.path.join(work, "run.log")) as f:
            log = f.read()
        if "window test: keys Space UpArrow A Alpha7 Return" not in log:
            fail("the keys did not arrive as engine keys:\n" + log)

        with open(shot, "rb") as f:
            fw, fh, frame_rows = decode_png(f.read())
        if (ww, wh) != (fw, fh) or (fw, fh) != (WIDTH, HEIGHT):
            fail("window %dx%d, frame %dx%d, expected %dx%d" % (ww, wh, fw, fh, WIDTH, HEIGHT))
        for y in range(fh):
            if window_rows[y] != frame_rows[y]:
                xs = next(i for i in range(0, fw * 3, 3)
                          if window_rows[y][i:i + 3] != frame_rows[y][i:i + 3])
                fail("window pixel (%d, %d) from the top is %s, the frame's is %s" %
                     (xs // 3, y, tuple(window_rows[y][xs:xs + 3]), tuple(frame_rows[y][xs:xs + 3])))
        # The button turned green on the click: the comparison saw the reacting frame.
        bx, by = CLICK[0] * 3, CLICK[1]
        r, g, b = frame_rows[by][bx:bx + 3]
        if not (g > 150 and r < 60 and b < 80):
            fail("the button is %s after the click, expected green" % (tuple(frame_rows[by][bx:bx + 3]),))
        # Closing the window ends a second run cleanly, status 0, with the quit calls made.
        # Regression: a window run without --screenshot wrote a screenshot to "" and exited 1.
        shutil.rmtree(data)
        os.makedirs(data)
        log_path = os.path.join(work, "close.log")
        proc = subprocess.Popen([reelhost, "--package", package, "--data", data,
                                 "--screen", "%dx%d" % (WIDTH, HEIGHT), "--window",
                                 "--log", log_path, "--exec", script], env=env)
        wait_for("ready marker", lambda: read_file(os.path.join(data, "ready")), proc)
        window = x("xdotool", "search", "--sync", "--name", "^reelhost$").split()[0].decode()
        close_window(number.decode().strip(), int(window))
        try:
            rc = proc.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            fail("closing the window did not end the run")
        with open(log_path) as f:
            log = f.read()
        if rc != 0 or "the window was closed" not in log:
            fail("after the window closed: status %d, log:\n%s" % (rc, log))
        prefs = read_file(os.path.join(data, "prefs.json")) or ""
        if "window.test.shown" not in prefs:
            fail("the stored settings were not flushed at quit: %r" % prefs)
        print("window test: click reached the script, the window matched the frame, "
              "closing it ended the run", flush=True)
    finally:
        if proc is not None and proc.poll() is None:
            proc.kill()
            proc.wait()
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
