#!/usr/bin/env python3
"""Writes the seed corpus of vault_load_fuzz into corpus/ (see the target for the input format)."""
import hashlib
import os
import struct
import zlib

here = os.path.dirname(os.path.abspath(__file__))


def scramble(b):
    return bytes((~(((x << 4) | (x >> 4)) & 0xFF)) & 0xFF for x in b)


def stamp(t):
    return t.encode().ljust(20, b"\0")


def group(gid, parent, name):
    return struct.pack("<4i", gid, parent, 0, 0) + stamp("2024-01-02 03:04:05") + \
        struct.pack("<i", len(name)) + name


def entry(gid, title, user, pw, addr, note):
    return struct.pack("<6i", gid, len(title), len(user), len(pw), len(addr), len(note)) + \
        stamp("2024-01-02 03:04:07") + title + user + pw + addr + note


def file_rec(gid, status, size, stored, off, name):
    return struct.pack("<iiqqq", gid, status, size, stored, off) + stamp("2023-05-06 07:08:09") + \
        struct.pack("<iii", len(name), 0, 0) + name


def main_index(groups, entries, unlock=b""):
    g, e = b"".join(groups), b"".join(entries)
    key = hashlib.md5(b"password1").digest()
    head = b"XDK\0" + struct.pack("<i", 100) + hashlib.md5(key).digest() + \
        struct.pack("<i", len(unlock)) + unlock.ljust(32, b"\0") + \
        struct.pack("<4i", len(groups), len(entries), len(g), len(e))
    return b"\0\0\0\0" + head + g + e


def section(records, end):
    r = b"".join(records)
    return b"\0\0\0\0" + struct.pack("<iiiq", len(records), len(r), 0, end) + r


def sealed(image):
    crc = zlib.crc32(image[4:])
    return scramble(struct.pack("<I", crc) + image[4:])


def seed(name, mode, main, sec=b""):
    if mode == 0:
        main, sec = sealed(main), (sealed(sec) if sec else b"")
    with open(os.path.join(here, "corpus", name), "wb") as f:
        f.write(bytes([mode]) + struct.pack("<I", len(main)) + main + sec)


os.makedirs(os.path.join(here, "corpus"), exist_ok=True)
groups = [group(10, 1, "网站".encode("gb18030") + b"\0"), group(20, 2, b"docs\0"),
          group(500, 20, b"deep\0")]
entries = [entry(1, b"mail\0", bytes(16), bytes(32), b"https://x.test\0", b""),
           entry(10, b"", b"", b"", b"", "备注".encode("gb18030") + b"\0")]
files = [file_rec(2, 1, 20, 32, 0, b"a.txt\0"), file_rec(20, 0, 32, 32, 32, b"b.bin\0"),
         file_rec(20, 1, 0, 0, 64, b"empty\0")]
seed("empty_vault_disk", 0, main_index([], []))
seed("empty_vault_plain", 1, main_index([], []))
seed("full_disk", 0, main_index(groups, entries, bytes(16)), section(files, 64))
seed("full_plain", 1, main_index(groups, entries, bytes(32)), section(files, 64))
seed("no_section_plain", 1, main_index(groups, entries))
# Structures the format forbids (each must be refused when read), and a file
# section cut short (the vault opens, its file library is damaged).
seed("group_root_id_1", 1, main_index([group(1, 1, b"loop\0")], []))
seed("group_root_id_2", 1, main_index([group(10, 2, b"a\0"), group(2, 10, b"b\0")], []))
blob = main_index([], [], bytes(32))
seed("unlock_blob_48", 1, blob[:28] + struct.pack("<i", 48) + blob[32:])
seed("free_overlaps_stored", 1, main_index(groups, entries),
     section([file_rec(2, 1, 20, 32, 0, b"a\0"), file_rec(2, 0, 32, 32, 16, b"b\0")], 64))
seed("stored_overlap", 1, main_index(groups, entries),
     section([file_rec(2, 1, 20, 32, 0, b"a\0"), file_rec(2, 1, 32, 32, 16, b"b\0")], 64))
seed("free_past_end", 1, main_index(groups, entries),
     section([file_rec(2, 1, 20, 32, 0, b"a\0"), file_rec(2, 0, 48, 48, 32, b"b\0")], 64))
seed("stored_size_lies", 1, main_index(groups, entries),
     section([file_rec(2, 1, 10, 32, 0, b"a\0")], 32))
seed("cut_section", 0, main_index(groups, entries), section(files, 64)[:10])
