#!/usr/bin/env python3
"""Renders the padlock window icon (ui/icons/padlock.xpm) at the larger icon sizes.

Writes <size>.png for each size and padlock.svg into the output folder
(default: ui/icons). Pixel art scales by nearest neighbour so every size keeps
the 16 VGA colours; sizes that are not a multiple of 16 sample each half from its
own edge so a symmetric picture stays symmetric. Standard library only.
"""

import argparse
import re
import struct
import sys
import zlib
from pathlib import Path

SIZES = (16, 24, 32, 48, 256)
ROOT = Path(__file__).resolve().parent.parent

Rgba = tuple[int, int, int, int]


def read_xpm(path: Path) -> list[list[Rgba]]:
    """Returns the rows of an XPM with one character per pixel as RGBA tuples."""
    strings = re.findall(r'"([^"]*)"', path.read_text(encoding="ascii"))
    width, height, ncolors, cpp = (int(v) for v in strings[0].split()[:4])
    if cpp != 1:
        raise ValueError(f"{path}: expected one character per pixel, got {cpp}")
    palette: dict[str, Rgba] = {}
    for entry in strings[1:1 + ncolors]:
        key, _, value = entry[0], entry[1:].split()[0], entry[1:].split()[1]
        if value.lower() == "none":
            palette[key] = (0, 0, 0, 0)
        elif re.fullmatch(r"#[0-9A-Fa-f]{6}", value):
            palette[key] = (int(value[1:3], 16), int(value[3:5], 16), int(value[5:7], 16), 255)
        else:
            raise ValueError(f"{path}: colour {value!r} is not #RRGGBB or None")
    rows = strings[1 + ncolors:1 + ncolors + height]
    if len(rows) != height or any(len(r) != width for r in rows):
        raise ValueError(f"{path}: pixel rows do not match {width} x {height}")
    return [[palette[c] for c in row] for row in rows]


def source_index(out: int, out_size: int, in_size: int) -> int:
    """Nearest-neighbour source pixel, mirrored for the far half so scaling stays symmetric."""
    if 2 * out < out_size:
        return out * in_size // out_size
    return in_size - 1 - (out_size - 1 - out) * in_size // out_size


def scale(pixels: list[list[Rgba]], size: int) -> list[list[Rgba]]:
    h, w = len(pixels), len(pixels[0])
    cols = [source_index(x, size, w) for x in range(size)]
    return [[pixels[source_index(y, size, h)][c] for c in cols] for y in range(size)]


def png_bytes(pixels: list[list[Rgba]]) -> bytes:
    """Encodes RGBA rows as a PNG (colour type 6, filter 0 on every row)."""
    h, w = len(pixels), len(pixels[0])
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind: bytes, data: bytes) -> bytes:
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def svg_text(pixels: list[list[Rgba]]) -> str:
    """One path per colour, a unit-high rectangle for each horizontal run of it."""
    h, w = len(pixels), len(pixels[0])
    runs: dict[Rgba, list[str]] = {}
    for y, row in enumerate(pixels):
        x = 0
        while x < w:
            end = x
            while end < w and row[end] == row[x]:
                end += 1
            if row[x][3]:
                runs.setdefault(row[x], []).append(f"M{x} {y}h{end - x}v1h-{end - x}z")
            x = end
    paths = [f'  <path fill="#{r:02X}{g:02X}{b:02X}" d="{"".join(d)}"/>'
             for (r, g, b, _), d in runs.items()]
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}" shape-rendering="crispEdges">\n'
            '  <title>b64ed padlock</title>\n'
            + "\n".join(paths) + "\n</svg>\n")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--xpm", type=Path, default=ROOT / "ui/icons/padlock.xpm")
    parser.add_argument("--out", type=Path, default=ROOT / "ui/icons")
    args = parser.parse_args()

    pixels = read_xpm(args.xpm)
    args.out.mkdir(parents=True, exist_ok=True)
    for size in SIZES:
        (args.out / f"padlock-{size}.png").write_bytes(png_bytes(scale(pixels, size)))
    (args.out / "padlock.svg").write_text(svg_text(pixels), encoding="ascii")
    return 0


if __name__ == "__main__":
    sys.exit(main())
