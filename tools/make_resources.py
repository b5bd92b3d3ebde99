#!/usr/bin/env python3
"""Regenerates every file under resources/ from nothing.

Called by tools/make_resources.sh, which passes the ImageMagick tools to use
in the environment (CONVERT, IDENTIFY).  Only the Python standard library is
used here; the pixel-exact pictures (the button backgrounds, both .ico files)
are computed and encoded directly, the anti-aliased ones (desktop icons, the
title picture) are drawn with ImageMagick.

Everything is deterministic: no timestamps are written into any file.

Hot spot of harvest_cursor.ico: (0, 0), the tip of the arrow.
"""

import math
import os
import struct
import subprocess
import sys
import tempfile

CONVERT = os.environ.get("CONVERT", "/usr/bin/convert")

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RES = os.path.join(ROOT, "resources")
PICTURES = os.path.join(RES, "pictures")
TEXT = os.path.join(RES, "text")
ICONS = os.path.join(RES, "icons", "hicolor")

FONT_LATIN = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
FONT_LATIN_SERIF = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"
FONT_GOTHIC = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"
FONT_MINCHO = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf"

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

# Keeps PNG output free of time chunks and other metadata.
PNG_CLEAN = ["-strip", "-define", "png:exclude-chunks=date,time,tIME",
             "+set", "date:create", "+set", "date:modify"]


def run(args):
    subprocess.run(args, check=True)


