#!/usr/bin/python3
"""Builds the embedded fonts in resources/fonts/ from Debian's font packages.

  /usr/bin/python3 tools/make_font_subset.py           rebuild the fonts and the character list
  /usr/bin/python3 tools/make_font_subset.py --check   rebuild into a temporary folder and fail
                                                       unless the committed files are identical

Needs fonts-noto-cjk, fonts-jetbrains-mono and python3-fonttools (tools/deps.sh --test).

The sans-serif face is Noto Sans CJK JP Regular (face 0 of the collection) cut down to Latin,
common punctuation and symbols, kana and the JIS X 0208 level-1 kanji, with its CFF outlines
converted to quadratic TrueType outlines so that every renderer we ship on reads it. Only the
layout features horizontal Japanese and Latin text needs are kept; vertical metrics go too.
"""

import argparse
import filecmp
import shutil
import sys
import tempfile
from pathlib import Path

from fontTools import subset
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable

ROOT = Path(__file__).resolve().parent.parent
FONT_DIR = ROOT / "resources" / "fonts"
TEXTS = ROOT / "tools" / "font_subset_texts.txt"

CJK_SOURCE = Path("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc")
CJK_FACE = 0  # "Noto Sans CJK JP"
MONO_SOURCE = Path("/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf")

SANS_NAME = "NotoSansJP-Subset.ttf"
CHARS_NAME = "NotoSansJP-Subset.chars.txt"
MONO_NAME = "JetBrainsMono-Regular.ttf"
SANS_LICENSE_NAME = "NotoSansJP-Subset.LICENSE.txt"
MONO_LICENSE_NAME = "JetBrainsMono-Regular.LICENSE.txt"
CJK_COPYRIGHT = Path("/usr/share/doc/fonts-noto-cjk/copyright")
MONO_COPYRIGHT = Path("/usr/share/doc/fonts-jetbrains-mono/copyright")

# Kerning only. The face's locl lookups would drag in some 3000 Chinese and Korean glyph
# variants, and vertical or proportional alternates are never asked for by our text.
LAYOUT_FEATURES = ["kern"]

# Quadratic approximation error, in font units (the face has 1000 units per em).
MAX_ERR = 1.0


def jis_level1_kanji():
    """The 2965 kanji of JIS X 0208 rows 16 to 47, enumerated through the EUC-JP codec."""
    result = []
    for row in range(16, 48):
        for cell in range(1, 95):
            try:
                ch = bytes([0xA0 + row, 0xA0 + cell]).decode("euc_jp")
            except UnicodeDecodeError:
                continue
            result.append(ord(ch))
    return result


def wanted_code_points(cmap):
    """Ordered character set of the subset; blocks are taken where the source face covers them."""
    def covered(first, last):
        return [u for u in range(first, last + 1) if u in cmap]

    groups = [
        ("printable ASCII", list(range(0x20, 0x7F))),
        ("Latin-1 Supplement", list(range(0xA0, 0x100))),
        # The face's general punctuation without its two fixed-width spaces.
        ("general punctuation", covered(0x2010, 0x206F)),
        ("arrows", list(range(0x2190, 0x2194))),
        ("geometric shapes", covered(0x25A0, 0x25FF)),
        ("CJK symbols and punctuation", list(range(0x3000, 0x3040))),
        ("hiragana", covered(0x3040, 0x309F)),
        ("katakana", covered(0x30A0, 0x30FF)),
        ("JIS X 0208 level-1 kanji", jis_level1_kanji()),
        ("full-width forms", list(range(0xFF01, 0xFF5F)) + [0xFFE5]),
    ]
    code_points = []
    for _, group in groups:
        code_points.extend(group)
    return groups, sorted(set(code_points))


def convert_cff_to_glyf(font):
    """Replaces the CFF table by glyf/loca with quadratic outlines."""
    glyph_order = font.getGlyphOrder()
    glyph_set = font.getGlyphSet()
    glyphs = {}
    for name in glyph_order:
        tt_pen = TTGlyphPen(glyph_set)
        glyph_set[name].draw(Cu2QuPen(tt_pen, MAX_ERR, reverse_direction=True))
        glyphs[name] = tt_pen.glyph()

    glyf = newTable("glyf")
    glyf.glyphOrder = glyph_order
    glyf.glyphs = glyphs
    font["glyf"] = glyf
    font["loca"] = newTable("loca")

    for tag in ("CFF ", "VORG"):
        if tag in font:
            del font[tag]

    maxp = font["maxp"]
    maxp.tableVersion = 0x00010000
    for field in ("maxZones", "maxTwilightPoints", "maxStorage", "maxFunctionDefs",
                  "maxInstructionDefs", "maxStackElements", "maxSizeOfInstructions",
                  "maxComponentElements"):
        setattr(maxp, field, 0)
    maxp.maxZones = 1
    maxp.maxComponentDepth = 0

    post = font["post"]
    post.formatType = 2.0
    post.extraNames = []
    post.mapping = {}
    post.glyphOrder = glyph_order

    font["head"].glyphDataFormat = 0
    font.sfntVersion = "\x00\x01\x00\x00"


