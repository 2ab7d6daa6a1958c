#!/usr/bin/env python3
"""Drives the real Tarlo program under Xvfb with xdotool, as a user at a screen would.

  1. On a School demo tree with demo accounts: log in as MANAGER, reach the main window titled
     "TARLO 2011 - Brookfield Special School, DfE 9991234", open Help | Contents (the help viewer, though the
     program started in the tree's folder), open the File menu, exit by its Exit item.
  2. On a new tree (no accounts): create the first System manager, then leave at the login.
  3. On a School demo tree: log in as MANAGER, run as TARLO 2010 through Options | Set TARLO
     'effective year' (the title follows), and back to TARLO 2011.
  4. On a School demo tree: log in as MANAGER, open Data | TARLO assessment data, page to the next and
     the last pupil with PageDown and Ctrl+PageDown (the caption follows), go to the Additional data,
     Basic pupil data and Key Stage 4 tabs through the go-to list, close the window with Escape.
  5. On a School demo tree: Data | Advanced tasks | Add an item of evidence for a group of pupils: tick a
     pupil, choose a picture, save without an aspect (refused), tick all aspects, save; EVIDENCE.DBF holds
     the item under the next evidence number.
  6. On a School demo tree: Reports | Reports and graphs about individual pupils: choose the 'end of year'
     progress report, tick two pupils, preview it and save it as PDF through the preview's Save (pdftotext
     reads the report's title and both pupils back); then the per-pupil window's "Graphs and reports" pages,
     the 'end of year' page saved as PDF by its Save button (pdftotext reads its headings whole).
     Reports | Reports and graphs about groups of pupils: the 'End of Key Stage' target summary previewed and
     saved as PDF (pdftotext reads its heading); the ranking report, whose index file is gone afterwards.
     On an LA demo tree: the group report window with a school typed by number; Reports | Comparison
     of progress vs expectations asks for its scope first.
  7. On a School demo tree without MIS whose 2011 table is empty: Data | Advanced tasks | Roll data forward,
     the exclusive-use question and the introduction, the leavers browser, Next with none ticked, Yes; the new
     year's table then holds last year's pupils.
  8. On a School demo tree: System | Back up TARLO database files into a folder typed into the window, not
     there yet and made on Yes; the archive lists the tables. With the year's table emptied since, System | Restore from backup: Manual, the
     folder chosen by Browse, the backup selected, Restore and both questions; the table is back as backed up
     and the pupil window opens on it.
     (Area recovery:) a restore from backup killed (SIGKILL) after the seventh rename of its swap of files:
     the next start says before the login that it was undone, the backup's first table (replaced before the
     kill) is as before the restore, every table passes tarlo-dbf check and nothing is left in the data folder.
  9. On a School demo tree: File | Export assessment data | Export TARLO data files for transfer to a GUEST
     or CLASSROOM installation, into a typed folder; the encrypted archive holds no evidence or notes. On a
     GUEST tree with other pupils: File | Import TARLO data files transferred from MAIN installation,
     the folder chosen by Browse, the file, OK; the program ends for a restart, the table holds the school's.
 10. On a School demo tree in its collection window: File | Export assessment data | Export TARLO data for
     transfer to the TARLO LA Module, Yes to the LA's Data Team, every box answered; the Outbox holds the LA
     archive (13 encrypted tables) and the anonymised return (12), a table of the LA archive dumps without a
     password, and the export log holds "ANON" then "LA".

The steps stand in areas, each a ctest entry of its own (AREAS below): first_use (1-3),
pupil_window (4, 5), pupil_window_choices (the evidence report's choice of years from the per-pupil window,
the LA's school choice before it opens), reports (6), maintenance (7-9), import (the file viewers, the school's CSV pupil
import), pupil_imports (the CTF, SIMS .net and LA pupil readers), names (CTF and CSV imports of names in every
script, then a report of them to its preview), and, run only when named, recovery (the killed restore of 8), export (10 and
the results exports), group_reports, group_checks, pupil_edit, comparison, expected_levels, guidance,
graph_reports, level_graphs and assessment_import. `--only` takes step and area names, separated by commas or given again;
without it every area that is not run only when named runs. Screenshots of each step go to the --out folder. Exit status 0 when every step passed.

A step waits for what it expects (a window's caption, a file, a table's rows) rather than for a set time: after
each stroke, click and typed text, and before each screenshot, Screen.settle waits until the X server and
the programs on it are idle. Demo trees come from make_demo, which generates each kind once per build.

Usage: tarlo_e2e.py --tarlo PATH --mkdemo PATH --dbf PATH --out FOLDER [--demo-cache FOLDER] [--only AREA_OR_STEP[,...]]
"""

import argparse
import collections
import concurrent.futures
import csv
import ctypes
import ctypes.util
import decimal
import fcntl
import glob
import hashlib
import html
import xml.etree.ElementTree as ET
import io
import json
import math
import os
import re
import shutil
import signal
import struct
import subprocess
import urllib.parse
import sys
import tempfile
import time
import unicodedata
import zipfile
import zlib

MAIN_TITLE = "TARLO 2011 - Brookfield Special School, DfE 9991234"
OAKMERE_TITLE = "TARLO 2011 - Oakmere School, DfE 9997004"  # the demo school without an MIS
DEMO_PASSWORD = "tarlodemo"
TABLE_PASSWORD = "k#r#vbo"
ARCHIVE_PASSWORD = "k#r#vbo4817"
TIMEOUT = 90  # seconds; the machines of CI are often busy
SAVE_BUTTON = (315, 244)  # the Save button of a report page of the per-pupil window, in window pixels
DOUBLE_CLICK_GAP = 0.5  # seconds between two separate clicks
# The programs count as settled after SETTLE_SAMPLES samples in a row SETTLE_INTERVAL seconds apart show them
# idle; settling waits at most SETTLE_LIMIT seconds.
SETTLE_SAMPLES = 3
SETTLE_INTERVAL = 0.02
SETTLE_LIMIT = 3.0
POLL_INTERVAL = 0.1  # seconds between two looks at the windows or files waited for


class Failure(Exception):
    pass


# ---- screenshots: the root window's image, written as PNG

def png_bytes(width, height, rgb_rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in rgb_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


class ScreenImage:
    """The screen's pixels as the server gives them: `size` bytes a pixel, `bytes_per_line` a row, the red,
    green and blue bytes of a pixel at `offsets` within it."""

    def __init__(self, width, height, data, bytes_per_line, bits_per_pixel, byte_order, masks):
        if bits_per_pixel not in (24, 32):
            raise Failure(f"unexpected screen image ({bits_per_pixel} bits per pixel)")
        self.width, self.height, self.data, self.bytes_per_line = width, height, data, bytes_per_line
        self.size = bits_per_pixel // 8

        # Where each colour's byte lies in a pixel of the image's byte order (0: least significant first).
        def offset(mask):
            shift = (mask & -mask).bit_length() - 1
            return shift // 8 if byte_order == 0 else self.size - 1 - shift // 8
        self.offsets = tuple(offset(mask) for mask in masks)

    def at(self, x, y):
        base = y * self.bytes_per_line + x * self.size
        return tuple(self.data[base + o] for o in self.offsets)

    def rgb_rows(self):
        width, size = self.width, self.size
        r, g, b = self.offsets
        if self.bytes_per_line == width * size:
            # Rows without padding: each colour taken from the whole image at once.
            pixels = self.data[:width * self.height * size]
            rgb = bytearray(width * self.height * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = pixels[r::size], pixels[g::size], pixels[b::size]
            return [bytes(rgb[y * width * 3:(y + 1) * width * 3]) for y in range(self.height)]
        rows = []
        for y in range(self.height):
            line = self.data[y * self.bytes_per_line: y * self.bytes_per_line + width * size]
            rgb = bytearray(width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[r::size], line[g::size], line[b::size]
            rows.append(bytes(rgb))
        return rows

    def save_png(self, path):
        with open(path, "wb") as f:
            f.write(png_bytes(self.width, self.height, self.rgb_rows()))


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
                ("create_image", ctypes.c_void_p), ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


class WindowList:
    """The server's windows read through libX11 in this process: listing them once per poll costs a round trip
    or two instead of an xdotool run per window. It finds what `xdotool search --onlyvisible --pid` finds, in
    the same order (a window's children in stacking order, bottom first, then what lies below each of them), and
    names them as `xdotool getwindowname` does (_NET_WM_NAME, else WM_NAME)."""

    IS_VIEWABLE = 2
    ANY_PROPERTY_TYPE = 0

    def __init__(self, display):
        x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
        x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                         ctypes.c_long, ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        x.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # A window that closes between the listing and a question about it is an error reply; the default
        # handler would end this script.
        self._handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler(self._handler)
        self.x = x
        self.dpy = x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise Failure(f"cannot open the display {display}")
        self.root = x.XDefaultRootWindow(self.dpy)
        self.pid_atom = x.XInternAtom(self.dpy, b"_NET_WM_PID", 0)
        self.net_name_atom = x.XInternAtom(self.dpy, b"_NET_WM_NAME", 0)
        self.name_atom = x.XInternAtom(self.dpy, b"WM_NAME", 0)

    def close(self):
        if self.dpy:
            self.x.XCloseDisplay(self.dpy)
            self.dpy = None

    def _property(self, window, atom):
        kind, size, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if self.x.XGetWindowProperty(self.dpy, window, atom, 0, 1 << 20, 0, self.ANY_PROPERTY_TYPE,
                                     ctypes.byref(kind), ctypes.byref(size), ctypes.byref(count),
                                     ctypes.byref(after), ctypes.byref(data)) != 0 or not data.value:
            return None
        try:
            if size.value == 32:  # 32-bit items come as longs
                return list(ctypes.cast(data, ctypes.POINTER(ctypes.c_long))[:count.value])
            return ctypes.string_at(data, count.value * size.value // 8)
        finally:
            self.x.XFree(data)

    def _children(self, window):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                                 ctypes.byref(count)):
            return []
        try:
            return list(children[:count.value])
        finally:
            if children:
                self.x.XFree(children)

    def _matches(self, window, pid):
        attributes = XWindowAttributes()
        if not self.x.XGetWindowAttributes(self.dpy, window, ctypes.byref(attributes)) or \
                attributes.map_state != self.IS_VIEWABLE:
            return False
        owner = self._property(window, self.pid_atom)
        return isinstance(owner, list) and owner[:1] == [pid]

    def image(self, width, height):
        """The root window's pixels, as `xwd -root` reads them."""
        all_planes, z_pixmap = ctypes.c_ulong(-1).value, 2
        image = self.x.XGetImage(self.dpy, self.root, 0, 0, width, height, all_planes, z_pixmap)
        if not image:
            raise Failure("the screen's image could not be read")
        try:
            i = image.contents
            return ScreenImage(i.width, i.height, ctypes.string_at(i.data, i.bytes_per_line * i.height),
                               i.bytes_per_line, i.bits_per_pixel, i.byte_order, (i.red_mask, i.green_mask,
                                                                                  i.blue_mask))
        finally:
            image.contents.destroy_image(ctypes.cast(image, ctypes.c_void_p))

    def focus(self, window):
        """Gives the window the keyboard focus and waits until it has it, as `xdotool windowfocus --sync`."""
        revert_to_parent, current_time = 2, 0
        self.x.XSetInputFocus(self.dpy, window, revert_to_parent, current_time)
        self.x.XSync(self.dpy, 0)
        focused, revert = ctypes.c_ulong(), ctypes.c_int()
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline:
            self.x.XGetInputFocus(self.dpy, ctypes.byref(focused), ctypes.byref(revert))
            if focused.value == window:
                return True
            time.sleep(0.01)
        return False

    def name(self, window):
        for atom in (self.net_name_atom, self.name_atom):
            text = self._property(window, atom)
            if isinstance(text, bytes) and text:
                return text.decode("utf-8", errors="replace").strip()
        return ""

    def visible(self, pid, window=None, found=None):
        """The ids (as xdotool writes them) of the process's viewable windows."""
        found = [] if found is None else found
        children = self._children(self.root if window is None else window)
        found += [str(c) for c in children if self._matches(c, pid)]
        for child in children:
            self.visible(pid, child, found)
        return found


class Screen:
    """An Xvfb display of its own, and xdotool on it."""

    def __init__(self, out, width=1366, height=768):
        self.out = out
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
             "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            piece = os.read(read, 16)
            if not piece:
                break
            number += piece
        os.close(read)
        if not number.strip():
            self.server.kill()
            raise Failure("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        self.width, self.height = width, height
        self.shots = 0
        self.last_click = 0.0
        self.listing = WindowList(self.display)

    def close(self):
        self.listing.close()
        self.server.terminate()
        try:
            self.server.wait(10)
        except subprocess.TimeoutExpired:
            self.server.kill()

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env.pop("XAUTHORITY", None)
        return env

    def xdotool(self, *args, check=True):
        clicks = "click" in args
        if clicks:
            # Two clicks closer in time than the double-click interval (400 ms by default) would be one double
            # click where they hit the same place.
            time.sleep(max(0.0, self.last_click + DOUBLE_CLICK_GAP - time.monotonic()))
        done = subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True, timeout=60)
        if clicks:
            self.last_click = time.monotonic()
        if check and done.returncode != 0:
            raise Failure(f"xdotool {' '.join(args)}: {done.stderr.strip()}")
        return done.stdout.strip()

    @staticmethod
    def activity():
        """The processor time (in clock ticks) used so far by the processes this script started and theirs
        (the X server, the programs driven), and whether a thread of theirs runs, waits for a processor or
        waits for the disk."""
        ticks, busy = 0, False
        pending = [(os.getpid(), os.getpid())]
        first = True
        while pending:
            pid, tid = pending.pop()
            try:
                with open(f"/proc/{pid}/task/{tid}/children") as f:
                    children = [int(c) for c in f.read().split()]
            except OSError:
                continue
            if not first:
                try:
                    with open(f"/proc/{pid}/task/{tid}/stat") as f:
                        stat = f.read()
                except OSError:
                    continue
                fields = stat[stat.rindex(")") + 2:].split()
                busy = busy or fields[0] in ("R", "D")
                ticks += int(fields[11]) + int(fields[12])
            first = False
            for child in children:
                try:
                    pending += [(child, int(t)) for t in os.listdir(f"/proc/{child}/task")]
                except OSError:
                    pass
        return ticks, busy

    def settle(self, limit=SETTLE_LIMIT):
        """Waits until the X server and the programs on it have handled what they were sent and drawn the
        result: none of their threads runs or waits to, and they use no processor time, over several samples
        in a row. Returns False when they were still busy after `limit` seconds (a preview laying out
        pages)."""
        deadline = time.monotonic() + limit
        last, quiet = self.activity(), 0
        while quiet < SETTLE_SAMPLES:
            if time.monotonic() > deadline:
                return False
            time.sleep(SETTLE_INTERVAL)
            now = self.activity()
            quiet = quiet + 1 if not now[1] and now[0] == last[0] else 0
            last = now
        return True

    def shot(self, name):
        self.settle()
        self.shots += 1
        path = os.path.join(self.out, f"{self.shots:02d}-{name}.png")
        self.image().save_png(path)
        print(f"  screenshot {path}")
        return path

    def image(self):
        return self.listing.image(self.width, self.height)

    def windows(self, pid):
        """The visible windows of a process: (id, name) pairs."""
        return [(w, self.listing.name(int(w))) for w in self.listing.visible(pid)]

    def wait_for(self, pid, what, predicate, process=None, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if process is not None and process.poll() is not None:
                raise Failure(f"Tarlo ended (exit {process.returncode}) while waiting for {what}")
            for w, name in self.windows(pid):
                if predicate(w, name):
                    return w, name
            time.sleep(POLL_INTERVAL)
        self.shot("timed-out")
        raise Failure(f"timed out waiting for {what}; visible windows: {self.windows(pid)}")

    def quiet(self, pid, counts):
        """Whether the programs have settled with no window of `pid` up that `counts` (given id and name)
        counts: what a loop that answers a run's boxes waits for before it takes the run as finished."""
        return self.settle() and not [w for w, n in self.windows(pid) if counts(w, n)]

    def focus(self, window):
        # No window manager runs to activate windows: the focus is set directly. The program reads the
        # change before any key or click that follows, so nothing waits for it to act on it.
        self.listing.focus(int(window))

    def type(self, text):
        # xdotool types a character that the keyboard map lacks by binding it to a spare key for that
        # one stroke; a busy program that reads the map after the stroke gets nothing and drops the
        # character. Such characters go one at a time, each bound long enough to be read.
        for run in re.findall(r"[\x00-\x7f]+|[^\x00-\x7f]", text):
            if run.isascii():
                self.xdotool("type", "--delay", "12", run)
            else:
                self.xdotool("type", "--delay", "400", run)
                time.sleep(0.2)
        self.settle()

    def key(self, *keys):
        # Between strokes the program gets time to act on one (to open a menu that then takes the next);
        # after the last, settling waits for it.
        self.xdotool("key", "--delay", "60" if len(keys) > 1 else "12", *keys)
        self.settle()


def desktop_folders(home, video_player):
    """The user's XDG folders under `home`, as a desktop has them; with `video_player` the MIME
    database names a program for video (Tarlo warns at start-up where none does). Without it the
    system folders are replaced by a scratch one that holds only the MIME types, so that nothing
    installed on the machine names a player either."""
    config, data = os.path.join(home, ".config"), os.path.join(home, ".local", "share")
    os.makedirs(os.path.join(data, "applications"), exist_ok=True)
    os.makedirs(config, exist_ok=True)
    env = {"XDG_CONFIG_HOME": config, "XDG_DATA_HOME": data}
    if video_player:
        with open(os.path.join(data, "applications", "e2e-player.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Player\nExec=true %f\nMimeType=video/mp4;\n")
        with open(os.path.join(config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\nvideo/mp4=e2e-player.desktop;\n")
    else:
        system = os.path.join(home, "system-share")
        os.makedirs(system, exist_ok=True)
        if os.path.isdir("/usr/share/mime") and not os.path.exists(os.path.join(system, "mime")):
            os.symlink("/usr/share/mime", os.path.join(system, "mime"))
        os.makedirs(os.path.join(home, "system-config"), exist_ok=True)
        env.update({"XDG_DATA_DIRS": system, "XDG_CONFIG_DIRS": os.path.join(home, "system-config")})
    return env


class Tarlo:
    """The program started in a data tree's folder, with a private runtime folder of its own and a
    desktop that plays video unless `video_player` is False."""

    def __init__(self, screen, tarlo, tree, home, extra_env=None, video_player=True):
        env = screen.env()
        env.update(extra_env or {})
        runtime = os.path.join(home, "run")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env.update({"XDG_RUNTIME_DIR": runtime, "HOME": home, "XDG_CACHE_HOME": os.path.join(home, "cache"),
                    "QT_QPA_PLATFORM": "xcb"})
        env.update(desktop_folders(home, video_player))
        self.log = open(os.path.join(home, "tarlo.log"), "w")
        self.process = subprocess.Popen([tarlo], cwd=tree, env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.pid = self.process.pid

    def wait(self, timeout=TIMEOUT):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("Tarlo did not end")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def demo_cache(args):
    """The demo cache's folder for this build of tarlo-mkdemo; trees of earlier builds are removed."""
    made = os.stat(args.mkdemo)
    build = hashlib.sha256(repr((args.mkdemo, made.st_size, made.st_mtime_ns)).encode()).hexdigest()[:20]
    os.makedirs(args.demo_cache, exist_ok=True)
    with open(os.path.join(args.demo_cache, "lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        for name in os.listdir(args.demo_cache):
            if name not in (build, "lock"):
                shutil.rmtree(os.path.join(args.demo_cache, name), ignore_errors=True)
        os.makedirs(os.path.join(args.demo_cache, build), exist_ok=True)
    return os.path.join(args.demo_cache, build)


def make_demo(args, options):
    """A demo tree from tarlo-mkdemo with these options, its --out folder (and --import-files folder) among them.
    The generator writes the same files for the same options, so each set of options is generated once into
    the demo cache (--demo-cache, shared by the entries of one build, else this run's own) and copied from
    there, the files written anew as the generator would write them."""
    options = list(options)
    targets = {}
    for flag in ("--out", "--import-files"):
        if flag in options:
            at = options.index(flag) + 1
            targets[flag], options[at] = options[at], None
    cached = os.path.join(demo_cache(args), hashlib.sha256(repr(options).encode()).hexdigest()[:20])
    with open(cached + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)  # another entry may be making the same tree
        if not os.path.isdir(cached):
            partial = cached + ".partial"
            shutil.rmtree(partial, ignore_errors=True)
            os.makedirs(partial)
            command = [args.mkdemo] + [os.path.join(partial, options[i - 1].lstrip("-")) if o is None else o
                                       for i, o in enumerate(options)]
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
            os.rename(partial, cached)
    for flag, target in targets.items():
        shutil.copytree(os.path.join(cached, flag.lstrip("-")), target, copy_function=shutil.copy,
                        dirs_exist_ok=True)


def unnamed_dialog(screen, pid, process, what):
    """The login window: it has no caption bar; its title is the program's name. The splash (untitled,
    so the window system knows it by the program's file name) is never taken for it."""
    def is_login(w, name):
        if name != "TARLO":
            return False
        geometry = screen.xdotool("getwindowgeometry", w, check=False)
        m = re.search(r"Geometry: (\d+)x(\d+)", geometry)
        return bool(m) and int(m.group(1)) < 700 and int(m.group(2)) < 400
    return screen.wait_for(pid, what, is_login, process)


def log_in_as_manager(screen, login):
    screen.focus(login)
    screen.type("MANAGER")
    screen.key("Tab")
    screen.type(DEMO_PASSWORD)
    screen.key("Return")


def log_in_on_demo_tree(screen, tarlo, title=MAIN_TITLE):
    """The MANAGER's login on a demo tree; the main window (captioned `title`) once the first activation's
    windows are closed."""
    login, _ = unnamed_dialog(screen, tarlo.pid, tarlo.process, "the login window")
    log_in_as_manager(screen, login)
    main, _ = screen.wait_for(tarlo.pid, f'the main window "{title}"', lambda w, name: name == title,
                              tarlo.process)
    dismiss_first_activation(screen, tarlo, main)
    return main

def open_pupil_window(screen, tarlo, main, shot=None):
    """Data | TARLO assessment data, the menu's first item for a System manager: the per-pupil window and its
    caption."""
    screen.focus(main)
    screen.key("alt+d")
    if shot:
        screen.shot(shot)
    screen.key("Return")
    window, name = screen.wait_for(tarlo.pid, "the per-pupil window",
                                   lambda w, n: bool(re.match(r"(Maintain|View) Tarlo data for ", n or "")),
                                   tarlo.process)
    screen.settle()
    return window, name


def exit_by_file_menu(screen, tarlo, main):
    """File | Exit; the program must end with exit code 0."""
    screen.focus(main)
    screen.key("alt+f")
    screen.key("x")
    code = tarlo.wait()
    if code != 0:
        raise Failure(f"Tarlo ended with exit code {code}")


def dismiss_first_activation(screen, tarlo, main, shots=False):
    """First activation may ask or tell things (newsletter, updates, welcome): answer each with its
    cancel key and go on."""
    deadline = time.monotonic() + 20
    # They come one after another from one handler that runs once the main window is shown: when the
    # program has settled with none of them up, they are over.
    while time.monotonic() < deadline:
        others = [(w, n) for w, n in screen.windows(tarlo.pid) if w != main]
        if not others:
            if screen.quiet(tarlo.pid, lambda w, n: w != main):
                return
            continue
        w, name = others[-1]
        if name == "Error":
            screen.shot("first-activation-error")
            raise Failure("an error box came up after the login")
        if shots:
            screen.shot("first-activation-" + re.sub(r"[^A-Za-z0-9]+", "-", name or "dialog").strip("-")[:40])
            print(f"  closing {name!r}")
        screen.focus(w)
        screen.key("Escape")
    raise Failure(f"the first activation's windows kept coming: {screen.windows(tarlo.pid)}")


def open_la_main_window(screen, tarlo):
    """Logs in to an LA tree as the manager and waits for its main window, first activation's boxes
    closed: the window and its title."""
    login, _ = unnamed_dialog(screen, tarlo.pid, tarlo.process, "the login window")
    log_in_as_manager(screen, login)
    main, title = screen.wait_for(tarlo.pid, "the LA's main window", lambda w, name: name.startswith("LA Module for"),
                                  tarlo.process)
    dismiss_first_activation(screen, tarlo, main)
    return main, title


def open_help_contents(screen, tarlo, main):
    """Help | Contents, the menu's first item: the help viewer opens on the help file beside the program, though
    the program was started in the data tree's folder; then it is closed again."""
    screen.focus(main)
    screen.key("alt+h")
    screen.key("Return")
    viewer, name = screen.wait_for(tarlo.pid, "the help viewer",
                                   lambda w, n: w != main and n in ("TARLO Help", "Error", "Warning"), tarlo.process)
    screen.shot("help-contents")
    if name != "TARLO Help":
        raise Failure(f'Help | Contents showed "{name}" instead of the help viewer')
    screen.focus(viewer)
    screen.key("ctrl+w")
    gone(screen, tarlo, viewer, "the help viewer")
    print("  Help | Contents opened the help viewer")


def log_in_and_exit(screen, args, work):
    print("== demo tree with accounts: log in as MANAGER, open a menu, exit")
    tree = os.path.join(work, "school")
    make_demo(args, ["--out", tree, "--type", "school", "--users"])
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home1"))
    try:
        login, _ = unnamed_dialog(screen, tarlo.pid, tarlo.process, "the login window")
        screen.shot("login")
        log_in_as_manager(screen, login)

        main, _ = screen.wait_for(tarlo.pid, f'the main window "{MAIN_TITLE}"',
                                  lambda w, name: name == MAIN_TITLE, tarlo.process)
        dismiss_first_activation(screen, tarlo, main, shots=True)
        screen.shot("main-window")
        # No window manager runs here, so the available area is the whole screen.
        geometry = screen.xdotool("getwindowgeometry", main)
        place = re.search(r"Position: (-?\d+),(-?\d+)", geometry)
        size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
        if not place or not size or (int(place.group(1)), int(place.group(2)), int(size.group(1)),
                                     int(size.group(2))) != (0, 0, screen.width, screen.height):
            raise Failure(f"the main window does not fill the {screen.width}x{screen.height} screen: {geometry}")

        open_help_contents(screen, tarlo, main)

        screen.focus(main)
        screen.key("alt+f")
        screen.shot("file-menu")
        menus = [w for w, n in screen.windows(tarlo.pid) if w != main]
        if not menus:
            raise Failure("Alt+F opened no menu")
        screen.key("x")  # E&xit
        code = tarlo.wait()
        if code != 0:
            raise Failure(f"Tarlo ended with exit code {code}")
        print("  logged in, opened the File menu, exited")
    finally:
        tarlo.kill()


def video_player_warning(screen, args, work):
    print("== a desktop with no program that plays video: one warning as the main window is first shown")
    tree = os.path.join(work, "no-player")
    make_demo(args, ["--out", tree, "--type", "school", "--users"])
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-no-player"), video_player=False)
    try:
        login, _ = unnamed_dialog(screen, tarlo.pid, tarlo.process, "the login window")
        log_in_as_manager(screen, login)
        # The first show warns before the window gets its title; the first activation follows.
        warnings, main = 0, None
        deadline = time.monotonic() + TIMEOUT
        while main is None:
            if time.monotonic() > deadline or tarlo.process.poll() is not None:
                screen.shot("no-video-player-timed-out")
                raise Failure(f"the main window did not come up: {screen.windows(tarlo.pid)}")
            for w, name in screen.windows(tarlo.pid):
                if name == MAIN_TITLE:
                    main = w
                elif name == "Warning":
                    warnings += 1
                    screen.shot(f"no-video-player-warning-{warnings}")
                    screen.focus(w)
                    screen.key("Return")
                    gone(screen, tarlo, w, "the warning")
            time.sleep(POLL_INTERVAL)
        if warnings != 1:
            raise Failure(f"{warnings} warnings came up as the main window was shown, not the one about video")
        dismiss_first_activation(screen, tarlo, main)
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    print("  warned once that no program plays video; the other logins of this run have one")


def choose_effective_year(screen, tarlo, main, downs, title, shot, help_shot=None):
    """Options | Set TARLO 'effective year' (the menu's last item), `downs` entries down the list, OK. With
    `help_shot`, F1 in the dialog first: the help opens beside it, the dialog is still answered by keyboard
    while the help is open, and Escape then closes the help."""
    screen.focus(main)
    screen.key("alt+o")
    screen.key("Up", "Return")
    dialog, _ = screen.wait_for(tarlo.pid, "the year dialog", lambda w, name: name == "Select TARLO year",
                                tarlo.process)
    screen.focus(dialog)
    viewer = None
    if help_shot:
        screen.key("F1")
        viewer, _ = screen.wait_for(tarlo.pid, "the help for the year dialog", lambda w, name: name == "TARLO Help",
                                    tarlo.process)
        screen.shot(help_shot)
        screen.focus(dialog)
    for _ in range(downs):
        screen.key("Down")
    screen.shot(shot)
    screen.key("Return")  # OK
    screen.wait_for(tarlo.pid, f'the main window "{title}"', lambda w, name: name == title, tarlo.process)
    if viewer:
        screen.focus(viewer)
        screen.key("Escape")
        gone(screen, tarlo, viewer, "the help window")


def run_as_earlier_year(screen, args, work):
    print("== demo tree with accounts: run as TARLO 2010 and back")
    tree = os.path.join(work, "earlier")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--pupils", "30"])
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home3"))
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        earlier = MAIN_TITLE.replace("TARLO 2011", "TARLO 2010")
        choose_effective_year(screen, tarlo, main, 1, earlier, "year-dialog-2010", help_shot="year-dialog-help")
        screen.shot("running-as-2010")
        choose_effective_year(screen, tarlo, main, 0, MAIN_TITLE, "year-dialog-back")
        screen.shot("running-as-2011")
        exit_by_file_menu(screen, tarlo, main)
        print("  ran as TARLO 2010 and back")
    finally:
        tarlo.kill()


def browse_pupils(screen, args, work):
    print("== demo tree with accounts: Data | TARLO assessment data, page through the pupils, close")
    tree = os.path.join(work, "browse")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--pupils", "20"])
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home4"))
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        window, first = open_pupil_window(screen, tarlo, main, shot="data-menu")
        screen.shot("pupil-window")
        screen.focus(window)
        screen.key("Next")  # PageDown: the next pupil
        second, _ = screen.wait_for(tarlo.pid, "the next pupil's caption",
                                    lambda w, name: w == window and name != first, tarlo.process)
        screen.key("ctrl+Next")  # the last pupil
        screen.shot("pupil-window-last")
        open_additional_data(screen, tarlo, window)
        open_chart_pages(screen, tarlo, window)
        open_basic_and_key_stage_4(screen, tarlo, window)
        open_evidence_page(screen, args, tree, tarlo, window)
        screen.key("Escape")
        screen.wait_for(tarlo.pid, "the per-pupil window to close",
                        lambda w, name: w == main and window not in [x for x, _ in screen.windows(tarlo.pid)],
                        tarlo.process)
        exit_by_file_menu(screen, tarlo, main)
        print(f"  opened {first!r}, paged to another pupil, closed it")
    finally:
        tarlo.kill()


def pupil_window_keys(screen, args, work):
    print("== demo tree with accounts: the per-pupil window by keyboard: Tab from the pupil list reaches the tool "
          "bar, a level typed and saved with Ctrl+S (the year table read back), Escape then closes without a "
          "question; Tab to Close and Space closes it")
    tree = os.path.join(work, "keys")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--pupils", "20"])
    year_table = os.path.join(tree, "Data", "PPD", "2011.dbf")
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-keys"))
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        window, caption = open_pupil_window(screen, tarlo, main)
        screen.focus(window)
        # From the pupil list (it has the focus): Data and evidence, Graphs and reports, the Go-to box, Close.
        screen.key("Tab")
        screen.shot("pupil-window-tab-to-tool-bar")
        screen.key("Tab", "Tab", "Tab")
        screen.shot("pupil-window-tab-to-close")
        # A level into the pupil's Reading result, saved by Ctrl+S while the box keeps the focus.
        shown = re.sub(r"^Maintain Tarlo data for ", "", caption)
        pupils = table_rows(args, os.path.join(tree, "Data", "PPD", "Pupils.dbf"))
        named = [p["PUPIL_ID"].strip() for p in pupils if p["SURNAME"].strip() and
                 shown.upper().startswith(f"{p['FORENAME'].strip()} {p['SURNAME'].strip()},".upper())]
        if len(named) != 1:
            raise Failure(f"the caption {caption!r} names {len(named)} pupils of Pupils.dbf")
        codes = {r["PLEVEL"].strip(): r["PKEY"].strip() for r in table_rows(args, level_table(tree))}
        was = [r["READING"].strip() for r in table_rows(args, year_table) if r["PUPIL_ID"].strip() == named[0]]
        level = "1a" if not was or not was[0] or float(was[0]) != float(codes["1a"]) else "2c"
        click_at(screen, window, *READING_RESULT_AT)
        screen.type(level)
        screen.key("ctrl+s")
        screen.shot("pupil-window-saved-by-ctrl-s")
        stored = [r["READING"].strip() for r in table_rows(args, year_table) if r["PUPIL_ID"].strip() == named[0]]
        if len(stored) != 1 or not stored[0] or float(stored[0]) != float(codes[level]):
            raise Failure(f"Ctrl+S did not store {level} ({codes[level]}) as the pupil's Reading: {stored}")
        # Nothing is left unsaved: Escape closes the window without asking.
        screen.key("Escape")
        gone(screen, tarlo, window, "the per-pupil window")
        asked = [n for _, n in screen.windows(tarlo.pid) if n == "Confirm"]
        if asked:
            raise Failure("Escape asked about unsaved changes after Ctrl+S had saved them")
        window, _ = open_pupil_window(screen, tarlo, main)
        screen.focus(window)
        screen.key("Tab", "Tab", "Tab", "Tab", "space")
        gone(screen, tarlo, window, "the per-pupil window, closed by Space on its Close button")
        exit_by_file_menu(screen, tarlo, main)
        print(f"  {level} saved by Ctrl+S for {shown!r}; Escape and Close (reached by Tab) closed the window")
    finally:
        tarlo.kill()


# The evidence page's tool bar (Add ... Print, Save) and the year tabs, in per-pupil window pixels.
EVIDENCE_ADD_BUTTON = (272, 272)
EVIDENCE_SAVE_BUTTON = (520, 272)


def click_in_window(screen, window, point):
    screen.xdotool("mousemove", "--window", window, str(point[0]), str(point[1]), "click", "1")
    screen.settle()


def add_evidence_on_page(screen, tarlo, window, picture, shot):
    """The evidence page's Add: the file chosen by its path, every aspect ticked, Save and Close."""
    click_in_window(screen, window, EVIDENCE_ADD_BUTTON)
    chooser, _ = screen.wait_for(tarlo.pid, "the evidence file choice",
                                 lambda w, n: n.startswith("Select file to add as assessment evidence for "),
                                 tarlo.process)
    screen.focus(chooser)
    screen.type(picture)
    screen.key("Return")
    form, caption = screen.wait_for(tarlo.pid, "the evidence dialog",
                                    lambda w, n: n.startswith("Add an item of supporting evidence for "),
                                    tarlo.process)
    screen.settle()
    click_at(screen, form, 0.565, 0.15)  # Set: all subjects
    screen.shot(shot)
    click_at(screen, form, 0.07, 0.045)  # Save and Close
    gone(screen, tarlo, form, "the evidence dialog")
    return caption


def save_evidence_report(screen, tarlo, window, tree, all_years, shot, name=None):
    """The evidence page's Save: its dialog answered with the page's year or all years, then the save dialog's
    proposal taken (or `name` typed in "Saved reports"); the text pdftotext reads from the PDF written."""
    folder = os.path.join(tree, "Saved reports")
    before = set(os.listdir(folder)) if os.path.isdir(folder) else set()
    click_in_window(screen, window, EVIDENCE_SAVE_BUTTON)
    dialog, _ = screen.wait_for(tarlo.pid, "the evidence report's choice",
                                lambda w, n: n == "Set options for saving Evidence...", tarlo.process)
    screen.settle()
    if all_years:
        click_at(screen, dialog, 0.35, 0.56)  # Report Evidence for all years
    screen.shot(shot)
    screen.focus(dialog)
    screen.key("Return")  # Report
    gone(screen, tarlo, dialog, "the evidence report's choice")
    save, _ = screen.wait_for(tarlo.pid, "the save dialog",
                              lambda w, n: w != window and n not in ("", MAIN_TITLE) and
                              not n.startswith(("Maintain Tarlo data", "View Tarlo data")), tarlo.process)
    screen.focus(save)
    if name:
        screen.key("ctrl+a")
        screen.type(os.path.join(folder, name))
    screen.shot(shot + "-save")
    screen.key("Return")
    gone(screen, tarlo, save, "the save dialog")
    deadline = time.monotonic() + TIMEOUT
    while True:
        made = [f for f in (set(os.listdir(folder)) if os.path.isdir(folder) else set()) - before
                if f.lower().endswith(".pdf")]
        if made:
            break
        if time.monotonic() > deadline:
            raise Failure('no PDF appeared in "Saved reports"')
        time.sleep(POLL_INTERVAL)
    screen.settle()
    path = os.path.join(folder, made[0])
    done = subprocess.run(["pdftotext", "-raw", path, "-"], capture_output=True, text=True)
    if done.returncode != 0:
        raise Failure(f"pdftotext cannot read {path}: {done.stderr.strip()}")
    return done.stdout


def page_to_pupil_of_2010(screen, args, tree, tarlo, window):
    """Pages from the first pupil to one who has a row in 2010.dbf and whose name and class no other pupil shares
    (the demo's names repeat, so that the caption alone would not tell two apart); their name."""
    folder = os.path.join(tree, "Data", "PPD")
    in_2010 = {r["PUPIL_ID"].strip() for r in table_rows(args, os.path.join(folder, "2010.dbf"))}
    current = table_rows(args, os.path.join(folder, "2011.dbf"))
    key = lambda r: (r["FORENAME"].strip(), r["SURNAME"].strip(), r["CLASS"].strip())
    shared = collections.Counter(key(r) for r in current)
    targets = [key(r) for r in current if r["PUPIL_ID"].strip() in in_2010 and shared[key(r)] == 1]
    if not targets:
        raise Failure("no pupil of the demo tree has a 2010 row and a name and class of their own")
    forename, surname, school_class = targets[0]
    screen.focus(window)
    screen.key("ctrl+Prior")  # the first pupil
    for _ in range(len(current) + 1):
        screen.settle()
        caption = dict(screen.windows(tarlo.pid)).get(window, "")
        if f" for {forename} {surname}," in caption and caption.endswith(f", Class {school_class}"):
            return forename, surname
        screen.key("Next")
    raise Failure(f"paging never reached {forename} {surname} of class {school_class}")


def evidence_report_years(screen, args, work):
    print("== demo tree with accounts, its pupils named in Greek, Polish and Turkish: in the per-pupil window an "
          "item of evidence added on the evidence pages of 2010/2011 and 2009/2010 each; the page's Save for the "
          "year and for all years, each PDF read back")
    require_tools("pdftotext")
    tree = os.path.join(work, "evidence-report")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--pupils", "20", "--names", names_file(args)])
    pictures = {}
    for summary, rgb in (("Harvest festival", (200, 140, 40)), ("Pancake day", (230, 200, 120))):
        pictures[summary] = os.path.join(work, summary + ".png")
        with open(pictures[summary], "wb") as f:
            f.write(png_bytes(64, 48, [bytes(rgb * 64)] * 48))
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-evidence-report"))
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        window, _ = open_pupil_window(screen, tarlo, main)
        forename, surname = page_to_pupil_of_2010(screen, args, tree, tarlo, window)
        go_to(screen, window, "Multi-media evidence 2010")
        added = [add_evidence_on_page(screen, tarlo, window, pictures["Harvest festival"], "evidence-report-2011-item")]
        go_to(screen, window, "Multi-media evidence 2009")
        added.append(add_evidence_on_page(screen, tarlo, window, pictures["Pancake day"], "evidence-report-2010-item"))
        screen.shot("evidence-report-2010-page")
        year_text = save_evidence_report(screen, tarlo, window, tree, False, "evidence-report-choice-2010")
        all_text = save_evidence_report(screen, tarlo, window, tree, True, "evidence-report-choice-all",
                                        "Evidence of all years.pdf")
        screen.focus(window)
        screen.key("Escape")
        gone(screen, tarlo, window, "the per-pupil window")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    if added != [f"Add an item of supporting evidence for {y} for {forename} {surname}" for y in ("2010/2011",
                                                                                              "2009/2010")]:
        raise Failure(f"the evidence dialogs read {added}")
    # The report of the page's year holds that year's item only, under no year heading; the report of all years
    # holds both items, each under its year's heading, earliest first.
    year_flat, all_flat = " ".join(year_text.split()), " ".join(all_text.split())
    if ("Individual Pupil Evidence Report for 2010 for " not in year_flat or "Pancake day" not in year_flat
            or "Harvest festival" in year_flat or "Year 2010" in year_flat):
        raise Failure(f"the report of 2010 reads: {year_flat[:1500]}")
    if ("Individual Pupil Evidence Report for all years for " not in all_flat
            or not re.search(r"Year 2010 .*Pancake day.* Year 2011 .*Harvest festival", all_flat)):
        raise Failure(f"the report of all years reads: {all_flat[:2500]}")
    # The title names the pupil whole, however long the names (set smaller, never cut at the page's edge).
    for what, flat in (("2010", year_flat), ("all years", all_flat)):
        if f"for {forename} {surname}" not in flat:
            raise Failure(f"the report of {what} does not name {forename} {surname} whole: {flat[:600]}")
    print(f"  {forename} {surname}: the report of 2010 holds its item only; the report of all years holds "
          "both under 2010 and 2011")


def la_pupil_window_school(screen, args, work):
    print("== LA demo tree, its pupils named in Greek, Polish and Turkish: Data | TARLO assessment data asks for "
          "the school first; Cancel opens nothing, a school's number opens the window on that school's pupils")
    tree = os.path.join(work, "la-pupil-window")
    make_demo(args, ["--out", tree, "--type", "la", "--users", "--pupils", "30", "--names", names_file(args)])
    folder = os.path.join(tree, "Data", "PPD")
    current = table_rows(args, os.path.join(folder, "2011.dbf"))
    schools = sorted({r["SCHOOL_NUM"].strip() for r in current})
    if len(schools) < 2:
        raise Failure(f"the LA demo tree holds pupils of {schools} only")
    # The last school, not the one the list starts on, so that the choice is what decides.
    school = schools[-1]
    names = {r["SCHOOL_NUM"].strip(): r["NAME"].strip()
             for r in table_rows(args, os.path.join(tree, "Data", "LKP", "Schools.dbf"))}
    caption = "Select school for which to show TARLO assessment data"
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-la-pupil-window"))
    try:
        main, _ = open_la_main_window(screen, tarlo)

        def ask_school(shot=None):
            # The LA's Data menu starts with the basic pupil data; TARLO assessment data is its second item.
            screen.focus(main)
            screen.key("alt+d")
            screen.key("Down")
            if shot:
                screen.shot(shot)
            screen.key("Return")
            return screen.wait_for(tarlo.pid, f'the school choice "{caption}"', lambda w, n: n == caption,
                                   tarlo.process)[0]

        dialog = ask_school("la-data-menu")
        screen.shot("la-pupil-window-school-choice")
        screen.focus(dialog)
        screen.key("Escape")  # Cancel
        gone(screen, tarlo, dialog, "the school choice")
        if not screen.quiet(tarlo.pid, lambda w, n: w != main):
            raise Failure(f"Cancel left windows open: {screen.windows(tarlo.pid)}")
        screen.shot("la-pupil-window-cancelled")

        dialog = ask_school()
        screen.focus(dialog)
        screen.key("ctrl+a")
        screen.type(school)
        screen.shot("la-pupil-window-school-typed")
        screen.key("Return")  # OK
        window, title = screen.wait_for(tarlo.pid, "the per-pupil window",
                                        lambda w, n: bool(re.match(r"(Maintain|View) Tarlo data for ", n or "")),
                                        tarlo.process)
        screen.settle()
        screen.shot("la-pupil-window")
        expected = f"data for DfE {school}, {names.get(school, '')}"
        if not title.endswith(expected):
            raise Failure(f"the per-pupil window reads {title!r}, not {expected!r}")
        screen.focus(window)
        screen.key("Escape")
        gone(screen, tarlo, window, "the per-pupil window")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    print(f"  Cancel opened nothing; DfE {school} opened {title!r}")


# The go-to list of the per-pupil window's tool bar spans about 677 to 886 pixels from the window's left while
# "Graphs and reports" is shown (as it is for a System manager); its middle is clicked.
GO_TO_LIST_X = 781


def go_to(screen, window, typed):
    """Opens the per-pupil window's go-to list, types the start of an entry and takes it."""
    screen.xdotool("mousemove", "--window", window, str(GO_TO_LIST_X), "19", "click", "1")
    screen.settle()
    screen.type(typed)
    screen.key("Return")


def open_additional_data(screen, tarlo, window):
    """The go-to list leads to the "Additional data" tab; its notes tool bar's Add opens the note editor."""
    go_to(screen, window, "Ad")
    screen.shot("pupil-window-additional-data")
    # The notes tool bar's first button, "Add", sits at the top left of the tab's frame, right of the pupil list.
    screen.xdotool("mousemove", "--window", window, "282", "277", "click", "1")
    editor, name = screen.wait_for(tarlo.pid, "the note editor",
                                   lambda w, name: (name or "").startswith("Add note for "), tarlo.process)
    screen.shot("note-editor")
    screen.key("Escape")
    screen.wait_for(tarlo.pid, "the note editor to close",
                    lambda w, name: editor not in [x for x, _ in screen.windows(tarlo.pid)], tarlo.process)
    screen.focus(window)
    print(f"  opened the Additional data tab and {name!r}")


def open_chart_pages(screen, tarlo, window):
    """The go-to list leads to the chart pages; each draws for the pupil on screen."""
    for caption, shot in (("Current data graph", "pupil-window-current-data-graph"),
                          ("Progress by aspect graph", "pupil-window-progress-by-aspect"),
                          ("Progress vs. percentiles", "pupil-window-percentiles")):
        go_to(screen, window, caption)
        screen.shot(shot)
        if window not in [x for x, _ in screen.windows(tarlo.pid)]:
            raise Failure(f"the per-pupil window went away on {caption!r}")
    screen.focus(window)
    print("  showed the current data, progress by aspect and percentile graphs")


def open_basic_and_key_stage_4(screen, tarlo, window):
    """The go-to list leads to the "Basic pupil data" and "Key Stage 4" tabs; the window stays up and unchanged."""
    for typed, shot in (("Ba", "pupil-window-basic-data"), ("Ke", "pupil-window-key-stage-4")):
        go_to(screen, window, typed)
        screen.shot(shot)
        if window not in [w for w, _ in screen.windows(tarlo.pid)]:
            raise Failure(f"the per-pupil window went away on the {shot} step")
    screen.focus(window)
    print("  opened the Basic pupil data and Key Stage 4 tabs")
def open_evidence_page(screen, args, tree, tarlo, window):
    """A pupil who has evidence in a School demo tree, found by paging from the first; the go-to list leads to
    the current year's evidence page."""
    folder = os.path.join(tree, "Data", "PPD")
    with_evidence = {row["PUPIL_ID"].strip() for row in table_rows(args, os.path.join(folder, "EVIDENCE.DBF"))}
    names = {f'{row["FORENAME"].strip()} {row["SURNAME"].strip()},' for row in
             table_rows(args, os.path.join(folder, "Pupils.dbf")) if row["PUPIL_ID"].strip() in with_evidence}
    if not names:
        raise Failure("the demo tree has no evidence")
    screen.key("ctrl+Prior")  # the first pupil
    for _ in range(40):
        caption = dict(screen.windows(tarlo.pid)).get(window, "")
        if any(f" for {name}" in caption for name in names):
            break
        screen.key("Next")
        screen.wait_for(tarlo.pid, "the next pupil's caption", lambda w, n: w == window and n != caption,
                        tarlo.process)
    else:
        raise Failure(f"paging never reached a pupil with evidence ({sorted(names)})")
    go_to(screen, window, "Multi-media evidence")
    screen.shot("pupil-window-evidence")
    if window not in [x for x, _ in screen.windows(tarlo.pid)]:
        raise Failure("the per-pupil window went away on its evidence page")
    screen.focus(window)
    print(f"  showed the evidence page of {caption!r}")


def select_pupils(screen, args, work):
    print("== demo tree with accounts: Data | Setup | Select pupils for TARLO assessment, cancel")
    tree = os.path.join(work, "select")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--pupils", "30"])
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home5"))
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        screen.focus(main)
        screen.key("alt+d")
        screen.key("e")
        screen.key("s")
        title = "Select pupils for TARLO assessment"
        browser, _ = screen.wait_for(tarlo.pid, f'the browser "{title}"', lambda w, name: name == title,
                                     tarlo.process)
        screen.shot("browser-select")
        screen.focus(browser)
        screen.key("Escape")  # Cancel: nothing changes
        deadline = time.monotonic() + 10
        while any(n == title for _, n in screen.windows(tarlo.pid)):
            if time.monotonic() > deadline:
                raise Failure("Escape did not close the browser")
            time.sleep(POLL_INTERVAL)
        exit_by_file_menu(screen, tarlo, main)
        print("  opened the pupil browser and cancelled it")
    finally:
        tarlo.kill()


def geometry(screen, window):
    text = screen.xdotool("getwindowgeometry", window)
    place = re.search(r"Position: (-?\d+),(-?\d+)", text)
    size = re.search(r"Geometry: (\d+)x(\d+)", text)
    return int(place.group(1)), int(place.group(2)), int(size.group(1)), int(size.group(2))


def click_at(screen, window, fx, fy, double=False):
    """Clicks at a fraction of the window's width and height."""
    x, y, w, h = geometry(screen, window)
    screen.xdotool("mousemove", "--sync", str(x + int(w * fx)), str(y + int(h * fy)))
    screen.settle()
    screen.xdotool("click", "--repeat", "2" if double else "1", "--delay", "80", "1")
    screen.settle()


def add_evidence(screen, args, work):
    print("== demo tree with accounts: Data | Advanced tasks | Add an item of evidence for a group of pupils")
    tree = os.path.join(work, "evidence")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--pupils", "20"])
    picture = os.path.join(work, "Farm trip.png")
    with open(picture, "wb") as f:
        f.write(png_bytes(64, 48, [bytes([40, 160, 60] * 64)] * 48))
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home6"))
    title = "Select pupils for whom to add the same item of evidence"
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        browser = None
        # The item's place in Advanced tasks depends on which items before it are shown. It asks
        # first whether other users are out of TARLO.
        for downs in (2, 1, 3):
            screen.focus(main)
            screen.key("alt+d")
            screen.key("a")
            screen.key(*(["Down"] * downs))
            screen.key("Return")
            w, name = screen.wait_for(tarlo.pid, "a window from Advanced tasks", lambda w, n: w != main, tarlo.process)
            if name == "Confirm":
                screen.shot("evidence-exclusive-use")
                screen.focus(w)
                screen.key("Return")  # Yes
                w, name = screen.wait_for(tarlo.pid, "the window after the question",
                                          lambda x, n: x != main and x != w, tarlo.process)
            if name == title:
                browser = w
                break
            print(f"  item {downs} opened {name!r}")
            screen.focus(w)
            screen.key("Escape")
        if browser is None:
            raise Failure("Advanced tasks has no item that opens the evidence browser")
        screen.settle()
        click_at(screen, browser, 0.25, 0.45, double=True)  # a pupil's row: ticked
        screen.shot("evidence-browser")
        screen.focus(browser)
        screen.key("Return")  # Next
        chooser, _ = screen.wait_for(tarlo.pid, "the evidence file choice",
                                     lambda w, n: n.startswith("Select file to add as assessment evidence for "),
                                     tarlo.process)
        screen.focus(chooser)
        screen.type(picture)
        screen.key("Return")
        form, _ = screen.wait_for(tarlo.pid, "the evidence dialog",
                                  lambda w, n: n == "Add this item of supporting evidence for each selected pupil",
                                  tarlo.process)
        screen.shot("evidence-dialog")
        click_at(screen, form, 0.07, 0.045)  # Save and Close, nothing ticked
        error, _ = screen.wait_for(tarlo.pid, "the no-aspect error", lambda w, n: n == "Error", tarlo.process)
        screen.shot("evidence-no-aspect")
        screen.focus(error)
        screen.key("Return")
        click_at(screen, form, 0.565, 0.15)  # Set: all subjects
        screen.shot("evidence-all-ticked")
        click_at(screen, form, 0.07, 0.045)  # Save and Close
        done, _ = screen.wait_for(tarlo.pid, "the success message", lambda w, n: n == "Information", tarlo.process)
        screen.shot("evidence-added")
        screen.focus(done)
        screen.key("Return")
        deadline = time.monotonic() + 20
        while any(n == title for _, n in screen.windows(tarlo.pid)):
            if time.monotonic() > deadline:
                raise Failure("the evidence browser did not close")
            time.sleep(POLL_INTERVAL)
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    path = os.path.join(tree, "Data", "PPD", "EVIDENCE.DBF")
    dump = subprocess.run([args.dbf, "dump", path, "--password", TABLE_PASSWORD], capture_output=True, text=True,
                          check=True)
    rows = [r for r in csv.DictReader(io.StringIO(dump.stdout)) if r["SUMMARY"].strip() == "Farm trip"]
    if len(rows) != 1 or rows[0]["FILENAME"].strip() != "9991234_7.jpg" or rows[0]["ATTENTION"].strip() != "T":
        raise Failure(f"EVIDENCE.DBF holds {rows}")
    if not os.path.exists(os.path.join(tree, "Evidence", "9991234_7.jpg")) or \
            not os.path.exists(os.path.join(tree, "Thumbnails", "9991234_7.bmp")):
        raise Failure("the stored picture or its thumbnail is missing")
    print("  added one picture for a ticked pupil as 9991234_7.jpg")


def expected_levels(screen, args, work):
    print("== demo tree with accounts, its pupils named in Greek, Polish and Turkish: Data | Advanced tasks | "
          "Generate expected outcome levels, as ADMIN; the log saved as PDF and as Excel")
    tree = os.path.join(work, "expected")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--pupils", "20", "--names", names_file(args)])
    history = os.path.join(tree, "Data", "AUD", "History_2011.dbf")
    backups = os.path.join(tree, "Backups")

    def generated_rows():
        return sum(1 for r in table_rows(args, history) if r["METHOD_ID"].strip() == "2")  # AUD_AutoTargets

    rows_before = generated_rows()
    archives_before = set(os.listdir(backups)) if os.path.isdir(backups) else set()
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-expected"))
    title = "Select pupils for generation of expected outcome levels"
    pdf = os.path.join(work, "expected-levels-log.pdf")
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        browser = None
        # Its place in Advanced tasks depends on which items before it are shown. It asks whether other
        # users are out of TARLO, then for the confirmation of what generation means.
        for downs in (1, 0, 2):
            screen.focus(main)
            screen.key("alt+d")
            screen.key("a")
            screen.key(*(["Down"] * downs))
            screen.key("Return")
            w, name = screen.wait_for(tarlo.pid, "a window from Advanced tasks", lambda w, n: w != main, tarlo.process)
            questions = 0
            while name == "Confirm" and questions < 2:
                questions += 1
                screen.shot(f"expected-levels-question-{questions}")
                screen.focus(w)
                screen.key("Return")  # Yes
                gone(screen, tarlo, w, "the question")
                w, name = screen.wait_for(tarlo.pid, "the window after the question", lambda x, n: x != main,
                                          tarlo.process, timeout=60)
            if name == title:
                browser = w
                break
            print(f"  item {downs} opened {name!r}")
            screen.focus(w)
            screen.key("Escape")
        if browser is None:
            raise Failure("Advanced tasks has no item that opens the expected-levels browser")
        screen.settle()
        click_at(screen, browser, 0.257, 0.915)  # Select all pupils: each of the three names is among them
        screen.shot("expected-levels-browser")
        screen.focus(browser)
        screen.key("Return")  # Next
        options = "Set options for generation of expected levels"
        dialog, _ = screen.wait_for(tarlo.pid, f'the dialog "{options}"', lambda w, n: n == options, tarlo.process)
        screen.shot("expected-levels-options")
        screen.focus(dialog)
        screen.key("Return")  # Next
        done = "Generation of expected outcome levels complete..."
        summary, _ = screen.wait_for(tarlo.pid, f'the summary "{done}"', lambda w, n: n == done, tarlo.process)
        screen.shot("expected-levels-summary")
        screen.focus(summary)
        screen.key("alt+v")  # View detailed log report
        known = {main, browser, summary}
        preview, _ = screen.wait_for(tarlo.pid, "the log report's preview",
                                     lambda w, n: w not in known and n not in ("", title, done), tarlo.process)
        screen.shot("expected-levels-log-preview")
        text = save_preview_as_pdf(screen, tarlo, preview, pdf)
        # The log's table: a pupil's line ("name  (Basis need: ..., NC Year: ...)") over a row per aspect with
        # the level set or why not, for each summer.
        if "Summer 2011: expected" not in text or "Summer 2011: not set because" not in text or \
                not re.search(r"\(Basis need: [^,]*, NC Year: [^)]*\)", text) or \
                not re.search(r"^\s*READING\s+\S", text, re.M):
            raise Failure(f"the saved log is not the table of levels: {text[:600]!r}")
        # The pupils' lines name them whole; so does the Excel copy of the log.
        shutil.copy(pdf, os.path.join(args.out, "expected-levels-log.pdf"))  # kept to be looked at
        least = len(NAMES_GREEK_POLISH_TURKISH)
        check_full_width_names(pdf_raw_text(pdf), "the saved log", least)
        workbook = os.path.join(args.out, "expected-levels-log.xlsx")
        if os.path.exists(workbook):
            os.remove(workbook)
        save_preview_as_pdf(screen, tarlo, preview, workbook, file_type=4)
        check_full_width_names("\n".join(xlsx_texts(workbook)), "the log's workbook", least)
        screen.focus(preview)
        screen.key("Escape")
        gone(screen, tarlo, preview, "the preview")
        screen.focus(summary)
        screen.key("alt+c")  # Close: the browser closes with it
        gone(screen, tarlo, summary, "the summary")
        gone(screen, tarlo, browser, "the browser")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    added = generated_rows() - rows_before
    if added <= 0:
        raise Failure("History_2011.dbf has no new AUD_AutoTargets row")
    archives = set(os.listdir(backups)) - archives_before
    if not archives:
        raise Failure("no restore point was made in Backups")
    print(f"  levels logged and saved as PDF; {added} History rows; restore point {sorted(archives)[0]}")


def open_pupil_reports_browser(screen, tarlo, main, title="Reports and graphs about individual pupils"):
    """Reports | Reports and graphs about individual pupils, the menu's first item: the pupil browser in its
    report mode."""
    screen.focus(main)
    screen.key("alt+r")
    screen.key("Return")
    browser, _ = screen.wait_for(tarlo.pid, f'the browser "{title}"', lambda w, name: name == title, tarlo.process)
    screen.settle()
    return browser


def target_report(screen, args, work):
    print("== demo tree with accounts: Reports | Reports and graphs about individual pupils, target vs actual")
    tree = os.path.join(work, "target-report")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--pupils", "20"])
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-target"))
    report = "TARLO target vs actual report"
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        browser = open_pupil_reports_browser(screen, tarlo, main)
        click_at(screen, browser, 0.498, 0.237)  # the report list: three reports on
        screen.key("Down", "Down", "Down")
        screen.key("Return")
        click_at(screen, browser, 0.25, 0.515, double=True)  # a pupil ticked
        screen.shot("target-report-browser")
        screen.focus(browser)
        screen.key("Return")  # Report
        preview, _ = screen.wait_for(tarlo.pid, f'the preview "{report}"', lambda w, name: name == report,
                                     tarlo.process)
        screen.shot("target-report-preview")
        text = save_preview_as_pdf(screen, tarlo, preview, os.path.join(work, "target-vs-actual.pdf"))
        for expected in ("TARLO target vs actual progress report for ", "Key to colour coding:"):
            if expected not in text:
                raise Failure(f"the saved report lacks {expected!r}: {text[:800]!r}")
        screen.focus(preview)
        screen.key("Escape")
        gone(screen, tarlo, preview, "the preview")
        screen.focus(browser)
        screen.key("Escape")
        gone(screen, tarlo, browser, "the browser")
        exit_by_file_menu(screen, tarlo, main)
        print("  previewed the target vs actual report and saved it as PDF")
    finally:
        tarlo.kill()


def progress_reports(screen, args, work):
    print("== demo tree with accounts: Reports | Reports and graphs about individual pupils, the progress pages")
    tree = os.path.join(work, "reports")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--pupils", "20"])
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home7"))
    report = "TARLO 'end of year' progress report"
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        browser = open_pupil_reports_browser(screen, tarlo, main)
        click_at(screen, browser, 0.498, 0.237)  # the report list: the next report
        screen.key("Down")
        screen.key("Return")
        click_at(screen, browser, 0.25, 0.515, double=True)  # two pupils ticked
        click_at(screen, browser, 0.25, 0.579, double=True)
        screen.shot("report-browser")
        screen.focus(browser)
        screen.key("Return")  # Report
        preview, _ = screen.wait_for(tarlo.pid, f'the preview "{report}"', lambda w, name: name == report,
                                     tarlo.process)
        screen.shot("progress-report-preview")
        text = save_preview_as_pdf(screen, tarlo, preview, os.path.join(work, "end-of-year.pdf"))
        pupils = re.findall(rf"{re.escape(report)} for (\S+ \S+)", text)
        if len(set(pupils)) != 2:
            raise Failure(f"the saved PDF names {sorted(set(pupils))}, not the two ticked pupils:\n{text[:2000]}")
        screen.focus(preview)
        screen.key("Escape")
        screen.wait_for(tarlo.pid, "the preview to close",
                        lambda w, name: preview not in [x for x, _ in screen.windows(tarlo.pid)], tarlo.process)
        screen.focus(browser)
        screen.key("Escape")
        screen.wait_for(tarlo.pid, "the browser to close",
                        lambda w, name: browser not in [x for x, _ in screen.windows(tarlo.pid)], tarlo.process)
        # The per-pupil window's report pages.
        window, _ = open_pupil_window(screen, tarlo, main)
        screen.settle()
        screen.xdotool("mousemove", "--window", window, "556", "19", "click", "1")  # "Graphs and reports"
        screen.shot("pupil-window-end-of-year-progress")
        saved = save_progress_page(screen, tarlo, window, tree)
        screen.xdotool("mousemove", "--window", window, "716", "211", "click", "1")  # "Target vs. actual report"
        screen.shot("pupil-window-target-vs-actual")
        screen.focus(window)
        screen.key("Escape")
        screen.wait_for(tarlo.pid, "the per-pupil window to close",
                        lambda w, name: w == main and window not in [x for x, _ in screen.windows(tarlo.pid)],
                        tarlo.process)
        exit_by_file_menu(screen, tarlo, main)
        print(f"  previewed {report!r} for {sorted(set(pupils))}, saved it as PDF and showed the per-pupil window's "
              "report pages")
    finally:
        tarlo.kill()
    check_progress_headings(saved)
    print(f"  saved {os.path.basename(saved)!r}; pdftotext reads its headings whole")


# The headings of the 'end of year' page, each as one text once its wrapped lines are joined.
END_OF_YEAR_HEADINGS = ["Result for Summer 2009", "Actual progress", "Expected progress", "Result for Summer 2010",
                        "Target progress", "Current target for Summer 2011", "Current target for Summer 2012",
                        "Progress Summer 2009 to Summer 2010", "Progress Summer 2010 to Summer 2011",
                        "Progress Summer 2011 to Summer 2012"]


def save_progress_page(screen, tarlo, window, tree):
    """The 'end of year' page's Save: the save dialog proposes the report's name in "Saved reports" and the
    PDF format; Return saves. Returns the file."""
    folder = os.path.join(tree, "Saved reports")
    before = set(os.listdir(folder)) if os.path.isdir(folder) else set()
    screen.xdotool("mousemove", "--window", window, str(SAVE_BUTTON[0]), str(SAVE_BUTTON[1]), "click", "1")
    dialog, _ = screen.wait_for(tarlo.pid, "the save dialog",
                                lambda w, n: w != window and n not in ("", MAIN_TITLE) and
                                not n.startswith(("Maintain Tarlo data", "View Tarlo data")), tarlo.process)
    screen.shot("progress-report-save-dialog")
    screen.focus(dialog)
    screen.key("Return")
    gone(screen, tarlo, dialog, "the save dialog")
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        made = [f for f in (set(os.listdir(folder)) if os.path.isdir(folder) else set()) - before
                if f.lower().endswith(".pdf")]
        if made:
            screen.settle()
            return os.path.join(folder, made[0])
        time.sleep(POLL_INTERVAL)
    raise Failure("no PDF appeared in \"Saved reports\"")


def check_progress_headings(pdf):
    """pdftotext reads every heading of the saved page whole: in content order each heading's wrapped lines
    follow one another."""
    done = subprocess.run(["pdftotext", "-raw", pdf, "-"], capture_output=True, text=True)
    if done.returncode != 0:
        raise Failure(f"pdftotext cannot read {pdf}: {done.stderr}")
    text = " ".join(done.stdout.split())
    # The page prints the basis need the window shows (the pupil's own, the browser never having chosen).
    missing = [h for h in END_OF_YEAR_HEADINGS + ["Expected progress values are based on category of need"]
               if h not in text]
    if missing:
        raise Failure(f"the saved page's headings do not read whole: {missing} in {text[:1500]}")


def empty_table(args, path):
    """Leaves a table with its header and no records (the header is not encrypted), then rebuilds
    its index."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    header_length = struct.unpack_from("<H", data, 8)[0]
    struct.pack_into("<I", data, 4, 0)
    with open(path, "wb") as f:
        f.write(bytes(data[:header_length]) + b"\x1a")
    subprocess.run([args.dbf, "reindex", path, "--password", TABLE_PASSWORD], check=True, stdout=subprocess.DEVNULL)


def table_rows(args, path):
    dump = subprocess.run([args.dbf, "dump", path, "--password", TABLE_PASSWORD], capture_output=True, text=True,
                          check=True)
    return list(csv.DictReader(io.StringIO(dump.stdout)))


def encrypted_table_rows(args, path):
    """The rows of an exported table, which tarlo-dbf reads only with the table password."""
    if subprocess.run([args.dbf, "dump", path], capture_output=True).returncode == 0:
        raise Failure(f"{os.path.basename(path)} opens without the table password")
    return table_rows(args, path)


def roll_forward(screen, args, work):
    print("== demo tree with an empty 2011: Data | Advanced tasks | Roll data forward, no leavers")
    tree = os.path.join(work, "rollfwd")
    # A school that keeps its pupil data by hand (no MIS), which is where the roll forward is offered.
    make_demo(args, ["--out", tree, "--type", "school", "--school", "9997004", "--users", "--pupils", "20"])
    empty_table(args, os.path.join(tree, "Data", "PPD", "2011.dbf"))
    title = "TARLO 2011 - Oakmere School, DfE 9997004"
    last_year = table_rows(args, os.path.join(tree, "Data", "PPD", "2010.dbf"))
    # Confirming the welcome notice opens the no-MIS transfer guidance through the desktop.
    opener_env, opened_log = desktop_opener_stub(work, "rollfwd")
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home8"), opener_env)
    try:
        login, _ = unnamed_dialog(screen, tarlo.pid, tarlo.process, "the login window")
        log_in_as_manager(screen, login)
        main, _ = screen.wait_for(tarlo.pid, f'the main window "{title}"', lambda w, name: name == title,
                                  tarlo.process)
        # With last year's pupils only, the first activation's notice must be confirmed as read: its
        # check box (bottom left) and then OK (bottom centre).
        # Other first-activation questions (the newsletter) come before it: each is cancelled.
        deadline = time.monotonic() + TIMEOUT
        notice = None
        while notice is None:
            others = [(w, n) for w, n in screen.windows(tarlo.pid) if w != main]
            notices = [w for w, n in others if n == "Welcome to TARLO 2011"]
            if notices:
                notice = notices[0]
            elif others:
                screen.focus(others[-1][0])
                screen.key("Escape")
            if time.monotonic() > deadline:
                raise Failure(f"no welcome notice came; windows: {others}")
            time.sleep(0.5)
        screen.settle()
        geometry = screen.xdotool("getwindowgeometry", notice)
        place = re.search(r"Position: (-?\d+),(-?\d+)", geometry)
        size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
        left, top, width, height = (int(place.group(1)), int(place.group(2)), int(size.group(1)),
                                    int(size.group(2)))
        screen.xdotool("mousemove", str(left + 18), str(top + height - 50), "click", "1")
        screen.shot("welcome-confirmed")
        screen.xdotool("mousemove", str(left + width // 2), str(top + height - 23), "click", "1")
        screen.wait_for(tarlo.pid, "the welcome notice to close",
                        lambda w, name: notice not in [x for x, _ in screen.windows(tarlo.pid)], tarlo.process)
        dismiss_first_activation(screen, tarlo, main)
        check_opened_document(opened_log, "Transferring basic pupil data for schools with no MIS.pdf")
        screen.focus(main)
        screen.key("alt+d")
        screen.key("a")  # &Advanced tasks
        screen.shot("advanced-tasks-menu")
        screen.key("Up", "Return")  # up from the first item to the last: Roll data forward to academic year 2010/2011
        for what in ("the exclusive-use question", "the roll forward's introduction"):
            question, _ = screen.wait_for(tarlo.pid, what, lambda w, name: name == "Confirm", tarlo.process)
            screen.settle()
            screen.focus(question)
            screen.key("Return")  # Yes
            screen.wait_for(tarlo.pid, f"{what} to close",
                            lambda w, name: question not in [x for x, _ in screen.windows(tarlo.pid)], tarlo.process)
        leavers = "Identify leavers at end of 2009/2010 academic year"
        browser, _ = screen.wait_for(tarlo.pid, f'the browser "{leavers}"', lambda w, name: name == leavers,
                                     tarlo.process)
        screen.shot("browser-leavers")
        screen.focus(browser)
        screen.key("Return")  # Next
        none, _ = screen.wait_for(tarlo.pid, "the question about no leavers", lambda w, name: name == "Confirm",
                                  tarlo.process)
        screen.shot("no-leavers-question")
        screen.focus(none)
        screen.key("Return")  # Yes
        done, _ = screen.wait_for(tarlo.pid, "the success message", lambda w, name: name == "Information",
                                  tarlo.process)
        screen.shot("rolled-forward")
        screen.focus(done)
        screen.key("Return")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    new_year = table_rows(args, os.path.join(tree, "Data", "PPD", "2011.dbf"))
    register = {r["PUPIL_ID"].strip(): r for r in table_rows(args, os.path.join(tree, "Data", "PPD", "Pupils.dbf"))}
    on_roll = [r for r in last_year if not register[r["PUPIL_ID"].strip()]["DOL"].strip()]
    if not on_roll or len(new_year) != len(on_roll):
        raise Failure(f"2011 holds {len(new_year)} pupils, {len(on_roll)} were on roll in 2010")
    print(f"  rolled {len(new_year)} pupils forward into 2011")


# Where the current-year Reading result box lies in the per-pupil window, as fractions of its size.
READING_RESULT_AT = (0.414, 0.404)


def edit_pupils(screen, args, work):
    print("== no-MIS demo tree: Data | Basic pupil data, a typed date of birth (an impossible one refused first) and a "
          "long Polish surname; "
          "Data | TARLO assessment data, a pupil clicked before the window has the focus, P5 typed after a click into "
          "a result box")
    tree = os.path.join(work, "edit")
    make_demo(args, ["--out", tree, "--type", "school", "--school", "9997004", "--users", "--pupils", "20"])
    title = "TARLO 2011 - Oakmere School, DfE 9997004"
    surname = "Łukasiewicz-Śliwińska-Wojciechowska"  # 35 characters, 39 bytes of UTF-8
    before = table_rows(args, os.path.join(tree, "Data", "PPD", "2011.dbf"))
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home16"))
    try:
        login, _ = unnamed_dialog(screen, tarlo.pid, tarlo.process, "the login window")
        log_in_as_manager(screen, login)
        main, _ = screen.wait_for(tarlo.pid, f'the main window "{title}"', lambda w, name: name == title,
                                  tarlo.process)
        dismiss_first_activation(screen, tarlo, main)

        # Data | Basic pupil data: the browser, Edit on its first pupil.
        screen.focus(main)
        screen.key("alt+d")
        screen.key("Return")
        browser, _ = screen.wait_for(tarlo.pid, "the pupil browser",
                                     lambda w, name: (name or "").startswith("Browse pupils"), tarlo.process)
        screen.settle()
        screen.focus(browser)
        screen.key("Return")  # Edit
        dialog, name = screen.wait_for(tarlo.pid, "the basic data dialog",
                                       lambda w, name: (name or "").startswith("Edit basic pupil data"), tarlo.process)
        screen.settle()
        screen.focus(dialog)
        # The surname box has the focus; Date of birth is six boxes on (forename, UPN, former UPN,
        # admission number, gender).
        screen.key("ctrl+a")
        screen.type(surname)
        # The box holds the field's 35 characters: a 36th is not taken.
        screen.type("x")
        screen.shot("basic-data-36th-letter")
        screen.key(*(["Tab"] * 6))
        # An impossible date is refused in view and the box keeps the focus with the text selected;
        # the date typed over it is taken when Tab leaves the box.
        screen.type("31/02/2005")
        screen.key("Tab")
        screen.shot("basic-data-refused-date")
        screen.type("15/03/2004")
        screen.key("Tab")
        screen.shot("basic-data-typed")
        screen.key("Return")  # Save, the default button
        screen.shot("basic-data-saved")
        errors = [n for _, n in screen.windows(tarlo.pid) if n in ("Error", "Warning")]
        if errors:
            raise Failure(f"the basic data dialog showed {errors}")
        screen.key("Escape")
        gone(screen, tarlo, dialog, "the basic data dialog")
        screen.focus(browser)
        screen.key("Escape")
        gone(screen, tarlo, browser, "the pupil browser")

        # Data | TARLO assessment data; a click on a pupil further down the list before the window
        # has the focus. The list fills the left panel (at most 235 pixels wide) below its filter.
        screen.focus(main)
        screen.key("alt+d")
        screen.key("Down", "Return")
        window, first = screen.wait_for(tarlo.pid, "the per-pupil window",
                                        lambda w, n: bool(re.match(r"Maintain Tarlo data for ", n or "")),
                                        tarlo.process)
        x, y, w, h = geometry(screen, window)
        screen.xdotool("mousemove", "--sync", str(x + 80), str(y + int(h * 0.21)), "click", "1")
        clicked, caption = screen.wait_for(tarlo.pid, "the clicked pupil's caption",
                                           lambda w_, n: w_ == window and n != first, tarlo.process)
        screen.shot("pupil-window-clicked")
        # Down in the list (it has the focus) moves on, and back.
        screen.focus(window)
        screen.key("Down")
        screen.wait_for(tarlo.pid, "the next pupil's caption", lambda w_, n: w_ == window and n != caption,
                        tarlo.process)
        screen.key("Up")
        screen.wait_for(tarlo.pid, "the clicked pupil's caption again", lambda w_, n: w_ == window and n == caption,
                        tarlo.process)
        # A click into the pupil's current-year Reading result, then P5 typed: the level replaces the
        # one shown (the click selects it), and closing saves it after the question.
        click_at(screen, window, *READING_RESULT_AT)
        screen.shot("pupil-window-result-clicked")
        screen.type("P5")
        screen.key("Tab")
        screen.shot("pupil-window-level-typed")
        screen.key("Escape")
        answer(screen, tarlo, main, [window], "Confirm", "pupil-window-save-question")
        gone(screen, tarlo, window, "the per-pupil window")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()

    pupils = table_rows(args, os.path.join(tree, "Data", "PPD", "Pupils.dbf"))
    edited = [r for r in pupils if r["SURNAME"].startswith("ŁUKASIEWICZ")]
    if len(edited) != 1:
        raise Failure(f"no single pupil took the typed surname: {[r['SURNAME'] for r in pupils]}")
    kept = edited[0]["SURNAME"].rstrip()
    if kept != "ŁUKASIEWICZ-ŚLIWIŃSKA-WOJCIECHOWSKA":
        raise Failure(f"the surname was stored as {kept!r}, not its 35 characters whole (and no 36th)")
    if edited[0]["DOB"].strip() not in ("20040315", "2004-03-15", "15/03/2004"):
        raise Failure(f"the typed date of birth was stored as {edited[0]['DOB']!r}")
    shown = re.sub(r"^Maintain Tarlo data for ", "", caption)
    named = [p for p in pupils
             if f"{p['FORENAME'].strip()} {p['SURNAME'].strip()}".upper() in shown.upper() and p["SURNAME"].strip()]
    if len(named) != 1:
        raise Failure(f"the caption {caption!r} names {len(named)} pupils of Pupils.dbf")
    clicked = named[0]["PUPIL_ID"].strip()
    # Only the basic data dialog (the edited pupil's name) and the typed level (the clicked pupil's Reading)
    # wrote the current year; the clicks wrote nothing.
    after = table_rows(args, os.path.join(tree, "Data", "PPD", "2011.dbf"))
    renamed = edited[0]["PUPIL_ID"].strip()
    other = [a["PUPIL_ID"].strip() for b, a in zip(before, after)
             if a["PUPIL_ID"].strip() not in (renamed, clicked) and a != b]
    if len(before) != len(after) or other:
        raise Failure(f"the current year changed for pupils {other}")
    p5 = [r["PKEY"].strip() for r in table_rows(args, level_table(tree)) if r["PLEVEL"].strip() == "P5"]
    reading = [a["READING"].strip() for a in after if a["PUPIL_ID"].strip() == clicked]
    if not p5 or [float(r) for r in reading if r] != [float(p5[0])]:
        raise Failure(f"pupil {clicked}'s Reading was stored as {reading}, not P5 ({p5})")
    print(f"  surname kept as {kept!r}, date of birth {edited[0]['DOB'].strip()}; "
          f"pupil {clicked} ({shown!r}) shown after a click before the window had the focus")


# Steps between a result box and its two target boxes: 70-pixel boxes 4 pixels apart.
TARGET_BOX_STEP = 74
# Rows of the Language and Literacy group: one box high and 2 pixels apart.
ASPECT_ROW_STEP = 24


def type_levels(screen, args, work):
    print("== no-MIS demo tree: Data | TARLO assessment data, whole level names (P2ii, P3ii, 1c, W, 8, EP) typed "
          "into result and target boxes, a typo (Q7) refused in view, the wheel over an unfocused result box, then "
          "Page Down to the next pupil; the year table read back")
    tree = os.path.join(work, "levels")
    make_demo(args, ["--out", tree, "--type", "school", "--school", "9997004", "--users", "--pupils", "20"])
    title = "TARLO 2011 - Oakmere School, DfE 9997004"
    year_table = os.path.join(tree, "Data", "PPD", "2011.dbf")
    before = table_rows(args, year_table)
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-levels"))
    try:
        login, _ = unnamed_dialog(screen, tarlo.pid, tarlo.process, "the login window")
        log_in_as_manager(screen, login)
        main, _ = screen.wait_for(tarlo.pid, f'the main window "{title}"', lambda w, name: name == title,
                                  tarlo.process)
        dismiss_first_activation(screen, tarlo, main)
        screen.focus(main)
        screen.key("alt+d")
        screen.key("Down", "Return")
        window, caption = screen.wait_for(tarlo.pid, "the per-pupil window",
                                          lambda w, n: bool(re.match(r"Maintain Tarlo data for ", n or "")),
                                          tarlo.process)
        screen.settle()
        x, y, w, h = geometry(screen, window)
        reading = (x + int(w * READING_RESULT_AT[0]), y + int(h * READING_RESULT_AT[1]))

        def click(dx, rows):
            screen.xdotool("mousemove", "--sync", str(reading[0] + dx), str(reading[1] + rows * ASPECT_ROW_STEP))
            screen.settle()
            screen.xdotool("click", "1")
            screen.settle()

        # The four Language and Literacy results: Reading clicked, each typed whole, Tab on to the next.
        # Each differs from what the pupil has (Reading P3ii, Writing P3i), so a level cut short shows.
        click(0, 0)
        for level in ["P2ii", "P3ii", "1c", "W"]:
            screen.type(level)
            screen.key("Tab")
        screen.shot("levels-results-typed")
        # A typo into Reading's current target: refused letter by letter with a tip saying so;
        # Backspace takes the refused letters back and a level typed after them is taken.
        click(TARGET_BOX_STEP, 0)
        screen.type("Q7")
        screen.shot("levels-typo-refused")
        screen.key("BackSpace", "BackSpace")
        screen.type("8")
        screen.key("Tab")
        click(2 * TARGET_BOX_STEP, 0)
        screen.type("EP")
        screen.key("Tab")
        screen.shot("levels-targets-typed")
        # The wheel over Speaking's result, which has not the focus: the page scrolls (if it can)
        # and the box keeps 1c.
        screen.xdotool("mousemove", "--sync", str(reading[0] + 10), str(reading[1] + 2 * ASPECT_ROW_STEP))
        screen.settle()
        screen.xdotool("click", "--repeat", "3", "--delay", "80", "5")
        screen.settle()
        screen.shot("levels-wheel-over-unfocused-box")
        # Page Down: the navigator saves the pupil before it moves on.
        screen.focus(window)
        screen.key("Next")
        screen.wait_for(tarlo.pid, "the next pupil's caption", lambda w_, n: w_ == window and n != caption,
                        tarlo.process)
        screen.shot("levels-paged-on")
        screen.key("Escape")
        gone(screen, tarlo, window, "the per-pupil window")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()

    codes = {r["PLEVEL"].strip(): r["PKEY"].strip() for r in table_rows(args, level_table(tree))}
    pupils = table_rows(args, os.path.join(tree, "Data", "PPD", "Pupils.dbf"))
    shown = re.sub(r"^Maintain Tarlo data for ", "", caption)
    named = [p for p in pupils
             if f"{p['FORENAME'].strip()} {p['SURNAME'].strip()}".upper() in shown.upper() and p["SURNAME"].strip()]
    if len(named) != 1:
        raise Failure(f"the caption {caption!r} names {len(named)} pupils of Pupils.dbf")
    pupil = named[0]["PUPIL_ID"].strip()
    after = table_rows(args, year_table)
    row = [a for a in after if a["PUPIL_ID"].strip() == pupil]
    if len(row) != 1:
        raise Failure(f"pupil {pupil} has {len(row)} records in 2011.dbf")
    expected = {"READING": "P2ii", "WRITING": "P3ii", "SPEAKING": "1c", "LISTENING": "W", "READ_T1": "8",
                "READ_T2": "EP"}
    wrong = {}
    for field, level in expected.items():
        value = row[0][field].strip()
        if not value or float(value) != float(codes[level]):
            named_as = [n for n, c in codes.items() if value and float(c) == float(value)]
            wrong[field] = f"{value} ({named_as}) instead of {level} ({codes[level]})"
    if wrong:
        raise Failure(f"pupil {pupil}'s typed levels were stored wrongly: {wrong}")
    was = [b for b in before if b["PUPIL_ID"].strip() == pupil][0]
    untyped = {f: (was[f].strip(), v.strip()) for f, v in row[0].items() if f not in expected and v != was[f]}
    if untyped:
        raise Failure(f"pupil {pupil}'s fields nobody typed into changed (before, after): {untyped}")
    other = [a["PUPIL_ID"].strip() for b, a in zip(before, after) if a["PUPIL_ID"].strip() != pupil and a != b]
    if len(before) != len(after) or other:
        raise Failure(f"the current year changed for pupils {other}, whose boxes nobody typed into")
    print(f"  pupil {pupil} ({shown!r}): {', '.join(f'{f} {l}' for f, l in expected.items())} stored as typed; "
          f"the typo and the wheel stored nothing")


def search_names_in_own_letters(screen, args, work):
    print("== no-MIS demo tree: Data | Basic pupil data, a Greek surname given to a pupil, then found again by "
          "typing its first letters in lower case in \"Find the closest match to a surname beginning with...\"")
    tree = os.path.join(work, "search")
    make_demo(args, ["--out", tree, "--type", "school", "--school", "9997004", "--users", "--pupils", "20"])
    title = "TARLO 2011 - Oakmere School, DfE 9997004"
    greek = "Παπαδοπούλου"
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home21"))

    def open_browser():
        screen.focus(main)
        screen.key("alt+d")
        screen.key("Return")
        browser, _ = screen.wait_for(tarlo.pid, "the pupil browser",
                                     lambda w, name: (name or "").startswith("Browse pupils"), tarlo.process)
        screen.settle()
        return browser

    def edit_found(browser, forename=None, surname=None):
        screen.focus(browser)
        screen.key("Return")  # Edit, on the pupil the browser is on
        dialog, _ = screen.wait_for(tarlo.pid, "the basic data dialog",
                                    lambda w, name: (name or "").startswith("Edit basic pupil data"), tarlo.process)
        screen.settle()
        screen.focus(dialog)
        if surname:  # the surname box has the focus
            screen.key("ctrl+a")
            screen.type(surname)
        if forename:
            screen.key("Tab")
            screen.key("ctrl+a")
            screen.type(forename)
        screen.key("Return")  # Save
        errors = [n for _, n in screen.windows(tarlo.pid) if n in ("Error", "Warning")]
        if errors:
            raise Failure(f"the basic data dialog showed {errors}")
        screen.key("Escape")
        gone(screen, tarlo, dialog, "the basic data dialog")

    try:
        login, _ = unnamed_dialog(screen, tarlo.pid, tarlo.process, "the login window")
        log_in_as_manager(screen, login)
        main, _ = screen.wait_for(tarlo.pid, f'the main window "{title}"', lambda w, name: name == title,
                                  tarlo.process)
        dismiss_first_activation(screen, tarlo, main)
        # The first pupil takes the Greek surname; the browser opens again on the first pupil in surname
        # order, which the Greek name no longer is.
        browser = open_browser()
        edit_found(browser, surname=greek)
        screen.focus(browser)
        screen.key("Escape")
        gone(screen, tarlo, browser, "the pupil browser")
        browser = open_browser()
        screen.shot("search-browser-opened")
        # The search box has the focus when the browser opens.
        screen.type("παπ")
        screen.shot("search-greek-typed")
        edit_found(browser, forename="Found")
        screen.focus(browser)
        screen.key("Escape")
        gone(screen, tarlo, browser, "the pupil browser")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()

    pupils = table_rows(args, os.path.join(tree, "Data", "PPD", "Pupils.dbf"))
    found = [(r["SURNAME"].strip(), r["FORENAME"].strip()) for r in pupils if r["FORENAME"].strip() == "Found"]
    if found != [(greek.upper(), "Found")]:
        raise Failure(f"typing παπ led the browser to {found}, not to the pupil named {greek.upper()}")
    print(f"  {greek.upper()} found by typing παπ")


def level_table(tree):
    """The tree's table of levels (PData.dbf), wherever the tree keeps its lookups."""
    for folder, _, files in os.walk(tree):
        for f in files:
            if f.lower() == "pdata.dbf":
                return os.path.join(folder, f)
    raise Failure(f"no PData.dbf under {tree}")


def answer_until_done(screen, tarlo, main, args, log_path, logged_before, prefix, what, matching_reports=None):
    """Answers every box of a running import with its default (Yes, OK), ticks "Stop - read this!!" on the
    UPN matching confirmation before its OK, closes the reports' previews and the follow-ups' windows with
    Escape and waits out the progress forms, until the import log has gained a row and the last box was the
    success box; returns the captions answered. Screenshots are named after `prefix`. Given a dict
    `matching_reports`, the UPN matching report's preview is first saved as PDF (`prefix`-upn-matching-report.pdf
    in the output folder) and the text pdftotext reads from it kept under the preview's caption."""
    seen = []
    deadline = time.monotonic() + 6 * TIMEOUT
    while time.monotonic() < deadline:
        others = [(w, n) for w, n in screen.windows(tarlo.pid) if w != main and n]
        if not others:
            if screen.quiet(tarlo.pid, lambda w, n: w != main and n) and len(table_rows(args, log_path)) > logged_before and \
                    seen and seen[-1] == "Information":
                return seen
            time.sleep(0.25)
            continue
        w, name = others[-1]
        if name == "Error":
            screen.shot(f"{prefix}-error")
            raise Failure(f"an error box came up during {what}")
        if name.startswith(("Refresh pupil data", "Create pupil data", "Create or refresh pupil data", "Validating",
                            "Pre-", "Post-", "Verifying", "Creating", "Aborting")):
            time.sleep(0.25)  # the progress form
            continue
        screen.shot(f"{prefix}-" + re.sub(r"[^A-Za-z0-9]+", "-", name).strip("-")[:40].lower())
        seen.append(name)
        if matching_reports is not None and name.endswith(" UPN matching report"):
            pdf = os.path.join(args.out, f"{prefix}-upn-matching-report.pdf")
            if os.path.exists(pdf):
                os.remove(pdf)  # left by an earlier run into the same folder
            matching_reports[name] = save_preview_as_pdf(screen, tarlo, w, pdf)
        screen.focus(w)
        if name == "UPN matching report - possible actions required...":
            screen.key("Tab")  # from the text to the box
            screen.key("space")
            screen.shot(f"{prefix}-stop-read-this-ticked")
            screen.key("Return")
        else:
            screen.key("Return" if name in ("Confirm", "Information", "Warning") else "Escape")
        gone(screen, tarlo, w, f'"{name}"')
    screen.shot(f"{prefix}-timed-out")
    raise Failure(f"{what} did not finish; answered {seen}")


def check_matching_report(matching_reports, caption, expected):
    """The UPN matching report previewed under `caption` was saved, and its text (read case-blind, runs of
    blanks as one) holds every one of `expected`: its headings, the changed surnames, the new pupils' UPNs."""
    if caption not in matching_reports:
        raise Failure(f'the UPN matching report "{caption}" was not previewed; previews {sorted(matching_reports)}')
    text = matching_reports[caption]
    flat = " ".join(text.split()).casefold()
    missing = [e for e in expected if " ".join(e.split()).casefold() not in flat]
    if missing:
        raise Failure(f"the saved UPN matching report lacks {missing}:\n{text}")
    print(f"  the UPN matching report saved as PDF holds {len(expected)} expected texts")


def gone(screen, tarlo, window, what):
    """Waits until the window has closed, also when the program ended with it."""
    deadline = time.monotonic() + TIMEOUT
    while window in [x for x, _ in screen.windows(tarlo.pid)]:
        if time.monotonic() > deadline:
            screen.shot("timed-out")
            raise Failure(f"timed out waiting for {what} to close")
        time.sleep(POLL_INTERVAL)


def require_tools(*tools):
    """Fails the step, naming what to install, when a tool it drives or reads with is missing."""
    missing = [tool for tool in tools if not shutil.which(tool)]
    if missing:
        raise Failure(f"{', '.join(missing)} missing: scripts/install-deps installs it")


def run_steps_on_screen(out, prefix, steps):
    """Runs `steps` in order, each called with one Xvfb screen (its shots kept in `out`, made afresh) and a
    scratch folder. A failing step shoots the screen and prints the programs' logs left in the scratch folder.
    Returns the exit code of a stand-alone end-to-end script."""
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print(f"{tool} is missing: scripts/install-deps installs it", file=sys.stderr)
            return 1
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    work = tempfile.mkdtemp(prefix=prefix)
    screen = Screen(out)
    try:
        for step in steps:
            step(screen, work)
    except Failure as e:
        screen.shot("failure")
        print(f"FAILED: {e}", file=sys.stderr)
        for folder, _, files in os.walk(work):
            for name in files:
                if name.endswith(".log"):
                    path = os.path.join(folder, name)
                    print(f"--- {path}\n" + open(path, errors="replace").read(), file=sys.stderr)
        return 1
    finally:
        screen.close()
        shutil.rmtree(work, ignore_errors=True)
    print("passed")
    return 0


def save_preview_as_pdf(screen, tarlo, preview, path, file_type=0):
    """The preview's Save report... (the last item of the page's pop-up menu) as PDF, the first file type
    offered, into `path` typed in the file dialog; returns the text pdftotext reads from the file. With
    `file_type`, that many steps down the dialog's list of file types (4: Excel) instead, and nothing read;
    likewise for a `path` with another format's extension typed while the dialog offers PDF."""
    require_tools("pdftotext", "xdotool", "Xvfb")
    if os.path.exists(path):
        raise Failure(f"{path} exists before the save")
    before = [w for w, _ in screen.windows(tarlo.pid)]
    x, y, width, height = geometry(screen, preview)
    screen.xdotool("mousemove", "--sync", str(x + width // 2), str(y + height // 2), "click", "3")
    menu, _ = screen.wait_for(tarlo.pid, "the preview's pop-up menu", lambda w, n: w not in before, tarlo.process)
    screen.shot("preview-menu")
    mx, my, mwidth, mheight = geometry(screen, menu)
    screen.xdotool("mousemove", "--sync", str(mx + mwidth // 2), str(my + mheight - 12), "click", "1")  # Save report...
    dialog, _ = screen.wait_for(tarlo.pid, 'the file dialog "Save report"', lambda w, n: n == "Save report",
                                tarlo.process)
    screen.settle()
    screen.focus(dialog)
    if file_type:
        # The list of file types under the name (its box across the middle of the dialog's foot) opened,
        # the type taken from it; then the name's box again.
        click_at(screen, dialog, 0.5, 0.94)
        screen.key(*(["Down"] * file_type), "Return")
        screen.shot("save-report-file-type")
        click_at(screen, dialog, 0.5, 0.87)
    screen.key("ctrl+a")
    screen.type(path)
    screen.shot("save-report-as-" + os.path.splitext(path)[1][1:].lower())
    screen.key("Return")
    gone(screen, tarlo, dialog, "the file dialog")
    # The file is written under a temporary name and renamed when it is whole.
    deadline = time.monotonic() + TIMEOUT
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            screen.shot("timed-out")
            raise Failure(f"the preview's Save wrote no {path}")
        time.sleep(POLL_INTERVAL)
    if file_type or not path.lower().endswith(".pdf"):
        return None
    done = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True)
    if done.returncode != 0:
        raise Failure(f"pdftotext cannot read {path}: {done.stderr.strip()}")
    return done.stdout


def open_exclusive_item(screen, tarlo, main, keys, title, shot, menu_shot=None):
    """A menu item reached by `keys` and Return that first asks whether other users are out of TARLO: Yes,
    then its window."""
    screen.focus(main)
    for key in keys:
        screen.key(key)
    if menu_shot:
        screen.shot(menu_shot)
    screen.key("Return")
    question, name = screen.wait_for(tarlo.pid, f"the exclusive-use question before {title!r}",
                                     lambda w, n: w != main, tarlo.process)
    if name != "Confirm":
        raise Failure(f"the menu item opened {name!r}, not the exclusive-use question before {title!r}")
    screen.focus(question)
    screen.key("Return")  # Yes
    window, _ = screen.wait_for(tarlo.pid, f'the window "{title}"', lambda w, n: n == title, tarlo.process)
    screen.shot(shot)
    return window


def answer(screen, tarlo, main, windows, caption, shot, key="Return"):
    """Waits for a message box (a window other than `windows` titled `caption`), shows it, and answers it
    with its default button."""
    box, _ = screen.wait_for(tarlo.pid, f'the message "{caption}"',
                             lambda w, n: w != main and w not in windows and n in (caption, "Error", "Warning"),
                             tarlo.process)
    screen.shot(shot)
    name = screen.xdotool("getwindowname", box, check=False)
    if name != caption:
        raise Failure(f'an unexpected "{name}" box came up instead of "{caption}"')
    screen.focus(box)
    screen.key(key)
    gone(screen, tarlo, box, f'the message "{caption}"')


def choose_folder(screen, tarlo, owner, title, folder):
    """The folder dialog titled `title` that `owner` opened: the folder typed, Return."""
    chooser, _ = screen.wait_for(tarlo.pid, f'the folder dialog "{title}"', lambda w, n: n == title, tarlo.process)
    screen.settle()
    screen.focus(chooser)
    screen.type(folder)
    screen.key("Return")
    gone(screen, tarlo, chooser, "the folder dialog")
    screen.focus(owner)
    screen.settle()  # the file list reads the folder


def archive_entries(path, password=None):
    """The names 7z lists in an archive, and whether any entry is encrypted."""
    done = subprocess.run(["7z", "l", "-slt", "-p" + (password or ""), path], capture_output=True, text=True)
    if done.returncode != 0:
        raise Failure(f"7z cannot list {path}: {done.stdout[-400:]}{done.stderr[-400:]}")
    names = [line[7:] for line in done.stdout.splitlines() if line.startswith("Path = ")][1:]
    return names, "Encrypted = +" in done.stdout


def backup_and_restore(screen, args, work):
    print("== demo tree with accounts: System | Back up TARLO database files, then Restore from backup")
    tree = os.path.join(work, "backup")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--pupils", "20"])
    # Not there yet: the window asks to make it.
    folder = os.path.join(work, "My backups")
    year = os.path.join(tree, "Data", "PPD", "2011.dbf")
    backed_up = table_rows(args, year)
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home9"))
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        # System: Reindex, Pack, Back up, Restore, ... for a System manager without automatic updates.
        dialog = open_exclusive_item(screen, tarlo, main, ["alt+s", "Down", "Down"], "Back up TARLO 2011 database files",
                                     "backup-dialog", "system-menu")
        screen.focus(dialog)
        screen.key("ctrl+a")
        screen.type(folder)
        screen.shot("backup-folder-typed")
        screen.key("Return")  # OK
        answer(screen, tarlo, main, [dialog], "Confirm", "backup-make-the-folder", key="alt+y")
        answer(screen, tarlo, main, [dialog], "Information", "backup-done")
        gone(screen, tarlo, dialog, "the backup window")

        archives = os.listdir(folder)
        if len(archives) != 1 or not re.fullmatch(r"TARLO_Backup_\d{4}-\d\d-\d\d \d{6}_ManualFull\.zip", archives[0]):
            raise Failure(f"the backup folder holds {archives}")
        archive = os.path.join(folder, archives[0])
        listing = subprocess.run(["unzip", "-l", archive], capture_output=True, text=True)
        tested = subprocess.run(["unzip", "-tq", archive], capture_output=True, text=True)
        for entry in ("9991234DataBackup,DS_1.0", "Data/PPD/2011.dbf", "Data/PPD/Pupils.dbf", "Data/SET/"):
            if entry not in listing.stdout:
                raise Failure(f"unzip -l does not show {entry!r} in {archives[0]}:\n{listing.stdout[:2000]}")
        if listing.returncode != 0 or tested.returncode != 0:
            raise Failure(f"unzip finds {archives[0]} damaged: {tested.stdout}{tested.stderr}")
        print(f"  backed up into {archives[0]}")

        # The year's results are lost after the backup; the restore brings them back.
        empty_table(args, year)
        dialog = open_exclusive_item(screen, tarlo, main, ["alt+s", "Down", "Down", "Down"], "Restore from backup",
                                     "restore-dialog")
        screen.focus(dialog)
        screen.key("Down")  # Backup type: Manual
        screen.shot("restore-manual-no-folder")
        screen.key("alt+b")  # Browse
        choose_folder(screen, tarlo, dialog, "Please select the location of the backup file", folder)
        # The list's first file lies under its header at the top of the right-hand side; Restore at the
        # bottom right.
        x, y, width, height = geometry(screen, dialog)
        screen.xdotool("mousemove", "--sync", str(x + width - 400), str(y + 67), "click", "1")
        screen.shot("restore-backup-selected")
        screen.xdotool("mousemove", "--sync", str(x + width - 150), str(y + height - 35), "click", "1")
        answer(screen, tarlo, main, [dialog], "Information", "restore-question")  # Yes
        answer(screen, tarlo, main, [dialog], "Information", "restore-what-is-overwritten")  # Yes
        answer(screen, tarlo, main, [dialog], "Information", "restored")
        screen.focus(dialog)
        screen.key("Escape")  # Cancel: the window closes
        gone(screen, tarlo, dialog, "the restore window")
        if not any(n == MAIN_TITLE for _, n in screen.windows(tarlo.pid)):
            raise Failure(f"the main window is no longer titled {MAIN_TITLE!r}")

        # The program carries on with the restored data: the pupil window opens on them.
        window, name = open_pupil_window(screen, tarlo, main)
        screen.shot("pupil-window-after-restore")
        screen.focus(window)
        screen.key("Escape")
        gone(screen, tarlo, window, "the per-pupil window")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    restored = table_rows(args, year)
    if restored != backed_up:
        raise Failure(f"2011 holds {len(restored)} records after the restore, {len(backed_up)} were backed up")
    if not any("PreRestore" in name for name in os.listdir(os.path.join(tree, "Backups"))):
        raise Failure(f"no restore point of the data before the restore: {os.listdir(os.path.join(tree, 'Backups'))}")
    print(f"  restored {len(restored)} pupils of 2011 and opened {name!r}")


# Stops the program by SIGKILL right after its k-th successful rename of a file whose old or new
# path holds TARLO_E2E_KILL_IN: a kill at an exact point of a file swap, with no timing involved.
KILL_AFTER_RENAMES_C = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
static int renamed;
int rename(const char *from, const char *to) {
    int (*real)(const char *, const char *) = (int (*)(const char *, const char *))dlsym(RTLD_NEXT, "rename");
    int rc = real(from, to);
    const char *in = getenv("TARLO_E2E_KILL_IN"), *after = getenv("TARLO_E2E_KILL_AFTER");
    if (rc == 0 && in && after && (strstr(from, in) || strstr(to, in)) && ++renamed == atoi(after)) raise(SIGKILL);
    return rc;
}
"""


def kill_after_renames(work, inside, count):
    """The environment that makes the program die right after its `count`-th rename inside `inside`."""
    require_tools("cc")
    source = os.path.join(work, "kill_after_renames.c")
    library = os.path.join(work, "kill_after_renames.so")
    if not os.path.exists(library):
        with open(source, "w") as f:
            f.write(KILL_AFTER_RENAMES_C)
        subprocess.run(["cc", "-shared", "-fPIC", "-o", library, source, "-ldl"], check=True)
    return {"LD_PRELOAD": library, "TARLO_E2E_KILL_IN": inside, "TARLO_E2E_KILL_AFTER": str(count)}


def unsound_tables(args, tree):
    """The tables of the data folders that tarlo-dbf check finds faults in, with its report."""
    faults = {}
    for folder in ("PPD", "AUD", "SET", "LKP", "CMP"):
        where = os.path.join(tree, "Data", folder)
        for name in sorted(os.listdir(where)):
            if name.lower().endswith(".dbf"):
                done = subprocess.run([args.dbf, "check", os.path.join(where, name), "--password", TABLE_PASSWORD],
                                      capture_output=True, text=True)
                if done.returncode != 0:
                    faults[name] = done.stdout[-600:] + done.stderr[-300:]
    return faults


def restore_killed(screen, args, work):
    print("== a restore from backup killed inside its swap of files; the next start undoes it and says so")
    tree = os.path.join(work, "restore-killed")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--pupils", "20"])
    folder = os.path.join(work, "Killed restore backups")
    # Seven renames: three files of the backup have taken their live namesakes' places, the fourth's live
    # file has stepped aside and its new one has not come in.
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-restore-killed"),
                  extra_env=kill_after_renames(work, ".tarlo-restore-", 7))
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        dialog = open_exclusive_item(screen, tarlo, main, ["alt+s", "Down", "Down"], "Back up TARLO 2011 database files",
                                     "killed-restore-backup-dialog")
        screen.focus(dialog)
        screen.key("ctrl+a")
        screen.type(folder)
        screen.key("Return")  # OK
        answer(screen, tarlo, main, [dialog], "Confirm", "killed-restore-make-the-folder", key="alt+y")
        answer(screen, tarlo, main, [dialog], "Information", "killed-restore-backup-done")
        gone(screen, tarlo, dialog, "the backup window")
        backup = os.listdir(folder)[0]
        # The swap goes in the archive's order: its first table is among the three replaced before the kill
        # (an earlier year's, so the current year stays as it was and the start asks nothing of it).
        entries = subprocess.run(["unzip", "-Z1", os.path.join(folder, backup)], capture_output=True, text=True,
                                 check=True).stdout.split()
        first = next(e for e in entries if e.lower().endswith(".dbf"))
        if first.lower() == "data/ppd/2011.dbf":
            raise Failure(f"the backup's first table is the current year's: {entries[:5]}")
        year = os.path.join(tree, *first.split("/"))
        backed_up = table_rows(args, year)

        # That table's records are lost after the backup; the restore that would bring them back is killed.
        empty_table(args, year)
        before = table_rows(args, year)
        dialog = open_exclusive_item(screen, tarlo, main, ["alt+s", "Down", "Down", "Down"], "Restore from backup",
                                     "killed-restore-dialog")
        screen.focus(dialog)
        screen.key("Down")  # Backup type: Manual
        screen.key("alt+b")  # Browse
        choose_folder(screen, tarlo, dialog, "Please select the location of the backup file", folder)
        x, y, width, height = geometry(screen, dialog)
        screen.xdotool("mousemove", "--sync", str(x + width - 400), str(y + 67), "click", "1")
        screen.xdotool("mousemove", "--sync", str(x + width - 150), str(y + height - 35), "click", "1")
        answer(screen, tarlo, main, [dialog], "Information", "killed-restore-question")  # Yes
        answer(screen, tarlo, main, [dialog], "Information", "killed-restore-what-is-overwritten")  # Yes
        if tarlo.wait() != -signal.SIGKILL:
            raise Failure(f"the program ended with {tarlo.process.returncode}, not killed inside the restore")
    finally:
        tarlo.kill()
    records = glob.glob(os.path.join(tree, "Data", "LCK", "Journal", "*.journal"))
    staging = glob.glob(os.path.join(tree, ".tarlo-restore-*"))
    if len(records) != 1 or len(staging) != 1:
        raise Failure(f"the killed restore left {records} and {staging}, not its record and its staging folder")
    if table_rows(args, year) != backed_up:
        raise Failure(f"{first} was not yet replaced when the restore was killed")
    print(f"  killed after 7 renames of the restore from {backup}: {first} replaced, {os.path.basename(records[0])} "
          "left")

    # The next start puts it right before the login and says so.
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-restore-killed"))
    try:
        answer(screen, tarlo, None, [], "Information", "killed-restore-undone-at-start")
        main = log_in_on_demo_tree(screen, tarlo)
        window, name = open_pupil_window(screen, tarlo, main)
        screen.focus(window)
        screen.key("Escape")
        gone(screen, tarlo, window, "the per-pupil window")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    after = table_rows(args, year)
    if after != before:
        raise Failure(f"{first} holds {len(after)} records after the start, {len(before)} before the killed restore")
    left = (glob.glob(os.path.join(tree, "Data", "LCK", "Journal", "*")) + glob.glob(os.path.join(tree, ".tarlo-*")) +
            glob.glob(os.path.join(tree, "Backups", "*.zip.*")))
    if left:
        raise Failure(f"the start left {left} in the data folder")
    unsound = unsound_tables(args, tree)
    if unsound:
        raise Failure(f"tables failing the engine's check after the start: {unsound}")
    print(f"  undone at the next start: {first} as before the restore ({len(after)} records, {len(backed_up)} "
          "backed up), every table sound")


def guest_data(screen, args, work):
    print("== File | Export ... for transfer to a GUEST or CLASSROOM installation, then the import on a GUEST tree")
    school = os.path.join(work, "guestmain")
    guest = os.path.join(work, "guest")
    # The GUEST installation's pupils are others than the school's until the import.
    for tree, kind, seed in ((school, "school", "1"), (guest, "guest", "2")):
        make_demo(args, ["--out", tree, "--type", kind, "--users", "--pupils", "20", "--seed", seed])
    folder = os.path.join(work, "Guest files")
    os.makedirs(folder)
    title = "Copy TARLO 2011 data files"
    tarlo = Tarlo(screen, args.tarlo, school, os.path.join(work, "home10"))
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        # File | Export assessment data: the export for a GUEST installation is the submenu's last item.
        dialog = open_exclusive_item(screen, tarlo, main, ["alt+f", "e", "Up"], title, "guest-export-dialog",
                                     "export-menu")
        screen.focus(dialog)
        screen.key("ctrl+a")
        screen.type(folder)
        screen.shot("guest-export-folder-typed")
        screen.key("Return")  # OK
        answer(screen, tarlo, main, [dialog], "Information", "guest-exported")
        gone(screen, tarlo, dialog, "the export window")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    files = os.listdir(folder)
    if len(files) != 1 or not re.fullmatch(r"TARLO_Backup_\d{4}-\d\d-\d\d \d{6}_GUEST_DATA\.zip", files[0]):
        raise Failure(f"the guest data folder holds {files}")
    exported = os.path.join(folder, files[0])
    names, encrypted = archive_entries(exported, ARCHIVE_PASSWORD)
    lower = [n.replace("\\", "/").lower() for n in names]
    if not encrypted or "data/ppd/2011.dbf" not in lower or "data/set/sitesettings.dbf" not in lower:
        raise Failure(f"the guest data file is not the encrypted tables (encrypted: {encrypted}): {names}")
    left_out = [n for n in lower if n.startswith(("data/ppd/evidence.", "data/ppd/notes.", "data/set/users."))]
    if left_out:
        raise Failure(f"the guest data file holds {left_out}")
    if subprocess.run(["7z", "t", "-pwrong", exported], capture_output=True).returncode == 0:
        raise Failure("the guest data file opens without its password")
    print(f"  exported {files[0]}: {len(names)} encrypted files")

    school_year = table_rows(args, os.path.join(school, "Data", "PPD", "2011.dbf"))
    if table_rows(args, os.path.join(guest, "Data", "PPD", "2011.dbf")) == school_year:
        raise Failure("the GUEST tree holds the school's pupils before the import")
    tarlo = Tarlo(screen, args.tarlo, guest, os.path.join(work, "home11"))
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        # File: the import is the menu's first item on a GUEST installation.
        dialog = open_exclusive_item(screen, tarlo, main, ["alt+f"], title, "guest-import-dialog", "guest-file-menu")
        screen.focus(dialog)
        screen.key("Tab", "space")  # Browse
        choose_folder(screen, tarlo, dialog, "Please select the location of the guest data file", folder)
        screen.key("Tab", "Down")  # the list: its first file
        screen.shot("guest-import-file-selected")
        screen.key("Return")  # OK
        answer(screen, tarlo, main, [dialog], "Information", "guest-imported")
        answer(screen, tarlo, main, [dialog], "Information", "guest-import-restart")
        code = tarlo.wait()
        if code != 0:
            raise Failure(f"Tarlo ended with exit code {code} after the import")
    finally:
        tarlo.kill()
    guest_year = table_rows(args, os.path.join(guest, "Data", "PPD", "2011.dbf"))
    if not school_year or guest_year != school_year:
        raise Failure(f"the guest's 2011 holds {len(guest_year)} records, the school's {len(school_year)}")
    print(f"  imported it on the GUEST installation, which ended for a restart with {len(guest_year)} pupils in 2011")


def run_la_export(screen, args, tree, home):
    """File | Export assessment data | Export TARLO data for transfer to the TARLO LA Module on the School tree
    `tree`, every box answered; returns its Outbox folder once it holds the LA archive."""
    outbox = os.path.join(tree, "Outbox")
    tarlo = Tarlo(screen, args.tarlo, tree, home)
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        # The submenu's first item; today lies after KSARA_DATE (1 May 2011) of the demo's 2011.
        screen.focus(main)
        for key in ("alt+f", "e"):
            screen.key(key)
        screen.shot("la-export-menu")
        screen.key("Return")
        answer(screen, tarlo, main, [], "Confirm", "la-export-exclusive-use")  # Yes
        answer(screen, tarlo, main, [], "Confirm", "la-export-data-team")  # Yes: the LA collects the data
        # Then every box and dialog the run shows, each with its default button: the validation's list
        # when it finds something, the note that the return waits for e-mail, the unverified targets
        # (Continue), and the success box last.
        seen = []
        deadline = time.monotonic() + 4 * TIMEOUT
        while time.monotonic() < deadline:
            others = [(w, n) for w, n in screen.windows(tarlo.pid) if w != main and n]
            if not others:
                if seen and seen[-1] == "Information" and any(
                        f.upper().endswith("TARLODATA2011.ZIP") for f in os.listdir(outbox)):
                    break
                time.sleep(0.5)
                continue
            w, name = others[-1]
            if name == "Error":
                screen.shot("la-export-error")
                raise Failure("an error box came up during the export")
            if name.startswith(("Exporting", "Validating", "Pre-export")):
                time.sleep(0.25)  # the progress form
                continue
            screen.shot("la-export-" + re.sub(r"[^A-Za-z0-9]+", "-", name).strip("-")[:40].lower())
            seen.append(name)
            screen.focus(w)
            if name == "Submit your anonymised TARLO data for analysis":
                # The e-mail choice: the last option but one, "I cannot send emails from this machine but
                # would like to export my data anyway" (the arrow keys move the choice), then OK.
                screen.key("space")
                for _ in range(6):
                    screen.key("Down")
                screen.key("Up")
                screen.shot("la-export-no-email-chosen")
            screen.key("Return")
            gone(screen, tarlo, w, f'"{name}"')
        print(f"  answered {seen}")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    return outbox


def export_for_la(screen, args, work):
    print("== File | Export assessment data | Export TARLO data for transfer to the TARLO LA Module, in the window")
    tree = os.path.join(work, "lareturn")
    make_demo(args, ["--out", tree, "--type", "school", "--users"])
    outbox = run_la_export(screen, args, tree, os.path.join(work, "home12"))
    files = sorted(os.listdir(outbox))
    if files != ["9991234_999LLLL_TARLODATA2011.ZIP", "Tarlo_Data_2011_9991234.ZIP"]:
        raise Failure(f"the Outbox holds {files}")
    la, anon = (os.path.join(outbox, f) for f in files)
    # The LA archive under the archive password.
    names, encrypted = archive_entries(la, ARCHIVE_PASSWORD)
    if len(names) != 13 or not encrypted:
        raise Failure(f"{files[0]} holds {len(names)} entries (encrypted: {encrypted})")
    if subprocess.run(["7z", "t", "-pwrong", la], capture_output=True).returncode == 0:
        raise Failure(f"{files[0]} opens without its password")
    # The anonymised return opens without any password: its receiver has none.
    names, encrypted = archive_entries(anon)
    if len(names) != 12 or encrypted:
        raise Failure(f"{files[1]} holds {len(names)} entries (encrypted: {encrypted})")
    unpacked = os.path.join(work, "lareturn-unpacked")
    subprocess.run(["7z", "x", "-p" + ARCHIVE_PASSWORD, "-o" + unpacked, la, "9991234_Tarlo_Data_2011.DBF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["7z", "x", "-p", "-o" + os.path.join(unpacked, "anon"), anon], check=True,
                   stdout=subprocess.DEVNULL)
    # Every table of both archives is encrypted with the table password as well.
    exported = encrypted_table_rows(args, os.path.join(unpacked, "9991234_Tarlo_Data_2011.DBF"))
    live = [r for r in table_rows(args, os.path.join(tree, "Data", "PPD", "2011.dbf")) if r["SELECTED"] in ("T", "True")]
    if not exported or len(exported) != len(live) or any(not r["PUPIL_ID"].strip() for r in exported):
        raise Failure(f"the archive's 2011 table holds {len(exported)} rows for {len(live)} selected pupils")
    full = encrypted_table_rows(args, os.path.join(unpacked, "anon", "Tarlo_Data_FULL_2011_9991234.dbf"))
    if len(full) != len(live) or any(len(r["RECORD_ID"].strip()) != 32 for r in full):
        raise Failure(f"the anonymised return's FULL table holds {len(full)} rows for {len(live)} selected pupils")
    log = table_rows(args, os.path.join(tree, "Data", "AUD", "ExportLog.dbf"))
    if [r["EXPORTTYPE"].strip() for r in log] != ["ANON", "LA"]:
        raise Failure(f"the export log holds {[r['EXPORTTYPE'] for r in log]}")
    print(f"  {files[0]} (13 encrypted tables, {len(exported)} pupils in 2011) and {files[1]} (12); log ANON, LA")


def export_am7(screen, args, work):
    print("== File | Export assessment data | Export full historic TARLO data to Assessment Manager 7 results file")
    tree = os.path.join(work, "am7export")
    make_demo(args, ["--out", tree, "--type", "school", "--users"])
    saved = os.path.join(tree, "Saved reports")
    os.makedirs(saved, exist_ok=True)
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-am7"))
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        # A SIMS school: the submenu's third item (after the LA export and the historic data export).
        screen.focus(main)
        for key in ("alt+f", "e", "Down", "Down"):
            screen.key(key)
        screen.shot("am7-export-menu")
        screen.key("Return")
        answer(screen, tarlo, main, [], "Confirm", "am7-export-exclusive-use")  # Yes
        # The validation's list when it finds something, then the success box.
        seen = []
        deadline = time.monotonic() + 4 * TIMEOUT
        while time.monotonic() < deadline:
            others = [(w, n) for w, n in screen.windows(tarlo.pid) if w != main and n]
            if not others:
                if seen and seen[-1] == "Information" and any(
                        f.startswith("RES_Tarlo_Data_2011_") for f in os.listdir(saved)):
                    break
                time.sleep(0.5)
                continue
            w, name = others[-1]
            if name in ("Error", "Warning"):
                screen.shot("am7-export-error")
                raise Failure(f"an {name} box came up during the export")
            if name.startswith(("Exporting", "Validating", "Pre-export")):
                time.sleep(0.25)  # the progress form
                continue
            screen.shot("am7-export-" + re.sub(r"[^A-Za-z0-9]+", "-", name).strip("-")[:40].lower())
            seen.append(name)
            screen.focus(w)
            screen.key("Return")
            gone(screen, tarlo, w, f'"{name}"')
        print(f"  answered {seen}")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    files = [f for f in os.listdir(saved) if f.startswith("RES_Tarlo_Data_2011_") and f.endswith(".XML")]
    if len(files) != 1:
        raise Failure(f"Saved reports holds {sorted(os.listdir(saved))}")
    root = ET.parse(os.path.join(saved, files[0])).getroot()
    header = root.findtext("Header")
    # Today lies after the demo's 2011 summer term: every result is dated 31 July of its year.
    low = re.search(r"for the years \d{4} to (\d{4})$", header)
    years = range(2011, int(low.group(1)) - 1 if low else 2010, -1)
    got = sorted((r.findtext("Student"), r.findtext("AspectExternalId"), r.findtext("ResultValue"),
                  r.findtext("Date")) for r in root.iter("Result"))
    # What the tables hold: tarlo-dbf's dumps of the level table and the year tables.
    lookup = os.path.join(tree, "Data", "LKP")
    pdata = [f for f in os.listdir(lookup) if re.fullmatch(r"PData\d*\.dbf", f, re.I)]
    names = {int(r["PKEY"]): r["PLEVEL"].strip() for r in table_rows(args, os.path.join(lookup, sorted(pdata)[0]))}
    register = {r["PUPIL_ID"].strip(): r["UPN"].strip()
                for r in table_rows(args, os.path.join(tree, "Data", "PPD", "Pupils.dbf"))}
    current = table_rows(args, os.path.join(tree, "Data", "PPD", "2011.dbf"))
    chosen = {r["PUPIL_ID"].strip() for r in current
              if r["SELECTED"] in ("T", "True") and r["ON_ROLL"] in ("T", "True")}
    aspects = ["READING", "WRITING", "SPEAKING", "LISTENING", "NUMBER", "USING", "SHAPE", "DATA", "SCIENQRY",
               "LIFEPROC", "MATERIALS", "PHYSPROC", "ART", "CITIZEN", "DESIGN", "GEOGRAPHY", "HISTORY", "ICT",
               "MFL", "MUSIC", "PE", "PSHE", "RE", "INTERACT", "INDEPEND", "ATTENTION"]
    expected = []
    for year in years:
        path = os.path.join(tree, "Data", "PPD", f"{year}.dbf")
        if not os.path.exists(path):
            continue
        for r in table_rows(args, path):
            if r["PUPIL_ID"].strip() not in chosen:
                continue
            for field in aspects:
                value = names.get(int(float(r[field].strip() or 0)), "")
                if value:
                    expected.append((register[r["PUPIL_ID"].strip()], "^Tarlo" + field.capitalize(), value,
                                     f"31/07/{year}"))
    expected.sort()
    if not expected or got != expected:
        missing = [e for e in expected if e not in got][:3]
        extra = [g for g in got if g not in expected][:3]
        raise Failure(f"{files[0]} holds {len(got)} results for {len(expected)} levels: missing {missing}, "
                      f"extra {extra}")
    stamp = table_rows(args, os.path.join(tree, "Data", "SET", "SiteSettings.dbf"))[0]["XML_EXPORT"].strip()
    if stamp != time.strftime("%d/%m/%Y"):
        raise Failure(f"XML_EXPORT of SiteSettings holds {stamp!r}")
    print(f"  {files[0]}: {len(got)} results of {len(chosen)} pupils over {len(list(years))} years; XML_EXPORT {stamp}")


def export_pupil_transfer(screen, args, work):
    print("== File | Export assessment data | Export TARLO data for a pupil transferring to another school")
    tree = os.path.join(work, "transfer")
    make_demo(args, ["--out", tree, "--type", "school", "--users"])
    outbox = os.path.join(tree, "Outbox")
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home20"))
    title = "Export TARLO data for transfer to a new school"
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        # The item before the submenu's last: Up from the first item wraps round to the end.
        browser = open_exclusive_item(screen, tarlo, main, ("alt+f", "e", "Up", "Up"), title, "transfer-browser",
                                      menu_shot="transfer-menu")
        screen.focus(browser)
        screen.key("Return")  # Export, on the first pupil
        answer(screen, tarlo, main, [browser], "Information", "transfer-exported")
        screen.focus(browser)
        screen.key("Escape")
        gone(screen, tarlo, browser, "the transfer browser")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    files = os.listdir(outbox)
    if len(files) != 1 or len(files[0]) != 47 or not files[0].endswith("_TARLO_PUPILTXF_1_2011.zip"):
        raise Failure(f"the Outbox holds {files}")
    archive = os.path.join(outbox, files[0])
    upn = files[0][8:21]
    names, encrypted = archive_entries(archive, ARCHIVE_PASSWORD)
    expected = [f"{upn}_{year}.dbf" for year in range(2000, 2012)] + [f"{upn}_Notes.dbf"]
    if names != expected or not encrypted:
        raise Failure(f"{files[0]} holds {names} (encrypted: {encrypted})")
    comment = subprocess.run(["unzip", "-z", archive], capture_output=True, text=True).stdout
    if "9991234PupilTransfer,DS_1.0" not in comment:
        raise Failure(f"{files[0]} has the comment {comment!r}")
    unpacked = os.path.join(work, "transfer-unpacked")
    subprocess.run(["7z", "x", "-p" + ARCHIVE_PASSWORD, "-o" + unpacked, archive, f"{upn}_2011.dbf"],
                   check=True, stdout=subprocess.DEVNULL)
    # Encrypted with the table password inside the archive's own layer.
    exported = encrypted_table_rows(args, os.path.join(unpacked, f"{upn}_2011.dbf"))
    pupil = [r for r in table_rows(args, os.path.join(tree, "Data", "PPD", "Pupils.dbf")) if r["UPN"].strip() == upn]
    if len(pupil) != 1:
        raise Failure(f"{len(pupil)} pupils have the UPN {upn}")
    live = [r for r in table_rows(args, os.path.join(tree, "Data", "PPD", "2011.dbf"))
            if r["PUPIL_ID"].strip() == pupil[0]["PUPIL_ID"].strip()]
    if exported != live:
        raise Failure(f"the 2011 entry holds {exported}, not the pupil's row {live}")
    print(f"  {files[0]}: 13 encrypted entries, the 2011 entry is the pupil's row")


def import_pupil_transfer(screen, args, work):
    print("== File | Import assessment data | Import TARLO data for a pupil transferred from another school")
    # The sending school: the School demo; its transfer export of the first pupil through the menu.
    sender = os.path.join(work, "transfer-from")
    make_demo(args, ["--out", sender, "--type", "school", "--users"])
    tarlo = Tarlo(screen, args.tarlo, sender, os.path.join(work, "home-transfer-from"))
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        browser = open_exclusive_item(screen, tarlo, main, ("alt+f", "e", "Up", "Up"),
                                      "Export TARLO data for transfer to a new school", "transfer-in-01-export-browser")
        screen.focus(browser)
        screen.key("Return")  # Export, on the first pupil
        answer(screen, tarlo, main, [browser], "Information", "transfer-in-02-exported")
        screen.focus(browser)
        screen.key("Escape")
        gone(screen, tarlo, browser, "the transfer browser")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    outbox = os.path.join(sender, "Outbox")
    names = os.listdir(outbox)
    if len(names) != 1 or len(names[0]) != 47:
        raise Failure(f"the sending school's Outbox holds {names}")
    archive = os.path.join(outbox, names[0])
    upn = names[0][8:21]

    # The receiving school: the same pupils with their own results and only three earlier years, so
    # that the sent 2006 and 2007 records have no table here.
    tree = os.path.join(work, "transfer-to")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--history-years", "3"])
    ppd = os.path.join(tree, "Data", "PPD")
    pupil = [r for r in table_rows(args, os.path.join(ppd, "Pupils.dbf")) if r["UPN"].strip() == upn]
    if len(pupil) != 1:
        raise Failure(f"{len(pupil)} pupils of the receiving school have the UPN {upn}")
    local_id = pupil[0]["PUPIL_ID"].strip()
    sent_id = [r for r in table_rows(args, os.path.join(sender, "Data", "PPD", "Pupils.dbf"))
               if r["UPN"].strip() == upn][0]["PUPIL_ID"].strip()

    def row(folder, year, pupil_id):
        rows = [r for r in table_rows(args, os.path.join(folder, f"{year}.dbf")) if r["PUPIL_ID"].strip() == pupil_id]
        return rows[0] if rows else None

    def notes(folder, pupil_id):
        return [r["NOTE"] for r in table_rows(args, os.path.join(folder, "NOTES.DBF")) if r["PUPIL_ID"].strip() == pupil_id]

    sent_folder = os.path.join(sender, "Data", "PPD")
    sent_2011, sent_2010 = row(sent_folder, 2011, sent_id), row(sent_folder, 2010, sent_id)
    held_2011, held_2010 = row(ppd, 2011, local_id), row(ppd, 2010, local_id)
    header = list(sent_2011)
    results = header[header.index("ASSESSED") + 1:header.index("READ_T1")]
    skipped = sum(1 for y in (2006, 2007) if row(sent_folder, y, sent_id))
    differing = [f for f in results if int(held_2011[f] or 0) != int(sent_2011[f] or 0)]
    notes_before = notes(ppd, local_id)
    backups_before = set(os.listdir(os.path.join(tree, "Backups")))

    home = os.path.join(work, "home-transfer-to")
    tarlo = Tarlo(screen, args.tarlo, tree, home)
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        screen.focus(main)
        # The Import assessment data submenu's last item: Up from the first wraps round to it.
        for key in ("alt+f", "i", "Up"):
            screen.key(key)
        screen.shot("transfer-in-03-menu")
        screen.key("Return")
        answer(screen, tarlo, main, [], "Confirm", "transfer-in-04-overwrite-question")  # Yes
        answer(screen, tarlo, main, [], "Confirm", "transfer-in-05-exclusive-use")  # Yes
        title = "Select TARLO pupil data transfer file from which to import"
        chooser, _ = screen.wait_for(tarlo.pid, "the file dialog", lambda w, n: n == title, tarlo.process)
        screen.settle()
        screen.focus(chooser)
        screen.type(archive)
        screen.key("Return")
        gone(screen, tarlo, chooser, "the file dialog")
        dialog, name = screen.wait_for(tarlo.pid, "the comparison dialog",
                                       lambda w, n: n.startswith("Importing data for "), tarlo.process)
        screen.shot("transfer-in-06-dialog")
        screen.focus(dialog)
        # The match box (first in the tab order), then the results and targets boxes, the second overwrite
        # item and the notes box; Return presses Import.
        for key in ("space", "Tab", "Tab", "space", "Tab", "space", "Tab", "Right", "Tab", "space"):
            screen.key(key)
        screen.shot("transfer-in-07-dialog-ticked")
        screen.key("Return")
        gone(screen, tarlo, dialog, "the comparison dialog")
        answer(screen, tarlo, main, [], "Information", "transfer-in-08-imported")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()

    # The current year takes the sent results, overwriting; earlier years take every sent value but
    # a blank; the notes come with this school's pupil number; one restore point was made.
    now_2011, now_2010 = row(ppd, 2011, local_id), row(ppd, 2010, local_id)
    wrong = [f for f in results if int(now_2011[f] or 0) != int(sent_2011[f] or 0)]
    if wrong:
        raise Failure(f"the current year's {wrong} are not those sent")
    expected_2010 = {f: sent_2010[f] if int(sent_2010[f] or 0) else held_2010[f] for f in results}
    wrong = [f for f in results if int(now_2010[f] or 0) != int(expected_2010[f] or 0)]
    if wrong:
        raise Failure(f"2010's {wrong} are not the merged values")
    added = notes(ppd, local_id)[len(notes_before):]
    if sorted(added) != sorted(notes(sent_folder, sent_id)):
        raise Failure(f"the notes gained {added}, not the sent notes")
    made = set(os.listdir(os.path.join(tree, "Backups"))) - backups_before
    if len(made) != 1 or "PupilTransferImport" not in next(iter(made)):
        raise Failure(f"the Backups folder gained {sorted(made)}")
    left = [d for d, _, _ in os.walk(home) if os.path.basename(d).startswith("import-")]
    if left:
        raise Failure(f"the extraction folder {left} was left behind")
    print(f"  {upn}: 2011 results as sent ({len(differing)} differed), 2010 merged, {len(added)} notes added, {skipped} year records "
          f"skipped, restore point {next(iter(made))}")


def run_eoks_export(screen, args, work, school, downs, name, prefix):
    """Runs the End of Key Stage export that the File | Export assessment data submenu's item after `downs`
    Down keys starts, on a School demo tree of `school`: its explanation, the exclusive-use question, the
    note on the report, the report (saved as PDF and closed), the question whether it showed what is wanted
    (Yes), the success box. Returns the tree, the report's text and the file written."""
    tree = os.path.join(work, name)
    make_demo(args, ["--out", tree, "--type", "school", "--school", school, "--users"])
    saved = os.path.join(tree, "Saved reports")
    os.makedirs(saved, exist_ok=True)
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-" + name))
    report_text = ""
    try:
        login, _ = unnamed_dialog(screen, tarlo.pid, tarlo.process, "the login window")
        log_in_as_manager(screen, login)
        main, _ = screen.wait_for(tarlo.pid, "the main window", lambda w, n: n.startswith("TARLO 2011 - ") and
                                  n.endswith(f"DfE {school}"), tarlo.process)
        dismiss_first_activation(screen, tarlo, main)
        # Today lies after the demo's key-stage export date.
        screen.focus(main)
        for key in ("alt+f", "e") + ("Down",) * downs:
            screen.key(key)
        screen.shot(name + "-menu")
        screen.key("Return")
        seen = []
        deadline = time.monotonic() + 4 * TIMEOUT
        while time.monotonic() < deadline:
            others = [(w, n) for w, n in screen.windows(tarlo.pid) if w != main and n]
            if not others:
                if "CTF data export report" in seen and seen[-1] == "Information" and any(
                        f.startswith(prefix) for f in os.listdir(saved)):
                    break
                time.sleep(0.5)
                continue
            w, title = others[-1]
            if title == "Error":
                screen.shot(name + "-error")
                raise Failure("an error box came up during the export")
            if title.startswith(("Exporting", "Validating", "Pre-export", "Generating")):
                time.sleep(0.25)  # the progress form
                continue
            screen.shot(name + "-" + re.sub(r"[^A-Za-z0-9]+", "-", title).strip("-")[:40].lower())
            seen.append(title)
            if title == "CTF data export report":
                report_text = save_preview_as_pdf(screen, tarlo, w, os.path.join(work, name + "-report.pdf"))
                screen.focus(w)
                screen.key("Escape")
            else:
                screen.focus(w)
                screen.key("Return")
            gone(screen, tarlo, w, f'"{title}"')
        print(f"  answered {seen}")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    if "End of Key Stage Teacher Assessment results for KS" not in report_text:
        raise Failure(f"the saved report reads:\n{report_text[:1500]}")
    files = [f for f in os.listdir(saved) if f.startswith(prefix) and f.endswith(".XML")]
    if len(files) != 1:
        raise Failure(f"Saved reports holds {sorted(os.listdir(saved))}")
    return tree, report_text, os.path.join(saved, files[0])


def export_eoks_am7(screen, args, work):
    print("== File | Export assessment data | Export 'End of Key Stage' results to Assessment Manager 7 results file")
    # A SIMS school: the submenu's fourth item.
    tree, report_text, path = run_eoks_export(screen, args, work, "9991234", 3, "eoks-am7", "RES_EndOfKeyStageResults2011_")
    root = ET.parse(path).getroot()
    declared = {a.findtext("ExternalId") for a in root.iter("Aspect")}
    results = list(root.iter("Result"))
    if root.findtext("Header") != "TARLO End of Key Stage results for Summer 2011" or not results:
        raise Failure(f"{path}: header {root.findtext('Header')!r}, {len(results)} results")
    undeclared = {r.findtext("AspectExternalId") for r in results} - declared
    if undeclared:
        raise Failure(f"{path} uses aspect ids its definitions do not declare: {sorted(undeclared)}")
    if {r.findtext("ResultsetExternalId") for r in results} - {"1", "2", "3"}:
        raise Failure(f"{path} names result sets other than the three key stages")
    stages = sorted(set(re.findall(r"results for (KS\d)", report_text)))
    stamp = table_rows(args, os.path.join(tree, "Data", "SET", "SiteSettings.dbf"))[0]["AM7_EXPORT"].strip()
    if stamp != time.strftime("%d/%m/%Y"):
        raise Failure(f"AM7_EXPORT of SiteSettings holds {stamp!r}")
    print(f"  report over {stages}; {os.path.basename(path)}: {len(results)} results; AM7_EXPORT {stamp}")


def export_eoks_ctf(screen, args, work):
    print("== File | Export assessment data | Export 'End of Key Stage' results to Common Transfer File for MIS")
    # A school whose MIS reads CTF: the submenu's third item (after the LA and historic data exports).
    tree, report_text, path = run_eoks_export(screen, args, work, "9991001", 2, "eoks-ctf", "9991001_OTH_9991001_")
    if not path.endswith("9991001_OTH_9991001_001.XML"):
        raise Failure(f"the first CTF of the tree is {os.path.basename(path)}")
    with open(path, "rb") as f:
        if not f.read(60).startswith(b'<?xml version="1.0" encoding="UTF-8"?><CTfile><Header>'):
            raise Failure(f"{path} does not start as a UTF-8 CTF")
    root = ET.parse(path).getroot()
    header = root.find("Header")
    if header.findtext("DataQualifier") != "OTH" or header.findtext("SourceSchool/AcademicYear") != "2010":
        raise Failure(f"{path}: the header reads {ET.tostring(header)[:400]!r}")
    pupils = root.findall("CTFpupilData/Pupil")
    assessments = root.findall("CTFpupilData/Pupil/StageAssessments/KeyStage/StageAssessment")
    if not pupils or not assessments:
        raise Failure(f"{path} holds {len(pupils)} pupils and {len(assessments)} stage assessments")
    if any(a.findtext("Subject") == "MFL" for a in assessments):
        raise Failure(f"{path} writes MFL")
    if any(not p.findall("StageAssessments/KeyStage/StageAssessment") for p in pupils):
        raise Failure(f"{path} holds a pupil without results")
    counter = table_rows(args, os.path.join(tree, "Data", "SET", "Counter.dbf"))[0]["NEXT_CTF"].strip()
    stamp = table_rows(args, os.path.join(tree, "Data", "SET", "SiteSettings.dbf"))[0]["CTF_EXPORT"].strip()
    if counter != "1" or stamp != time.strftime("%d/%m/%Y"):
        raise Failure(f"NEXT_CTF holds {counter!r}, CTF_EXPORT {stamp!r}")
    stages = sorted(set(re.findall(r"results for (KS\d)", report_text)))
    # The report showed every pupil the file holds, each with the rows of P scales and teacher assessments
    # under the levels.
    flat = " ".join(report_text.split())
    names = [f"{p.findtext('Surname')}, {p.findtext('Forename')}" for p in pupils]
    unlisted = [n for n in names if " ".join(n.split()) not in flat]
    if unlisted:
        raise Failure(f"the report leaves out {unlisted}, whom the file holds")
    for rows in ("TA results (P Scales)", "TA results (NC Levels)"):
        if report_text.count(rows) < len(pupils):
            raise Failure(f"the report has {report_text.count(rows)} rows {rows!r} for {len(pupils)} pupils")
    for heading in ("Name", "NC Year", "Page 1"):
        if heading not in report_text:
            raise Failure(f"the report lacks {heading!r}:\n{report_text[:1500]}")
    print(f"  report over {stages}; {os.path.basename(path)}: {len(pupils)} pupils, {len(assessments)} assessments")


def export_historic_excel(screen, args, work):
    print("== File | Export assessment data | Export full historic TARLO data to Excel, 2010/2011 ticked")
    require_tools("xdotool", "Xvfb")
    tree = os.path.join(work, "historic")
    make_demo(args, ["--out", tree, "--type", "school", "--users"])
    out = os.path.join(work, "historic.xlsx")
    title = "Excel export file creation"
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-historic"))
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        # The submenu's second item on a school.
        dialog = open_exclusive_item(screen, tarlo, main, ("alt+f", "e", "Down"), title, "historic-dialog",
                                     menu_shot="historic-menu")
        click_at(screen, dialog, 0.76, 0.112)  # the line 2010/2011, then Space ticks it
        screen.key("space")
        click_at(screen, dialog, 0.882, 0.85)  # Save as ...
        chooser, _ = screen.wait_for(tarlo.pid, "the save dialog",
                                     lambda w, n: n == "Select a name for Excel output file", tarlo.process)
        screen.settle()
        screen.focus(chooser)
        screen.key("ctrl+a")
        screen.type(out)
        screen.key("Return")
        gone(screen, tarlo, chooser, "the save dialog")
        screen.shot("historic-ready")
        click_at(screen, dialog, 0.747, 0.945)  # Export
        # The demo's generated targets are unverified: the warning, one report preview per kind of target
        # (closed), the question (OK: without them); the validation's list when it finds something
        # (Continue); then the completion box.
        deadline = time.monotonic() + 4 * TIMEOUT
        seen = []
        while time.monotonic() < deadline:
            others = [(w, n) for w, n in screen.windows(tarlo.pid) if w not in (main, dialog) and n]
            if not others:
                if seen and seen[-1] == "Information":
                    break
                time.sleep(0.5)
                continue
            w, name = others[-1]
            if name == "Error":
                screen.shot("historic-error")
                raise Failure("an error box came up during the Excel export")
            if name.startswith(("Export of TARLO", "Validating")):
                time.sleep(0.25)  # the progress form
                continue
            screen.shot("historic-" + re.sub(r"[^A-Za-z0-9]+", "-", name).strip("-")[:40].lower())
            seen.append(name)
            screen.focus(w)
            screen.key("Escape" if name.startswith("Export warning - pupils with unverified targets") else "Return")
            gone(screen, tarlo, w, f'"{name}"')
        else:
            raise Failure("the Excel export did not finish")
        print(f"  answered {seen}")
        previews = [n for n in seen if n.startswith("Export warning - pupils with unverified targets for Summer")]
        if seen[0] != "Warning" or "Confirm" not in seen or len(previews) != 2:
            raise Failure(f"no warning, report and question about the unverified targets: {seen}")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    # Each column by the kinds of value it holds: scores numbers shown with two places, levels and codes texts,
    # dates dates, the flags TRUE/FALSE.
    script = ("import openpyxl,sys,datetime,json\nwb=openpyxl.load_workbook(sys.argv[1],read_only=True)\n"
              "def kind(c):\n  v=c.value\n  if v is None: return None\n  if isinstance(v,str): return 'str'\n"
              "  if isinstance(v,bool): return 'bool'\n"
              "  if isinstance(v,datetime.datetime): return 'date'\n  return 'num:'+c.number_format\n"
              "out={}\nfor ws in wb.worksheets:\n  rows=list(ws.iter_rows())\n  head=[c.value for c in rows[0]]\n"
              "  kinds={h:sorted({kind(r[i]) for r in rows[1:] if i<len(r) and r[i].value is not None})"
              " for i,h in enumerate(head)}\n"
              "  out[ws.title]={'rows':len(rows),'head':head,'kinds':kinds,"
              "'sample':[c.value for c in rows[1]][:8] if len(rows)>1 else []}\n"
              "print(json.dumps(out,default=str))\n")
    done = subprocess.run([sys.executable, "-c", script, out], capture_output=True, text=True)
    if done.returncode != 0:
        raise Failure(f"openpyxl cannot read {out}: {done.stderr.strip()[-400:]}")
    book = json.loads(done.stdout)
    live = len(table_rows(args, os.path.join(tree, "Data", "PPD", "2011.dbf")))
    if list(book) != ["Pupil_Data", "2011"]:
        raise Failure(f"the workbook holds the sheets {list(book)}")
    if any(sheet["rows"] != live + 1 for sheet in book.values()):
        raise Failure(f"the workbook's sheets: {[(n, s['rows']) for n, s in book.items()]} for {live} pupils")
    year = book["2011"]
    if year["head"][:8] != ["DfE_NUM", "UPN", "ADNO", "SURNAME", "FORENAME", "SPACER", "READING_PLevel",
                            "READING_Score"]:
        raise Failure(f"the 2011 sheet's columns begin {year['head'][:8]}")
    expected = [("Pupil_Data", "DfE_NUM", ["str"]), ("Pupil_Data", "UPN", ["str"]), ("Pupil_Data", "SURNAME", ["str"]),
                ("Pupil_Data", "DOB", ["date"]), ("Pupil_Data", "FSM", ["bool"]),
                ("2011", "READING_PLevel", ["str"]), ("2011", "READING_Score", ["num:0.00"]),
                ("2011", "Lang_and_lit_Average_PLevel", ["str"]), ("2011", "Lang_and_lit_Average_Score", ["num:0.00"])]
    for sheet, column, kinds in expected:
        found = book[sheet]["kinds"].get(column)
        if found != kinds:
            raise Failure(f"{sheet} {column} holds {found}, not {kinds}")
    print(f"  {os.path.basename(out)}: Pupil_Data and 2011, {live} pupils each; scores numbers, dates dates, "
          f"levels texts; first 2011 row {year['sample']}")


def table_dumps(args, tree, folders):
    """Every table of the data folders as tarlo-dbf dumps it, by relative path."""
    tables = [f"{folder}/{name}" for folder in folders
              for name in sorted(os.listdir(os.path.join(tree, "Data", folder))) if name.upper().endswith(".DBF")]

    def dump(table):
        done = subprocess.run([args.dbf, "dump", os.path.join(tree, "Data", table), "--password", TABLE_PASSWORD],
                              capture_output=True, text=True)
        return done.returncode, done.stdout
    # Several at once: a dump of these small tables is mostly the program's start.
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        return dict(zip(tables, pool.map(dump, tables)))


def view_import_files(screen, args, work):
    print("== Tools | B Squared export file viewer: a generated export typed into the file dialog")
    tree = os.path.join(work, "viewers")
    files = os.path.join(work, "viewer-files")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--pupils", "60", "--import-files", files])
    before = table_dumps(args, tree, ("PPD", "IMP"))
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home15"))
    title = "B Squared results viewer"
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        screen.focus(main)
        screen.key("alt+t")
        # From the first item, Up wraps to the last (the BAREonline viewer); one more is B Squared.
        screen.key("Up")
        screen.key("Up")
        screen.shot("tools-menu")
        screen.key("Return")
        viewer, _ = screen.wait_for(tarlo.pid, f'the viewer "{title}"', lambda w, n: n == title, tarlo.process)
        screen.settle()
        screen.focus(viewer)
        screen.key("space")  # the load button has the focus
        chooser, _ = screen.wait_for(tarlo.pid, "the file dialog", lambda w, n: n == "Select B Squared data export file",
                                     tarlo.process)
        screen.settle()
        screen.focus(chooser)
        screen.type(os.path.join(files, "bsquared_export.xml"))
        screen.key("Return")
        gone(screen, tarlo, chooser, "the file dialog")
        screen.shot("bsquared-viewer-filled")
        for w, n in screen.windows(tarlo.pid):
            if n in ("Error", "Warning"):
                raise Failure(f'the viewer showed "{n}" for the generated file')
        screen.focus(viewer)
        screen.key("Escape")
        gone(screen, tarlo, viewer, "the viewer")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    after = table_dumps(args, tree, ("PPD", "IMP"))
    if before != after:
        changed = sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))
        raise Failure(f"viewing a file changed the tables {changed}")
    print(f"  showed bsquared_export.xml; the {len(after)} tables of Data/PPD and Data/IMP dump as before")


def import_pupils_csv(screen, args, work):
    print("== File | CSV pupil import on a school without an MIS: a refresh from every pupil of 2011, two surnames changed")
    tree = os.path.join(work, "csvimport")
    files = os.path.join(work, "csvimport-files")
    make_demo(args, ["--out", tree, "--type", "school", "--school", "9997004", "--users",
                     "--import-files", files])
    csv_path = os.path.join(files, "pupils_refresh.csv")
    with open(csv_path, encoding="utf-8") as f:
        changed = sorted(row["SURNAME"].upper() for row in csv.DictReader(f) if row["SURNAME"].endswith("-Smith"))
    if len(changed) != 2:
        raise Failure(f"the generated refresh file changes {len(changed)} surnames, not 2")
    pupils_path = os.path.join(tree, "Data", "PPD", "Pupils.dbf")
    year_path = os.path.join(tree, "Data", "PPD", "2011.dbf")
    log_path = os.path.join(tree, "Data", "AUD", "ImportLog.dbf")
    logged_before = len(table_rows(args, log_path))
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home19"))
    try:
        main = log_in_on_demo_tree(screen, tarlo, OAKMERE_TITLE)
        screen.focus(main)
        # The File menu's first item for a school without an MIS is the CSV pupil import.
        screen.key("alt+f")
        screen.shot("csv-import-menu")
        screen.key("Return")
        answer(screen, tarlo, main, [], "Confirm", "csv-import-prepared")  # Yes: the file is prepared
        answer(screen, tarlo, main, [], "Confirm", "csv-import-exclusive-use")  # Yes
        title = "Select Comma Separated Variable (CSV) file from which to import or refresh pupil data"
        chooser, _ = screen.wait_for(tarlo.pid, "the file dialog", lambda w, n: n == title, tarlo.process)
        screen.settle()
        screen.focus(chooser)
        screen.type(csv_path)
        screen.key("Return")
        gone(screen, tarlo, chooser, "the file dialog")
        # Every question answered with its default (Yes, OK); the matching report's preview, the pupil
        # browser and the report choices that the follow-ups open are closed with Escape.
        matching = {}
        seen = answer_until_done(screen, tarlo, main, args, log_path, logged_before, "csv-import",
                                 "the CSV pupil import", matching)
        print(f"  answered {seen}")
        check_matching_report(matching, "CSV import UPN matching report",
                              ["CSV pupil data import UPN matching report",
                               "Pupil information recorded in your CSV file (left) and in TARLO (right)"] + changed)
        # The refresh's follow-up opens the group report window (preset to the Basic Data report) for
        # the user to pick, filter and group the pupils, not the report straight away.
        if "Reports and graphs for groups of pupils" not in seen:
            raise Failure(f"the follow-up of the refresh did not open the group report window: {seen}")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    for path in (pupils_path, year_path):
        surnames = sorted(r["SURNAME"].strip() for r in table_rows(args, path) if r["SURNAME"].strip().endswith("-SMITH"))
        if surnames != changed:
            raise Failure(f"{os.path.basename(path)} holds the surnames {surnames}, not {changed}")
    log = table_rows(args, log_path)
    new = log[logged_before:]
    if [(r["DATATYPE"].strip(), r["METHOD_ID"].strip()) for r in new] != [("PUP", "20")]:
        raise Failure(f"the import log gained {[(r['DATATYPE'], r['METHOD_ID']) for r in new]}, not one PUP row of method 20")
    stamp = new[0]["FILE_STAMP"].strip()
    if not re.fullmatch(r"\d\d/\d\d/\d{4} \d\d:\d\d:\d\d", stamp):
        raise Failure(f"the import log keeps the file's stamp as {stamp!r}, not as dd/mm/yyyy hh:nn:ss")
    print(f"  {', '.join(changed)} in Pupils.dbf and 2011.dbf; one PUP row (method 20, file stamp {stamp}) in "
          f"ImportLog.dbf")


def cut_last_record(args, path):
    """Cuts the table's last record off (the record count sits in the plain header), then rebuilds
    its index: the record is gone as if it had never been written."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    count = struct.unpack_from("<I", data, 4)[0]
    header_length = struct.unpack_from("<H", data, 8)[0]
    record_length = struct.unpack_from("<H", data, 10)[0]
    struct.pack_into("<I", data, 4, count - 1)
    with open(path, "wb") as f:
        f.write(bytes(data[:header_length + (count - 1) * record_length]) + b"\x1a")
    subprocess.run([args.dbf, "reindex", path, "--password", TABLE_PASSWORD], check=True, stdout=subprocess.DEVNULL)


def integrity_findings_stop_the_import(screen, args, work):
    print("== File | CSV pupil import on a tree whose register lost its last pupil: the checks stop the import")
    tree = os.path.join(work, "csvspoiled")
    files = os.path.join(work, "csvspoiled-files")
    make_demo(args, ["--out", tree, "--type", "school", "--school", "9997004", "--users",
                     "--import-files", files])
    ppd = os.path.join(tree, "Data", "PPD")
    pupils_path = os.path.join(ppd, "Pupils.dbf")
    rows = table_rows(args, pupils_path)
    lost = rows[-1]["PUPIL_ID"].strip()
    cut_last_record(args, pupils_path)
    # The year tables that still hold the lost pupil's records, worked out from the tables themselves.
    years = sorted(name for name in os.listdir(ppd) if re.fullmatch(r"\d{4}\.dbf", name)
                   and any(r["PUPIL_ID"].strip() == lost for r in table_rows(args, os.path.join(ppd, name))))
    if not years:
        raise Failure(f"no year table holds pupil {lost}: the fixture shows nothing")
    expected = [f"Table: {name} contains orphaned records." for name in years]
    before = {name: table_rows(args, os.path.join(ppd, name)) for name in ["Pupils.dbf"] + years}
    log_path = os.path.join(tree, "Data", "AUD", "ImportLog.dbf")
    logged_before = len(table_rows(args, log_path))
    report_path = os.path.join(tree, "Support", "TarloDataIntegrityReport_9997004.txt")
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-spoiled"))
    try:
        main = log_in_on_demo_tree(screen, tarlo, OAKMERE_TITLE)
        screen.focus(main)
        screen.key("alt+f")
        screen.key("Return")
        answer(screen, tarlo, main, [], "Confirm", "spoiled-import-prepared")  # Yes: the file is prepared
        answer(screen, tarlo, main, [], "Confirm", "spoiled-import-exclusive-use")  # Yes
        # The checks run before the file is asked for; their findings come up in an error box.
        box, _ = screen.wait_for(tarlo.pid, "the integrity findings", lambda w, n: w != main and n == "Error",
                                 tarlo.process)
        screen.shot("spoiled-import-integrity-findings")
        screen.focus(box)
        screen.key("Return")
        gone(screen, tarlo, box, "the integrity findings")
        screen.settle()
        others = [n for w, n in screen.windows(tarlo.pid) if w != main and n]
        if others:
            screen.shot("spoiled-import-after-findings")
            raise Failure(f"the import went on after the integrity findings: {others}")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    with open(report_path, encoding="utf-8") as f:
        report = f.read().replace("\r", "\n")
    lines = [line for line in report.split("\n") if line.startswith("Table: ") or "PupilCounter" in line]
    if not report.startswith("The following issues were identified during TARLO's data integrity checks") or \
            lines != expected:
        raise Failure(f"the saved integrity report lists {lines}, not {expected}:\n{report}")
    after = {name: table_rows(args, os.path.join(ppd, name)) for name in before}
    changed = [name for name in before if after[name] != before[name]]
    if changed:
        raise Failure(f"the stopped import changed {changed}")
    if len(table_rows(args, log_path)) != logged_before:
        raise Failure("the stopped import wrote to the import log")
    print(f"  pupil {lost} cut from Pupils.dbf: the findings box came up before the file was asked for, the "
          f"saved report names {', '.join(years)}, nothing was imported")


def import_pupils_ctf(screen, args, work):
    print("== File | CTF pupil import on a school whose MIS writes Common Transfer Files: a refresh, two surnames changed")
    tree = os.path.join(work, "ctfimport")
    files = os.path.join(work, "ctfimport-files")
    make_demo(args, ["--out", tree, "--type", "school", "--school", "9991001", "--users",
                     "--import-files", files])
    ctf_path = os.path.join(files, "9991001_CTF_refresh.xml")
    with open(ctf_path, encoding="utf-8") as f:
        changed = sorted(m.upper() for m in re.findall(r"<Surname>([^<]*-Brown)</Surname>", f.read()))
    if len(changed) != 2:
        raise Failure(f"the generated CTF changes {len(changed)} surnames, not 2")
    upn, sex = ctf_pupil_as_schools_write_it(ctf_path)
    pupils_path = os.path.join(tree, "Data", "PPD", "Pupils.dbf")
    year_path = os.path.join(tree, "Data", "PPD", "2011.dbf")
    log_path = os.path.join(tree, "Data", "AUD", "ImportLog.dbf")
    logged_before = len(table_rows(args, log_path))
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-ctf-import"))
    try:
        login, _ = unnamed_dialog(screen, tarlo.pid, tarlo.process, "the login window")
        log_in_as_manager(screen, login)
        main, _ = screen.wait_for(tarlo.pid, "the main window", lambda w, name: name.startswith("TARLO 2011 - "),
                                  tarlo.process)
        dismiss_first_activation(screen, tarlo, main)
        screen.focus(main)
        # The File menu's first item for a school whose MIS writes CTFs is the CTF pupil import.
        screen.key("alt+f")
        screen.shot("ctf-import-menu")
        screen.key("Return")
        answer(screen, tarlo, main, [], "Confirm", "ctf-import-prepared")  # Yes: the file is prepared
        answer(screen, tarlo, main, [], "Confirm", "ctf-import-exclusive-use")  # Yes
        title = "Select Common Transfer File from which to import or refresh pupil data"
        chooser, _ = screen.wait_for(tarlo.pid, "the file dialog", lambda w, n: n == title, tarlo.process)
        screen.settle()
        screen.focus(chooser)
        screen.type(ctf_path)
        screen.key("Return")
        gone(screen, tarlo, chooser, "the file dialog")
        seen = answer_until_done(screen, tarlo, main, args, log_path, logged_before, "ctf-import",
                                 "the CTF pupil import")
        print(f"  answered {seen}")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    for path in (pupils_path, year_path):
        surnames = sorted(r["SURNAME"].strip() for r in table_rows(args, path) if r["SURNAME"].strip().endswith("-BROWN"))
        if surnames != changed:
            raise Failure(f"{os.path.basename(path)} holds the surnames {surnames}, not {changed}")
    new = table_rows(args, log_path)[logged_before:]
    if [r["DATATYPE"].strip() for r in new] != ["PUP"]:
        raise Failure(f"the import log gained {[r['DATATYPE'] for r in new]}, not one PUP row")
    pupil = next((r for r in table_rows(args, pupils_path) if r["UPN"].strip() == upn), None)
    if pupil is None:
        raise Failure(f"Pupils.dbf has no pupil {upn}")
    got = (pupil["SEX"].strip(), pupil["FIRST_LANG"].strip())
    if got != (sex, "ARA"):
        raise Failure(f"Pupils.dbf holds SEX, FIRST_LANG {got} for {upn}, not ({sex!r}, 'ARA')")
    year = next((r for r in table_rows(args, year_path) if r["PUPIL_ID"].strip() == pupil["PUPIL_ID"].strip()), None)
    got = year and (year["PLASCNEED1"].strip(), year["PLASCNEED2"].strip(), year["IN_CARE"].strip())
    if got != ("SLCN", "", "T"):
        raise Failure(f"2011.dbf holds PLASCNEED1, PLASCNEED2, IN_CARE {got} for {upn}, not ('SLCN', '', 'T')")
    print(f"  {', '.join(changed)} in Pupils.dbf and 2011.dbf; one PUP row in ImportLog.dbf; {upn} (<SEX>, a home "
          f"language before its first language ARAA, needs beside its SEN records, <LookedAfter>) stored as "
          f"{sex}, ARA, SLCN, in care")


def ctf_pupil_as_schools_write_it(ctf_path):
    """Rewrites one pupil on roll with SEN of the generated CTF the way other schools' systems write the
    format: <SEX> in capitals (a file whose gender is not read stops at the validation), a home
    language (POL) listed before the first language, an extended first-language code (ARAA), the
    needs beside the SEN records rather than under one (SENhistory/SENneeds/SENneed, one need SLCN)
    and looked-after status in <LookedAfter>.
    Returns the pupil's UPN and sex."""
    with open(ctf_path, encoding="utf-8") as f:
        text = f.read()
    for block in re.findall(r"<Pupil>.*?</Pupil>", text, re.S):
        school = re.search(r"<School>.*?</School>", block, re.S).group(0)
        if "<SENhistory>" in block and "<LeavingDate>" not in school and "<Gender>" in block:
            break
    else:
        raise Failure("the generated CTF has no pupil on roll with SEN")
    upn = re.search(r"<UPN>([^<]*)</UPN>", block).group(1)
    sex = re.search(r"<Gender>([MF])</Gender>", block).group(1)
    new = re.sub(r"<Gender>[MF]</Gender>", f"<SEX>{sex}</SEX>", block)
    new = re.sub(r"<Languages>.*?</Languages>",
                 "<Languages><Type><LanguageType>H</LanguageType><Language>POL</Language></Type>"
                 "<Type><LanguageType>F</LanguageType><Language>ARAA</Language></Type></Languages>", new, flags=re.S)
    new = re.sub(r"<InCare>[a-z]*</InCare>", "", new)
    new = new.replace("</BasicDetails>", "</BasicDetails><LookedAfter><InCare>true</InCare></LookedAfter>")
    new = re.sub(r"<SENneeds>.*?</SENneeds>", "", new, flags=re.S)
    new = new.replace("</SENhistory>", "<SENneeds><SENneed><SENtypeRank>1</SENtypeRank><SENtype>SLCN</SENtype>"
                                       "</SENneed></SENneeds></SENhistory>")
    with open(ctf_path, "w", encoding="utf-8") as f:
        f.write(text.replace(block, new))
    return upn, sex


def import_pupils_sims(screen, args, work):
    print("== File | SIMS .net pupil import where SIMS .net cannot be reached: the export's folder chosen, a refresh")
    tree = os.path.join(work, "simsimport")
    files = os.path.join(work, "simsimport-files")
    make_demo(args, ["--out", tree, "--type", "school", "--school", "9991234", "--users",
                     "--import-files", files])
    sims_folder = os.path.join(files, "sims")
    with open(os.path.join(sims_folder, "TARLO Pupil Data 2011.xml"), encoding="utf-8") as f:
        changed = sorted(set(m.upper() for m in re.findall(r"<Surname>([^<]*-Green)</Surname>", f.read())))
    if len(changed) != 2:
        raise Failure(f"the generated SIMS .net export changes {len(changed)} surnames, not 2")
    pupils_path = os.path.join(tree, "Data", "PPD", "Pupils.dbf")
    year_path = os.path.join(tree, "Data", "PPD", "2011.dbf")
    log_path = os.path.join(tree, "Data", "AUD", "ImportLog.dbf")
    logged_before = len(table_rows(args, log_path))
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-sims-import"))
    try:
        login, _ = unnamed_dialog(screen, tarlo.pid, tarlo.process, "the login window")
        log_in_as_manager(screen, login)
        main, _ = screen.wait_for(tarlo.pid, "the main window", lambda w, name: name.startswith("TARLO 2011 - "),
                                  tarlo.process)
        dismiss_first_activation(screen, tarlo, main)
        screen.focus(main)
        # The File menu's first item for a SIMS .net school is the SIMS .net pupil import.
        screen.key("alt+f")
        screen.shot("sims-import-menu")
        screen.key("Return")
        answer(screen, tarlo, main, [], "Confirm", "sims-import-prepared")  # Yes: the export is prepared
        answer(screen, tarlo, main, [], "Confirm", "sims-import-exclusive-use")  # Yes
        # No SIMS.INI here: the question whether SIMS .net can be reached, OK, then the folder dialog.
        answer(screen, tarlo, main, [], "Confirm", "sims-import-no-sims-folder")  # OK
        title = "Select directory for import of SIMS .net XML export file"
        folders, _ = screen.wait_for(tarlo.pid, "the import folder dialog", lambda w, n: n == title, tarlo.process)
        screen.settle()
        screen.focus(folders)
        screen.key("alt+b")
        chooser, _ = screen.wait_for(tarlo.pid, "the folder chooser", lambda w, n: n == title and w != folders,
                                     tarlo.process)
        screen.settle()
        screen.focus(chooser)
        screen.type(sims_folder)
        screen.key("Return")
        gone(screen, tarlo, chooser, "the folder chooser")
        screen.shot("sims-import-folder-chosen")
        screen.focus(folders)
        screen.key("Return")  # OK
        # Not kept as the default folder.
        answer(screen, tarlo, main, [folders], "Confirm", "sims-import-save-default", key="Escape")
        gone(screen, tarlo, folders, "the import folder dialog")
        seen = answer_until_done(screen, tarlo, main, args, log_path, logged_before, "sims-import",
                                 "the SIMS .net pupil import")
        print(f"  answered {seen}")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    for path in (pupils_path, year_path):
        surnames = sorted(r["SURNAME"].strip() for r in table_rows(args, path) if r["SURNAME"].strip().endswith("-GREEN"))
        if surnames != changed:
            raise Failure(f"{os.path.basename(path)} holds the surnames {surnames}, not {changed}")
    new = table_rows(args, log_path)[logged_before:]
    if [r["DATATYPE"].strip() for r in new] != ["PUP"]:
        raise Failure(f"the import log gained {[r['DATATYPE'] for r in new]}, not one PUP row")
    print(f"  {', '.join(changed)} in Pupils.dbf and 2011.dbf; one PUP row in ImportLog.dbf")


# Surnames of the full width in characters, each in a script a UK school meets, upper case as the imports
# store them: the pupil tables hold 35 characters in any script (four bytes a character).
NAMES_IN_EVERY_SCRIPT = [
    "ΠΑΠΑΔΟΠΟΥΛΟΥ-ΚΩΝΣΤΑΝΤΙΝΙΔΟΥ-ΑΘΑΝΑΣΗ",  # Greek, 35
    "চৌধুরী-মুখোপাধ্যায়-বন্দ্যোপাধ্যায়",  # Bengali, 35
    "欧阳司马诸葛上官东方皇甫尉迟公孙慕容长孙宇文司徒鲜于闾丘令狐钟离宇文轩",  # Chinese, 35
    "ŻÓŁKIEWSKA-WIŚNIEWSKA-BRZĘCZYSZCZY",  # Latin with diacritics, 34
    "ΧΑΤΖΗΚΩΝΣΤΑΝΤΙΝΟΠΟΥΛΟΥΑΘΑΝΑΣΙΟ",  # Greek, 30 letters
    "ВОСКРЕСЕНСКАЯ-ПРЕОБРАЖЕНСКАЯ-ОЛЬГАА",  # Cyrillic, 35
    "عبدالرحمن-الهاشمي-القحطاني-العتيبيي",  # Arabic, 35
    "בן-אליעזר-רוזנבלום-שטיינברג-גולדמןא",  # Hebrew, 35
    "ਸੰਧੂ-ਗਿੱਲ-ਧਾਲੀਵਾਲ-ਗਰੇਵਾਲ-ਸਿੱਧੂ",  # Gurmukhi (Punjabi), 30
    "சுப்பிரமணியம்-கிருஷ்ணமூர்த்தி-ராஜா",  # Tamil, 34
    # Urdu, 33: heh goal and yeh barree, letters of Urdu that fonts made for Arabic lack
    "چوہدری-قریشی-بھٹی-ہاشمی-اللہ-والے",
]


# Surnames and forenames of the full 35 characters the name fields hold, in Greek, Polish and Turkish: capitals,
# final sigma, dotted and dotless i, the letters a case mapping or a byte cut gets wrong. The demo's pupils take
# them in turn (tarlo-mkdemo --names).
NAMES_GREEK_POLISH_TURKISH = [
    ("ΠΑΠΑΔΟΠΟΥΛΟΥ-ΚΩΝΣΤΑΝΤΙΝΙΔΟΥ-ΑΘΑΝΑΣΗ", "Ιάσων-Αθανάσιος-Κωνσταντίνος-Μάρκος"),
    ("ŻÓŁKIEWSKA-WIŚNIEWSKA-BRZĘCZYSZCZYK", "Małgorzata-Żaneta-Łucja-Jadwiga-Eża"),
    ("KARAAĞAÇLI-IŞIKLAR-ŞAHİNBAŞIOĞULLAR", "Işıl-Gülşen-Çiğdem-Ayşegül-İpekçiğe"),
]


def names_file(args):
    """The --names file of NAMES_GREEK_POLISH_TURKISH, kept in the demo cache so that the trees made with it are
    cached under one set of options."""
    for surname, forename in NAMES_GREEK_POLISH_TURKISH:
        if len(surname) != 35 or len(forename) != 35:
            raise Failure(f"{surname} {forename}: not the full 35 characters")
    path = os.path.join(demo_cache(args), "names-greek-polish-turkish.txt")
    with open(path, "w", encoding="utf-8") as f:
        f.write("".join(f"{surname}\t{forename}\n" for surname, forename in NAMES_GREEK_POLISH_TURKISH))
    return path


def flat_text(text):
    return re.sub(r"\s+", "", text)


def check_full_width_names(text, what, least=1):
    """At least `least` of NAMES_GREEK_POLISH_TURKISH read back whole from `text` (pdftotext -raw of a PDF, or an
    export's cells), its surname and forename in their own case wherever a cell wrapped them; no beginning of one
    ends in an ellipsis."""
    flat = flat_text(text)
    whole = [(s, f) for s, f in NAMES_GREEK_POLISH_TURKISH if s in flat and f in flat]
    if len(whole) < least:
        raise Failure(f"{what} holds {len(whole)} of the Greek, Polish and Turkish names whole, not {least}: "
                      f"{text[:1500]!r}")
    for name in (n for pair in NAMES_GREEK_POLISH_TURKISH for n in pair):
        for k in range(3, len(name)):
            if name[:k] + "\u2026" in flat:
                raise Failure(f"{what} cuts {name!r} to {name[:k]!r}\u2026")
    return whole


def pdf_raw_text(path):
    """The text of a PDF in the order it is drawn (pdftotext -raw): a wrapped cell's lines follow each other."""
    done = subprocess.run(["pdftotext", "-raw", path, "-"], capture_output=True, text=True)
    if done.returncode != 0:
        raise Failure(f"pdftotext cannot read {path}: {done.stderr.strip()}")
    return done.stdout


def check_xlsx_file(path):
    """`path` is an Excel workbook (a ZIP holding xl/workbook.xml), not a PDF or other file under its name."""
    with open(path, "rb") as f:
        start = f.read(4)
    if start != b"PK\x03\x04" or not zipfile.is_zipfile(path):
        raise Failure(f"{path} is no workbook: it begins {start!r}")
    with zipfile.ZipFile(path) as z:
        if "xl/workbook.xml" not in z.namelist():
            raise Failure(f"{path} is a ZIP without xl/workbook.xml: {z.namelist()[:10]}")


def xlsx_texts(path):
    """Every text cell of every sheet of an .xlsx as openpyxl reads them."""
    script = ("import openpyxl,sys,json\nwb=openpyxl.load_workbook(sys.argv[1],read_only=True)\n"
              "print(json.dumps([c for ws in wb.worksheets for r in ws.iter_rows(values_only=True) for c in r "
              "if isinstance(c,str)]))\n")
    done = subprocess.run([sys.executable, "-c", script, path], capture_output=True, text=True)
    if done.returncode != 0:
        raise Failure(f"openpyxl cannot read {path}: {done.stderr.strip()[-400:]}")
    return json.loads(done.stdout)


def import_pupils_through_file_menu(screen, args, tarlo, title, path, log_path, logged_before, prefix, what):
    """Logs in, takes the File menu's first item (the pupil import of the school's MIS), answers its two
    questions, types `path` into its file dialog and answers the import to its end."""
    login, _ = unnamed_dialog(screen, tarlo.pid, tarlo.process, "the login window")
    log_in_as_manager(screen, login)
    main, _ = screen.wait_for(tarlo.pid, "the main window", lambda w, name: name.startswith("TARLO 2011 - "),
                              tarlo.process)
    dismiss_first_activation(screen, tarlo, main)
    screen.focus(main)
    screen.key("alt+f")
    screen.key("Return")
    answer(screen, tarlo, main, [], "Confirm", f"{prefix}-prepared")  # Yes: the file is prepared
    answer(screen, tarlo, main, [], "Confirm", f"{prefix}-exclusive-use")  # Yes
    chooser, _ = screen.wait_for(tarlo.pid, "the file dialog", lambda w, n: n == title, tarlo.process)
    screen.settle()
    screen.focus(chooser)
    screen.type(path)
    screen.key("Return")
    gone(screen, tarlo, chooser, "the file dialog")
    seen = answer_until_done(screen, tarlo, main, args, log_path, logged_before, prefix, what)
    print(f"  answered {seen}")
    return main


def check_names_held(args, tree, renamed):
    """Pupils.dbf and 2011.dbf hold every renamed pupil's surname whole, read back by tarlo-dbf."""
    pupils = table_rows(args, os.path.join(tree, "Data", "PPD", "Pupils.dbf"))
    id_of = {r["UPN"].strip(): r["PUPIL_ID"].strip() for r in pupils}
    held = {
        "Pupils.dbf": {r["PUPIL_ID"].strip(): r["SURNAME"].strip() for r in pupils},
        "2011.dbf": {r["PUPIL_ID"].strip(): r["SURNAME"].strip()
                     for r in table_rows(args, os.path.join(tree, "Data", "PPD", "2011.dbf"))},
    }
    for name, surnames in held.items():
        wrong = {upn: (surnames.get(id_of.get(upn)), surname) for upn, surname in renamed.items()
                 if surnames.get(id_of.get(upn)) != surname}
        if wrong:
            raise Failure(f"{name} does not hold {len(wrong)} of the {len(renamed)} names: {list(wrong.items())[:3]}")


def import_names_in_every_script(screen, args, work):
    print("== File | CTF and CSV pupil imports whose surnames are up to 35 characters in Greek, Bengali, Chinese, "
          "Cyrillic, Arabic, Hebrew, Gurmukhi, Tamil, Urdu and Latin with diacritics; then a report of those pupils "
          "to its preview")
    # A Common Transfer File: every pupil of the refresh takes one of the names.
    tree = os.path.join(work, "names-ctf")
    files = os.path.join(work, "names-ctf-files")
    make_demo(args, ["--out", tree, "--type", "school", "--school", "9991001", "--users", "--import-files", files])
    ctf_path = os.path.join(files, "9991001_CTF_refresh.xml")
    with open(ctf_path, encoding="utf-8") as f:
        text = f.read()
    renamed = {}
    pupils = re.findall(r"<Pupil>.*?</Pupil>", text, flags=re.S)
    for k, pupil in enumerate(pupils):
        upn = re.search(r"<UPN>([^<]*)</UPN>", pupil).group(1)
        renamed[upn] = NAMES_IN_EVERY_SCRIPT[k % len(NAMES_IN_EVERY_SCRIPT)]
        text = text.replace(pupil, re.sub(r"<Surname>[^<]*</Surname>", f"<Surname>{renamed[upn]}</Surname>", pupil, 1))
    with open(ctf_path, "w", encoding="utf-8") as f:
        f.write(text)
    log_path = os.path.join(tree, "Data", "AUD", "ImportLog.dbf")
    logged_before = len(table_rows(args, log_path))
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-names-ctf"))
    try:
        main = import_pupils_through_file_menu(
            screen, args, tarlo, "Select Common Transfer File from which to import or refresh pupil data", ctf_path,
            log_path, logged_before, "names-ctf-import", "the CTF pupil import")
        # The reports of individual pupils list every pupil by name: all of them are ticked and their data
        # recording sheets reported, previewed, saved as PDF and the preview closed; then the browser is
        # closed and the program ends cleanly.
        browser = open_pupil_reports_browser(screen, tarlo, main)
        screen.shot("names-report-browser")
        for w, n in screen.windows(tarlo.pid):
            if n in ("Error", "Warning"):
                raise Failure(f'the reports browser showed "{n}" over the imported names')
        click_at(screen, browser, 0.257, 0.915)  # Select all pupils
        screen.shot("names-report-browser-ticked")
        screen.focus(browser)
        before = [w for w, _ in screen.windows(tarlo.pid)]
        screen.key("Return")  # Report
        preview, name = screen.wait_for(tarlo.pid, "the report's options", lambda w, n: w not in before and n,
                                        tarlo.process)
        if name.endswith("options..."):
            # The data recording sheets ask whether last year's results are shown: Report, without them.
            screen.settle()
            screen.shot("names-report-options")
            before.append(preview)
            screen.focus(preview)
            screen.key("Return")
            preview, name = screen.wait_for(tarlo.pid, "the report's preview",
                                            lambda w, n: w not in before and n, tarlo.process)
        screen.settle()
        screen.shot("names-report-preview")
        if name in ("Error", "Warning", "Information"):
            raise Failure(f'the report showed "{name}" instead of its preview')
        text = save_preview_as_pdf(screen, tarlo, preview, os.path.join(args.out, "names-recording-sheets.pdf"))
        # One sheet for each pupil on roll in this year's table (a renamed pupil who has left has none).
        current = {r["PUPIL_ID"].strip() for r in table_rows(args, os.path.join(tree, "Data", "PPD", "Pupils.dbf"))
                   if not r["DOL"].strip()}
        on_roll = sum(r["PUPIL_ID"].strip() in current
                      for r in table_rows(args, os.path.join(tree, "Data", "PPD", "2011.dbf")))
        sheets = text.count("Data recording and checking sheet for")
        if sheets != on_roll:
            raise Failure(f"the saved sheets name {sheets} pupils, not the {on_roll} ticked")
        # A heading with a 35-character surname wraps inside the page: no word reaches the right margin.
        outside = words_past_right_margin(os.path.join(args.out, "names-recording-sheets.pdf"), 10)
        if outside:
            raise Failure(f"words of the saved sheets run past the page's right margin: {outside[:5]}")
        # Every name in Latin, Greek and Cyrillic letters reads back whole from the PDF. Right-to-left names
        # come back in the order they are drawn, Bengali, Gurmukhi and Tamil with their vowel signs split and
        # Chinese partly as radicals (pdftotext's reading of the fonts' glyphs), so for those a heading in that
        # script is looked for, on a machine that has fonts for them.
        fonts = {lang: bool(subprocess.run(["fc-list", f":lang={lang}"], capture_output=True, text=True).stdout.strip())
                 for lang in ("bn", "zh-cn", "pa", "ta")}
        scripts = {"bn": ("\u0980", "\u09ff"), "zh-cn": ("\u2e80", "\u9fff"), "pa": ("\u0a00", "\u0a7f"),
                   "ta": ("\u0b80", "\u0bff")}

        def in_script(c, lang):
            return scripts[lang][0] <= c <= scripts[lang][1]
        # A heading with a long name wraps: its line and the next.
        lines = text.splitlines() + [""]
        headings = [line + " " + lines[i + 1] for i, line in enumerate(lines[:-1]) if "sheet for" in line]
        missing = [n for n in NAMES_IN_EVERY_SCRIPT
                   if not any("\u0590" <= c <= "\u06ff" or any(in_script(c, lang) for lang in scripts) for c in n)
                   and n not in text.replace("\n", " ")]
        # pdftotext maps back only some of Lohit Tamil's glyphs (its conjuncts read as nothing), so Tamil letters
        # are looked for anywhere in the text; a name drawn as boxes reads back no letter of its script at all.
        missing += [lang for lang, found in fonts.items()
                    if found and not any(sum(in_script(c, lang) for c in h) >= 10
                                         for h in (headings if lang != "ta" else [text]))]
        # Urdu's heh goal and yeh barree (or their positional forms) read back only where a font drew them:
        # a letter no font has is drawn as a box that reads back as nothing.
        urdu = {"\u06c1": "\ufba6\ufba7\ufba8\ufba9", "\u06d2": "\ufbae\ufbaf"}
        if subprocess.run(["fc-list", ":lang=ur"], capture_output=True, text=True).stdout.strip():
            missing += [f"Urdu's U+{ord(letter):04X}" for letter, forms in urdu.items()
                        if not any(c in text for c in letter + forms)]
        else:
            fonts["ur"] = False
        if missing:
            raise Failure(f"the saved sheets do not name {missing}")
        if not all(fonts.values()):
            print(f"  no font here for {[lang for lang, found in fonts.items() if not found]}: "
                  "scripts/install-deps installs them")
        screen.focus(preview)
        screen.key("Escape")
        gone(screen, tarlo, preview, "the preview")
        if tarlo.process.poll() is not None:
            raise Failure(f"Tarlo ended with exit code {tarlo.process.returncode} when the preview closed")
        screen.shot("names-report-preview-closed")
        screen.focus(browser)
        screen.key("Escape")
        gone(screen, tarlo, browser, "the reports browser")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    check_names_held(args, tree, renamed)
    print(f"  {len(renamed)} pupils renamed in Pupils.dbf and 2011.dbf; their data recording sheets previewed, "
          f"saved as PDF and read back ({sheets} sheets); the preview and the program closed cleanly")

    # A CSV file: the same names through the school's CSV pupil import.
    tree = os.path.join(work, "names-csv")
    files = os.path.join(work, "names-csv-files")
    make_demo(args, ["--out", tree, "--type", "school", "--school", "9997004", "--users", "--import-files", files])
    csv_path = os.path.join(files, "pupils_refresh.csv")
    with open(csv_path, encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f))
    renamed = {}
    for k, row in enumerate(rows[1:]):
        row[2] = renamed[row[0]] = NAMES_IN_EVERY_SCRIPT[k % len(NAMES_IN_EVERY_SCRIPT)]
    with open(csv_path, "w", encoding="utf-8", newline="") as f:
        csv.writer(f, lineterminator="\r\n").writerows(rows)
    log_path = os.path.join(tree, "Data", "AUD", "ImportLog.dbf")
    logged_before = len(table_rows(args, log_path))
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-names-csv"))
    try:
        main = import_pupils_through_file_menu(
            screen, args, tarlo,
            "Select Comma Separated Variable (CSV) file from which to import or refresh pupil data", csv_path,
            log_path, logged_before, "names-csv-import", "the CSV pupil import")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    check_names_held(args, tree, renamed)
    print(f"  {len(renamed)} pupils renamed from the CSV file in Pupils.dbf and 2011.dbf")


def import_pupils_la(screen, args, work):
    print("== File | LA CSV pupil import: all the LA's schools refreshed from one file, three surnames changed, two new pupils")
    tree = os.path.join(work, "laimport")
    files = os.path.join(work, "laimport-files")
    make_demo(args, ["--out", tree, "--type", "la", "--pupils", "600", "--users", "--import-files", files])
    csv_path = os.path.join(files, "pupils_la.csv")
    with open(csv_path, encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    changed = sorted(r["SURNAME"].upper() for r in rows if r["SURNAME"].endswith("-Jones"))
    fresh = sorted(r["UPN"] for r in rows if r["SURNAME"].startswith("New"))
    if len(changed) != 3 or len(fresh) != 2:
        raise Failure(f"the generated LA file changes {len(changed)} surnames and adds {len(fresh)} pupils, not 3 and 2")
    pupils_path = os.path.join(tree, "Data", "PPD", "Pupils.dbf")
    year_path = os.path.join(tree, "Data", "PPD", "2011.dbf")
    log_path = os.path.join(tree, "Data", "AUD", "ImportLog.dbf")
    logged_before = len(table_rows(args, log_path))
    ids_before = {r["PUPIL_ID"].strip() for r in table_rows(args, pupils_path)}
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-la-import"))
    try:
        main, title = open_la_main_window(screen, tarlo)
        screen.focus(main)
        # The File menu of an LA: the import of school returns, then the LA's CSV pupil import.
        screen.key("alt+f")
        screen.key("Down")
        screen.shot("la-import-menu")
        screen.key("Return")
        answer(screen, tarlo, main, [], "Confirm", "la-import-exclusive-use")  # Yes
        title = "Select Comma Separated Variable (CSV) file from which to import or refresh pupil data"
        chooser, _ = screen.wait_for(tarlo.pid, "the file dialog", lambda w, n: n == title, tarlo.process)
        screen.settle()
        screen.focus(chooser)
        screen.type(csv_path)
        screen.key("Return")
        gone(screen, tarlo, chooser, "the file dialog")
        # Every question answered with its default (Yes, OK); the reports' previews closed with Escape;
        # "Stop - read this!!" ticked before its OK.
        matching = {}
        seen = answer_until_done(screen, tarlo, main, args, log_path, logged_before, "la-import",
                                 "the LA CSV pupil import", matching)
        print(f"  answered {seen}")
        check_matching_report(matching, "CSV import UPN matching report",
                              ["CSV pupil data import UPN matching report",
                               "Pupil information recorded in your CSV file (left) and in TARLO (right)"] +
                              changed + fresh)
        if "UPN matching report - possible actions required..." not in seen:
            raise Failure("the serious match did not ask for the confirmation")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    for path in (pupils_path, year_path):
        surnames = sorted(r["SURNAME"].strip() for r in table_rows(args, path) if r["SURNAME"].strip().endswith("-JONES"))
        if surnames != changed:
            raise Failure(f"{os.path.basename(path)} holds the surnames {surnames}, not {changed}")
    pupils = table_rows(args, pupils_path)
    new_ids = sorted(r["PUPIL_ID"].strip() for r in pupils if r["PUPIL_ID"].strip() not in ids_before)
    new_upns = sorted(r["UPN"].strip() for r in pupils if r["PUPIL_ID"].strip() in new_ids)
    if len(new_ids) != 2 or new_upns != fresh:
        raise Failure(f"Pupils.dbf gained the pupils {new_ids} ({new_upns}), not two with {fresh}")
    new = table_rows(args, log_path)[logged_before:]
    if [r["DATATYPE"].strip() for r in new] != ["PUP"]:
        raise Failure(f"the import log gained {[r['DATATYPE'] for r in new]}, not one PUP row")
    print(f"  {', '.join(changed)} in Pupils.dbf and 2011.dbf; new PUPIL_IDs {', '.join(new_ids)}; one PUP log row")


# Stops the program by SIGKILL right after its k-th successful write (pwrite, the data engine's only way of
# writing) into a file whose path holds TARLO_E2E_KILL_IN, counting only the writes made while the folder
# TARLO_E2E_KILL_WHILE holds a record of the bulk-write journal: a kill at an exact point inside a bulk write,
# with no timing involved. Each counted write is also noted in TARLO_E2E_WRITE_LOG.
KILL_AFTER_WRITES_C = r"""
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
static int written;
static int recorded(const char *folder) {
    DIR *d = opendir(folder);
    struct dirent *e;
    int found = 0;
    if (!d) return 0;
    while (!found && (e = readdir(d)) != NULL) {
        size_t n = strlen(e->d_name);
        found = e->d_name[0] != '.' && n > 8 && strcmp(e->d_name + n - 8, ".journal") == 0;
    }
    closedir(d);
    return found;
}
ssize_t pwrite(int fd, const void *buf, size_t len, off_t offset) {
    ssize_t (*real)(int, const void *, size_t, off_t) =
        (ssize_t (*)(int, const void *, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
    ssize_t rc = real(fd, buf, len, offset);
    const char *in = getenv("TARLO_E2E_KILL_IN"), *after = getenv("TARLO_E2E_KILL_AFTER");
    const char *inside = getenv("TARLO_E2E_KILL_WHILE"), *log = getenv("TARLO_E2E_WRITE_LOG");
    if (rc > 0 && in && after) {
        char link[64], path[PATH_MAX];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        ssize_t n = readlink(link, path, sizeof path - 1);
        if (n > 0) {
            path[n] = 0;
            if (strstr(path, in) && (!inside || recorded(inside))) {
                ++written;
                if (log) {
                    FILE *f = fopen(log, "a");
                    if (f) {
                        fprintf(f, "%d %s %zd at %lld\n", written, path, rc, (long long)offset);
                        fclose(f);
                    }
                }
                if (written == atoi(after)) raise(SIGKILL);
            }
        }
    }
    return rc;
}
"""


def kill_after_writes(work, inside, count, journal=None):
    """The environment that makes the program die right after its `count`-th write into a file whose path holds
    `inside` (with `journal`, a journal folder: counting only the writes made while it holds a record)."""
    require_tools("cc")
    source = os.path.join(work, "kill_after_writes.c")
    library = os.path.join(work, "kill_after_writes.so")
    if not os.path.exists(library):
        with open(source, "w") as f:
            f.write(KILL_AFTER_WRITES_C)
        subprocess.run(["cc", "-shared", "-fPIC", "-o", library, source, "-ldl"], check=True)
    env = {"LD_PRELOAD": library, "TARLO_E2E_KILL_IN": inside, "TARLO_E2E_KILL_AFTER": str(count),
           "TARLO_E2E_WRITE_LOG": os.path.join(work, "kill_after_writes.log")}
    if journal:
        env["TARLO_E2E_KILL_WHILE"] = journal
    return env


KILLED_AT_WRITE = 3


def la_import_killed(screen, args, work):
    print("== the LA CSV pupil refresh killed part-way through its writes; the next start puts the data back and says so")
    tree = os.path.join(work, "laimport-killed")
    files = os.path.join(work, "laimport-killed-files")
    make_demo(args, ["--out", tree, "--type", "la", "--pupils", "600", "--users", "--import-files", files])
    csv_path = os.path.join(files, "pupils_la.csv")
    tables = {name: os.path.join(tree, "Data", folder, name) for folder, name in
              (("PPD", "Pupils.dbf"), ("PPD", "2011.dbf"), ("PPD", "PupilCounter.dbf"), ("AUD", "ImportLog.dbf"))}

    def rows(name):
        # Every field, the marks of the pupils the UPN matching took (TO_PRINT of the register and of the year)
        # too: they are written with the refresh, after its restore point, and go back with it.
        return table_rows(args, tables[name])

    before = {name: rows(name) for name in tables}
    home = os.path.join(work, "home-la-import-killed")
    # The third write into the year's table while the refresh's record stands in the journal: its restore point
    # made, the year's rows part-way.
    journal = os.path.join(tree, "Data", "LCK", "Journal")
    tarlo = Tarlo(screen, args.tarlo, tree, home,
                  extra_env=kill_after_writes(work, "/Data/PPD/2011.dbf", KILLED_AT_WRITE, journal))
    try:
        main, _ = open_la_main_window(screen, tarlo)
        screen.focus(main)
        screen.key("alt+f")
        screen.key("Down")
        screen.key("Return")
        answer(screen, tarlo, main, [], "Confirm", "la-killed-exclusive-use")  # Yes
        title = "Select Comma Separated Variable (CSV) file from which to import or refresh pupil data"
        chooser, _ = screen.wait_for(tarlo.pid, "the file dialog", lambda w, n: n == title, tarlo.process)
        screen.settle()
        screen.focus(chooser)
        screen.type(csv_path)
        screen.key("Return")
        # Every question answered with its default until the program dies inside the refresh.
        deadline = time.monotonic() + 6 * TIMEOUT
        seen = []
        while tarlo.process.poll() is None:
            if time.monotonic() > deadline:
                screen.shot("la-killed-timed-out")
                raise Failure(f"the refresh was not killed; answered {seen}")
            others = [(w, n) for w, n in screen.windows(tarlo.pid) if w != main and n]
            if not others or others[-1][1].startswith(("Create or refresh pupil data", "Validating", "Pre-", "Post-",
                                                       "Verifying", "Creating", "Select Comma")):
                time.sleep(0.25)
                continue
            w, name = others[-1]
            if name == "Error":
                screen.shot("la-killed-error")
                raise Failure("an error box came up before the kill")
            seen.append(name)
            try:
                screen.focus(w)
                if name == "UPN matching report - possible actions required...":
                    screen.key("Tab")
                    screen.key("space")
                    screen.key("Return")
                else:
                    screen.key("Return" if name in ("Confirm", "Information", "Warning") else "Escape")
            except subprocess.CalledProcessError:
                pass  # the window went with the killed program
            time.sleep(0.25)
        if tarlo.wait() != -signal.SIGKILL:
            raise Failure(f"the program ended with {tarlo.process.returncode}, not killed inside the refresh")
    finally:
        tarlo.kill()
    records = glob.glob(os.path.join(tree, "Data", "LCK", "Journal", "*.journal"))
    if len(records) != 1:
        raise Failure(f"the killed refresh left the records {records}, not one")
    changed = [name for name in tables if rows(name) != before[name]]
    print(f"  killed after {KILLED_AT_WRITE} writes into 2011.dbf inside the refresh (answered {len(seen)} boxes); "
          f"changed then: {changed}")

    # The next start puts the restore point back before the login and says so.
    tarlo = Tarlo(screen, args.tarlo, tree, home)
    try:
        answer(screen, tarlo, None, [], "Information", "la-killed-put-back-at-start")
        main, _ = open_la_main_window(screen, tarlo)
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    for name in tables:
        after = rows(name)
        if after != before[name]:
            first = next((n for n, (a, b) in enumerate(zip(after, before[name])) if a != b), min(len(after),
                                                                                                len(before[name])))
            fields = sorted(k for k in set(after[first]) | set(before[name][first])
                            if after[first].get(k) != before[name][first].get(k)) if first < min(
                len(after), len(before[name])) else []
            raise Failure(f"{name} holds {len(after)} rows after the start, not as before the refresh "
                          f"({len(before[name])} rows); the first that differs is row {first + 1}, in {fields}: "
                          f"{[after[first].get(k) for k in fields]} where it held "
                          f"{[before[name][first].get(k) for k in fields]}")
    left = (glob.glob(os.path.join(tree, "Data", "LCK", "Journal", "*")) + glob.glob(os.path.join(tree, ".tarlo-*")) +
            glob.glob(os.path.join(tree, "Data", "*", "*.tarlo-putback")) +
            glob.glob(os.path.join(tree, "Backups", "*.zip.*")))
    if left:
        raise Failure(f"the start left {left} in the data folder")
    unsound = unsound_tables(args, tree)
    if unsound:
        raise Failure(f"tables failing the engine's check after the start: {unsound}")
    print("  put back at the next start: the register, the year, the counter and the import log as before, "
          "every table sound")


# PIVATS points of the demo's PIVATS 4 file and their level codes (PIVATSXREF).
PIVATS_CODES = {"1.50": 2, "2.50": 4, "3.00": 5, "4.00": 7, "5.00": 8, "6.00": 9, "8.00": 11, "10.00": 21,
                "11.00": 22, "12.00": 23}


def pivats_import_to_subjects(screen, tarlo, main, pivats_path, prefix, change_subjects=False):
    """File | Import assessment data | Import results from PIVATS data export file on the logged-in main
    window: Yes to the exclusive use, a one-off import, 2010/2011 ticked, the file typed, the subjects'
    Next (with `change_subjects`, first its Change subjects button: the PIVATS aspect window, a box ticked,
    Escape asks, Cancel goes back to it, Escape again and No throws the tick away). Screenshots are named
    after `prefix`."""
    screen.focus(main)
    # File | Import assessment data, then its second item.
    for key in ("alt+f", "i", "Down"):
        screen.key(key)
    screen.shot(prefix + "-menu")
    screen.key("Return")
    answer(screen, tarlo, main, [], "Confirm", prefix + "-exclusive-use")  # Yes
    source, _ = screen.wait_for(tarlo.pid, "the source dialog", lambda w, n: n == "Data import options...",
                                tarlo.process)
    screen.shot(prefix + "-source-dialog")
    screen.focus(source)
    screen.key("Return")  # Next: a one-off import
    gone(screen, tarlo, source, "the source dialog")
    years, _ = screen.wait_for(tarlo.pid, "the year dialog",
                               lambda w, n: n == "Select the academic year(s) to import", tarlo.process)
    screen.settle()
    screen.focus(years)
    screen.key("space")  # ticks 2010/2011, the first year
    screen.shot(prefix + "-years")
    screen.key("Return")
    gone(screen, tarlo, years, "the year dialog")
    chooser, _ = screen.wait_for(tarlo.pid, "the file dialog", lambda w, n: n == "Select PIVATS data export file",
                                 tarlo.process)
    screen.settle()
    screen.focus(chooser)
    screen.type(pivats_path)
    screen.key("Return")
    gone(screen, tarlo, chooser, "the file dialog")
    subjects, _ = screen.wait_for(tarlo.pid, "the subjects dialog", lambda w, n: n == "Select subjects for import...",
                                  tarlo.process)
    screen.shot(prefix + "-subjects")
    screen.focus(subjects)
    if change_subjects:
        # Change subjects: the full-width button above Next and Cancel.
        x, y, width, height = geometry(screen, subjects)
        screen.xdotool("mousemove", "--sync", str(x + width // 2), str(y + height - 50), "click", "1")
        aspects, _ = screen.wait_for(tarlo.pid, "the PIVATS aspect window",
                                     lambda w, n: n == "Select aspects to import from PIVATS", tarlo.process)
        screen.shot(prefix + "-pivats-aspects")
        screen.focus(aspects)
        # Space ticks or unticks the first box (Reading under PIVATS 4); Escape then asks before the tick is
        # thrown away: Cancel ("c") keeps the window as it is, No ("n") closes it with nothing stored.
        screen.key("space")
        screen.shot(prefix + "-pivats-aspect-ticked")
        screen.key("Escape")
        answer(screen, tarlo, main, [subjects, aspects], "Confirm", prefix + "-pivats-escape-asks", key="c")
        if aspects not in [w for w, _ in screen.windows(tarlo.pid)]:
            raise Failure("Cancel to the question closed the PIVATS aspect window")
        screen.shot(prefix + "-pivats-after-cancel")
        screen.focus(aspects)
        screen.key("Escape")
        answer(screen, tarlo, main, [subjects, aspects], "Confirm", prefix + "-pivats-escape-no", key="n")
        gone(screen, tarlo, aspects, "the PIVATS aspect window")
        screen.settle()
        screen.focus(subjects)
    screen.key("Return")  # Next
    gone(screen, tarlo, subjects, "the subjects dialog")


def import_pivats(screen, args, work):
    print("== File | Import assessment data | Import results from PIVATS data export file: a one-off import into 2010/2011")
    tree = os.path.join(work, "pivats")
    files = os.path.join(work, "pivats-files")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--import-files", files])
    pivats_path = os.path.join(files, "pivats4_export.csv")
    with open(pivats_path, encoding="utf-8") as f:
        expected = {row["UPN"]: row for row in csv.DictReader(f) if row["Date assessed"].endswith("-11")}
    log_path = os.path.join(tree, "Data", "AUD", "ImportLog.dbf")
    history_path = os.path.join(tree, "Data", "AUD", "History_2011.dbf")
    logged_before = len(table_rows(args, log_path))
    history_before = len(table_rows(args, history_path))
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-pivats"))
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        pivats_import_to_subjects(screen, tarlo, main, pivats_path, "pivats")
        # Then every box with its default button (the notice before the preview, the preview itself closed
        # with Escape, the two questions, the success box last).
        seen = []
        success = None
        deadline = time.monotonic() + 4 * TIMEOUT
        while time.monotonic() < deadline:
            others = [(w, n) for w, n in screen.windows(tarlo.pid) if w != main and n]
            if not others:
                # The success box may be read under the program's name before its caption is set; the
                # import log's new row tells that the import went through.
                if screen.quiet(tarlo.pid, lambda w, n: w != main and n) and (success or len(table_rows(args, log_path)) > logged_before):
                    break
                time.sleep(0.25)
                continue
            w, name = others[-1]
            if name == "Error":
                screen.shot("pivats-error")
                raise Failure("an error box came up during the PIVATS import")
            if name.startswith(("PIVATS data import", "Validating", "Matching", "Pre-", "Converting", "Backup")):
                time.sleep(0.25)  # the progress form
                continue
            screen.settle()
            name = screen.xdotool("getwindowname", w, check=False).strip() or name
            shot = "pivats-" + re.sub(r"[^A-Za-z0-9]+", "-", name).strip("-")[:40].lower()
            screen.shot(shot)
            seen.append(name)
            if name == "Information" and len(table_rows(args, log_path)) > logged_before:
                success = shot
            screen.focus(w)
            screen.key("Return" if name in ("Confirm", "Information", "Warning") else "Escape")
            gone(screen, tarlo, w, f'"{name}"')
        else:
            screen.shot("pivats-timed-out")
            raise Failure(f"the PIVATS import did not finish; answered {seen}")
        print(f"  answered {seen}")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    # 2011.dbf holds the file's converted codes for every linked subject the file gives.
    pupils = {r["UPN"].strip(): r["PUPIL_ID"].strip() for r in table_rows(args, os.path.join(tree, "Data", "PPD", "Pupils.dbf"))}
    year = {r["PUPIL_ID"].strip(): r for r in table_rows(args, os.path.join(tree, "Data", "PPD", "2011.dbf"))}
    checked = 0
    for upn, row in expected.items():
        record = year.get(pupils.get(upn, ""))
        if record is None:
            continue
        for column in ("READING", "WRITING", "NUMBER"):
            want = PIVATS_CODES.get(row[column])
            if want is not None and float(record[column] or 0) != want:
                raise Failure(f"2011.dbf holds {column} {record[column]!r} for {upn}, not {want} (from {row[column]})")
        checked += 1
    if checked == 0:
        raise Failure("no pupil of the PIVATS file has a record in 2011.dbf")
    history = table_rows(args, history_path)[history_before:]
    if not history or any(r["METHOD_ID"].strip() != "10" for r in history):
        raise Failure(f"History_2011.dbf gained {len(history)} rows, not rows of method 10 only")
    new = [(r["YEAR"].strip(), r["DATATYPE"].strip(), r["METHOD_ID"].strip())
           for r in table_rows(args, log_path)[logged_before:]]
    if new != [("2011", "RES", "10")]:
        raise Failure(f"the import log gained {new}, not one RES row of 2011 (method 10)")
    print(f"  {checked} pupils' 2011 results are the file's codes; {len(history)} History rows of method 10; "
          f"one RES row in ImportLog.dbf")


def xlsx_rows(path, sheet=1):
    """The rows of a sheet of an .xlsx as lists of cell texts (shared or inline strings, numbers as written),
    read with the standard library from the package's XML."""
    ns = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
    with zipfile.ZipFile(path) as z:
        shared = []
        if "xl/sharedStrings.xml" in z.namelist():
            for si in ET.fromstring(z.read("xl/sharedStrings.xml")).findall("m:si", ns):
                shared.append("".join(t.text or "" for t in si.iter(f"{{{ns['m']}}}t")))
        root = ET.fromstring(z.read(f"xl/worksheets/sheet{sheet}.xml"))
    rows = []
    for row in root.iter(f"{{{ns['m']}}}row"):
        cells = {}
        for c in row.findall("m:c", ns):
            ref = c.get("r")
            column = 0
            for ch in ref:
                if ch.isalpha():
                    column = column * 26 + ord(ch.upper()) - 64
            v = c.find("m:v", ns)
            text = "" if v is None else v.text or ""
            if c.get("t") == "s":
                text = shared[int(text)]
            elif c.get("t") == "inlineStr":
                text = "".join(t.text or "" for t in c.iter(f"{{{ns['m']}}}t"))
            cells[column] = text
        rows.append([cells.get(i, "") for i in range(1, max(cells, default=0) + 1)])
    return rows


def import_xlsx_results(screen, args, work):
    print("== File | Import assessment data | the Excel/CSV wizard: the School demo's marks workbook into 2010/2011")
    tree = os.path.join(work, "xlsx")
    files = os.path.join(work, "xlsx-files")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--import-files", files])
    marks_path = os.path.join(files, "marks.xlsx")
    marks = xlsx_rows(marks_path)
    if marks[1][:5] != ["UPN", "Surname", "Forename", "English", "Maths"]:
        raise Failure(f"marks.xlsx has the headings {marks[1]}")
    levels = {r["PLEVEL"].strip(): (int(float(r["PKEY"])), float(r["PSCORE"]))
              for r in table_rows(args, os.path.join(tree, "Data", "LKP", "PData.dbf"))}
    log_path = os.path.join(tree, "Data", "AUD", "ImportLog.dbf")
    history_path = os.path.join(tree, "Data", "AUD", "History_2011.dbf")
    logged_before = len(table_rows(args, log_path))
    history_before = len(table_rows(args, history_path))
    wizard_title = "TARLO Excel/CSV Historical Data Import Utility"
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-xlsx"))
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        # File | Import assessment data, the item above the transfer import.
        wizard = open_exclusive_item(screen, tarlo, main, ("alt+f", "i", "Up", "Up"), wizard_title,
                                     "xlsx-01-stage-1", menu_shot="xlsx-00-menu")

        def keys(*names, shot=None):
            screen.focus(wizard)
            for k in names:
                screen.key(k)
            if shot:
                screen.shot(shot)

        # Stage 1: the field set of the workbook, then the file.
        keys("alt+s", "ctrl+a")
        screen.type("Marks")
        keys("Tab", shot="xlsx-02-field-set")
        keys("alt+f")
        chooser, _ = screen.wait_for(tarlo.pid, "the file dialog", lambda w, n: n == "Select file to import",
                                     tarlo.process)
        screen.settle()
        screen.focus(chooser)
        screen.type(marks_path)
        screen.key("Return")
        gone(screen, tarlo, chooser, "the file dialog")
        screen.shot("xlsx-03-stage-2")
        # Stage 2: the headings are on row 2 (the grid starts on row 1); Stage 3: the data from row 3.
        keys("Down", "Return", shot="xlsx-04-heading-row")
        keys("alt+n", "Down", "Return", shot="xlsx-05-first-data-row")
        keys("alt+n", shot="xlsx-06-columns")
        # Alt+V is the save button's: the field set's save dialog opens; Escape leaves the set as it is.
        keys("alt+v")
        saver, _ = screen.wait_for(tarlo.pid, 'the dialog "Save Field Mapping Set"',
                                   lambda w, n: n == "Save Field Mapping Set", tarlo.process)
        screen.settle()
        screen.shot("xlsx-06-save-field-set")
        screen.focus(saver)
        screen.key("Escape")
        gone(screen, tarlo, saver, 'the dialog "Save Field Mapping Set"')
        # Stage 4 needs no change: the set linked every heading. Stage 5: the value set applied.
        keys("alt+n", shot="xlsx-07-values")
        # The values as built are no saved set yet ("* Default"): Escape asks before they are thrown away,
        # and Cancel ("c") goes back to the stage.
        keys("Escape")
        answer(screen, tarlo, main, [wizard], "Confirm", "xlsx-07-escape-asks", key="c")
        if wizard not in [w for w, _ in screen.windows(tarlo.pid)]:
            raise Failure("Cancel to the question closed the Excel/CSV wizard")
        keys("alt+s", "ctrl+a")
        screen.type("Marks levels")
        keys("Tab", "alt+a", shot="xlsx-08-values-mapped")
        keys("alt+n")
        # The restore point, the matching, the notice and the preview: boxes answered with their default
        # button, other windows closed with Escape, until only the wizard is left.
        seen = []
        deadline = time.monotonic() + 4 * TIMEOUT
        while time.monotonic() < deadline:
            others = [(w, n) for w, n in screen.windows(tarlo.pid) if w not in (main, wizard) and n]
            if not others:
                if screen.quiet(tarlo.pid, lambda w, n: w not in (main, wizard) and n) and seen:
                    break
                time.sleep(0.25)
                continue
            w, name = others[-1]
            if name == "Error":
                screen.shot("xlsx-error")
                raise Failure("an error box came up during the Excel import")
            if name.startswith(("Backup", "Excel/CSV data import", "Matching", "Pre-", "Creating", "Verifying")):
                time.sleep(0.25)  # the progress form
                continue
            screen.settle()
            name = screen.xdotool("getwindowname", w, check=False).strip() or name
            screen.shot("xlsx-09-" + re.sub(r"[^A-Za-z0-9]+", "-", name).strip("-")[:40].lower())
            seen.append(name)
            screen.focus(w)
            if name == "UPN matching report - possible actions required...":
                screen.key("Tab")  # from the text to the box
                screen.key("space")
                screen.shot("xlsx-09-matches-confirmed")
                screen.key("Return")
            else:
                screen.key("Return" if name in ("Confirm", "Information", "Warning") else "Escape")
            gone(screen, tarlo, w, f'"{name}"')
        else:
            screen.shot("xlsx-timed-out")
            raise Failure(f"the Excel import did not reach its last stage; answered {seen}")
        print(f"  answered {seen}")
        keys(shot="xlsx-10-stage-7")
        keys("alt+f")  # Finish
        answer(screen, tarlo, main, [wizard], "Warning", "xlsx-11-confirm-finish")  # Yes
        # The completion question: No (Escape) closes the wizard.
        answer(screen, tarlo, main, [wizard], "Information", "xlsx-12-completed", key="Escape")
        gone(screen, tarlo, wizard, "the Excel/CSV wizard")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    pupils = {r["UPN"].strip(): r["PUPIL_ID"].strip() for r in table_rows(args, os.path.join(tree, "Data", "PPD", "Pupils.dbf"))}
    year = {r["PUPIL_ID"].strip(): r for r in table_rows(args, os.path.join(tree, "Data", "PPD", "2011.dbf"))}
    checked = 0
    for row in marks[2:]:
        upn, english, maths = row[0], row[3], row[4]
        record = year.get(pupils.get(upn, ""))
        if record is None:
            continue
        want = {f: levels[english][0] for f in ("READING", "WRITING", "SPEAKING", "LISTENING")}
        want.update({f: levels[maths][0] for f in ("NUMBER", "USING", "SHAPE")})
        if levels[maths][1] >= 9:
            want["DATA"] = levels[maths][0]
        for field, code in want.items():
            if int(float(record[field] or 0)) != code:
                raise Failure(f"2011.dbf holds {field} {record[field]!r} for {upn}, not {code} (from the file)")
        checked += 1
    if checked == 0:
        raise Failure("no pupil of marks.xlsx has a record in 2011.dbf")
    history = table_rows(args, history_path)[history_before:]
    if not history or any(r["METHOD_ID"].strip() != "9" for r in history):
        raise Failure(f"History_2011.dbf gained {len(history)} rows, not rows of method 9 only")
    new = [(r["YEAR"].strip(), r["DATATYPE"].strip(), r["METHOD_ID"].strip())
           for r in table_rows(args, log_path)[logged_before:]]
    if new != [("2011", "RES", "9")]:
        raise Failure(f"the import log gained {new}, not one RES row of 2011 (method 9)")
    print(f"  {checked} pupils' 2011 results are the workbook's levels; {len(history)} History rows of method 9; "
          f"one RES row in ImportLog.dbf")


def import_am7_results(screen, args, work):
    print("== File | Import assessment data | the AM7 wizard: the School demo's AM7 results file into 2010/2011")
    tree = os.path.join(work, "am7-import")
    files = os.path.join(work, "am7-import-files")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--import-files", files])
    am7_path = os.path.join(files, "am7_results.xml")
    root = ET.parse(am7_path).getroot()
    expected = {r.findtext("Student"): r.findtext("ResultValue") for r in root.iter("Result")}
    levels = {r["PLEVEL"].strip(): int(float(r["PKEY"]))
              for r in table_rows(args, os.path.join(tree, "Data", "LKP", "PData.dbf"))}
    log_path = os.path.join(tree, "Data", "AUD", "ImportLog.dbf")
    history_path = os.path.join(tree, "Data", "AUD", "History_2011.dbf")
    logged_before = len(table_rows(args, log_path))
    history_before = len(table_rows(args, history_path))
    title = "TARLO AM7 Historical Data Import Utility"
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-am7-import"))
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        # File | Import assessment data, the item above the Excel wizard's.
        wizard = open_exclusive_item(screen, tarlo, main, ("alt+f", "i", "Up", "Up", "Up"), title, "am7-01-stage-1",
                                     menu_shot="am7-00-menu")

        def keys(*names, shot=None):
            screen.focus(wizard)
            for k in names:
                screen.key(k)
            if shot:
                screen.shot(shot)

        keys("alt+s", "ctrl+a")
        screen.type("AM7 results")
        keys("Tab", "alt+f")
        chooser, _ = screen.wait_for(tarlo.pid, "the file dialog", lambda w, n: n == "Select file to import",
                                     tarlo.process)
        screen.settle()
        screen.focus(chooser)
        screen.type(am7_path)
        screen.key("Return")
        gone(screen, tarlo, chooser, "the file dialog")
        keys(shot="am7-02-header")
        keys("alt+n", shot="am7-03-stage-2")
        # No result sets in the file: the date range, typed.
        keys("alt+a")
        screen.type("01/09/2010")
        keys("alt+e")
        screen.type("31/08/2011")
        keys("Tab", shot="am7-04-date-range")
        keys("alt+n", shot="am7-05-aspects")
        keys("alt+n", shot="am7-06-values")
        keys("alt+s", "ctrl+a")
        screen.type("AM7 levels")
        keys("Tab", "alt+a", shot="am7-07-values-mapped")
        keys("alt+n")
        seen = []
        deadline = time.monotonic() + 4 * TIMEOUT
        while time.monotonic() < deadline:
            others = [(w, n) for w, n in screen.windows(tarlo.pid) if w not in (main, wizard) and n]
            if not others:
                if screen.quiet(tarlo.pid, lambda w, n: w not in (main, wizard) and n) and seen:
                    break
                time.sleep(0.25)
                continue
            w, name = others[-1]
            if name == "Error":
                screen.shot("am7-error")
                raise Failure("an error box came up during the AM7 import")
            if name.startswith(("Backup", "Assessment 7 data import", "Matching", "Pre-", "Creating", "Verifying")):
                time.sleep(0.5)
                continue
            screen.settle()
            name = screen.xdotool("getwindowname", w, check=False).strip() or name
            screen.shot("am7-08-" + re.sub(r"[^A-Za-z0-9]+", "-", name).strip("-")[:40].lower())
            seen.append(name)
            screen.focus(w)
            if name == "UPN matching report - possible actions required...":
                screen.key("Tab")
                screen.key("space")
                screen.key("Return")
            else:
                screen.key("Return" if name in ("Confirm", "Information", "Warning") else "Escape")
            gone(screen, tarlo, w, f'"{name}"')
        else:
            screen.shot("am7-timed-out")
            raise Failure(f"the AM7 import did not reach its last stage; answered {seen}")
        print(f"  answered {seen}")
        keys(shot="am7-09-stage-6")
        keys("alt+f")  # Finish
        answer(screen, tarlo, main, [wizard], "Warning", "am7-10-confirm-finish")
        answer(screen, tarlo, main, [wizard], "Information", "am7-11-completed", key="Escape")
        gone(screen, tarlo, wizard, "the AM7 wizard")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    pupils = {r["UPN"].strip(): r["PUPIL_ID"].strip() for r in table_rows(args, os.path.join(tree, "Data", "PPD", "Pupils.dbf"))}
    year = {r["PUPIL_ID"].strip(): r for r in table_rows(args, os.path.join(tree, "Data", "PPD", "2011.dbf"))}
    checked = 0
    for upn, level in expected.items():
        record = year.get(pupils.get(upn, ""))
        if record is None:
            continue
        if int(float(record["READING"] or 0)) != levels[level]:
            raise Failure(f"2011.dbf holds READING {record['READING']!r} for {upn}, not {levels[level]} ({level})")
        checked += 1
    if checked == 0:
        raise Failure("no pupil of the AM7 file has a record in 2011.dbf")
    history = table_rows(args, history_path)[history_before:]
    if not history or any(r["METHOD_ID"].strip() != "8" for r in history):
        raise Failure(f"History_2011.dbf gained {len(history)} rows, not rows of method 8 only")
    new = [(r["YEAR"].strip(), r["DATATYPE"].strip(), r["METHOD_ID"].strip())
           for r in table_rows(args, log_path)[logged_before:]]
    if new != [("2011", "RES", "8")]:
        raise Failure(f"the import log gained {new}, not one RES row of 2011 (method 8)")
    print(f"  {checked} pupils' 2011 reading results are the file's levels; {len(history)} History rows of method 8; "
          f"one RES row in ImportLog.dbf")


def users_rows(args, tree):
    path = os.path.join(tree, "Data", "SET", "USERS.DBF")
    if not os.path.exists(path):
        path = os.path.join(tree, "Data", "SET", "Users.dbf")
    dump = subprocess.run([args.dbf, "dump", path, "--password", TABLE_PASSWORD], capture_output=True, text=True,
                          check=True)
    return list(csv.DictReader(io.StringIO(dump.stdout)))


def create_first_manager(screen, args, work):
    print("== new tree: create the first System manager")
    tree = os.path.join(work, "new")
    make_demo(args, ["--out", tree, "--type", "school"])
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home2"))
    try:
        question, _ = screen.wait_for(tarlo.pid, "the first-use question", lambda w, name: name == "Confirm",
                                      tarlo.process)
        screen.shot("first-use-question")
        screen.focus(question)
        screen.key("Return")  # Yes

        dialog, _ = screen.wait_for(tarlo.pid, "the user dialog",
                                    lambda w, name: name == "Create a System Manager user account...", tarlo.process)
        screen.focus(dialog)
        screen.type("HEAD")
        screen.key("Tab")
        # Ł has a keysym of its own, so xdotool types it reliably under Xvfb; letters without
        # one (such as ễ) are sometimes lost by its keymap remapping. Wider text is covered by
        # the user dialog's own tests.
        screen.type("Łucja-Nowak")
        screen.key("Tab")
        screen.type("Ann")
        # Escape with the details typed asks first; Cancel ("c") keeps them in the dialog.
        screen.key("Escape")
        answer(screen, tarlo, None, [dialog], "Confirm", "create-system-manager-escape-asks", key="c")
        if dialog not in [x for x, _ in screen.windows(tarlo.pid)]:
            raise Failure("Cancel to the question closed the user dialog")
        screen.focus(dialog)
        screen.shot("create-system-manager")
        screen.key("Return")  # OK

        shown, _ = screen.wait_for(tarlo.pid, "the use-once password", lambda w, name: name == "User account information",
                                   tarlo.process)
        screen.shot("use-once-password")
        screen.focus(shown)
        screen.key("space")  # the confirmation box has the focus
        screen.key("Return")

        done, _ = screen.wait_for(tarlo.pid, "the success message", lambda w, name: name == "Information",
                                  tarlo.process)
        screen.shot("created")
        screen.focus(done)
        screen.key("Return")
        login, _ = unnamed_dialog(screen, tarlo.pid, tarlo.process, "the login window again")
        screen.focus(login)
        screen.key("Escape")
        tarlo.wait()
    finally:
        tarlo.kill()
    rows = users_rows(args, tree)
    managers = [r for r in rows if r.get("ROLE", "").strip() == "System manager"]
    if len(rows) != 1 or len(managers) != 1 or managers[0]["USER_NAME"].strip() != "HEAD":
        raise Failure(f"USERS.DBF holds {rows}")
    if managers[0]["SURNAME"].strip() != "Łucja-Nowak":
        raise Failure(f"surname stored as {managers[0]['SURNAME']!r}")
    print("  System manager HEAD created")


def find_files(folder, name):
    """Every file under the folder whose name is `name`, whatever its case."""
    out = []
    for root, _, files in os.walk(folder):
        out += [os.path.join(root, f) for f in files if f.lower() == name.lower()]
    return out


def basic_group_reports(screen, tarlo, groups, main, work, args, tree):
    """From the group report window: the basic pupil data report, then the results and targets report grouped
    by class with a page per class, each previewed and saved as PDF."""
    title = "Reports and graphs for groups of pupils"
    known = {groups, main}

    def preview_of(expected):
        preview, name = screen.wait_for(tarlo.pid, f'the preview "{expected}"',
                                        lambda w, n: w not in known and n not in ("", title), tarlo.process)
        if name != expected:
            screen.shot("basic-report-unexpected")
            raise Failure(f"the report window is {name!r}, not {expected!r}")
        screen.settle()
        return preview

    # The report tree's first report: basic pupil data, which takes unselected pupils too (under their own
    # heading).
    screen.focus(groups)
    screen.key("Home")
    screen.shot("basic-report-chosen")
    screen.key("Return")
    preview = preview_of("Basic pupil data report")
    screen.shot("basic-report-preview")
    text = save_preview_as_pdf(screen, tarlo, preview, os.path.join(work, "basic-report.pdf"))
    for expected in ("Basic pupil data report for all pupils", "Pupils selected for TARLO assessment",
                     "Date of", "Page 1", "Printed on"):
        if expected not in text:
            raise Failure(f"the saved basic report lacks {expected!r}: {text[:600]!r}")
    # Every pupil of the year table under its own name, and the pages headed with the system title.
    folder = os.path.join(tree, "Data", "PPD")
    current = max(int(f[:4]) for f in os.listdir(folder) if re.fullmatch(r"\d{4}\.dbf", f, re.I))
    flat = " ".join(text.split())
    absent = [r["SURNAME"].strip() for r in table_rows(args, os.path.join(folder, f"{current}.dbf"))
              if r["SURNAME"].strip() and " ".join(r["SURNAME"].split()) not in flat]
    if absent:
        raise Failure(f"the saved basic report leaves out {absent}")
    if f"Tarlo {current}" not in text:
        raise Failure(f"the saved basic report is not headed 'Tarlo {current}': {text[:400]!r}")
    screen.focus(preview)
    screen.key("Escape")
    gone(screen, tarlo, preview, "the basic report's preview")

    # Results and targets, grouped by class, each class on a new page: the grouping boxes are reached
    # backwards from the report tree (Close, Report, validation, ordering, boys and girls, grouping).
    screen.focus(groups)
    screen.key("Home", "Down", "Down")
    screen.key("shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab")
    screen.type("Class")
    screen.key("Tab")
    screen.type("on")
    screen.shot("results-report-grouped-by-class")
    screen.key("Return")
    preview = preview_of("TARLO data report")
    screen.shot("results-report-preview")
    text = save_preview_as_pdf(screen, tarlo, preview, os.path.join(work, "results-report.pdf"))
    if "TARLO data report for 2010/2011" not in text:
        raise Failure(f"the saved results report has no title: {text[:600]!r}")
    classes = re.findall(r"^ *Class (\S+) *$", text, re.M)
    if len(classes) < 2:
        raise Failure(f"the saved results report names fewer than two classes: {text[:1200]!r}")
    if text.count("Page 1") < len(classes):
        raise Failure(f"not every class starts at Page 1: {classes} in {text[:1200]!r}")
    screen.focus(preview)
    screen.key("Escape")
    gone(screen, tarlo, preview, "the results report's preview")
    print(f"  saved the basic pupil data report and the results and targets report ({len(classes)} classes) as PDF")


def nearest_level(points, score):
    """The level an average score reaches on a scale (points: (score, name) in order of score): the nearest
    point, distances compared in whole units of 0.00001, a tie going to the higher point; 0 is no level."""
    if score == 0:
        return ""
    def units(v):
        return int(math.floor(abs(v) * 100000 + 0.5)) * (1 if v >= 0 else -1)
    for i, (point, name) in enumerate(points):
        if f"{point:.2f}" == f"{score:.2f}":
            return name
    for i, (point, name) in enumerate(points):
        if point >= score:
            if i == 0:
                return name
            lower, lower_name = points[i - 1]
            return lower_name if units(score) - units(lower) < units(point) - units(score) else name
    return points[-1][1]


def expected_target_analysis(args, tree):
    """The target vs actual analysis by subject group, worked out from the tree's tables: for each selected
    pupil of the current year, each of the first seven subject groups' average of last year's results, this
    year's current-year targets and this year's results, named on the group's scale, and the outcome (a tick,
    or the signed difference); then the shares achieving, exceeding and not meeting each group's target."""
    lookups = os.path.dirname(level_table(tree))
    def lookup(name):
        return next(os.path.join(lookups, f) for f in os.listdir(lookups) if f.lower() == name.lower())
    aspects = table_rows(args, lookup("PAspects.dbf"))
    groups = [g for g in table_rows(args, lookup("PSubjects.dbf")) if g["SUBJ_GROUP"] == "T"][:7]
    levels = table_rows(args, level_table(tree))
    score_of = {int(float(r["PKEY"])): float(r["PSCORE"]) for r in levels}
    def scale(flag):
        return sorted((float(r["PSCORE"]), r["PLEVEL"].strip()) for r in levels if r[flag] == "T")
    scales = {"NC": scale("FULL"), "PS": scale("PSD")}
    folder = os.path.join(tree, "Data", "PPD")
    current = max(int(f[:4]) for f in os.listdir(folder) if re.fullmatch(r"\d{4}\.dbf", f, re.I))
    last_year = {r["PUPIL_ID"].strip(): r for r in table_rows(args, os.path.join(folder, f"{current - 1}.dbf"))}
    def code(row, field):
        value = (row or {}).get(field, "").strip()
        return int(float(value)) if value else 0
    def average(row, fields):
        scores = [score_of.get(code(row, f), 0) for f in fields if code(row, f) != 0]
        return (sum(scores) / len(scores) if scores else 0), len(scores)
    pupils = []
    counts = [[0, 0, 0] for _ in groups]
    for r in table_rows(args, os.path.join(folder, f"{current}.dbf")):
        if r["SELECTED"] != "T":
            continue
        cells = []
        for k, g in enumerate(groups):
            span = aspects[int(g["LOW_INDEX"]):int(g["HIGH_INDEX"]) + 1]
            kind = "PS" if g["SUBJ_NAME"].strip() == "PS" else "NC"
            a0, _ = average(last_year.get(r["PUPIL_ID"].strip()), [a["RES_FNM"].strip() for a in span])
            t, _ = average(r, [a["TGT_FNM"].strip() + "_T1" for a in span])
            a, c = average(r, [a["RES_FNM"].strip() for a in span])
            cells += [nearest_level(scales[kind], v) for v in (a0, t, a)]
            if c and t:
                if abs(a - t) < 0.01:
                    cells.append("\u2713")
                    counts[k][0] += 1
                else:
                    # Two decimals, a half away from nought.
                    difference = decimal.Decimal(a - t).quantize(decimal.Decimal("0.01"), decimal.ROUND_HALF_UP)
                    cells.append(f"{difference:+}")
                    counts[k][1 if a > t else 2] += 1
            else:
                cells.append("")
        name = r.get("FULLNAME", "").strip() or f"{r['SURNAME'].strip()}, {r['FORENAME'].strip()}"
        pupils.append((name, [c for c in cells if c]))
    shares = []
    for line in range(3):
        row = []
        for n in counts:
            total = sum(n)
            row.append(half_up_percent(n[line], total) if total and n[line] else "")
        shares.append(row)
    return pupils, shares


def check_target_analysis(args, tree, text):
    """The saved target analysis by subject group: every selected pupil's line holds the values worked out
    from the tables in order, and each summary line the shares."""
    pupils, shares = expected_target_analysis(args, tree)
    lines = text.splitlines()
    valued = 0
    for name, cells in pupils:
        # The name as printed (a long one wraps in its column: its first words then).
        words = name.split()
        found = None
        for n in range(len(words), 0, -1):
            start = re.compile(r"(^|\s)" + r"\s+".join(re.escape(w) for w in words[:n]) + r"(\s|$)")
            found = next((l for l in lines if start.search(l)), None)
            if found is not None:
                break
        if found is None:
            raise Failure(f"the target analysis has no line for {name}")
        pattern = "".join(r"\s+" + re.escape(c) for c in cells) + r"(\s|$)"
        if not re.search(pattern, found):
            raise Failure(f"{name}'s line of the target analysis is not {cells}: {found!r}")
        valued += bool(cells)
    if not valued:
        raise Failure("no pupil of the demo tree has a value in the target analysis")
    for caption, row in zip(("Achieving target:", "Exceeding target:", "Not meeting target:"), shares):
        line = next((l for l in lines if caption in l), "")
        pattern = "".join(re.escape(caption) + (r"\s+" + re.escape(p) if p else "") + r"\s*" for p in row)
        if not re.search(pattern, line):
            raise Failure(f"the target analysis's line {caption!r} is not {row}: {line!r}")
    print(f"  the target analysis by subject group: {valued} pupils' values and the 21 shares agree with the tables")


def group_reports(screen, args, work):
    print("== demo tree with accounts: Reports | Reports and graphs about groups of pupils")
    tree = os.path.join(work, "groups")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--pupils", "30"])
    home = os.path.join(work, "home13")
    tarlo = Tarlo(screen, args.tarlo, tree, home)
    title = "Reports and graphs for groups of pupils"
    pdf = os.path.join(work, "eoks-summary.pdf")
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        screen.focus(main)
        screen.key("alt+r")
        screen.key("Down", "Return")  # the menu's second item
        groups, _ = screen.wait_for(tarlo.pid, f'the window "{title}"', lambda w, name: name == title, tarlo.process)
        screen.shot("group-report-window")
        # The report tree has the focus: its last node is the key stage target summary.
        screen.focus(groups)
        screen.key("End")
        screen.shot("group-report-eoks-chosen")
        screen.key("Return")  # Report
        known = {groups, main}
        preview, name = screen.wait_for(tarlo.pid, "the report preview",
                                        lambda w, n: w not in known and n not in ("", title), tarlo.process)
        screen.shot("group-report-eoks-preview")
        text = save_preview_as_pdf(screen, tarlo, preview, pdf)
        if "Targets for Summer 2012 for End of Key Stage 2" not in text:
            raise Failure(f"the saved summary does not name its targets: {text[:400]!r}")
        screen.focus(preview)
        screen.key("Escape")
        screen.wait_for(tarlo.pid, "the preview to close",
                        lambda w, n: preview not in [x for x, _ in screen.windows(tarlo.pid)], tarlo.process)

        basic_group_reports(screen, tarlo, groups, main, work, args, tree)

        # The target vs actual analysis, three reports up from the last in the report box (its headings are
        # passed over), by subject group: its first subject, chosen already.
        screen.focus(groups)
        screen.key("End", "Up", "Up", "Up")
        screen.shot("group-report-target-analysis-chosen")
        screen.key("Return")
        preview, name = screen.wait_for(tarlo.pid, "the target analysis preview",
                                        lambda w, n: w not in known and n not in ("", title), tarlo.process)
        screen.settle()
        screen.shot("group-report-target-analysis-preview")
        if name != "TARLO actual vs target analysis report by subject group":
            raise Failure(f"the report window is {name!r}, not the target analysis by subject group")
        text = save_preview_as_pdf(screen, tarlo, preview, os.path.join(work, "target-analysis.pdf"))
        check_target_analysis(args, tree, text)
        screen.focus(preview)
        screen.key("Escape")
        gone(screen, tarlo, preview, "the target analysis preview")

        # The ranking report: its index is built in the private folder and gone afterwards.
        screen.focus(groups)
        screen.key("Home", "Down", "Down", "Down", "Down")
        screen.shot("group-report-ranking-chosen")
        screen.key("Return")
        box, _ = screen.wait_for(tarlo.pid, "the ranking report's answer",
                                 lambda w, n: w not in known, tarlo.process)
        screen.shot("group-report-ranking-answer")
        screen.focus(box)
        screen.key("Escape")
        left = find_files(home, "RYOINDEX.NSX") + find_files(tree, "RYOINDEX.NSX")
        if left:
            raise Failure(f"the ranking report left its index behind: {left}")
        screen.focus(groups)
        screen.key("Escape")
        screen.wait_for(tarlo.pid, "the group report window to close",
                        lambda w, n: groups not in [x for x, _ in screen.windows(tarlo.pid)], tarlo.process)
        exit_by_file_menu(screen, tarlo, main)
        print("  saved the 'End of Key Stage' target summary as PDF and ran the ranking report")
    finally:
        tarlo.kill()


def census_needs_differ(row):
    """Whether a pupil's needs from the school's census differ from the needs Tarlo analyses by."""
    census = {row[f].strip().upper() for f in ("PLASCNEED1", "PLASCNEED2", "PLASCNEED3")} - {""}
    analysis = {row[f].strip().upper() for f in ("LEARN_DIFF", "OTHERNEED1", "OTHERNEED2")} - {"", "NONE"}
    return census != analysis


def group_report_checks(screen, args, work):
    print("== demo tree with accounts: the group report window's needs report, and the results report "
          "validated first, with a year's report from the error list")
    tree = os.path.join(work, "checks")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--pupils", "30"])
    rows = [r for r in table_rows(args, os.path.join(tree, "Data", "PPD", "2011.dbf")) if r["SELECTED"] == "T"]
    def full_name(r):
        return f"{r['SURNAME'].strip()}, {r['FORENAME'].strip()}"
    differ = [full_name(r) for r in rows if census_needs_differ(r)]
    differ_rows = [r for r in rows if census_needs_differ(r)]
    agree = [full_name(r) for r in rows if not census_needs_differ(r)]
    if not differ or not agree:
        raise Failure(f"the demo tree has no pupil whose needs differ ({differ}) or agree ({agree})")
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-checks"))
    title = "Reports and graphs for groups of pupils"
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        screen.focus(main)
        screen.key("alt+r")
        screen.key("Down", "Return")  # the menu's second item
        groups, _ = screen.wait_for(tarlo.pid, f'the window "{title}"', lambda w, name: name == title, tarlo.process)
        screen.settle()
        known = {groups, main}

        def new_window(what):
            window, name = screen.wait_for(tarlo.pid, what, lambda w, n: w not in known and n not in ("", title),
                                           tarlo.process)
            screen.settle()
            return window, name

        # The report tree's second report: pupils whose census needs differ from Tarlo's.
        screen.focus(groups)
        screen.key("Home", "Down")
        screen.shot("needs-report-chosen")
        screen.key("Return")
        preview, name = new_window("the needs report's preview")
        screen.shot("needs-report-preview")
        text = save_preview_as_pdf(screen, tarlo, preview, os.path.join(work, "needs-report.pdf"))
        flat = " ".join(text.split())
        if "Pupils whose TARLO needs differ from categories of need recorded in your school MIS" not in flat:
            raise Failure(f"the needs report ({name!r}) lacks its title: {text[:600]!r}")
        missing = [n for n in differ if " ".join(n.split()) not in flat]
        listed = [n for n in agree if " ".join(n.split()) in flat]
        if missing or listed:
            raise Failure(f"the needs report leaves out {missing} and lists {listed}, whose needs agree")
        # Its columns, and each pupil's row: the name, then the Tarlo needs and the class at the end of the line.
        for heading in ("SEN", "PLASC", "TARLO Degree of", "NC Year", "Class", "Page 1"):
            if heading not in text:
                raise Failure(f"the needs report lacks the heading {heading!r}: {text[:1200]!r}")
        lines = text.splitlines()
        for r in differ_rows:
            line = next((l for l in lines if full_name(r) in l), None) or \
                next((l for l in lines if r["SURNAME"].strip() in l), "")
            needs = [r[f].strip() for f in ("LEARN_DIFF", "OTHERNEED1", "OTHERNEED2") if r[f].strip()]
            # The NC year stands between the needs and the class.
            pattern = r" +".join(re.escape(w) for w in needs) + r"(?: +\S+)?"
            if r["CLASS"].strip():
                pattern += r" +" + re.escape(r["CLASS"].strip())
            if not re.search(pattern + r"\s*$", line):
                raise Failure(f"the needs report's row of {full_name(r)} does not end in {needs}, its NC year and "
                              f"class apart: {line!r}")
        screen.focus(preview)
        screen.key("Escape")
        gone(screen, tarlo, preview, "the needs report's preview")

        # The results report with "Validate data before displaying report or graph" ticked: the box
        # lies three stops back from the report tree (Close, Report, the box).
        screen.focus(groups)
        screen.key("Home", "Down", "Down")
        screen.key("shift+Tab", "shift+Tab", "shift+Tab", "space")
        screen.shot("results-report-validated")
        screen.key("Tab", "space")  # Report
        errors, caption = new_window("the validation's error list")
        screen.shot("error-list")
        if caption != "Invalid TARLO data found":
            raise Failure(f"the validation showed {caption!r}, not its error list")
        # The list has the focus: its first line (the year's incomplete assessments), then View.
        screen.focus(errors)
        screen.key("Home", "Tab", "space")
        known.add(errors)
        year_report, name = new_window("the year's report from the error list")
        screen.shot("error-list-year-report")
        text = save_preview_as_pdf(screen, tarlo, year_report, os.path.join(work, "incomplete-2011.pdf"))
        flat = " ".join(text.split())
        named = [n for n in differ + agree if n in flat]
        if "incomplete assessment for 2011" not in flat or "***" not in flat or not named:
            raise Failure(f"the year's report ({name!r}) lacks its title, pupils or marks: {text[:2000]!r}")
        screen.focus(year_report)
        screen.key("Escape")
        gone(screen, tarlo, year_report, "the year's report")
        # Cancel on the list: the results report is not shown.
        screen.focus(errors)
        screen.key("Escape")
        gone(screen, tarlo, errors, "the error list")
        screen.settle()
        shown = [n for w, n in screen.windows(tarlo.pid) if w not in known]
        if shown:
            raise Failure(f"Cancel on the error list still showed {shown}")
        screen.focus(groups)
        screen.key("Escape")
        gone(screen, tarlo, groups, "the group report window")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    print(f"  the needs report lists the {len(differ)} pupils whose census needs differ")


def half_up_percent(count, base):
    """count * 100 / base written with no decimals, a half rounded up, as every printed percentage is."""
    return f"{(count * 200 + base) // (2 * base)}%"


def check_movement_summary(args, tree, text):
    """The progress analysis report of all selected pupils, ungrouped: its head carries the system title, its
    group holds every selected pupil of the year table, and each printed percentage is its count of the
    comparable pupils, a half rounded up."""
    folder = os.path.join(tree, "Data", "PPD")
    current = max(int(f[:4]) for f in os.listdir(folder) if re.fullmatch(r"\d{4}\.dbf", f, re.I))
    rows = [r for r in table_rows(args, os.path.join(folder, f"{current}.dbf")) if r["SELECTED"] == "T"]
    if f"Tarlo {current}" not in text:
        raise Failure(f"the report's head lacks the system title 'Tarlo {current}': {text[:400]!r}")
    found = re.search(r"Number of pupils in group +(\d+)", text)
    if not found or int(found[1]) != len(rows):
        raise Failure(f"the report counts {found[1] if found else None} pupils, the year table selects {len(rows)}")
    comparable = re.search(r"Pupils for whom TARLO comparison possible +(\d+)", text)
    if not comparable:
        raise Failure(f"the report has no count of comparable pupils: {text[-1500:]!r}")
    base = int(comparable[1])
    checked = 0
    for caption in ("Actual progress matches or exceeds expectations", "Actual progress is below expectations",
                    "Percentile change above high threshold", "Percentile change within thresholds",
                    "Percentile change below low threshold"):
        line = re.search(re.escape(caption) + r" +(\d+) *(\S*%)?", text)
        if not line:
            raise Failure(f"the report's summary lacks {caption!r}")
        if base and line[2] != half_up_percent(int(line[1]), base):
            raise Failure(f"{caption}: {line[1]} of {base} printed as {line[2]}, not {half_up_percent(int(line[1]), base)}")
        checked += 1
    print(f"  the summary's {checked} percentages of {base} comparable pupils out of {len(rows)} agree")


def movement_report(screen, args, work):
    print("== demo tree with accounts: the progress analysis report from the group report window")
    tree = os.path.join(work, "movement")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--pupils", "30"])
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-movement"))
    title = "Reports and graphs for groups of pupils"
    options = "Set options for progress analysis report..."
    pdf = os.path.join(work, "movement-report.pdf")
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        screen.focus(main)
        screen.key("alt+r")
        screen.key("Down", "Return")
        groups, _ = screen.wait_for(tarlo.pid, f'the window "{title}"', lambda w, name: name == title, tarlo.process)
        screen.settle()
        # From the tree's last node up past the summary graphs and the target analysis.
        screen.focus(groups)
        screen.key("End", "Up", "Up", "Up", "Up")
        screen.shot("movement-report-chosen")
        screen.key("Return")
        dialog, _ = screen.wait_for(tarlo.pid, f'the dialog "{options}"', lambda w, n: n == options, tarlo.process)
        screen.settle()
        screen.focus(dialog)
        screen.key("alt+s", "Down")  # the oldest result
        screen.key("alt+e", "End")  # the last item: a target, so no caution about the current result
        screen.shot("movement-report-options")
        screen.key("alt+r")
        known = {groups, main, dialog}
        preview, _ = screen.wait_for(tarlo.pid, "the movement report's preview",
                                     lambda w, n: w not in known and n not in ("", title, options), tarlo.process)
        screen.shot("movement-report-preview")
        text = save_preview_as_pdf(screen, tarlo, preview, pdf)
        if not re.search(r"Progress analysis report from Summer \d{4} \(Result\) to Summer \d{4} \(Target\)", text):
            raise Failure(f"the saved report has no title: {text[:400]!r}")
        for expected in ("Number of pupils in group", "Percentile change above high threshold", "Page 1"):
            if expected not in text:
                raise Failure(f"the saved report lacks {expected!r}: {text[:600]!r}")
        check_movement_summary(args, tree, text)
        screen.focus(preview)
        screen.key("Escape")
        gone(screen, tarlo, preview, "the preview")
        screen.focus(groups)
        screen.key("Escape")
        gone(screen, tarlo, groups, "the group report window")
        exit_by_file_menu(screen, tarlo, main)
        print("  saved the progress analysis report as PDF")
    finally:
        tarlo.kill()


def analysis_scope(screen, args, work):
    print("== LA demo tree with accounts: Reports | Comparison of progress vs expectations, its scope first")
    tree = os.path.join(work, "la-scope")
    make_demo(args, ["--out", tree, "--type", "la", "--users", "--pupils", "30"])
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home14"))
    caption = "Select scope for which to show comparison graphs"
    try:
        login, _ = unnamed_dialog(screen, tarlo.pid, tarlo.process, "the login window")
        log_in_as_manager(screen, login)
        main, _ = screen.wait_for(tarlo.pid, "the LA main window", lambda w, n: n == "LA Module for TARLO 2011",
                                  tarlo.process)
        dismiss_first_activation(screen, tarlo, main)

        # The group report window waits for a school, chosen here by its number.
        school = table_rows(args, os.path.join(tree, "Data", "PPD", "2011.dbf"))[0]["SCHOOL_NUM"].strip()
        screen.focus(main)
        screen.key("alt+r")
        screen.key("Down", "Return")
        title = "Reports and graphs for groups of pupils"
        groups, _ = screen.wait_for(tarlo.pid, f'the window "{title}"', lambda w, n: n == title, tarlo.process)
        screen.shot("la-group-report-no-school")
        screen.focus(groups)
        screen.type(school)
        screen.shot("la-group-report-school-chosen")
        screen.key("Return")  # Report: the basic pupil data report
        box, _ = screen.wait_for(tarlo.pid, "the basic report's answer", lambda w, n: w not in (main, groups),
                                 tarlo.process)
        screen.shot("la-group-report-answer")
        screen.focus(box)
        screen.key("Escape")
        screen.focus(groups)
        screen.key("Escape")
        screen.wait_for(tarlo.pid, "the group report window to close",
                        lambda w, n: groups not in [x for x, _ in screen.windows(tarlo.pid)], tarlo.process)

        screen.focus(main)
        screen.key("alt+r")
        screen.key("Down", "Down", "Down", "Down")  # the menu's fifth item
        screen.shot("la-reports-menu")
        screen.key("Return")
        chooser, _ = screen.wait_for(tarlo.pid, f'the scope chooser "{caption}"', lambda w, n: n == caption,
                                     tarlo.process)
        screen.shot("la-scope-chooser")
        screen.focus(chooser)
        screen.key("Return")  # OK: all schools
        title = "Comparison of progress vs expectations for all schools"
        window, _ = screen.wait_for(tarlo.pid, f'the window "{title}"', lambda w, n: n == title, tarlo.process)
        screen.shot("la-comparison-window")
        screen.focus(window)
        screen.key("Escape")
        screen.wait_for(tarlo.pid, "the comparison window to close",
                        lambda w, n: window not in [x for x, _ in screen.windows(tarlo.pid)], tarlo.process)
        exit_by_file_menu(screen, tarlo, main)
        print("  chose all schools in the LA scope chooser; the comparison window opened for all schools")
    finally:
        tarlo.kill()


def percentile_thresholds(screen, args, work):
    print("== School demo tree with accounts: the percentile thresholds changed from the comparison window")
    tree = os.path.join(work, "thresholds")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--pupils", "30"])
    settings = find_files(tree, "LocalSettings.dbf")[0]
    title = "Comparison of progress vs expectations"

    def change(login_name, low, high, home, shot):
        tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, home))
        try:
            login, _ = unnamed_dialog(screen, tarlo.pid, tarlo.process, "the login window")
            screen.focus(login)
            screen.type(login_name)
            screen.key("Tab")
            screen.type(DEMO_PASSWORD)
            screen.key("Return")
            main, _ = screen.wait_for(tarlo.pid, f'the main window "{MAIN_TITLE}"', lambda w, n: n == MAIN_TITLE,
                                      tarlo.process)
            dismiss_first_activation(screen, tarlo, main)
            screen.focus(main)
            screen.key("alt+r")
            screen.key("Down", "Down", "Down", "Down", "Return")  # Comparison of progress vs expectations
            window, _ = screen.wait_for(tarlo.pid, f'the window "{title}"', lambda w, n: n == title, tarlo.process)
            screen.settle()
            screen.focus(window)
            screen.key("alt+h")  # "Change"
            dialog, _ = screen.wait_for(tarlo.pid, "the thresholds dialog",
                                        lambda w, n: n == "Percentile movement thresholds...", tarlo.process)
            screen.settle()
            screen.focus(dialog)
            def enter(value):
                # xdotool reads a leading minus as an option of its own
                screen.key("ctrl+a", *(["minus"] if value < 0 else []))
                screen.type(str(abs(value)))
            enter(high)
            screen.key("Tab")
            enter(low)
            # Escape with the thresholds typed asks first; Cancel ("c") keeps them in the dialog.
            screen.key("Escape")
            answer(screen, tarlo, main, [window, dialog], "Confirm", shot + "-escape-asks", key="c")
            if dialog not in [x for x, _ in screen.windows(tarlo.pid)]:
                raise Failure("Cancel to the question closed the thresholds dialog")
            screen.focus(dialog)
            screen.shot(shot + "-dialog")
            screen.key("Return")
            screen.wait_for(tarlo.pid, "the thresholds dialog to close",
                            lambda w, n: dialog not in [x for x, _ in screen.windows(tarlo.pid)], tarlo.process)
            screen.shot(shot)
            screen.focus(window)
            screen.key("Escape")
            screen.wait_for(tarlo.pid, "the comparison window to close",
                            lambda w, n: window not in [x for x, _ in screen.windows(tarlo.pid)], tarlo.process)
            exit_by_file_menu(screen, tarlo, main)
        finally:
            tarlo.kill()

    def stored():
        row = table_rows(args, settings)[0]
        return int(float(row["LOW_PCTL"])), int(float(row["HIGH_PCTL"]))

    change("ADMIN", -10, -2, "home17", "thresholds-admin")
    if stored() != (-10, -2):
        raise Failure(f"LocalSettings.dbf holds {stored()} after the Administrator's change, not (-10, -2)")
    change("TEACHER", -7, 3, "home18", "thresholds-teacher")
    if stored() != (-10, -2):
        raise Failure(f"a Teacher's change reached LocalSettings.dbf: {stored()}")
    print("  ADMIN stored -10 and -2; TEACHER's change stayed in that run")


def pdf_words(path):
    """The words of a PDF's first page with their boxes (points), as pdftotext -bbox reads them."""
    done = subprocess.run(["pdftotext", "-bbox", "-f", "1", "-l", "1", path, "-"], capture_output=True, text=True)
    if done.returncode != 0:
        raise Failure(f"pdftotext cannot read {path}: {done.stderr.strip()}")
    words = []
    for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>',
                         done.stdout):
        words.append((float(m[1]), float(m[2]), float(m[3]), float(m[4]), html.unescape(m[5])))
    return words


def words_past_right_margin(path, margin_mm):
    """The words of every page of a PDF (page number, word, right edge) that reach into the right margin."""
    done = subprocess.run(["pdftotext", "-bbox", path, "-"], capture_output=True, text=True)
    if done.returncode != 0:
        raise Failure(f"pdftotext cannot read {path}: {done.stderr.strip()}")
    outside = []
    for number, page in enumerate(re.finditer(r'<page width="([\d.]+)".*?</page>', done.stdout, flags=re.S), 1):
        limit = float(page[1]) - margin_mm * 72 / 25.4 + 0.5
        for m in re.finditer(r'xMax="([\d.]+)"[^>]*>([^<]*)</word>', page[0]):
            if float(m[1]) > limit:
                outside.append((number, html.unescape(m[2]), float(m[1])))
    return outside


def check_chart_page_words(path, title):
    """A chart page as a reader sees it: its title line whole on one page, no word cut to "...", and no two
    words drawn over each other (a count mark over the title, a label over a label)."""
    words = pdf_words(path)
    text = " ".join(w[4] for w in words)
    if title not in text:
        raise Failure(f"the chart page {path} lacks its whole title {title!r}:\n{text[:2000]}")
    for w in words:
        if w[4].endswith("...") or "\u2026" in w[4]:
            raise Failure(f"the chart page {path} shows a cut word {w[4]!r}")
    for i, a in enumerate(words):
        for b in words[i + 1:]:
            # Overlap of more than a sliver in both directions: one word drawn over the other.
            dx = min(a[2], b[2]) - max(a[0], b[0])
            dy = min(a[3], b[3]) - max(a[1], b[1])
            if dx > 1.0 and dy > 1.0:
                raise Failure(f"on {path} {a[4]!r} at {a[:4]} and {b[4]!r} at {b[:4]} are drawn over each other")
    return words


def comparison_graphs(screen, args, work):
    print("== School demo tree: both comparison graphs from the Reports menu, Reading from Summer 2010 to "
          "Current 2011, saved as PDF")
    require_tools("pdftotext", "xdotool", "Xvfb")
    tree = os.path.join(work, "comparison-graphs")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--pupils", "40"])
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home19"))
    known = set()

    def dismiss_messages(window):
        """Closes the boxes (the cautions of a current result) a choice may bring up."""
        screen.settle()
        for w, n in screen.windows(tarlo.pid):
            if w not in known and w != window:
                screen.shot("comparison-graphs-message")
                screen.focus(w)
                screen.key("Return")
                gone(screen, tarlo, w, f"the message {n!r}")
                screen.settle()

    def choose(window, mnemonic, text):
        """The box's list opened, the item found by typing, Return: the box changes once, so a slow
        refresh between two typed letters cannot restart the search."""
        screen.focus(window)
        screen.key(mnemonic)
        screen.key("alt+Down")
        screen.type(text)
        screen.key("Return")
        dismiss_messages(window)

    def save_page(window, name, shot):
        path = os.path.join(tree, "Saved reports", name + ".pdf")
        if os.path.exists(path):
            os.remove(path)
        screen.focus(window)
        screen.key("ctrl+s")
        dialog, _ = screen.wait_for(tarlo.pid, 'the file dialog "Save report"', lambda w, n: n == "Save report",
                                    tarlo.process)
        screen.shot(shot + "-save")
        screen.focus(dialog)
        screen.key("ctrl+a")
        screen.type(path)
        screen.key("Return")
        gone(screen, tarlo, dialog, "the save dialog")
        deadline = time.monotonic() + TIMEOUT
        while not os.path.exists(path):
            if time.monotonic() > deadline:
                screen.shot("timed-out")
                raise Failure(f"the graph's Save wrote no {path}")
            time.sleep(POLL_INTERVAL)
        done = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True)
        if done.returncode != 0:
            raise Failure(f"pdftotext cannot read {path}: {done.stderr.strip()}")
        return " ".join(done.stdout.split())

    def open_graph(main, downs, title):
        screen.focus(main)
        screen.key("alt+r")
        screen.key(*(["Down"] * downs), "Return")
        window, _ = screen.wait_for(tarlo.pid, f'the window "{title}"', lambda w, n: n.startswith(title),
                                    tarlo.process)
        screen.settle()
        known.update(w for w, _ in screen.windows(tarlo.pid))
        return window

    try:
        main = log_in_on_demo_tree(screen, tarlo)
        known.update(w for w, _ in screen.windows(tarlo.pid))
        window = open_graph(main, 4, "Comparison of progress vs expectations")
        choose(window, "alt+u", "Reading")
        choose(window, "alt+f", "Summer 2010")
        choose(window, "alt+o", "Current 2011")
        screen.shot("comparison-graphs-expectations")
        text = save_page(window, "TARLO comparison of progress vs expectations", "comparison-graphs-expectations")
        if "Comparison of progress vs expectations for 'Reading'" not in text:
            raise Failure(f"the saved comparison page lacks its title for 'Reading':\n{text[:2000]}")
        # Ungrouped: one bar under the selection's name, the chart's title whole with its count clear of it.
        check_chart_page_words(os.path.join(tree, "Saved reports", "TARLO comparison of progress vs expectations.pdf"),
                               "Comparison of progress vs expectations for 'Reading' Summer 2010 (Result) to Current "
                               "2011 (Result)")
        if "All pupils" not in text:
            raise Failure(f"the ungrouped bar is not labelled 'All pupils':\n{text[:2000]}")
        # The chart's menu off the bars: the report of all selected pupils by comparison band, previewed over
        # the CompData.dbf the window built; the window goes on afterwards.
        before = [w for w, _ in screen.windows(tarlo.pid)]
        click_x, click_y, width, height = geometry(screen, window)
        screen.xdotool("mousemove", "--sync", str(click_x + int(width * 0.95)), str(click_y + int(height * 0.12)),
                       "click", "3")
        menu, _ = screen.wait_for(tarlo.pid, "the chart's menu", lambda w, n: w not in before, tarlo.process)
        screen.shot("comparison-graphs-menu")
        screen.key(*(["Down"] * 5), "Return")  # views (4), then "Report for all selected pupils, by comparison band"
        preview, _ = screen.wait_for(tarlo.pid, "the progress analysis report's preview",
                                     lambda w, n: n.startswith("Progress analysis report"), tarlo.process)
        screen.shot("comparison-graphs-report")
        screen.focus(preview)
        screen.key("Escape")
        gone(screen, tarlo, preview, "the report's preview")
        text = save_page(window, "TARLO comparison of progress vs expectations", "comparison-graphs-after-report")
        if "Comparison of progress vs expectations for 'Reading'" not in text:
            raise Failure(f"after the report the saved page lacks its title:\n{text[:2000]}")
        # The one bar's pupils for whom comparison was possible, as the comparison's page counts them.
        possible = re.search(r"(\d+) Pupils for whom comparison possible|Pupils for whom comparison possible (\d+)", text)
        if not possible:
            raise Failure(f"the saved comparison page does not count the pupils compared:\n{text[:2000]}")
        spread_of_the_bar(screen, tarlo, window, tree, int(possible[1] or possible[2]))
        # The grouping and the basis need reached by their own access keys: the saved page groups the
        # pupils by class and compares them ignoring their need.
        choose(window, "alt+g", "Class")
        choose(window, "alt+n", "Ignore")
        screen.shot("comparison-graphs-by-class")
        text = save_page(window, "TARLO comparison of progress vs expectations", "comparison-graphs-by-class")
        for words in ("Comparison against expectations ignores category of need", "Class"):
            if words not in text:
                raise Failure(f"the page grouped by class and ignoring need lacks {words!r}:\n{text[:2000]}")
        screen.focus(window)
        screen.key("Escape")
        gone(screen, tarlo, window, "the comparison window")

        window = open_graph(main, 5, "Comparison of progress vs value added median")
        choose(window, "alt+u", "Reading")
        choose(window, "alt+f", "Summer 2010")
        choose(window, "alt+o", "Current 2011")
        screen.shot("comparison-graphs-value-added")
        text = save_page(window, "TARLO comparison of progress vs value added median", "comparison-graphs-value-added")
        if "Comparison of progress vs value added median from" not in text:
            raise Failure(f"the saved value-added page lacks its title:\n{text[:2000]}")
        screen.focus(window)
        screen.key("Escape")
        gone(screen, tarlo, window, "the value-added window")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    print("  saved both graphs as PDF; pdftotext reads their titles")


def check_guidance_summary(args, tree, text, raw):
    """The key stage transition report of one NC year, ungrouped: its group holds every selected pupil of that
    year group in the year table, and each band's percentage is its count of the band's base, a half rounded
    up ("N/A" without a base). `raw` is the report's text in the order it is drawn. Returns how many of the
    full-width names the listed pupils hold."""
    nc = re.search(r"for current NC Year Y(\d+)", text)
    folder = os.path.join(tree, "Data", "PPD")
    current = max(int(f[:4]) for f in os.listdir(folder) if re.fullmatch(r"\d{4}\.dbf", f, re.I))
    rows = [r for r in table_rows(args, os.path.join(folder, f"{current}.dbf"))
            if r["SELECTED"] == "T" and nc and r["YEAR_GRP"].strip() == str(int(nc[1]))]
    found = re.search(r"Number of pupils in group +(\d+)", text)
    if not found or int(found[1]) != len(rows):
        raise Failure(f"the report counts {found[1] if found else None} pupils, the year table selects {len(rows)} "
                      f"in NC year {nc[1] if nc else None}")
    # Each of them has a row of the report's table, listed by "surname, forename" whole (a long name wraps in
    # its cell) and in its own case.
    names = {(r['SURNAME'].strip(), r['FORENAME'].strip()) for r in rows}
    unlisted = [n for n in names if flat_text(f"{n[0]}, {n[1]}") not in flat_text(raw)]
    if unlisted:
        raise Failure(f"the report lists no row for {unlisted}: {raw[:2000]!r}")
    full_width = len(names & set(NAMES_GREEK_POLISH_TURKISH))
    check_full_width_names(raw, "the saved report", least=full_width)
    checked = 0
    for base_caption, bands in (
            ("Pupils for whom progress can be calculated", ("3 (?:or more )?levels", "(?<!\\d )2 levels", "(?<!than )1 levels",
                                                             "less than 1 levels")),
            ("Pupils for whom PM quartiles exist", ("Upper quartile", "Median", "Lower quartile",
                                                     "Below lower quartile")),
            ("Pupils for whom TARLO comparison possible", ("Actual progress matches or exceeds expectations",
                                                           "Actual progress is below expectations",
                                                           "Percentile change above high threshold",
                                                           "Percentile change within thresholds",
                                                           "Percentile change below low threshold"))):
        base = re.search(re.escape(base_caption) + r" +(\d+)", text)
        if not base:
            continue
        for band in bands:
            line = re.search(band + r" +(\d+) +(N/A|\d+%)", text)
            if not line:
                raise Failure(f"the report's summary lacks {band!r} with its count and percentage: {text[-1500:]!r}")
            wanted = half_up_percent(int(line[1]), int(base[1])) if int(base[1]) else "N/A"
            if line[2] != wanted:
                raise Failure(f"{band}: {line[1]} of {base[1]} printed as {line[2]}, not {wanted}")
            checked += 1
    if not checked:
        raise Failure(f"the report's summary has no bands: {text[-1500:]!r}")
    print(f"  the report's {checked} band percentages agree with their counts; {len(rows)} pupils as in the table, "
          f"each listed by name ({full_width} Greek, Polish and Turkish names whole)")
    return full_width


def progression_guidance(screen, args, work):
    print("== School demo tree: Reports | Key Stage transitions using Progression Materials, Key Stage 1 to Key "
          "Stage 2 for Reading with TARLO shown, its four tabs, and the report by name saved as PDF")
    require_tools("pdftotext", "xdotool", "Xvfb")
    tree = os.path.join(work, "progression-guidance")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--pupils", "40", "--names", names_file(args)])
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home20"))
    known = set()
    title = "Key Stage transitions using Progression Materials"

    def dismiss_messages(window):
        """Closes any box a choice brings up (an NC year or a cohort the demo cannot offer)."""
        screen.settle()
        for w, n in screen.windows(tarlo.pid):
            if w not in known and w != window:
                screen.shot("progression-guidance-message")
                screen.focus(w)
                screen.key("Return")
                gone(screen, tarlo, w, f"the message {n!r}")
                screen.settle()

    def keys(window, *typed):
        screen.focus(window)
        for k in typed:
            screen.key(k)
        dismiss_messages(window)

    try:
        main = log_in_on_demo_tree(screen, tarlo)
        known.update(w for w, _ in screen.windows(tarlo.pid))
        screen.focus(main)
        screen.key("alt+r")
        screen.key("Down", "Down", "Return")
        window, name = screen.wait_for(tarlo.pid, f'the window "{title}"', lambda w, n: n.startswith(title),
                                       tarlo.process)
        screen.settle()
        known.update(w for w, _ in screen.windows(tarlo.pid))
        # A box with nothing chosen takes its first item on Down: the first transition (Key Stage 1 to Key
        # Stage 2), the first NC year and the first period (a box of one item holds it already).
        keys(window, "alt+k", "Down")
        keys(window, "alt+y", "Down")
        keys(window, "alt+a", "Down")
        # The subject's list opened and the item found by typing; Return takes it.
        screen.focus(window)
        screen.key("alt+u")
        screen.key("alt+Down")
        screen.type("Reading")
        keys(window, "Return")
        keys(window, "ctrl+t")
        for mnemonic, shot in (("alt+w", "progress"), ("alt+m", "quartiles"), ("alt+e", "percentiles"),
                               ("alt+i", "points")):
            keys(window, mnemonic)
            screen.shot("progression-guidance-" + shot)
        # Report, its first entry: all selected pupils by name.
        before = [w for w, _ in screen.windows(tarlo.pid)]
        screen.focus(window)
        screen.key("ctrl+r")
        menu, _ = screen.wait_for(tarlo.pid, "the report menu", lambda w, n: w not in before, tarlo.process)
        screen.shot("progression-guidance-report-menu")
        mx, my, mwidth, _ = geometry(screen, menu)
        screen.xdotool("mousemove", "--sync", str(mx + mwidth // 2), str(my + 10), "click", "1")
        preview, _ = screen.wait_for(tarlo.pid, "the report's preview",
                                     lambda w, n: n.startswith("Key Stage transition progress analysis report"),
                                     tarlo.process)
        screen.shot("progression-guidance-report")
        path = os.path.join(tree, "Saved reports", "Key Stage transition progress analysis report.pdf")
        if os.path.exists(path):
            os.remove(path)
        text = " ".join(save_preview_as_pdf(screen, tarlo, preview, path).split())
        for wanted in ("Key Stage 1 to Key Stage 2 for 'Reading' for current NC Year", "Summary for"):
            if wanted not in text:
                raise Failure(f"the saved report lacks {wanted!r}:\n{text[:2000]}")
        shutil.copy(path, os.path.join(args.out, "guidance-report.pdf"))  # kept to be looked at
        full_width = check_guidance_summary(args, tree, text, pdf_raw_text(path))
        # Saved again under a name typed with Excel's extension while the dialog offers PDF: a workbook,
        # whose cells hold the names whole.
        workbook = os.path.join(tree, "Saved reports", "guidance-report.xlsx")
        if os.path.exists(workbook):
            os.remove(workbook)
        save_preview_as_pdf(screen, tarlo, preview, workbook)
        check_xlsx_file(workbook)
        check_full_width_names("\n".join(xlsx_texts(workbook)), "the report saved as Excel", least=full_width)
        screen.focus(preview)
        screen.key("Escape")
        gone(screen, tarlo, preview, "the report's preview")
        # The whole-levels tab's chart on its page, saved as PDF with Ctrl+S.
        keys(window, "alt+w")
        page = os.path.join(tree, "Saved reports", "Key Stage 1 to Key Stage 2 - progress.pdf")
        screen.focus(window)
        screen.key("ctrl+s")
        dialog, _ = screen.wait_for(tarlo.pid, 'the file dialog "Save report"', lambda w, n: n == "Save report",
                                    tarlo.process)
        screen.settle()
        screen.focus(dialog)
        screen.key("ctrl+a")
        screen.type(page)
        screen.key("Return")
        gone(screen, tarlo, dialog, "the save dialog")
        deadline = time.monotonic() + TIMEOUT
        while not os.path.exists(page):
            if time.monotonic() > deadline:
                screen.shot("timed-out")
                raise Failure(f"the window's Save wrote no {page}")
            time.sleep(POLL_INTERVAL)
        done = subprocess.run(["pdftotext", "-layout", page, "-"], capture_output=True, text=True)
        text = " ".join(done.stdout.split())
        for wanted in ("Key Stage 1 to Key Stage 2 for 'Reading' for current NC Year", "Number of levels progress"):
            if wanted not in text:
                raise Failure(f"the saved chart page lacks {wanted!r}:\n{text[:2000]}")
        check_chart_page_words(page, "Key Stage 1 to Key Stage 2")
        transition_matrix_of_first_bar(screen, tarlo, window, tree)
        export_guidance_data(screen, tarlo, window, tree, work, full_width)
        screen.focus(window)
        screen.key("Escape")
        gone(screen, tarlo, window, "the key stage transitions window")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    print("  four tabs shown; the report by name saved as PDF and, typed as .xlsx, as a workbook, and the levels "
          "chart's page saved as PDF hold their titles")


def transition_matrix_of_first_bar(screen, tarlo, window, tree):
    """A double-click on the levels tab's first bar (found by a band's colour in the chart's left part, away from
    the legend) opens its transition matrix; Quartiles, then Save as PDF read back by pdftotext; Escape closes it."""
    title = "Transition matrix for Key Stage 1 to Key Stage 2 for Reading"
    screen.focus(window)
    screen.key("alt+w")
    x, y, width, height = geometry(screen, window)
    area = (x + 40, y + int(height * 0.35), int(width * 0.6), int(height * 0.6))
    bands = ((162, 203, 253), (198, 162, 242), (244, 147, 164), (211, 237, 135))
    spot = next((p for p in (find_solid_colour(screen, area, c) for c in bands) if p), None)
    if spot is None:
        screen.shot("progression-guidance-no-bar")
        raise Failure("no coloured band of a bar on the levels tab")
    # Two pixels into the band from its top-left corner: the bar, not the count in its middle.
    bx, by = spot[0] + 2, spot[1] + 2
    screen.xdotool("mousemove", "--sync", str(bx), str(by), "click", "--repeat", "2", "--delay", "80", "1")
    matrix, _ = screen.wait_for(tarlo.pid, f'the window "{title}"', lambda w, n: n == title, tarlo.process)
    screen.shot("transition-matrix-progress")
    screen.focus(matrix)
    screen.key("alt+q")
    screen.shot("transition-matrix-quartiles")
    path = os.path.join(tree, "Saved reports", "TARLO transition matrix.pdf")
    if os.path.exists(path):
        os.remove(path)
    screen.focus(matrix)
    screen.key("ctrl+s")
    dialog, _ = screen.wait_for(tarlo.pid, 'the file dialog "Save report"', lambda w, n: n == "Save report",
                                tarlo.process)
    screen.settle()
    screen.focus(dialog)
    screen.key("ctrl+a")
    screen.type(path)
    screen.key("Return")
    gone(screen, tarlo, dialog, "the save dialog")
    deadline = time.monotonic() + TIMEOUT
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            screen.shot("timed-out")
            raise Failure(f"the matrix's Save wrote no {path}")
        time.sleep(POLL_INTERVAL)
    text = " ".join(subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True).stdout.split())
    for wanted in ("Key Stage 1 to Key Stage 2 for 'Reading' for current NC Year", "Number of learners", "Page 1",
                   "Colour-coding based on Progression Materials quartile band for outcome"):
        if wanted not in text:
            raise Failure(f"the saved transition matrix lacks {wanted!r}:\n{text[:2000]}")
    pages = subprocess.run(["pdfinfo", path], capture_output=True, text=True).stdout
    if not re.search(r"^Pages:\s+1$", pages, re.M):
        raise Failure(f"the transition matrix is not one page:\n{pages}")
    screen.focus(matrix)
    screen.key("Escape")
    gone(screen, tarlo, matrix, "the transition matrix")
    print("  the first bar's transition matrix shown in both colourings and saved as a one-page PDF")


def export_guidance_data(screen, tarlo, window, tree, work, full_width):
    """Export from the chart's menu (its mnemonic E) to a typed .xlsx name: the completion box, and the
    workbook's sheet holds CompData.dbf's field names, and the pupils' `full_width` Greek, Polish and Turkish
    names whole as openpyxl reads them."""
    require_tools("unzip")
    path = os.path.join(work, "guidance-export.xlsx")
    if os.path.exists(path):
        os.remove(path)
    before = [w for w, _ in screen.windows(tarlo.pid)]
    x, y, width, height = geometry(screen, window)
    screen.xdotool("mousemove", "--sync", str(x + width // 2), str(y + int(height * 0.75)), "click", "3")
    menu, _ = screen.wait_for(tarlo.pid, "the chart's menu", lambda w, n: w not in before, tarlo.process)
    screen.shot("progression-guidance-chart-menu")
    screen.key("e")
    chooser, _ = screen.wait_for(tarlo.pid, "the export's file dialog",
                                 lambda w, n: w not in before and w != menu and n, tarlo.process)
    screen.settle()
    screen.focus(chooser)
    screen.key("ctrl+a")
    screen.type(path)
    screen.key("Return")
    gone(screen, tarlo, chooser, "the export's file dialog")
    box, name = screen.wait_for(tarlo.pid, "the completion box",
                                lambda w, n: w not in before and w != chooser and n == "Information", tarlo.process)
    screen.shot("progression-guidance-exported")
    screen.focus(box)
    screen.key("Return")
    gone(screen, tarlo, box, "the completion box")
    if not os.path.exists(path):
        raise Failure(f"the export wrote no {path}")
    parts = []
    for member in ("xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"):
        done = subprocess.run(["unzip", "-p", path, member], capture_output=True, text=True)
        parts.append(done.stdout)
    workbook = "".join(parts)
    for field in ("FULLNAME", "PG_IDX_1", "PG_IDX_2", "PROGSTATUS", "QTLSTATUS"):
        if field not in workbook:
            raise Failure(f"the exported sheet lacks the field {field}")
    check_full_width_names("\n".join(xlsx_texts(path)), "the exported sheet", least=full_width)
    print("  CompData.dbf exported to a typed .xlsx name; its sheet holds the working table's fields")


def find_solid_colour(screen, area, colour):
    """The centre of the first 3 by 3 block of exactly `colour` (r, g, b) inside `area` (x, y, width, height)
    on the screen, or None: a chart's filled marks, which antialiased text never fills."""
    image = screen.image()
    width, height, at = image.width, image.height, image.at
    ax, ay, aw, ah = area
    for y in range(max(1, ay), min(height - 1, ay + ah)):
        for x in range(max(1, ax), min(width - 1, ax + aw)):
            if at(x, y) == colour and all(at(x + dx, y + dy) == colour for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                return x, y
    return None


def spread_of_the_bar(screen, tarlo, window, tree, bar_count):
    """A double-click on the comparison's bar (found by its green band in the chart's half of the window) opens the
    spread of its pupils' differences from expectation; Points from the chart's menu shows the spread of point
    differences instead, the
    page saved as PDF and read back by pdftotext names that measure and the bar's `bar_count` pupils; Escape closes
    the window
    and leaves the comparison open."""
    x, y, width, height = geometry(screen, window)
    area = (x + int(width * 0.45), y + int(height * 0.2), int(width * 0.35), int(height * 0.7))
    spot = find_solid_colour(screen, area, (72, 186, 69))
    if spot is None:
        screen.shot("comparison-graphs-no-bar")
        raise Failure("no green band of the comparison's bar")
    before = [w for w, _ in screen.windows(tarlo.pid)]
    screen.xdotool("mousemove", "--sync", str(spot[0] + 2), str(spot[1] + 2), "click", "--repeat", "2", "--delay",
                   "80", "1")
    spread, _ = screen.wait_for(tarlo.pid, 'the window "Analysis of spread of differences from expected progress"',
                                lambda w, n: w not in before and n.startswith("Analysis of spread of differences"),
                                tarlo.process)
    screen.settle()
    screen.shot("comparison-graphs-spread-percentiles")
    # Points from the chart's menu (Percentiles, Points, Print, Save).
    sx, sy, swidth, sheight = geometry(screen, spread)
    before = [w for w, _ in screen.windows(tarlo.pid)]
    screen.xdotool("mousemove", "--sync", str(sx + int(swidth * 0.5)), str(sy + int(sheight * 0.5)), "click", "3")
    screen.wait_for(tarlo.pid, "the spread chart's menu", lambda w, n: w not in before, tarlo.process)
    screen.settle()
    screen.key("Down", "Down", "Return")
    screen.settle()
    screen.shot("comparison-graphs-spread-points")
    path = os.path.join(tree, "Saved reports", "TARLO analysis of spread of differences from expected progress.pdf")
    if os.path.exists(path):
        os.remove(path)
    screen.focus(spread)
    screen.key("ctrl+s")
    dialog, _ = screen.wait_for(tarlo.pid, 'the file dialog "Save report"', lambda w, n: n == "Save report",
                                tarlo.process)
    screen.settle()
    screen.focus(dialog)
    screen.key("ctrl+a")
    screen.type(path)
    screen.key("Return")
    gone(screen, tarlo, dialog, "the save dialog")
    deadline = time.monotonic() + TIMEOUT
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            screen.shot("timed-out")
            raise Failure(f"the spread's Save wrote no {path}")
        time.sleep(POLL_INTERVAL)
    done = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True)
    if done.returncode != 0:
        raise Failure(f"pdftotext cannot read {path}: {done.stderr.strip()}")
    # The PDF's "ff" may come back as one ligature character.
    text = " ".join(unicodedata.normalize("NFKC", done.stdout).split())
    if "Spread of differences between actual and expected TARLO point scores" not in text:
        raise Failure(f"after Points the saved spread page does not name the point differences:\n{text[:2000]}")
    count = re.search(r"Number of pupils in group for whom comparison possible (\d+)", text)
    if not count or int(count[1]) != bar_count:
        raise Failure(f"the saved spread page does not count the bar's {bar_count} pupils:\n{text[:2000]}")
    screen.focus(spread)
    screen.key("Escape")
    gone(screen, tarlo, spread, "the spread window")
    return text


def graph_reports(screen, args, work):
    print("== School demo tree: Reports | TARLO percentiles graph, 'Reading', current results plotted, saved as PDF")
    require_tools("pdftotext", "xdotool", "Xvfb")
    tree = os.path.join(work, "graph-reports")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--pupils", "40"])
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-graph-reports"))
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        screen.focus(main)
        screen.key("alt+r")
        screen.key("Down", "Down", "Down", "Return")  # the reports about individual pupils, groups, guidance
        window, _ = screen.wait_for(tarlo.pid, 'the window "Display TARLO percentiles"',
                                    lambda w, n: n.startswith("Display TARLO percentiles"), tarlo.process)
        screen.settle()
        screen.focus(window)
        screen.key("alt+u")
        screen.key("alt+Down")
        screen.type("Reading")
        screen.key("Return")
        # "Plot current results" from the chart's menu: Trend, Smoothed, Pctl. points, then it.
        before = [w for w, _ in screen.windows(tarlo.pid)]
        x, y, width, height = geometry(screen, window)
        screen.xdotool("mousemove", "--sync", str(x + int(width * 0.9)), str(y + int(height * 0.9)), "click", "3")
        screen.wait_for(tarlo.pid, "the chart's menu", lambda w, n: w not in before, tarlo.process)
        screen.settle()
        screen.key("Down", "Down", "Down", "Down", "Return")
        screen.shot("graph-reports-percentiles")
        # A school mark (a grey diamond) double-clicked: the list of its pupils beside it.
        mark = find_solid_colour(screen, (x, y + int(height * 0.3), width, int(height * 0.7)), (128, 128, 128))
        if mark is None:
            raise Failure("no school mark found on the percentile graph")
        before = [w for w, _ in screen.windows(tarlo.pid)]
        # The count's box over the diamond is what the chart reports as the mark.
        screen.xdotool("mousemove", "--sync", str(mark[0]), str(mark[1] - 16), "click", "--repeat", "2", "--delay",
                       "80", "1")
        pupils, caption = screen.wait_for(tarlo.pid, "the pupil list of the mark",
                                          lambda w, n: w not in before and "results around" in n, tarlo.process)
        screen.shot("graph-reports-pupil-list")
        # Its first pupil double-clicked: the per-pupil window in view mode, titled for the mark.
        px, py, pwidth, _ = geometry(screen, pupils)
        before = [w for w, _ in screen.windows(tarlo.pid)]
        screen.xdotool("mousemove", "--sync", str(px + pwidth // 3), str(py + 8), "click", "--repeat", "2", "--delay",
                       "80", "1")
        data, name = screen.wait_for(tarlo.pid, "the per-pupil window of the mark's pupil",
                                     lambda w, n: w not in before and ", current result for Reading around " in n,
                                     tarlo.process)
        screen.shot("graph-reports-pupil-window")
        dx, dy, dwidth, _ = geometry(screen, data)
        screen.xdotool("mousemove", "--sync", str(dx + dwidth - 34), str(dy + 19), "click", "1")  # Close
        gone(screen, tarlo, data, "the per-pupil window")
        screen.settle()
        screen.focus(pupils)
        screen.key("Escape")
        gone(screen, tarlo, pupils, "the pupil list")
        screen.settle()
        path = os.path.join(tree, "Saved reports", "TARLO percentiles graph.pdf")
        if os.path.exists(path):
            os.remove(path)
        screen.focus(window)
        screen.key("ctrl+s")
        dialog, _ = screen.wait_for(tarlo.pid, 'the file dialog "Save report"', lambda w, n: n == "Save report",
                                    tarlo.process)
        screen.settle()
        screen.focus(dialog)
        screen.key("ctrl+a")
        screen.type(path)
        screen.key("Return")
        gone(screen, tarlo, dialog, "the save dialog")
        deadline = time.monotonic() + TIMEOUT
        while not os.path.exists(path):
            if time.monotonic() > deadline:
                screen.shot("timed-out")
                raise Failure(f"the percentile graph's Save wrote no {path}")
            time.sleep(POLL_INTERVAL)
        done = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True)
        if done.returncode != 0:
            raise Failure(f"pdftotext cannot read {path}: {done.stderr.strip()}")
        text = " ".join(done.stdout.split())
        if "Current TARLO assessment results for 'Reading' compared to percentiles" not in text:
            raise Failure(f"the saved percentile page lacks its title:\n{text[:2000]}")
        screen.focus(window)
        screen.key("Escape")
        gone(screen, tarlo, window, "the percentile graph window")

        # The two summary graphs of the group report window: the results summary (the tree's last node
        # but one) and the cohort average results (last but two, after the results-graph options).
        title = "Reports and graphs for groups of pupils"
        screen.focus(main)
        screen.key("alt+r")
        screen.key("Down", "Return")
        groups, _ = screen.wait_for(tarlo.pid, f'the window "{title}"', lambda w, n: n == title, tarlo.process)
        screen.settle()
        known = {main, groups}
        for ups, wanted, name in ((1, "TARLO results summary for", "summary-graph"),
                                  (2, "Average TARLO assessment results by aspect", "cohort-summary")):
            screen.focus(groups)
            screen.key("End", *(["Up"] * ups))
            screen.shot(f"graph-reports-{name}-chosen")
            screen.key("Return")
            shown, caption = screen.wait_for(tarlo.pid, "the report or its options",
                                             lambda w, n: w not in known and n not in ("", title), tarlo.process)
            if caption.startswith("Set options for 'results' graphs"):
                screen.shot(f"graph-reports-{name}-options")
                screen.focus(shown)
                screen.key("Return")
                gone(screen, tarlo, shown, "the results-graph options")
                shown, caption = screen.wait_for(tarlo.pid, "the report preview",
                                                 lambda w, n: w not in known and n not in ("", title), tarlo.process)
            screen.shot(f"graph-reports-{name}-preview")
            text = " ".join(save_preview_as_pdf(screen, tarlo, shown, os.path.join(work, name + ".pdf")).split())
            if wanted not in text:
                raise Failure(f"the saved {name} lacks {wanted!r}:\n{text[:2000]}")
            screen.focus(shown)
            screen.key("Escape")
            gone(screen, tarlo, shown, f"the {name} preview")
        summary_by_sex(screen, args, tarlo, groups, known, tree, work)
        screen.focus(groups)
        screen.key("Escape")
        gone(screen, tarlo, groups, "the group report window")

        # The browser's percentile graph for a ticked pupil: the window in its pupil view.
        browser = open_pupil_reports_browser(screen, tarlo, main)
        click_at(screen, browser, 0.498, 0.237)  # the report list
        screen.key("End", "Return")
        click_at(screen, browser, 0.25, 0.515, double=True)  # a pupil ticked
        screen.focus(browser)
        screen.key("Return")  # Report
        pupil_view, _ = screen.wait_for(
            tarlo.pid, "the percentile graph for the selected pupils",
            lambda w, n: n.startswith("Display progress against TARLO percentiles for selected pupils"), tarlo.process)
        screen.shot("graph-reports-percentiles-pupil-view")
        screen.focus(pupil_view)
        screen.key("Escape")
        gone(screen, tarlo, pupil_view, "the percentile graph's pupil view")
        screen.focus(browser)
        screen.key("Escape")
        gone(screen, tarlo, browser, "the browser")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    print("  plotted the current results over the percentiles and saved both summary graphs; pdftotext reads "
          "their titles")


def summary_by_sex(screen, args, tarlo, groups, known, tree, work):
    """The results summary graph once more with "Produce a separate report for boys and girls" ticked (no other
    grouping): saved as PDF, each page is the chart of the boys or of the girls, one page for each sex among
    the selected pupils of the year table (their sex read from Pupils.dbf)."""
    screen.focus(groups)
    screen.key("End", "Up")
    click_at(screen, groups, 0.24, 0.683)  # the box's caption
    screen.shot("graph-reports-summary-by-sex-chosen")
    click_at(screen, groups, 0.805, 0.955)  # Report
    shown, _ = screen.wait_for(tarlo.pid, "the report preview", lambda w, n: w not in known and n not in ("",),
                               tarlo.process)
    screen.shot("graph-reports-summary-by-sex-preview")
    path = os.path.join(work, "summary-graph-by-sex.pdf")
    save_preview_as_pdf(screen, tarlo, shown, path)
    shutil.copy(path, os.path.join(args.out, "summary-graph-by-sex.pdf"))  # kept to be looked at
    screen.focus(shown)
    screen.key("Escape")
    gone(screen, tarlo, shown, "the summary graph's preview")
    click_at(screen, groups, 0.24, 0.683)  # the box untaken again, as the window was
    done = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True)
    pages = [" ".join(page.split()) for page in done.stdout.split("\f") if page.strip()]
    printed = []
    for page in pages:
        if "TARLO results summary for" not in page:
            raise Failure(f"a page of the summary by sex lacks its title: {page[:600]!r}")
        sexes = [s for s, words in (("M", "Boys only"), ("F", "Girls only"), ("", "Pupils of unknown gender"))
                 if words in page]
        if len(sexes) != 1:
            raise Failure(f"a page of the summary by sex names {len(sexes)} sexes: {page[:600]!r}")
        printed.append(sexes[0])
    folder = os.path.join(tree, "Data", "PPD")
    sex = {r["PUPIL_ID"].strip(): r["SEX"].strip() for r in table_rows(args, os.path.join(folder, "Pupils.dbf"))}
    current = max(int(f[:4]) for f in os.listdir(folder) if re.fullmatch(r"\d{4}\.dbf", f, re.I))
    selected = sorted({sex.get(r["PUPIL_ID"].strip(), "")
                       for r in table_rows(args, os.path.join(folder, f"{current}.dbf"))
                       if r["SELECTED"].strip() in ("T", "True")})
    if sorted(printed) != selected:
        raise Failure(f"the summary by sex prints pages for {printed}; the selected pupils' sexes are {selected}")
    print(f"  the results summary for boys and girls separately: {len(pages)} pages, one for each sex "
          f"({', '.join({'M': 'boys', 'F': 'girls'}.get(s, 'unknown') for s in printed)})")


def ctf_expected_codes():
    """CTF result values to level codes as the program converts a level ("NF"/"NL") on the NC scale: through
    the cross-reference's set 2 to a score, then the NC point of that score; read from the shipped data's
    readable sources."""
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "reference")
    with open(os.path.join(root, "PData.csv"), encoding="utf-8") as f:
        points = {float(r["PSCORE"]): int(r["PKEY"]) for r in csv.DictReader(f) if r["FULL"] == "T"}
    with open(os.path.join(root, "CTFXRef.csv"), encoding="utf-8") as f:
        return {r["CTFVALUE"]: points[float(r["PSCORE"])] for r in csv.DictReader(f) if r["XREFID"] == "2"}


def answer_assessment_import(screen, tarlo, main, args, log_path, logged_before, prefix, progress):
    """Answers every box of a running assessment import with its default button (the notice before the preview,
    the preview closed with Escape, the two questions, the success box last) and waits out the progress forms
    (captions starting with one of `progress`), until the import log has gained a row; returns the captions
    answered. Screenshots are named after `prefix`."""
    seen = []
    success = None
    deadline = time.monotonic() + 4 * TIMEOUT
    while time.monotonic() < deadline:
        others = [(w, n) for w, n in screen.windows(tarlo.pid) if w != main and n]
        if not others:
            if screen.quiet(tarlo.pid, lambda w, n: w != main and n) and (success or len(table_rows(args, log_path)) > logged_before):
                return seen
            time.sleep(0.25)
            continue
        w, name = others[-1]
        if name == "Error":
            screen.shot(f"{prefix}-error")
            raise Failure(f"an error box came up during the {prefix} import")
        if name.startswith(tuple(progress) + ("Validating", "Matching", "Pre-", "Backup")):
            time.sleep(0.25)  # the progress form
            continue
        screen.settle()
        name = screen.xdotool("getwindowname", w, check=False).strip() or name
        shot = f"{prefix}-" + re.sub(r"[^A-Za-z0-9]+", "-", name).strip("-")[:40].lower()
        screen.shot(shot)
        seen.append(name)
        if name == "Information" and len(table_rows(args, log_path)) > logged_before:
            success = shot
        screen.focus(w)
        screen.key("Return" if name in ("Confirm", "Information", "Warning") else "Escape")
        gone(screen, tarlo, w, f'"{name}"')
    screen.shot(f"{prefix}-timed-out")
    raise Failure(f"the {prefix} import did not finish; answered {seen}")


def import_ctf_results(screen, args, work):
    print("== File | Import assessment data | Import results from Common Transfer file: 2010/2011 and 2009/2010")
    tree = os.path.join(work, "ctf-results")
    files = os.path.join(work, "ctf-results-files")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--import-files", files])
    ctf_path = next(os.path.join(files, n) for n in os.listdir(files) if n.endswith("_CTF_results.xml"))
    # The file's teacher-assessed levels: (UPN, year) -> {column: CTF value}.
    columns = {("ENG", "AT2"): "READING", ("ENG", "AT3"): "WRITING", ("MAT", "AT2"): "NUMBER",
               ("MAT", "AT3"): "SHAPE"}
    expected = {}
    for pupil in ET.parse(ctf_path).getroot().iter("Pupil"):
        upn = pupil.findtext("UPN")
        for a in pupil.iter("StageAssessment"):
            column = columns.get((a.findtext("Subject"), a.findtext("Component")))
            if column and a.findtext("Method") == "TA" and a.findtext("ResultQualifier") in ("NF", "NL"):
                expected.setdefault((upn, a.findtext("Year")), {})[column] = a.findtext("Result")
    codes = ctf_expected_codes()
    log_path = os.path.join(tree, "Data", "AUD", "ImportLog.dbf")
    history_paths = [os.path.join(tree, "Data", "AUD", f"History_{y}.dbf") for y in (2011, 2010)]
    logged_before = len(table_rows(args, log_path))
    history_before = [len(table_rows(args, p)) for p in history_paths]
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-ctf-results"))
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        screen.focus(main)
        # File | Import assessment data, then its fourth item.
        for key in ("alt+f", "i", "Down", "Down", "Down"):
            screen.key(key)
        screen.shot("ctf-results-menu")
        screen.key("Return")
        answer(screen, tarlo, main, [], "Confirm", "ctf-results-exclusive-use")  # Yes
        years, _ = screen.wait_for(tarlo.pid, "the year dialog",
                                   lambda w, n: n == "Select the academic year(s) to import", tarlo.process)
        screen.settle()
        screen.focus(years)
        for key in ("space", "Down", "space"):  # 2010/2011, then 2009/2010
            screen.key(key)
        screen.shot("ctf-results-years")
        screen.key("Return")
        gone(screen, tarlo, years, "the year dialog")
        chooser, _ = screen.wait_for(tarlo.pid, "the file dialog", lambda w, n: n == "Select CTF data export file",
                                     tarlo.process)
        screen.settle()
        screen.focus(chooser)
        screen.type(ctf_path)
        screen.key("Return")
        gone(screen, tarlo, chooser, "the file dialog")
        seen = answer_assessment_import(screen, tarlo, main, args, log_path, logged_before, "ctf-results",
                                        ("Import assessment results", "Importing assessment data"))
        print(f"  answered {seen}")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    # 2011.dbf and 2010.dbf hold the file's levels for its pupils.
    pupils = {r["UPN"].strip(): r["PUPIL_ID"].strip() for r in table_rows(args, os.path.join(tree, "Data", "PPD", "Pupils.dbf"))}
    checked = 0
    for year in ("2011", "2010"):
        records = {r["PUPIL_ID"].strip(): r for r in table_rows(args, os.path.join(tree, "Data", "PPD", f"{year}.dbf"))}
        for (upn, y), values in expected.items():
            record = records.get(pupils.get(upn, ""))
            if y != year or record is None:
                continue
            for column, value in values.items():
                if float(record[column] or 0) != codes[value]:
                    raise Failure(f"{year}.dbf holds {column} {record[column]!r} for {upn}, not {codes[value]} "
                                  f"(the CTF's {value})")
            checked += 1
    if checked == 0:
        raise Failure("no pupil of the CTF has a record in 2011.dbf or 2010.dbf")
    for path, before in zip(history_paths, history_before):
        history = table_rows(args, path)[before:]
        if not history or any(r["METHOD_ID"].strip() != "13" for r in history):
            raise Failure(f"{os.path.basename(path)} gained {len(history)} rows, not rows of method 13 only")
    new = sorted((r["YEAR"].strip(), r["DATATYPE"].strip(), r["METHOD_ID"].strip())
                 for r in table_rows(args, log_path)[logged_before:])
    if new != [("2010", "RES", "13"), ("2011", "RES", "13")]:
        raise Failure(f"the import log gained {new}, not RES rows of 2011 and 2010 (method 13)")
    print(f"  {checked} pupil-years hold the CTF's teacher-assessed levels; History rows of method 13; "
          f"RES rows of 2011 and 2010 in ImportLog.dbf")


def import_external_results(screen, args, work):
    print("== File | Import assessment data: B Squared, then BAREonline, one-off imports into 2010/2011")
    tree = os.path.join(work, "external-results")
    files = os.path.join(work, "external-results-files")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--import-files", files])
    log_path = os.path.join(tree, "Data", "AUD", "ImportLog.dbf")
    history_path = os.path.join(tree, "Data", "AUD", "History_2011.dbf")
    year_path = os.path.join(tree, "Data", "PPD", "2011.dbf")
    sources = [
        # menu item, file dialog, file, staging table, method, progress captions
        (0, "Select B Squared data export file", "bsquared_export.xml", "INTERIMBSQUARED.DBF", "12",
         ("B Squared data import", "Importing assessment data")),
        (2, "Select BAREonline data export file", "bareonline_export.xml", "InterimBareOnline.dbf", "14",
         ("BareOnline data import", "Importing assessment data")),
    ]
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-external-results"))
    staged = {}
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        for item, title, name, staging, method, progress in sources:
            prefix = name.split("_")[0]
            logged_before = len(table_rows(args, log_path))
            history_before = len(table_rows(args, history_path))
            screen.focus(main)
            for key in ("alt+f", "i") + ("Down",) * item:
                screen.key(key)
            screen.key("Return")
            answer(screen, tarlo, main, [], "Confirm", f"{prefix}-exclusive-use")  # Yes
            source, _ = screen.wait_for(tarlo.pid, "the source dialog", lambda w, n: n == "Data import options...",
                                        tarlo.process)
            screen.shot(f"{prefix}-source-dialog")
            screen.focus(source)
            screen.key("Return")  # Next: a one-off import
            gone(screen, tarlo, source, "the source dialog")
            subjects, _ = screen.wait_for(tarlo.pid, "the subjects dialog",
                                          lambda w, n: n == "Select subjects for import...", tarlo.process)
            screen.shot(f"{prefix}-subjects")
            screen.focus(subjects)
            screen.key("Return")  # Next
            gone(screen, tarlo, subjects, "the subjects dialog")
            years, _ = screen.wait_for(tarlo.pid, "the year dialog",
                                       lambda w, n: n == "Select the academic year(s) to import", tarlo.process)
            screen.settle()
            screen.focus(years)
            screen.key("space")  # 2010/2011
            screen.key("Return")
            gone(screen, tarlo, years, "the year dialog")
            chooser, _ = screen.wait_for(tarlo.pid, "the file dialog", lambda w, n, t=title: n == t, tarlo.process)
            screen.settle()
            screen.focus(chooser)
            screen.type(os.path.join(files, name))
            screen.key("Return")
            gone(screen, tarlo, chooser, "the file dialog")
            seen = answer_assessment_import(screen, tarlo, main, args, log_path, logged_before, prefix, progress)
            print(f"  {name}: answered {seen}")
            new = [(r["YEAR"].strip(), r["DATATYPE"].strip(), r["METHOD_ID"].strip())
                   for r in table_rows(args, log_path)[logged_before:]]
            if new != [("2011", "RES", method)]:
                raise Failure(f"the import log gained {new} from {name}, not one RES row of 2011 (method {method})")
            history = table_rows(args, history_path)[history_before:]
            if not history or any(r["METHOD_ID"].strip() != method for r in history):
                raise Failure(f"History_2011.dbf gained {len(history)} rows from {name}, not rows of method {method}")
            staged[name] = (table_rows(args, os.path.join(tree, "Data", "IMP", staging)), len(history))
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    # The BAREonline import ran last: 2011.dbf holds its codes (one row per pupil in 2011) for the
    # aspects linked to it; B Squared's staged rows are codes of the NC scale for its linked aspects.
    pupils = {r["UPN"].strip(): r["PUPIL_ID"].strip() for r in table_rows(args, os.path.join(tree, "Data", "PPD", "Pupils.dbf"))}
    year = {r["PUPIL_ID"].strip(): r for r in table_rows(args, year_path)}
    rows, _ = staged["bareonline_export.xml"]
    checked = 0
    for row in rows:
        record = year.get(pupils.get(row["UPN"].strip(), ""))
        if record is None or row["STATUS"].strip() == "99":
            continue
        for column in ("READING", "WRITING", "NUMBER", "SCIENQRY", "PSHE"):
            value = float(row[column] or 0)
            if value > 0 and float(record[column] or 0) != value:
                raise Failure(f"2011.dbf holds {column} {record[column]!r} for {row['UPN']}, not the staged {value}")
        checked += 1
    if checked == 0:
        raise Failure("no pupil of the BAREonline file has a record in 2011.dbf")
    bsq_rows, bsq_history = staged["bsquared_export.xml"]
    if not bsq_rows or any(float(r["READING"] or 0) != int(float(r["READING"] or 0)) for r in bsq_rows):
        raise Failure("the B Squared staging table does not hold whole level codes in READING")
    print(f"  B Squared: {len(bsq_rows)} staged rows, {bsq_history} History rows of method 12; BAREonline: "
          f"{checked} pupils' 2011 results are its staged codes")


def import_return_through_menu(screen, args, tarlo, main, keys, title, folder, prefix, log_path, logged_before, what,
                               refused=False):
    """A return import from the File menu (`keys` reach the item): exclusive use Yes, the import folder dialog
    browsed to `folder`, the default not saved, then every box answered until the success box; or, `refused`,
    until the error box that refuses the import has been answered and nothing else comes up."""
    screen.focus(main)
    for key in keys:
        screen.key(key)
    screen.shot(f"{prefix}-menu")
    screen.key("Return")
    answer(screen, tarlo, main, [], "Confirm", f"{prefix}-exclusive-use")  # Yes
    dialog, _ = screen.wait_for(tarlo.pid, "the import folder dialog", lambda w, n: n == title, tarlo.process)
    screen.settle()
    screen.focus(dialog)
    screen.key("alt+b")
    chooser, _ = screen.wait_for(tarlo.pid, "the folder chooser", lambda w, n: n == title and w != dialog,
                                 tarlo.process)
    screen.settle()
    screen.focus(chooser)
    screen.type(folder)
    screen.key("Return")
    gone(screen, tarlo, chooser, "the folder chooser")
    screen.shot(f"{prefix}-folder-chosen")
    screen.focus(dialog)
    screen.key("Return")  # OK
    answer(screen, tarlo, main, [dialog], "Confirm", f"{prefix}-save-default", key="Escape")  # not kept
    gone(screen, tarlo, dialog, "the import folder dialog")
    # Every box with its default button; the progress window waited out; done when the import log has
    # its row and the success box was answered.
    seen = []
    quiet = 0  # looks in a row that found no box, once the refusal was answered
    deadline = time.monotonic() + 6 * TIMEOUT
    while time.monotonic() < deadline:
        others = [(w, n) for w, n in screen.windows(tarlo.pid) if w != main and n]
        if not others:
            if not refused and "Information" in seen and len(table_rows(args, log_path)) > logged_before:
                return seen
            if refused and "Error" in seen:
                quiet += 1
                if quiet >= 4:
                    return seen
            time.sleep(0.5)
            continue
        quiet = 0
        w, name = others[-1]
        if name == "Error" and refused and "Error" not in seen:
            screen.shot(f"{prefix}-refused")
            seen.append(name)
            screen.focus(w)
            screen.key("Return")
            gone(screen, tarlo, w, "the refusal")
            continue
        if name == "Error":
            screen.shot(f"{prefix}-error")
            raise Failure(f"an error box came up during {what}")
        if name.startswith(("Importing", "Validating", "Pre-", "Post-", "Aborting")) or name in ("Tarlo", "TARLO"):
            time.sleep(0.25)  # the progress window
            continue
        screen.shot(f"{prefix}-" + re.sub(r"[^A-Za-z0-9]+", "-", name).strip("-")[:40].lower())
        seen.append(name)
        screen.focus(w)
        screen.key("Return")
        gone(screen, tarlo, w, f'"{name}"')
    screen.shot(f"{prefix}-timed-out")
    raise Failure(f"{what} did not finish; answered {seen}")


def school_return_to_la(screen, args, work):
    print("== LA: File | Import TARLO data return from school, the School demo's own LA export")
    outbox = os.path.join(work, "lareturn", "Outbox")
    archive = os.path.join(outbox, "9991234_999LLLL_TARLODATA2011.ZIP")
    if not os.path.exists(archive):
        export_for_la(screen, args, work)
    returns = os.path.join(work, "returns-in")
    os.makedirs(returns, exist_ok=True)
    shutil.copy2(archive, returns)
    unpacked = os.path.join(work, "returns-in-unpacked")
    subprocess.run(["7z", "x", "-y", "-p" + ARCHIVE_PASSWORD, "-o" + unpacked, archive], check=True,
                   stdout=subprocess.DEVNULL)
    returned = encrypted_table_rows(args, os.path.join(unpacked, "9991234_Tarlo_Data_PUPILS.DBF"))
    returned_year = encrypted_table_rows(args, os.path.join(unpacked, "9991234_Tarlo_Data_2011.DBF"))
    tree = os.path.join(work, "lareturn-la")
    make_demo(args, ["--out", tree, "--type", "la", "--users"])
    pupils_path = os.path.join(tree, "Data", "PPD", "Pupils.dbf")
    year_path = os.path.join(tree, "Data", "PPD", "2011.dbf")
    log_path = os.path.join(tree, "Data", "AUD", "ImportLog.dbf")
    logged_before = len(table_rows(args, log_path))
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-school-return"))
    try:
        main, _ = open_la_main_window(screen, tarlo)
        # The LA's File menu: its first item is the import of school returns.
        seen = import_return_through_menu(
            screen, args, tarlo, main, ["alt+f"], "Select directory for import of TARLO data files returned by schools",
            returns, "school-return", log_path, logged_before, "the import of the school's return")
        print(f"  answered {seen}")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    pupils = table_rows(args, pupils_path)
    by_upn = {r["UPN"].strip(): r for r in pupils}
    ids = {}
    for r in returned:
        la = by_upn.get(r["UPN"].strip())
        if not la or la["SCHOOL_NUM"].strip() != "9991234":
            raise Failure(f"Pupils.dbf holds no pupil of 9991234 with the return's UPN {r['UPN']}")
        ids[r["PUPIL_ID"].strip()] = la["PUPIL_ID"].strip()
    year = {r["PUPIL_ID"].strip(): r for r in table_rows(args, year_path)}
    checked = 0
    for r in returned_year:
        la = year.get(ids.get(r["PUPIL_ID"].strip(), ""))
        if la is None:
            raise Failure(f"2011.dbf holds no record of the return's pupil {r['PUPIL_ID']}")
        for field in ("READING", "WRITING", "SPEAKING", "LISTENING", "NUMBER", "USING"):
            value = r.get(field, "").strip()
            if value and value != "0":
                checked += 1
                if la[field].strip() != value:
                    raise Failure(f"2011.dbf holds {field} {la[field]} for {r['PUPIL_ID']}, the return {value}")
    new = table_rows(args, log_path)[logged_before:]
    if [(r["DATATYPE"].strip(), r["METHOD_ID"].strip()) for r in new] != [("PUP", "15")]:
        raise Failure(f"the import log gained {[(r['DATATYPE'], r['METHOD_ID']) for r in new]}, not one PUP row by 15")
    print(f"  {len(returned)} pupils of 9991234 in Pupils.dbf, {checked} results in 2011.dbf; one PUP log row (15)")




def plain_table_rows(args, path):
    """The rows of a table kept without a password, as tarlo-dbf dumps them."""
    dump = subprocess.run([args.dbf, "dump", path], capture_output=True, text=True, check=True)
    return list(csv.DictReader(io.StringIO(dump.stdout)))


def school_return_upn_conflict(screen, args, work):
    print("== LA: File | Import TARLO data return from school, whose pupil's former UPN is the UPN of another school's "
          "pupil at the LA while the LA holds the pupil's own UPN: refused, nothing changed")
    import dbf  # python3-dbf, to write the school's plain table as another program would

    la_tree = os.path.join(work, "upn-conflict-la")
    make_demo(args, ["--out", la_tree, "--type", "la", "--users"])
    ppd = os.path.join(la_tree, "Data", "PPD")
    la_pupils = table_rows(args, os.path.join(ppd, "Pupils.dbf"))
    other = next(r for r in la_pupils if r["SCHOOL_NUM"].strip() != "9991234" and r["UPN"].strip())
    # The school's tables without a password, so that python3-dbf writes the former UPN of a pupil of its year;
    # tarlo-dbf rebuilds the index after it.
    school = os.path.join(work, "upn-conflict-school")
    make_demo(args, ["--out", school, "--type", "school", "--users", "--no-password"])
    school_ppd = os.path.join(school, "Data", "PPD")
    pupil = next(r for r in plain_table_rows(args, os.path.join(school_ppd, "2011.dbf"))
                 if r["SELECTED"].strip() in ("T", "True"))["PUPIL_ID"].strip()
    table = dbf.Table(os.path.join(school_ppd, "Pupils.dbf"), codepage="utf8")
    table.open(dbf.READ_WRITE)
    try:
        changed = None
        for record in table:
            if int(record.pupil_id) == int(pupil):
                with record:
                    record.former_upn = other["UPN"].strip()
                changed = record.upn.strip()
    finally:
        table.close()
    subprocess.run([args.dbf, "reindex", os.path.join(school_ppd, "Pupils.dbf")], check=True, stdout=subprocess.DEVNULL)
    held = [r for r in la_pupils if r["UPN"].strip() == changed]
    if not changed or len(held) != 1 or held[0]["FORMER_UPN"].strip() == other["UPN"].strip():
        raise Failure(f"the school's pupil {pupil} (UPN {changed}) is not one LA pupil of another former UPN: {held}")
    outbox = run_la_export(screen, args, school, os.path.join(work, "home-upn-conflict-school"))
    returns = os.path.join(work, "upn-conflict-in")
    os.makedirs(returns, exist_ok=True)
    shutil.copy2(os.path.join(outbox, "9991234_999LLLL_TARLODATA2011.ZIP"), returns)

    watched = [os.path.join(ppd, "Pupils.dbf"), os.path.join(ppd, "2011.dbf"),
               os.path.join(la_tree, "Data", "AUD", "ImportLog.dbf")]
    before = [table_rows(args, p) for p in watched]
    tarlo = Tarlo(screen, args.tarlo, la_tree, os.path.join(work, "home-upn-conflict-la"))
    try:
        main, _ = open_la_main_window(screen, tarlo)
        seen = import_return_through_menu(
            screen, args, tarlo, main, ["alt+f"], "Select directory for import of TARLO data files returned by schools",
            returns, "upn-conflict", watched[2], len(before[2]), "the import of the school's return", refused=True)
        print(f"  answered {seen}")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    for path, rows in zip(watched, before):
        if table_rows(args, path) != rows:
            raise Failure(f"{os.path.relpath(path, la_tree)} changed though the return was refused")
    print(f"  the return of pupil {pupil} (UPN {changed}, former UPN {other['UPN'].strip()} of "
          f"{other['SCHOOL_NUM'].strip()}) was refused; Pupils.dbf, 2011.dbf and the import log unchanged")


def options_returns_address(screen, args, work):
    print("== School: Options | TARLO configuration options shows where anonymised returns are e-mailed")
    tree = os.path.join(work, "options-address")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--pupils", "20"])
    with open(os.path.join(tree, "TARLO.INI"), encoding="utf-8", errors="replace") as ini:
        found = [line.split("=", 1)[1].strip() for line in ini if line.lower().startswith("data returns address=")]
    if not found or "@" not in found[0]:
        raise Failure(f"the demo tree's TARLO.INI names no data-returns address ({found})")
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-options"))
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        screen.focus(main)
        screen.key("alt+o")
        screen.key("Return")  # the menu's first item
        answer(screen, tarlo, main, [], "Confirm", "options-exclusive-use")  # Yes
        dialog, _ = screen.wait_for(tarlo.pid, "the Options window",
                                    lambda w, n: n.strip() == "System configuration options", tarlo.process)
        screen.settle()
        # The address sits read-only beside the transfer folders (the picture is looked at).
        screen.shot("options-returns-address")
        screen.focus(dialog)
        screen.key("Escape")
        gone(screen, tarlo, dialog, "the Options window")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    print(f"  the Options window was shown with the data-returns address {found[0]} of TARLO.INI")


def submit_missing_return(screen, args, work):
    print("== School: System | Submit anonymised TARLO data for analysis, the return moved away meanwhile")
    tree = os.path.join(work, "lareturn")
    anon = os.path.join(tree, "Outbox", "Tarlo_Data_2011_9991234.ZIP")
    if not os.path.exists(anon):
        export_for_la(screen, args, work)
    moved = anon + ".moved"
    log_path = os.path.join(tree, "Data", "AUD", "ExportLog.dbf")
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-submit"))
    try:
        # The item is offered while the logged return is there; it goes before the item is chosen.
        main = log_in_on_demo_tree(screen, tarlo)
        os.rename(anon, moved)
        screen.focus(main)
        screen.key("alt+s")
        screen.key("Up")  # the menu's last item
        screen.shot("submit-anon-menu")
        screen.key("Return")
        box, _ = screen.wait_for(tarlo.pid, "the warning", lambda w, n: w != main and n in ("Warning", "Error"),
                                 tarlo.process)
        screen.shot("submit-anon-cannot-be-located")
        name = screen.xdotool("getwindowname", box, check=False)
        if name != "Warning":
            raise Failure(f'a "{name}" box came up instead of the warning')
        screen.focus(box)
        screen.key("Return")
        gone(screen, tarlo, box, "the warning")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
        if os.path.exists(moved):
            os.rename(moved, anon)
    sent = [r for r in table_rows(args, log_path) if r["EXPORTTYPE"].strip() == "ANON"]
    if not sent or any(r["SENT"] in ("T", "True") for r in sent):
        raise Failure(f"the export log's ANON row is {sent}: it must stay unsent")
    print("  warned that the return cannot now be located; the log's ANON row stays unsent")


def submit_return_by_email(screen, args, work):
    print("== School: System | Submit anonymised TARLO data for analysis, by the desktop's mail program")
    tree = os.path.join(work, "lareturn")
    anon = os.path.join(tree, "Outbox", "Tarlo_Data_2011_9991234.ZIP")
    if not os.path.exists(anon):
        export_for_la(screen, args, work)
    with open(os.path.join(tree, "TARLO.INI"), encoding="utf-8", errors="replace") as ini:
        address = next(line.split("=", 1)[1].strip() for line in ini
                       if line.lower().startswith("data returns address="))
    log_path = os.path.join(tree, "Data", "AUD", "ExportLog.dbf")
    home = os.path.join(work, "home-submit-email")
    received = os.path.join(home, "received")
    # The real xdg-email, with no desktop environment named, hands the e-mail to the desktop's mailto:
    # handler: a fake mail program that records the mailto: address it is given.
    tarlo = Tarlo(screen, args.tarlo, tree, home, extra_env={"XDG_CURRENT_DESKTOP": "", "BROWSER": "false"})
    try:
        program = os.path.join(home, "e2e-mail")
        with open(program, "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{received}'\n")
        os.chmod(program, 0o755)
        data, config = os.path.join(home, ".local", "share"), os.path.join(home, ".config")
        with open(os.path.join(data, "applications", "e2e-mail.desktop"), "w") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName=E2E Mail\nExec={program} %u\n"
                    "MimeType=x-scheme-handler/mailto;\n")
        with open(os.path.join(config, "mimeapps.list"), "a") as f:
            f.write("x-scheme-handler/mailto=e2e-mail.desktop;\n")
        main = log_in_on_demo_tree(screen, tarlo)
        screen.focus(main)
        screen.key("alt+s")
        screen.key("Up")  # the menu's last item
        screen.key("Return")
        # The mode window (the default mail program chosen with Space, then OK), the notice before the
        # e-mails, the question whether both were sent (Yes), the thanks.
        dialog, _ = screen.wait_for(tarlo.pid, "the submission's mode window",
                                    lambda w, n: n == "Submit your anonymised TARLO data for analysis", tarlo.process)
        screen.settle()
        screen.shot("submit-email-mode")
        screen.focus(dialog)
        screen.key("space")
        screen.shot("submit-email-mode-default")
        screen.key("Return")
        gone(screen, tarlo, dialog, "the mode window")
        answer(screen, tarlo, main, [], "Information", "submit-email-notice")
        answer(screen, tarlo, main, [], "Confirm", "submit-email-sent-question")  # Yes
        answer(screen, tarlo, main, [], "Information", "submit-email-thanks")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    with open(received, encoding="utf-8") as f:
        uris = [line.strip() for line in f if line.strip()]
    if len(uris) != 2:
        raise Failure(f"the mail program was given {uris}, not the two e-mails")
    mails = []
    for uri in uris:
        parts = urllib.parse.urlsplit(uri)
        fields = urllib.parse.parse_qs(parts.query)
        mails.append((urllib.parse.unquote(parts.path), fields.get("subject", [""])[0], fields.get("attach", [])))
    subject = "TARLO 2011 anonymised data return for 9991234"
    if [m[0] for m in mails] != [address, address]:
        raise Failure(f"the e-mails went to {[m[0] for m in mails]}, not {address}")
    if not mails[0][1].startswith("Notification - " + subject) or mails[0][2]:
        raise Failure(f"the first e-mail is not the notification without attachment: {uris[0]}")
    if not mails[1][1].startswith(subject) or mails[1][2] != [os.path.realpath(anon)]:
        raise Failure(f"the second e-mail does not carry the return {anon}: {uris[1]}")
    sent = [r for r in table_rows(args, log_path) if r["EXPORTTYPE"].strip() == "ANON"]
    if not sent or not any(r["SENT"] in ("T", "True") for r in sent):
        raise Failure(f"the export log's ANON row is {sent}: it must be marked sent")
    print(f"  the real xdg-email handed both e-mails to {address} to the mail program, the return attached; "
          "the log marks it sent")


def vorn_return(screen, args, work):
    print("== LA: File | Export assessment data | to the Vorn Module; Vorn: File | Import anonymised TARLO data return from LA")
    tree = os.path.join(work, "vorn-la")
    make_demo(args, ["--out", tree, "--type", "la", "--users", "--pupils", "60"])
    outbox = os.path.join(tree, "Outbox")
    archive = os.path.join(outbox, "999_VORN_TARLODATA2011.ZIP")
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-vorn-export"))
    try:
        main, _ = open_la_main_window(screen, tarlo)
        screen.focus(main)
        # Export assessment data: the anonymised return first, then the export to the Vorn Module.
        for key in ("alt+f", "e", "Down"):
            screen.key(key)
        screen.shot("vorn-export-menu")
        screen.key("Return")
        answer(screen, tarlo, main, [], "Confirm", "vorn-export-exclusive-use")  # Yes
        seen = []
        deadline = time.monotonic() + 4 * TIMEOUT
        while time.monotonic() < deadline:
            others = [(w, n) for w, n in screen.windows(tarlo.pid) if w != main and n]
            if not others:
                if seen and seen[-1] == "Information" and os.path.exists(archive):
                    break
                time.sleep(0.5)
                continue
            w, name = others[-1]
            if name == "Error":
                screen.shot("vorn-export-error")
                raise Failure("an error box came up during the Vorn export")
            if name.startswith(("Export", "Validating", "Pre-export")):
                screen.settle()
                continue
            screen.shot("vorn-export-" + re.sub(r"[^A-Za-z0-9]+", "-", name).strip("-")[:40].lower())
            seen.append(name)
            screen.focus(w)
            screen.key("Return")
            gone(screen, tarlo, w, f'"{name}"')
        print(f"  answered {seen}")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    names, encrypted = archive_entries(archive, ARCHIVE_PASSWORD)
    if not names or names[0] != "999_Tarlo_Data_PUPILS.DBF" or not encrypted:
        raise Failure(f"the Vorn archive holds {names} (encrypted: {encrypted})")
    unpacked = os.path.join(work, "vorn-unpacked")
    subprocess.run(["7z", "x", "-y", "-p" + ARCHIVE_PASSWORD, "-o" + unpacked, archive], check=True,
                   stdout=subprocess.DEVNULL)
    exported = encrypted_table_rows(args, os.path.join(unpacked, "999_Tarlo_Data_2011.DBF"))
    live = [r for r in table_rows(args, os.path.join(tree, "Data", "PPD", "2011.dbf"))
            if r["SELECTED"].strip() in ("T", "True") and r["ON_ROLL"].strip() in ("T", "True")]
    if len(exported) != len(live) or any(r["FORENAME"].strip() for r in exported):
        raise Failure(f"the archive's 2011 table holds {len(exported)} rows for {len(live)} selected pupils on roll")

    vorn = os.path.join(work, "vorn")
    make_demo(args, ["--out", vorn, "--type", "vorn", "--users"])
    inbox = os.path.join(work, "vorn-in")
    os.makedirs(inbox, exist_ok=True)
    shutil.copy2(archive, inbox)
    year_path = os.path.join(vorn, "Data", "PPD", "2011.dbf")
    log_path = os.path.join(vorn, "Data", "AUD", "ImportLog.dbf")
    logged_before = len(table_rows(args, log_path))
    others_before = [r for r in table_rows(args, year_path) if r["LEA_NUM"].strip() != "999"]
    tarlo = Tarlo(screen, args.tarlo, vorn, os.path.join(work, "home-vorn-import"))
    try:
        login, _ = unnamed_dialog(screen, tarlo.pid, tarlo.process, "the login window")
        log_in_as_manager(screen, login)
        main, _ = screen.wait_for(tarlo.pid, "the Vorn main window", lambda w, name: "Vorn" in name, tarlo.process)
        dismiss_first_activation(screen, tarlo, main)
        seen = import_return_through_menu(
            screen, args, tarlo, main, ["alt+f"], "Select directory for import of TARLO data files submitted by LAs",
            inbox, "vorn-import", log_path, logged_before, "the import of the LA's return")
        print(f"  answered {seen}")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    rows = table_rows(args, year_path)
    ours = sorted(r["PUPIL_ID"].strip() for r in rows if r["LEA_NUM"].strip() == "999")
    if ours != sorted(r["PUPIL_ID"].strip() for r in exported):
        raise Failure(f"the Vorn 2011.dbf holds {len(ours)} records of LA 999, the return {len(exported)}")
    if [r for r in rows if r["LEA_NUM"].strip() != "999"] != others_before:
        raise Failure("records of other LAs changed")
    # What the return delivered is marked, in the year tables and in Pupils.dbf.
    pupils = table_rows(args, os.path.join(vorn, "Data", "PPD", "Pupils.dbf"))
    unmarked = [r["PUPIL_ID"].strip() for r in rows + pupils
                if r["LEA_NUM"].strip() == "999" and r["TO_PRINT"].strip() not in ("T", "True")]
    if unmarked:
        raise Failure(f"{len(unmarked)} records of LA 999 are not marked TO_PRINT after the import")
    print(f"  {len(names)} entries, {len(exported)} pupils; the Vorn tree holds exactly them for LA 999, marked")


def level_graph_reports(screen, args, work):
    print("== School demo tree: the printed level graphs of pupils and of a group, previewed and saved as PDF")
    require_tools("pdftotext", "pdfinfo", "xdotool", "Xvfb")
    tree = os.path.join(work, "level-graphs")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--pupils", "40"])
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-level-graphs"))

    def options_then_preview(known, options_caption, name):
        shown, caption = screen.wait_for(tarlo.pid, f"the options of the {name}",
                                         lambda w, n: w not in known and n != "", tarlo.process)
        if not caption.startswith(options_caption):
            screen.shot(f"level-graphs-{name}-unexpected")
            raise Failure(f"the {name} showed {caption!r} before its options")
        screen.shot(f"level-graphs-{name}-options")
        screen.focus(shown)
        screen.key("Return")
        gone(screen, tarlo, shown, f"the options of the {name}")
        preview, caption = screen.wait_for(tarlo.pid, f"the preview of the {name}",
                                           lambda w, n: w not in known and n != "", tarlo.process)
        screen.shot(f"level-graphs-{name}-preview")
        return preview

    def saved(preview, name, wanted, pages=None):
        path = os.path.join(work, name + ".pdf")
        text = " ".join(save_preview_as_pdf(screen, tarlo, preview, path).split())
        for words in wanted:
            if words not in text:
                raise Failure(f"the saved {name} lacks {words!r}:\n{text[:2000]}")
        if pages is not None:
            info = subprocess.run(["pdfinfo", path], capture_output=True, text=True).stdout
            found = re.search(r"^Pages:\s+(\d+)", info, re.M)
            if not found or int(found.group(1)) != pages:
                raise Failure(f"the saved {name} has {found.group(1) if found else '?'} pages, not {pages}")
        screen.focus(preview)
        screen.key("Escape")
        gone(screen, tarlo, preview, f"the {name} preview")
        return text

    try:
        main = log_in_on_demo_tree(screen, tarlo)
        # The browser's current results graph for two ticked pupils: a page each.
        browser = open_pupil_reports_browser(screen, tarlo, main)
        click_at(screen, browser, 0.498, 0.237)  # the report list
        screen.key("End", "Up", "Up", "Up", "Return")  # TARLO current results and targets graph
        click_at(screen, browser, 0.25, 0.515, double=True)  # two pupils ticked
        screen.settle()
        click_at(screen, browser, 0.25, 0.545, double=True)
        screen.shot("level-graphs-browser")
        known = {w for w, _ in screen.windows(tarlo.pid)}
        screen.focus(browser)
        screen.key("Return")  # Report
        preview = options_then_preview(known, "Set options for 'results' graphs", "results-graph")
        saved(preview, "results-graph", ["TARLO current results graph for ",
                                         "Current results for each aspect are represented by bars on this chart.",
                                         "TARLO categories of need for analysis"], pages=2)

        # The progress graph by subject for the same pupils, after the progress options.
        click_at(screen, browser, 0.498, 0.237)
        screen.key("End", "Up", "Return")  # TARLO progress graph by subject
        known = {w for w, _ in screen.windows(tarlo.pid)}
        screen.focus(browser)
        screen.key("Return")
        preview = options_then_preview(known, "Set options for 'progress' graphs", "subject-graph")
        saved(preview, "subject-graph", ["TARLO progress by subject graph for ", "Core subjects"], pages=2)
        screen.focus(browser)
        screen.key("Escape")
        gone(screen, tarlo, browser, "the browser")

        # The group average scores graph of the group report window, for its first subject (overall averages).
        title = "Reports and graphs for groups of pupils"
        screen.focus(main)
        screen.key("alt+r")
        screen.key("Down", "Return")
        groups, _ = screen.wait_for(tarlo.pid, f'the window "{title}"', lambda w, n: n == title, tarlo.process)
        screen.settle()
        screen.focus(groups)
        screen.key("End", *(["Up"] * 5))  # TARLO pupil progress graph (headings are skipped)
        screen.shot("level-graphs-group-chosen")
        known = {w for w, _ in screen.windows(tarlo.pid)}
        screen.key("Return")
        preview = options_then_preview(known, "Set options for 'progress' graphs", "group-average-graph")
        saved(preview, "group-average-graph", ["TARLO overall average scores for all pupils", "Page 1", "(continued)",
                                               "Basis need for comparison:"])
        screen.focus(groups)
        screen.key("Escape")
        gone(screen, tarlo, groups, "the group report window")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    print("  previewed the results and subject graphs of two pupils (two pages each) and the group average scores "
          "graph; pdftotext reads their titles")


def import_pivats_matching(screen, args, work):
    print("== PIVATS import of a file with a UPN TARLO lacks and a changed forename: the UPN matching report")
    tree = os.path.join(work, "pivats-matching")
    files = os.path.join(work, "pivats-matching-files")
    make_demo(args, ["--out", tree, "--type", "school", "--users", "--import-files", files])
    with open(os.path.join(files, "pivats4_export.csv"), encoding="utf-8", newline="") as f:
        reader = csv.reader(f)
        header = next(reader)
        rows = [r for r in reader if r[header.index("Date assessed")].endswith("-11")][:3]
    if len(rows) < 3:
        raise Failure("the demo's PIVATS file has fewer than three assessments of 2011")
    unknown, renamed, same = rows
    unknown[0] = "X999999999999"
    renamed[header.index("Forename")] = "Someone"
    pivats_path = os.path.join(files, "pivats4_matching.csv")
    with open(pivats_path, "w", encoding="utf-8", newline="") as f:
        writer = csv.writer(f, lineterminator="\r\n")
        writer.writerow(header)
        writer.writerows([unknown, renamed, same])
    log_path = os.path.join(tree, "Data", "AUD", "ImportLog.dbf")
    logged_before = len(table_rows(args, log_path))
    # The aspects' table, read again once the program has ended: the tick thrown away by No is not in it.
    external_path = os.path.join(tree, "Data", "SET", "ExternalData.dbf")
    aspects_before = table_rows(args, external_path)
    pdf = os.path.join(args.out, "pivats-matching-report.pdf")
    report_text = None
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-pivats-matching"))
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        pivats_import_to_subjects(screen, tarlo, main, pivats_path, "matching", change_subjects=True)
        seen = []
        deadline = time.monotonic() + 4 * TIMEOUT
        while time.monotonic() < deadline:
            others = [(w, n) for w, n in screen.windows(tarlo.pid) if w != main and n]
            if not others:
                if screen.quiet(tarlo.pid, lambda w, n: w != main and n) and len(table_rows(args, log_path)) > logged_before:
                    break
                time.sleep(0.25)
                continue
            w, name = others[-1]
            if name == "Error":
                screen.shot("matching-error")
                raise Failure("an error box came up during the PIVATS import")
            if name.startswith(("PIVATS data import", "Validating", "Matching", "Pre-", "Converting", "Backup")):
                time.sleep(0.25)  # the progress form
                continue
            screen.settle()
            name = screen.xdotool("getwindowname", w, check=False).strip() or name
            screen.shot("matching-" + re.sub(r"[^A-Za-z0-9]+", "-", name).strip("-")[:40].lower())
            seen.append(name)
            if name == "PIVATS 4 export file UPN matching report":
                report_text = save_preview_as_pdf(screen, tarlo, w, pdf)
                screen.focus(w)
                screen.key("Escape")
            elif name == "UPN matching report - possible actions required...":
                screen.focus(w)
                screen.key("Tab")  # from the text to the box
                screen.key("space")
                screen.shot("matching-stop-read-this-ticked")
                screen.key("Return")
            else:
                screen.focus(w)
                screen.key("Return" if name in ("Confirm", "Information", "Warning") else "Escape")
            gone(screen, tarlo, w, f'"{name}"')
        else:
            screen.shot("matching-timed-out")
            raise Failure(f"the PIVATS import did not finish; answered {seen}")
        print(f"  answered {seen}")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    if report_text is None:
        raise Failure(f"the UPN matching report was not previewed; answered {seen}")
    if table_rows(args, external_path) != aspects_before:
        raise Failure("No to the PIVATS aspect window's question stored the box ticked there")
    flat = " ".join(report_text.split())
    for expected in ("PIVATS 4 export file UPN matching report",
                     "Section 1 - Pupils in PIVATS 4 export file with no match in TARLO",
                     "Section 2 - Pupils in PIVATS 4 export file whose UPN matches a UPN in TARLO but where there is not",
                     "Section 3 - Pupils in PIVATS 4 export file whose UPN matches a UPN in TARLO and where there is a",
                     "Status = 1 inconsistent field value", "X999999999999", "Someone", renamed[0], same[0]):
        if expected not in flat:
            raise Failure(f"the saved matching report lacks {expected!r}:\n{report_text}")
    # The pupil matched on UPN has the file's results; nothing was written for the unknown UPN.
    pupils = {r["UPN"].strip(): r["PUPIL_ID"].strip() for r in table_rows(args, os.path.join(tree, "Data", "PPD", "Pupils.dbf"))}
    year = {r["PUPIL_ID"].strip(): r for r in table_rows(args, os.path.join(tree, "Data", "PPD", "2011.dbf"))}
    record = year.get(pupils.get(renamed[0], ""))
    want = PIVATS_CODES.get(renamed[header.index("READING")])
    if record is None or want is None or float(record["READING"] or 0) != want:
        raise Failure(f"2011.dbf does not hold READING {want} for {renamed[0]}: {record and record['READING']!r}")
    print("  the saved report shows the three sections and the differing forename; the matched pupil's 2011 "
          "results are the file's")


def health_check(screen, args, work):
    print("== System | TARLO health check on the School demo tree")
    tree = os.path.join(work, "health")
    make_demo(args, ["--out", tree, "--type", "school", "--users"])
    title = "Tarlo 2011 health check results..."
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-health"))
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        screen.focus(main)
        for key in ("alt+s", "Down", "Down", "Down", "Down", "Down"):
            screen.key(key)
        screen.shot("health-check-menu")
        screen.key("Return")
        answer(screen, tarlo, main, [], "Confirm", "health-check-exclusive-use")  # Yes
        # The reindex and integrity check, then the validation's list when it finds something (Continue),
        # then the results.
        deadline = time.monotonic() + 4 * TIMEOUT
        dialog = None
        while time.monotonic() < deadline and dialog is None:
            others = [(w, n) for w, n in screen.windows(tarlo.pid) if w != main and n]
            for w, name in others:
                if name == title:
                    dialog = w
                elif name == "Error":
                    screen.shot("health-check-error")
                    raise Failure("an error box came up during the health check")
            if dialog is None and others and not others[-1][1].startswith(("Reindex", "Validating", "Checking")):
                w, name = others[-1]
                screen.shot("health-check-" + re.sub(r"[^A-Za-z0-9]+", "-", name).strip("-")[:40].lower())
                screen.focus(w)
                screen.key("Return")
                gone(screen, tarlo, w, f'"{name}"')
            elif dialog is None:
                time.sleep(0.5)
        if dialog is None:
            raise Failure(f'the window "{title}" did not come up')
        screen.shot("health-check-results")
        # The demo's generated targets are unverified: the link previews their report.
        click_at(screen, dialog, 0.77, 0.824)
        prefix = "TARLO unverified targets report"
        preview, name = screen.wait_for(tarlo.pid, "the unverified targets report",
                                        lambda w, n: n.startswith(prefix), tarlo.process)
        screen.shot("health-check-unverified-targets")
        text = save_preview_as_pdf(screen, tarlo, preview, os.path.join(work, "health-unverified.pdf"))
        if "nverified" not in text or not re.search(r"\d", text):
            raise Failure(f"the unverified targets report reads {text[:300]!r}")
        screen.focus(preview)
        screen.key("Escape")
        gone(screen, tarlo, preview, "the report preview")
        # Each kind of target gets a preview of its own: closed until the program settles with none up.
        deadline = time.monotonic() + 4 * TIMEOUT
        while not screen.quiet(tarlo.pid, lambda w, n: n.startswith(prefix)):
            if time.monotonic() > deadline:
                raise Failure("the unverified targets previews kept coming")
            more = [w for w, n in screen.windows(tarlo.pid) if n.startswith(prefix)]
            if more:
                screen.focus(more[0])
                screen.key("Escape")
                gone(screen, tarlo, more[0], "the report preview")
        screen.shot("health-check-after-report")
        click_at(screen, dialog, 0.909, 0.929)  # OK (the link holds the focus: Return would open it again)
        gone(screen, tarlo, dialog, "the health check results")
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    print(f"  the health check results came up; the link previewed {name!r}, saved as PDF; closed with OK")

def desktop_opener_stub(work, name):
    """A stub xdg-open first on PATH that logs what the desktop was asked to open: the environment
    to start Tarlo with, and the log's path."""
    stubs = os.path.join(work, f"opener-stub-{name}")
    os.makedirs(stubs, exist_ok=True)
    log = os.path.join(work, f"opened-{name}.log")
    with open(os.path.join(stubs, "xdg-open"), "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{log}"\n')
    os.chmod(os.path.join(stubs, "xdg-open"), 0o755)
    env = {"PATH": stubs + os.pathsep + os.environ.get("PATH", ""), "XDG_CURRENT_DESKTOP": "", "DESKTOP_SESSION": ""}
    return env, log


def check_opened_document(log, document):
    """The stub opener was asked first to open the guidance document named, which exists: its path. The
    program starts the opener detached, so the opener's first line in the log is waited for."""
    deadline = time.monotonic() + TIMEOUT
    while not os.path.exists(log) or "\n" not in open(log).read():
        if time.monotonic() > deadline:
            raise Failure(f"the desktop opener was not asked to open {document!r}")
        time.sleep(POLL_INTERVAL)
    with open(log) as f:
        opened = f.read().split("\n")[0].strip()
    path = urllib.parse.unquote(opened[len("file://"):]) if opened.startswith("file://") else opened
    if os.path.basename(path) != document or not os.path.isfile(path):
        raise Failure(f"the opener was asked to open {opened!r}")
    return path


def guidance_document(screen, args, work):
    print("== Help | Guidance notes | Data maintenance in TARLO opens its PDF through the desktop opener")
    tree = os.path.join(work, "guidance-doc")
    make_demo(args, ["--out", tree, "--type", "school", "--users"])
    env, log = desktop_opener_stub(work, "guidance")
    tarlo = Tarlo(screen, args.tarlo, tree, os.path.join(work, "home-guidance"), env)
    try:
        main = log_in_on_demo_tree(screen, tarlo)
        screen.focus(main)
        for key in ("alt+h", "Down", "Down", "Right", "Down", "Down"):
            screen.key(key)
        screen.shot("guidance-notes-menu")
        screen.key("Return")
        deadline = time.monotonic() + TIMEOUT
        while not os.path.exists(log):
            if time.monotonic() > deadline:
                screen.shot("guidance-timed-out")
                raise Failure("the desktop opener was not asked to open anything")
            time.sleep(POLL_INTERVAL)
        screen.settle()
        exit_by_file_menu(screen, tarlo, main)
    finally:
        tarlo.kill()
    path = check_opened_document(log, "Data maintenance in TARLO.pdf")
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True)
    text = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True).stdout
    if info.returncode != 0 or "Data maintenance in TARLO" not in text or "health check" not in text:
        raise Failure(f"{path} is not the data maintenance guide: {info.stderr or text[:200]!r}")
    print(f"  the opener was given {os.path.basename(path)}, which pdftotext reads")


# The steps by area, each area a ctest entry of its own (tests/e2e/CMakeLists.txt), in the order they run.
AREAS = {
    "first_use": [log_in_and_exit, create_first_manager, run_as_earlier_year],
    "start_up": [video_player_warning],
    "pupil_window": [browse_pupils, pupil_window_keys, select_pupils, add_evidence],
    "pupil_window_choices": [evidence_report_years, la_pupil_window_school],
    "expected_levels": [expected_levels, target_report],
    "reports": [progress_reports],
    "maintenance": [roll_forward, backup_and_restore, guest_data],
    "recovery": [restore_killed],
    "import": [view_import_files, import_pupils_csv, integrity_findings_stop_the_import],
    "pupil_imports": [import_pupils_ctf, import_pupils_sims, import_pupils_la, la_import_killed],
    "names": [import_names_in_every_script],
    "export": [export_for_la, export_am7, export_eoks_am7, export_eoks_ctf, export_pupil_transfer,
               export_historic_excel],
    "group_reports": [group_reports, movement_report, analysis_scope],
    "pupil_edit": [edit_pupils, type_levels, search_names_in_own_letters],
    "group_checks": [group_report_checks],
    "comparison": [percentile_thresholds, comparison_graphs],
    "guidance": [progression_guidance],
    "graph_reports": [graph_reports],
    "level_graphs": [level_graph_reports],
    "assessment_import": [import_pivats, import_pivats_matching],
    "excel_import": [import_xlsx_results, import_am7_results],
    "pupil_transfer": [import_pupil_transfer],
    "assessment_results_import": [import_ctf_results, import_external_results],
    "returns": [school_return_to_la, vorn_return, options_returns_address, submit_missing_return,
                submit_return_by_email],
    "return_conflict": [school_return_upn_conflict],
    "health_check": [health_check, guidance_document],
}
# Areas that run only when named.
OWN_ENTRY = ("recovery", "export", "group_reports", "group_checks", "pupil_edit", "comparison", "expected_levels", "guidance",
             "graph_reports", "level_graphs", "assessment_import", "pupil_transfer", "assessment_results_import",
             "excel_import", "returns", "return_conflict", "health_check", "start_up")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tarlo", required=True)
    parser.add_argument("--mkdemo", required=True)
    parser.add_argument("--dbf", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--demo-cache", help="a folder where the demo trees are kept once made, to be copied "
                                             "by later steps and entries (default: one for this run)")
    parser.add_argument("--only", action="append",
                        help="run only these steps and areas (such as roll_forward, or reports); names may be "
                             "separated by commas, and --only may be given again")
    args = parser.parse_args()
    steps = {step.__name__: step for area in AREAS.values() for step in area}
    if args.only:
        chosen = []
        for name in ",".join(args.only).split(","):
            name = name.strip()
            if name not in AREAS and name not in steps:
                parser.error(f"no step or area {name!r}: areas {', '.join(AREAS)}; steps {', '.join(steps)}")
            chosen += AREAS.get(name, [steps.get(name)])
    else:
        chosen = [step for area, area_steps in AREAS.items() if area not in OWN_ENTRY for step in area_steps]
    for name in ("tarlo", "mkdemo", "dbf", "out"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    for tool in ("Xvfb", "xdotool", "unzip", "7z"):
        if not shutil.which(tool):
            print(f"{tool} is missing: scripts/install-deps installs it", file=sys.stderr)
            return 1
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    work = tempfile.mkdtemp(prefix="tarlo-e2e-")
    args.demo_cache = os.path.abspath(args.demo_cache) if args.demo_cache else os.path.join(work, "demo-cache")
    screen = Screen(args.out)
    try:
        done = set()
        for step in chosen:
            if step not in done:
                started = time.monotonic()
                step(screen, args, work)
                print(f"  ({step.__name__}: {time.monotonic() - started:.0f} s)")
                done.add(step)
    except Failure as e:
        screen.shot("failure")
        print(f"FAILED: {e}", file=sys.stderr)
        for log in sorted(os.listdir(work)):
            path = os.path.join(work, log, "tarlo.log")
            if log.startswith("home") and os.path.exists(path):
                print(f"--- {path}\n" + open(path, errors="replace").read(), file=sys.stderr)
        return 1
    finally:
        screen.close()
        shutil.rmtree(work, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