def write_bytes(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def lerp(a, b, t):
    return a + (b - a) * t


def ramp_colour(stops, t):
    """Piecewise linear colour for t in [0, 1]; stops = [(t, (r, g, b)), ...]."""
    t = min(1.0, max(0.0, t))
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            u = 0.0 if t1 == t0 else (t - t0) / (t1 - t0)
            return tuple(int(round(lerp(c0[i], c1[i], u))) for i in range(3))
    return stops[-1][1]


# ---------------------------------------------------------------------------
# GIF (GIF89a, one frame, 8-bit LZW)


def lzw_encode(indices, min_code_size=8):
    clear = 1 << min_code_size
    eoi = clear + 1
    out = bytearray()
    state = {"acc": 0, "bits": 0}

    def emit(code, size):
        state["acc"] |= code << state["bits"]
        state["bits"] += size
        while state["bits"] >= 8:
            out.append(state["acc"] & 0xFF)
            state["acc"] >>= 8
            state["bits"] -= 8

    def reset():
        return {}, eoi + 1, min_code_size + 1

    table, next_code, size = reset()
    emit(clear, size)
    prefix = None
    for k in indices:
        if prefix is None:
            prefix = k
            continue
        key = (prefix, k)
        code = table.get(key)
        if code is not None:
            prefix = code
            continue
        emit(prefix, size)
        if next_code < 4096:
            table[key] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table, next_code, size = reset()
        prefix = k
    if prefix is not None:
        emit(prefix, size)
        if next_code >= (1 << size) and size < 12:
            size += 1
    emit(eoi, size)
    if state["bits"]:
        out.append(state["acc"] & 0xFF)
    return bytes(out)


def write_gif(path, width, height, palette, indices, transparent_index):
    assert len(palette) == 256 and len(indices) == width * height
    data = bytearray(b"GIF89a")
    # Logical screen: global colour table present, 8 bits of colour
    # resolution, 2^(7+1) = 256 entries.
    data += struct.pack("<HHBBB", width, height, 0xF7, 0, 0)
    for r, g, b in palette:
        data += bytes((r, g, b))
    # Graphic control extension: transparent colour flag.
    data += bytes((0x21, 0xF9, 4, 0x01, 0, 0, transparent_index, 0))
    data += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    data.append(8)
    lzw = lzw_encode(indices, 8)
    for i in range(0, len(lzw), 255):
        chunk = lzw[i:i + 255]
        data.append(len(chunk))
        data += chunk
    data += b"\x00\x3b"
    write_bytes(path, bytes(data))


def button_level(x, y, w, h):
    """Brightness (0 dark .. 1 light) of a button face pixel.

    The buttons show the top-left 25 rows, so the face is designed for a
    25-pixel-high button: a highlight on the top row and the left column, a
    glossy upper half, a slightly darker lower half that brightens again
    towards the bottom, and a soft shadow on the last two rows.  Below row 25
    the face continues quietly down to a bevel at the picture's bottom and
    right edges.
    """
    if y == 0 or x == 0:
        return 1.0
    if y == 1 or x == 1:
        base_edge = 0.97
    else:
        base_edge = None
    if y <= 11:
        t = lerp(0.94, 0.86, (y - 1) / 10.0)
    elif y <= 22:
        t = lerp(0.74, 0.82, (y - 12) / 10.0)
    elif y == 23:
        t = 0.62
    elif y == 24:
        t = 0.46
    elif y < h - 2:
        t = lerp(0.80, 0.72, (y - 25) / float(h - 27))
    elif y == h - 2:
        t = 0.60
    else:
        t = 0.45
    # A faint sheen from the left and a gentle fall-off to the right.
    t += 0.04 * (1.0 - x / float(w - 1))
    if y < 12:
        t += 0.03 * math.exp(-((x - 0.6 * y - 18) / 22.0) ** 2)
    if x == w - 2 and y > 0:
        t = min(t, 0.60)
    if x == w - 1 and y > 0:
        t = min(t, 0.45)
    if base_edge is not None and x < w - 2 and y not in (23, 24, h - 2, h - 1):
        t = max(t, base_edge)
    return min(1.0, max(0.0, t))


def make_button(path, stops):
    w, h = 287, 41
    levels = 255  # palette entries 0..254 form the ramp, 255 is transparent
    palette = [ramp_colour(stops, i / (levels - 1.0)) for i in range(levels)]
    transparent_index = 255
    palette.append((255, 0, 255))
    corners = {(0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)}
    indices = []
    for y in range(h):
        for x in range(w):
            if (x, y) in corners:
                indices.append(transparent_index)
            else:
                t = button_level(x, y, w, h)
                indices.append(int(round(t * (levels - 1))))
    write_gif(path, w, h, palette, indices, transparent_index)


# ---------------------------------------------------------------------------
# ICO (one 32 x 32 image, 4 bits per pixel, AND mask)


def write_ico(path, size, palette16, pixels, mask):
    """pixels: size*size palette indices (top row first); mask: 1 = transparent."""
    assert len(palette16) == 16
    row_xor = ((size * 4 + 31) // 32) * 4
    row_and = ((size + 31) // 32) * 4
    xor = bytearray()
    andm = bytearray()
    for y in range(size - 1, -1, -1):  # bottom-up
        row = bytearray(row_xor)
        for x in range(size):
            idx = pixels[y * size + x]
            if x % 2 == 0:
                row[x // 2] |= idx << 4
            else:
                row[x // 2] |= idx
        xor += row
        arow = bytearray(row_and)
        for x in range(size):
            if mask[y * size + x]:
                arow[x // 8] |= 0x80 >> (x % 8)
        andm += arow
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0,
                         len(xor) + len(andm), 0, 0, 16, 0)
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette16)
    image = header + pal + bytes(xor) + bytes(andm)
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 6 + 16)
    write_bytes(path, icondir + entry + image)


def make_cursor(path):
    """A white arrow (tip at 0,0) over a woven basket full of fruit."""
    n = 32
    grid = [["." for _ in range(n)] for _ in range(n)]

    def inside_poly(px, py, poly):
        c = False
        j = len(poly) - 1
        for i in range(len(poly)):
            xi, yi = poly[i]
            xj, yj = poly[j]
            if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                c = not c
            j = i
        return c

    def fill_circle(cx, cy, r, key, shade_key=None):
        for y in range(n):
            for x in range(n):
                dx, dy = x + 0.5 - cx, y + 0.5 - cy
                if dx * dx + dy * dy <= r * r:
                    grid[y][x] = key
                    if shade_key and dx + dy > r * 0.55:
                        grid[y][x] = shade_key
        # small highlight
        hx, hy = int(cx - r * 0.45), int(cy - r * 0.45)
        if 0 <= hx < n and 0 <= hy < n and grid[hy][hx] == key:
            grid[hy][hx] = "Y" if key == "O" else "W"

    def outline(keys_inside):
        marks = []
        for y in range(n):
            for x in range(n):
                if grid[y][x] != ".":
                    continue
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1),
                               (1, 1), (-1, -1), (1, -1), (-1, 1)):
                    xx, yy = x + dx, y + dy
                    if 0 <= xx < n and 0 <= yy < n and grid[yy][xx] in keys_inside:
                        marks.append((x, y))
                        break
        for x, y in marks:
            grid[y][x] = "K"

    # Fruit heaped in the basket.
    fill_circle(17.0, 20.0, 3.6, "O", "R")
    fill_circle(25.0, 19.5, 3.6, "O", "R")
    fill_circle(21.0, 17.2, 3.6, "G", "g")
    # The basket: a trapezoid with a rim, woven in two browns.
    basket = [(11.5, 21.5), (30.5, 21.5), (28.0, 30.5), (14.0, 30.5)]
    for y in range(n):
        for x in range(n):
            if inside_poly(x + 0.5, y + 0.5, basket):
                if y in (21, 22):
                    grid[y][x] = "T"  # rim
                else:
                    grid[y][x] = "B" if ((x // 2) + (y // 2)) % 2 == 0 else "T"
    outline(set("ORGgBTYW"))
    # Leaf on the green fruit.
    for x, y in ((22, 12), (23, 12), (23, 11)):
        grid[y][x] = "g"

    arrow = [
        "K",
        "KK",
        "KWK",
        "KWWK",
        "KWWWK",
        "KWWWWK",
        "KWWWWWK",
        "KWWWWWWK",
        "KWWWWWWWK",
        "KWWWWWWWWK",
        "KWWWWWKKKKK",
        "KWWKWWK",
        "KWK.KWWK",
        "KK..KWWK",
        "K....KWWK",
        ".....KWWK",
        "......KWWK",
        "......KWWK",
        ".......KK",
    ]
    for y, row in enumerate(arrow):
        for x, ch in enumerate(row):
            if ch != ".":
                grid[y][x] = ch

    colours = {
        "K": (0, 0, 0),
        "W": (255, 255, 255),
        "O": (255, 140, 0),     # orange fruit
        "R": (204, 82, 0),      # its shade
        "Y": (255, 214, 90),    # highlight
        "G": (120, 190, 40),    # green fruit
        "g": (60, 120, 20),     # its shade, leaf
        "B": (120, 66, 20),     # basket, dark weave
        "T": (196, 140, 70),    # basket, light weave and rim
    }
    order = ["K", "W", "O", "R", "Y", "G", "g", "B", "T"]
    palette = [colours[k] for k in order]
    palette += [(0, 0, 0)] * (16 - len(palette))
    pixels, mask = [], []
    for y in range(n):
        for x in range(n):
            ch = grid[y][x]
            if ch == ".":
                pixels.append(0)
                mask.append(1)
            else:
                pixels.append(order.index(ch))
                mask.append(0)
    write_ico(path, n, palette, pixels, mask)


# ---------------------------------------------------------------------------
# The emblem: an orange "Z" on a dark rounded tile, drawn at any size.


def fmt(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def emblem_args(size):
    s = size / 256.0

    def pts(points):
        return " ".join("%s,%s" % (fmt(x * s), fmt(y * s)) for x, y in points)

    z = [(56, 52), (204, 52), (204, 90), (112, 170), (206, 170), (206, 206),
         (50, 206), (50, 168), (142, 90), (56, 90)]
    # lean the letter forward a little
    z = [(x + (128 - y) * 0.14, y) for x, y in z]
    sw = max(1.0, 8 * s)
    inset = 6 * s + sw / 2.0
    radius = 44 * s
    tile = "roundrectangle %s,%s %s,%s %s,%s" % (
        fmt(inset), fmt(inset), fmt(size - 1 - inset), fmt(size - 1 - inset),
        fmt(radius), fmt(radius))
    tile_fill = "roundrectangle %s,%s %s,%s %s,%s" % (
        fmt(6 * s), fmt(6 * s), fmt(size - 1 - 6 * s), fmt(size - 1 - 6 * s),
        fmt(radius), fmt(radius))
    dim = "%dx%d" % (size, size)
    args = [
        # dark tile with a soft vertical gradient
        "-size", dim, "gradient:#3b3026-#0b0908",
        "(", "-size", dim, "xc:black", "-fill", "white", "-draw", tile_fill, ")",
        "-alpha", "off", "-compose", "CopyOpacity", "-composite",
    ]
    if size >= 48:
        # a faint glow behind the letter
        args += [
            "(", "-size", dim, "xc:none", "-fill", "#ff8c0060",
            "-draw", "polygon " + pts(z), "-blur", "0x%s" % fmt(10 * s), ")",
            "-compose", "Over", "-composite",
        ]
    args += [
        # the Z, filled with a gold-to-orange gradient
        "(", "-size", dim, "gradient:#ffe070-#ff6000",
        "(", "-size", dim, "xc:black", "-fill", "white",
        "-draw", "polygon " + pts(z), ")",
        "-alpha", "off", "-compose", "CopyOpacity", "-composite", ")",
        "-compose", "Over", "-composite",
        # a dark edge keeps the letter crisp against the glow
        "-fill", "none", "-stroke", "#3a1400",
        "-strokewidth", fmt(max(0.6, 3 * s)), "-draw", "polygon " + pts(z),
        # orange rim around the tile
        "-fill", "none", "-stroke", "#ff8c00", "-strokewidth", fmt(sw),
        "-draw", tile,
    ]
    return args


def make_emblem_png(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    run([CONVERT] + emblem_args(size)
        + PNG_CLEAN + ["PNG32:" + path])


def read_rgba(path, size):
    out = subprocess.run([CONVERT, path, "-depth", "8", "rgba:-"],
                         check=True, stdout=subprocess.PIPE).stdout
    assert len(out) == size * size * 4
    return out


def make_program_icon(path, png32):
    size = 32
    rgba = read_rgba(png32, size)
    # Quantise the visible colours to 15; palette entry 0 stays black for the
    # transparent pixels (AND mask set, XOR colour 0).
    quant = subprocess.run(
        [CONVERT, png32, "-background", "#0b0908", "-alpha", "remove",
         "-alpha", "off", "+dither", "-colors", "15", "-depth", "8", "rgb:-"],
        check=True, stdout=subprocess.PIPE).stdout
    assert len(quant) == size * size * 3
    palette = [(0, 0, 0)]
    pixels, mask = [], []
    for i in range(size * size):
        a = rgba[i * 4 + 3]
        if a < 128:
            pixels.append(0)
            mask.append(1)
            continue
        c = tuple(quant[i * 3:i * 3 + 3])
        if c not in palette:
            palette.append(c)
        pixels.append(palette.index(c))
        mask.append(0)
    assert len(palette) <= 16, len(palette)
    palette += [(0, 0, 0)] * (16 - len(palette))
    write_ico(path, size, palette, pixels, mask)


# ---------------------------------------------------------------------------
# Title picture


def make_title(path, tmp):
    w, h = 400, 393
    dim = "%dx%d" % (w, h)
    cx, cy = 200, 180
    rays = []
    for i in range(24):
        a0 = 2 * math.pi * i / 24.0
        a1 = a0 + 2 * math.pi / 48.0
        r = 600
        rays.append("polygon %d,%d %s,%s %s,%s" % (
            cx, cy, fmt(cx + r * math.cos(a0)), fmt(cy + r * math.sin(a0)),
            fmt(cx + r * math.cos(a1)), fmt(cy + r * math.sin(a1))))
    bg = os.path.join(tmp, "bg.png")
    run([CONVERT, "-size", dim, "-define",
         "gradient:center=%d,%d" % (cx, cy), "-define", "gradient:radii=300,300",
         "radial-gradient:#5a2800-#000000",
         "(", "-size", dim, "xc:none", "-fill", "#ff8c0012",
         "-draw", " ".join(rays), "-blur", "0x1", ")",
         "-compose", "Over", "-composite"] + PNG_CLEAN + [bg])

    def text_mask(name, font, pointsize, text, offset, extra=()):
        p = os.path.join(tmp, name)
        run([CONVERT, "-size", dim, "xc:black", "-font", font,
             "-pointsize", str(pointsize), "-gravity", "north", "-fill", "white"]
            + list(extra) + ["-annotate", offset, text] + PNG_CLEAN + [p])
        return p

    name_mask = text_mask("name.png", FONT_LATIN_SERIF, 66, "ZAMURO", "+0+140",
                          ["-kerning", "2"])
    kana_mask = text_mask("kana.png", FONT_MINCHO, 46, "ザムロ", "+0+62",
                          ["-kerning", "18"])
    sub_mask = text_mask("sub.png", FONT_GOTHIC, 17,
                         "ウェブページのメディアを一括取得", "+0+250",
                         ["-kerning", "2"])
    ver_mask = text_mask("ver.png", FONT_LATIN, 24, "Ver 2.01", "+0+292",
                         ["-kerning", "3"])
    foot_mask = text_mask("foot.png", FONT_GOTHIC, 12,
                          "WEB MEDIA HARVESTER", "+0+358", ["-kerning", "4"])

    name_outline = os.path.join(tmp, "name_outline.png")
    run([CONVERT, name_mask, "-morphology", "Dilate", "Disk:2.5"]
        + PNG_CLEAN + [name_outline])

    letters = os.path.join(tmp, "letters.png")
    # the letters' glyphs span rows 154..204
    run([CONVERT, "-size", "%dx%d" % (w, 54), "gradient:#fff3b0-#ff6a00",
         "-background", "#ff6a00", "-gravity", "north", "-splice", "0x152",
         "-gravity", "south", "-splice", "0x%d" % (h - 206),
         "(", name_mask, ")", "-alpha", "off", "-compose", "CopyOpacity",
         "-composite"] + PNG_CLEAN + [letters])
    kana = os.path.join(tmp, "kana_c.png")
    run([CONVERT, "-size", dim, "xc:#ffcf60", "(", kana_mask, ")", "-alpha", "off",
         "-compose", "CopyOpacity", "-composite"] + PNG_CLEAN + [kana])

    def solid(mask, colour, name):
        p = os.path.join(tmp, name)
        run([CONVERT, "-size", dim, "xc:" + colour, "(", mask, ")", "-alpha", "off",
             "-compose", "CopyOpacity", "-composite"] + PNG_CLEAN + [p])
        return p

    outline = solid(name_outline, "#1c0900", "outl_c.png")
    sub = solid(sub_mask, "#f0e0c8", "sub_c.png")
    ver = solid(ver_mask, "#ffb040", "ver_c.png")
    foot = solid(foot_mask, "#a07040", "foot_c.png")
    shadow = os.path.join(tmp, "shadow.png")
    run([CONVERT, "-size", dim, "xc:black", "(", name_outline, "-roll", "+5+6", "-blur", "0x4", ")", "-alpha", "off", "-compose",
         "CopyOpacity", "-composite"] + PNG_CLEAN + [shadow])
    glow_l = os.path.join(tmp, "glow.png")
    run([CONVERT, "-size", dim, "xc:#ff7000", "(", name_mask, "-blur", "0x14",
         "-level", "0,70%", ")", "-alpha", "off", "-compose", "CopyOpacity",
         "-composite"] + PNG_CLEAN + [glow_l])
    kana_glow = os.path.join(tmp, "kglow.png")
    run([CONVERT, "-size", dim, "xc:#ff5000", "(", kana_mask, "-blur", "0x6", ")",
         "-alpha", "off", "-compose", "CopyOpacity", "-composite"]
        + PNG_CLEAN + [kana_glow])

    rules = "stroke-linecap round line 70,234 330,234 line 120,342 280,342"
    run([CONVERT, bg,
         glow_l, "-compose", "Over", "-composite",
         kana_glow, "-compose", "Over", "-composite",
         kana, "-compose", "Over", "-composite",
         shadow, "-compose", "Over", "-composite",
         outline, "-compose", "Over", "-composite",
         letters, "-compose", "Over", "-composite",
         "-stroke", "#ff8c00", "-strokewidth", "2", "-draw", rules,
         sub, "-compose", "Over", "-composite",
         ver, "-compose", "Over", "-composite",
         foot, "-compose", "Over", "-composite",
         "-alpha", "off", "-strip", "-interlace", "none",
         "-sampling-factor", "2x1", "-units", "PixelsPerInch", "-density", "72",
         "-quality", "92", "+set", "date:create", "+set", "date:modify",
         "JPEG:" + path])


# ---------------------------------------------------------------------------
# Texts

NOTICE = "ようこそ！ザムロＵＲＬにアドレスを入れて「ザムロ！」を押すとファイルを一括取得します。"
SUPPORTED = "◆.JPG.PNG.SWF.MID.RMI.JPEG.JAR.CLASS.AU.TEXT.AVI.WAV.GIFに対応"

SLASHES = "/" * 48
HYPHENS = "-" * 48
TILDES = "～" * 24
CARETS = "^" * 48

ABOUT = [
    "",
    SLASHES,
    "　　ZAMURO Ver2.01　　Webメディア一括取得ツール",
    "　　対応システム：Qt 6 が動く Linux デスクトップ",
    "　　（Windows 向けにもそのままビルドできます）",
    SLASHES,
    "",
    "　製作　Copyright (C) 2026 ZAMURO の開発者",
    "　著作　本ソフトの著作権は ZAMURO の開発者にあります",
    "",
    "　このたびは ZAMURO をダウンロードしていただき、",
    "　まことにありがとうございます。",
    "　作成日：2026年12月",
    "",
    HYPHENS,
    "　ZAMURO は、Webページのアドレスを入力してボタンを",
    "　一つ押すだけで、そのページが参照しているメディア",
    "　ファイルを指定したフォルダへまとめて保存します。",
    "　また、そのページの HTML ソースを表示できます。",
    "",
    "　とくに相性がよいのは、EMBED・BGSOUND・IMG SRC・",
    "　PARAM VALUE・APPLET などのタグでメディアを",
    "　埋め込んだ、素直な作りのページです。",
    HYPHENS,
    "",
    "■■■ 特長 ■■■",
    "　取得する拡張子は次の１３種類です。",
    "　（大文字・小文字は問いません）",
    "　　.JPG .JPEG .PNG .SWF .MID .RMI .JAR",
    "　　.CLASS .AVI .AU .WAV .TXT .GIF",
    "　これで次のメディアをまとめて保存できます。",
    "　　画像　　　　　　：JPG・JPEG・PNG・GIF",
    "　　サウンド　　　　：MID・RMI・AU・WAV",
    "　　動画・アニメ　　：AVI・SWF",
    "　　アプレット　　　：JAR・CLASS",
    "　　テキスト　　　　：TXT",
    "",
    "■■■ ご注意 ■■■",
    "　保存してよい権利のあるファイルだけを取得してください。",
    "　保存できないよう保護されたページは対象外です。",
    "　それ以外のページでの動作も保証はいたしません。",
    "　大文字の「CGI」を含む参照は取得せずに飛ばします。",
    "　著作権とサイトの利用規約を必ず守ってください。",
    "",
    "■■■ 使い方 ■■■",
    "　ZAMURO はページの HTML ソースのタグを読んで、取得",
    "　するファイルを探します。キーワードを大文字・小文字",
    "　の区別なく探し、その次の「=」の後の値を使います。",
    "",
    "１．「ザムロＵＲＬ」欄にページのアドレスを入力します。",
    "２．「ザムロリスト」枠でキーワードを決めます。",
    "　　EMBED・BGSOUND・SRC・VALUE・APPLET のどれかを",
    "　　ダブルクリックするか、自分で入力してください。",
    "３．「ファイルの格納指定」のフォルダ一覧で、",
    "　　保存先のフォルダを開きます。",
    "４．「ザムロ！」ボタンか Enter キーを押します。",
    "　　取得中は「中止」ボタンでいつでも止められます。",
    "",
    "　キーワードが空でも固まりません（すべての「=」の",
    "　後の値を調べます）が、SRC などを指定したほうが",
    "　よい結果が得られます。",
    "　「ザムロＵＲＬのソース解析ボタン」を押すと、",
    "　ページの HTML ソースを表示します。",
    "",
    "■■■ お願い ■■■",
    "　不具合の報告やご要望は、README に書かれている",
    "　プロジェクトリポジトリの issue トラッカーへ",
    "　お寄せください。",
    "",
    HYPHENS,
    "【ソフト名】　ZAMURO Ver2.01",
    "【公開日】　　2026年12月",
    "【配布条件】　フリーソフトウェア",
    "　配布条件はプロジェクトの README を参照してください。",
    "【動作確認】　Debian 12 ＋ Qt 6.4",
    "【開発者】　　ZAMURO の開発者",
    "【開発環境】　C++20、Qt 6、libcurl",
    "【使用上の注意】ネットワークに接続して使ってください。",
    "【免責】　　　使用によるいかなる損害も補償しません。",
    "【テスト】　　上記の環境でのみ動作を確かめています。",
    "",
    "■■■ 著作権と免責 ■■■",
    "　本ソフトウェアは無保証です。",
    "　ご利用はご自身の責任でお願いします。",
    "　著作権は ZAMURO の開発者が保持します。",
    "",
    "■■■ 連絡先 ■■■",
    "【ホームページ】プロジェクトの README をご覧ください。",
    "【ダウンロード】同じくプロジェクトの README から。",
    "【電子メール】　ありません。報告は issue トラッカーへ。",
    "【タイトル画像】ZAMURO の開発者が ImageMagick で作成",
    "",
    "■■■ その他のソフト ■■■",
    "　今のところ、端末から同じ取得を行うコマンドライン版",
    "　zamuro-cli だけです。",
    "　　zamuro-cli harvest …… ページのファイルを取得",
    "　　zamuro-cli scan　  …… 保存したページの参照を一覧",
    "",
    TILDES,
    "　あとがき",
    "　小さな道具ですが、お役に立てればうれしく思います。",
    TILDES,
    "",
    CARETS,
    "　　最後までお読みいただき、ありがとうございました。",
    CARETS,
]


def write_text(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(text.encode("utf-8"))


def make_texts():
    notice = NOTICE
    assert len(notice) == 43, len(notice)
    assert len(SUPPORTED) == 59, len(SUPPORTED)
    status = notice + SUPPORTED
    assert len(status) == 102 and all(ord(c) < 0x10000 for c in status)
    write_text(os.path.join(TEXT, "initial_status.txt"), status)

    assert len(ABOUT) == 106, len(ABOUT)
    assert ABOUT[0] == ""
    for line in ABOUT:
        assert "\r" not in line and "\n" not in line
        assert len(line) <= 60, line
    write_text(os.path.join(TEXT, "about.txt"), "".join(l + "\r\n" for l in ABOUT))

    # Named by the application id the window program gives the desktop
    # (QGuiApplication::setDesktopFileName) and the AppStream file uses.
    # StartupWMClass: the X11 class Qt derives from the application name.
    desktop = "\n".join([
        "[Desktop Entry]",
        "Type=Application",
        "Name=ZAMURO",
        "Name[ja]=ザムロ",
        "GenericName=Web Media Harvester",
        "GenericName[ja]=Webメディア取得ツール",
        "Comment=Download the media files referenced by a web page in one go",
        "Comment[ja]=Webページのメディアファイルを一括取得",
        "Exec=zamuro %U",
        "Icon=zamuro",
        "Terminal=false",
        "Categories=Network;FileTransfer;Qt;",
        "Keywords=download;harvest;media;web;gallery;images;",
        "Keywords[ja]=ダウンロード;取得;メディア;ウェブ;画像;一括;",
        "StartupWMClass=zamuro",
        "",
    ])
    write_text(os.path.join(RES, "io.github.zamuro.Zamuro.desktop"), desktop)


QRC = """<!DOCTYPE RCC>
<RCC version="1.0">
    <qresource prefix="/">
        <file>pictures/button_a.gif</file>
        <file>pictures/button_b.gif</file>
        <file>pictures/harvest_cursor.ico</file>
        <file>pictures/zamuro.ico</file>
        <file>pictures/title.jpg</file>
        <file>text/about.txt</file>
        <file>text/initial_status.txt</file>
        <file alias="icons/zamuro-256.png">icons/hicolor/256x256/apps/zamuro.png</file>
        <file alias="icons/zamuro-48.png">icons/hicolor/48x48/apps/zamuro.png</file>
    </qresource>
</RCC>
"""

PICTURES_README = """# Pictures

All pictures here are generated by `tools/make_resources.sh`; edit the
script, not the files.

| File | Use | Format |
|------|-----|--------|
| `button_a.gif` | background of the "about" button | GIF89a, 287 x 41, 256-entry palette, index 255 transparent |
| `button_b.gif` | background of the other buttons | GIF89a, 287 x 41, 256-entry palette, index 255 transparent |
| `harvest_cursor.ico` | mouse pointer over the harvest button | ICO, one 32 x 32 image, 16 colours (4 bpp) with AND mask |
| `zamuro.ico` | program icon | ICO, one 32 x 32 image, 16 colours (4 bpp) with AND mask |
| `title.jpg` | title picture shown at start-up | baseline JPEG, JFIF 1.01, 400 x 393, YCbCr 2x1,1x1,1x1, 72 dpi |

The buttons only show the top-left part of the button pictures (25 rows),
so the bevel is designed for a 25-pixel-high face.

Hot spot of `harvest_cursor.ico`: (0, 0), the tip of the arrow.
"""


def main():
    os.makedirs(PICTURES, exist_ok=True)
    # light, almost white face for the "about" button
    make_button(os.path.join(PICTURES, "button_a.gif"), [
        (0.0, (112, 120, 136)), (0.5, (196, 202, 214)),
        (0.8, (234, 237, 243)), (1.0, (253, 253, 255))])
    # warm amber face for the other buttons
    make_button(os.path.join(PICTURES, "button_b.gif"), [
        (0.0, (110, 44, 0)), (0.45, (222, 116, 16)),
        (0.75, (255, 176, 64)), (1.0, (255, 238, 196))])
    make_cursor(os.path.join(PICTURES, "harvest_cursor.ico"))
    for n in ICON_SIZES:
        make_emblem_png(os.path.join(ICONS, "%dx%d" % (n, n), "apps", "zamuro.png"), n)
    make_program_icon(os.path.join(PICTURES, "zamuro.ico"),
                      os.path.join(ICONS, "32x32", "apps", "zamuro.png"))
    with tempfile.TemporaryDirectory() as tmp:
        make_title(os.path.join(PICTURES, "title.jpg"), tmp)
    write_text(os.path.join(PICTURES, "README.md"), PICTURES_README)
    make_texts()
    write_text(os.path.join(RES, "zamuro.qrc"), QRC)
    return 0


if __name__ == "__main__":
    sys.exit(main())
