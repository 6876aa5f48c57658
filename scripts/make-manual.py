#!/usr/bin/env python3
"""The user manual's two archives and their pictures.

  make-manual.py pack [--pages DIR] --out DIR
      Writes manual_it.zip and manual_en.zip from DIR/it/index.html, DIR/en/index.html and
      the pictures each page uses from DIR/media: "index.html" at the root, then the
      pictures under "media/", every entry stored, no directory entries, fixed times (the
      same sources give the same bytes). Stops on a page with a script, a link to an anchor
      it lacks, or a picture that is not in DIR/media.

  make-manual.py pictures --program PATH [--pages DIR]
      Runs the program's own snapshot modes under the current DISPLAY and writes the
      pictures the pages use into DIR/media as JPEG files (through ffmpeg).

DIR defaults to ui/manual/pages of this repository.
"""

import argparse
import html.parser
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
LANGUAGES = ("it", "en")
ENTRY_TIME = (2026, 1, 1, 0, 0, 0)


class PageReader(html.parser.HTMLParser):
    """Collects what a page links to and what it defines."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.lang = None
        self.ids = set()
        self.anchors = []
        self.media = []
        self.scripts = 0

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "html":
            self.lang = attrs.get("lang")
        if tag == "script":
            self.scripts += 1
        if any(name.startswith("on") for name in attrs) or any(
                (value or "").strip().lower().startswith("javascript:") for value in attrs.values()):
            self.scripts += 1
        if "id" in attrs:
            self.ids.add(attrs["id"])
        for name in ("href", "src"):
            value = attrs.get(name)
            if value is None:
                continue
            if value.startswith("#"):
                self.anchors.append(value[1:])
            elif not re.match(r"^[a-z][a-z0-9+.-]*:", value):
                self.media.append(value)


def read_page(pages, language):
    page = pages / language / "index.html"
    text = page.read_text(encoding="utf-8")
    reader = PageReader()
    reader.feed(text)
    problems = []
    if reader.lang != language:
        problems.append(f"{page}: lang is {reader.lang!r}, not {language!r}")
    if reader.scripts:
        problems.append(f"{page}: holds a script")
    for anchor in reader.anchors:
        if anchor not in reader.ids:
            problems.append(f"{page}: no anchor {anchor!r}")
    media = []
    for path in reader.media:
        if not path.startswith("media/") or ".." in path:
            problems.append(f"{page}: {path!r} is not a picture under media/")
        elif not (pages / path).is_file():
            problems.append(f"{page}: {path!r} is missing")
        elif path not in media:
            media.append(path)
    return text.encode("utf-8"), sorted(media), problems


def write_archive(target, entries):
    temporary = target.with_suffix(".tmp")
    with zipfile.ZipFile(temporary, "w", compression=zipfile.ZIP_STORED) as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=ENTRY_TIME)
            info.compress_type = zipfile.ZIP_STORED
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)
    os.replace(temporary, target)


def pack(pages, out):
    out.mkdir(parents=True, exist_ok=True)
    problems = []
    for language in LANGUAGES:
        page, media, found = read_page(pages, language)
        problems += found
        if not found:
            entries = [("index.html", page)] + [(path, (pages / path).read_bytes()) for path in media]
            write_archive(out / f"manual_{language}.zip", entries)
    if problems:
        sys.exit("\n".join(problems))


# The pictures: the base name in media/, the snapshot it is made from (a PNG the program
# writes) and the snapshot mode that writes it.
def pictures(program, pages):
    media = pages / "media"
    media.mkdir(parents=True, exist_ok=True)
    used = set()
    for language in LANGUAGES:
        used.update(pathlib.Path(p).name for p in read_page(pages, language)[1])
    with tempfile.TemporaryDirectory() as folder:
        shots = pathlib.Path(folder)
        run_snapshots(program, shots)
        made = {png.stem: png for png in shots.rglob("*.png")}
        missing = []
        for name in sorted(used):
            stem, extension = os.path.splitext(name)
            if extension.lower() != ".jpg":
                continue
            source = made.get(stem)
            if source is None:
                missing.append(name)
                continue
            subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", str(source), "-q:v", "3",
                            str(media / name)], check=True)
        if missing:
            sys.exit("no snapshot for: " + ", ".join(missing))


def run_snapshots(program, shots):
    environment = dict(os.environ)
    for switch in ("--snapshot-main",):
        subprocess.run([str(program), switch, str(shots)], check=True, env=environment, timeout=300)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("what", choices=("pack", "pictures"))
    parser.add_argument("--pages", type=pathlib.Path, default=ROOT / "ui" / "manual" / "pages")
    parser.add_argument("--out", type=pathlib.Path)
    parser.add_argument("--program", type=pathlib.Path)
    arguments = parser.parse_args()
    if arguments.what == "pack":
        if arguments.out is None:
            parser.error("pack needs --out")
        pack(arguments.pages, arguments.out)
    else:
        if arguments.program is None:
            parser.error("pictures needs --program")
        pictures(arguments.program.resolve(), arguments.pages)


if __name__ == "__main__":
    main()