def build_sans(out_dir):
    source = TTFont(str(CJK_SOURCE), fontNumber=CJK_FACE, recalcTimestamp=False)
    cmap = source.getBestCmap()
    groups, code_points = wanted_code_points(cmap)

    missing = [u for u in code_points if u not in cmap]
    if missing:
        sys.exit("source face lacks " + ", ".join(f"U+{u:04X}" for u in missing))

    # Every interface text must be drawable from the subset.
    needed = set()
    for line in TEXTS.read_text(encoding="utf-8").splitlines():
        if not line.startswith("#"):
            needed.update(ord(ch) for ch in line)
    uncovered = sorted(needed - set(code_points))
    if uncovered:
        sys.exit("interface texts use characters outside the subset: "
                 + " ".join(f"U+{u:04X} {chr(u)}" for u in uncovered))

    # Ideographic variation sequences would keep thousands of variant glyphs alive.
    source["cmap"].tables = [t for t in source["cmap"].tables if t.format != 14]

    options = subset.Options()
    options.layout_features = LAYOUT_FEATURES
    options.drop_tables += ["BASE", "vhea", "vmtx", "VORG", "DSIG"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.recalc_timestamp = False
    options.hinting = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=code_points)
    subsetter.subset(source)

    convert_cff_to_glyf(source)
    source.recalcTimestamp = False
    source.save(str(out_dir / SANS_NAME))

    with open(out_dir / CHARS_NAME, "w", encoding="utf-8", newline="\n") as f:
        f.write("# Code points of " + SANS_NAME + ", one per line (built by tools/make_font_subset.py)\n")
        for u in code_points:
            f.write(f"U+{u:04X}\n")

    for name, group in groups:
        print(f"  {name}: {len(group)}")
    saved = TTFont(str(out_dir / SANS_NAME))
    print(f"{SANS_NAME}: {len(code_points)} characters, {len(saved.getGlyphOrder())} glyphs, "
          f"{(out_dir / SANS_NAME).stat().st_size} bytes")


def ofl_text():
    """The SIL Open Font License 1.1 as Debian's noto-cjk copyright file carries it."""
    lines = CJK_COPYRIGHT.read_text(encoding="utf-8").splitlines()
    start = lines.index("License: SIL-1.1", lines.index("License: SIL-1.1") + 1)
    body = []
    for line in lines[start + 1:]:
        if not line.startswith(" "):
            break
        body.append("" if line == " ." else line[1:])
    return "\n".join(body).rstrip() + "\n"


def name_entry(font_path, name_id, **kwargs):
    return TTFont(str(font_path), lazy=True, **kwargs)["name"].getDebugName(name_id)


def write_licenses(out_dir):
    ofl = ofl_text()
    sans = (name_entry(CJK_SOURCE, 0, fontNumber=CJK_FACE) + "\n"
            + name_entry(CJK_SOURCE, 13, fontNumber=CJK_FACE) + "\n\n"
            + SANS_NAME + " is a subset of Noto Sans CJK JP Regular from Debian's fonts-noto-cjk,\n"
            "with its outlines converted to TrueType, made by tools/make_font_subset.py.\n\n" + ofl)
    (out_dir / SANS_LICENSE_NAME).write_text(sans, encoding="utf-8", newline="\n")

    # The font declares OFL 1.1 in its name table; Debian's copyright record for the package
    # still lists the older Apache-2.0 grant of the upstream tree, kept below for reference.
    mono = (name_entry(MONO_SOURCE, 0) + "\n" + name_entry(MONO_SOURCE, 13) + "\n\n"
            + MONO_NAME + " is copied unchanged from Debian's fonts-jetbrains-mono.\n\n" + ofl
            + "\n\n----- Debian copyright record of fonts-jetbrains-mono -----\n\n"
            + MONO_COPYRIGHT.read_text(encoding="utf-8"))
    (out_dir / MONO_LICENSE_NAME).write_text(mono, encoding="utf-8", newline="\n")


def build_mono(out_dir):
    shutil.copyfile(MONO_SOURCE, out_dir / MONO_NAME)
    print(f"{MONO_NAME}: copied, {(out_dir / MONO_NAME).stat().st_size} bytes")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="fail unless the committed fonts match a fresh build")
    args = parser.parse_args()

    if not args.check:
        FONT_DIR.mkdir(parents=True, exist_ok=True)
        build_sans(FONT_DIR)
        build_mono(FONT_DIR)
        write_licenses(FONT_DIR)
        return 0

    with tempfile.TemporaryDirectory() as tmp:
        tmp_dir = Path(tmp)
        build_sans(tmp_dir)
        build_mono(tmp_dir)
        write_licenses(tmp_dir)
        stale = [name for name in (SANS_NAME, CHARS_NAME, MONO_NAME,
                                   SANS_LICENSE_NAME, MONO_LICENSE_NAME)
                 if not (FONT_DIR / name).exists()
                 or not filecmp.cmp(tmp_dir / name, FONT_DIR / name, shallow=False)]
    if stale:
        print("out of date: " + ", ".join(stale), file=sys.stderr)
        return 1
    print("committed fonts match the script")
    return 0


if __name__ == "__main__":
    sys.exit(main())
