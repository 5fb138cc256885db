#!/usr/bin/python3
"""Cuts the page's CJK font out of the system's: only the characters that the game's texts use.

  make-cjk-font.py FACE OUT TEXT_FILE...

FACE is a .ttf or .ttc (its first face is taken), OUT the .ttf to write. Every character beyond
ASCII in the text files (the language table, the window templates, the sources that set labels)
is kept when the face has it; the Latin text is drawn by the main face. Runs with Debian's
python3-fonttools, hence /usr/bin/python3 rather than whatever python3 comes first on PATH.
"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont


def characters(paths):
    chars = set()
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as f:
            chars.update(c for c in f.read() if ord(c) > 0x7F and c != "\ufffd")
    return chars


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    face_path, out_path, texts = argv[1], argv[2], argv[3:]
    wanted = characters(texts)
    font = TTFont(face_path, fontNumber=0, lazy=False)
    have = font.getBestCmap()
    kept = sorted(ord(c) for c in wanted if ord(c) in have)
    if not kept:
        sys.stderr.write(f"make-cjk-font: {face_path} has none of the {len(wanted)} characters wanted\n")
        return 1
    options = subset.Options()
    options.hinting = False  # drawn by stb_truetype, which reads no hints
    options.layout_features = []  # nor any layout tables
    options.name_IDs = ["*"]
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=kept)
    subsetter.subset(font)
    font.flavor = None
    font.save(out_path)
    print(f"make-cjk-font: {len(kept)} characters of {face_path} into {out_path}"
          f" ({len(wanted) - len(kept)} left to the main face)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
