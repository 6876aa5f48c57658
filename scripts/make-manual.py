#!/usr/bin/env python3
"""The user manual's two archives and their pictures.

  make-manual.py pack [--pages DIR] --out DIR
      Writes manual_it.zip and manual_en.zip from DIR/it/index.html, DIR/en/index.html (the
      style sheet DIR/manual.css put inside each) and the pictures each page uses from
      DIR/media: "index.html" at the root, then the
      pictures under "media/", every entry stored, no directory entries, fixed times (the
      same sources give the same bytes). Stops on a page with a script, a link to an anchor
      it lacks, a picture that is not in DIR/media, or a picture of the interface (JPEG)
      that is not in its language's folder DIR/media/<language>.

  make-manual.py pictures --program PATH [--pages DIR]
      Runs the program's own snapshot modes under the current DISPLAY, once in each
      language, and writes the pictures each page uses into DIR/media/<language> as JPEG
      files (through ffmpeg).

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


STYLE_LINK = '<link rel="stylesheet" href="../manual.css">'


def read_page(pages, language):
    """The page as it goes into its archive, with the shared style sheet put inside it."""
    page = pages / language / "index.html"
    text = page.read_text(encoding="utf-8")
    text = text.replace(STYLE_LINK, "<style>\n" + (pages / "manual.css").read_text(encoding="utf-8") + "</style>", 1)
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
        elif path.lower().endswith(".jpg") and not path.startswith(f"media/{language}/"):
            problems.append(f"{page}: {path!r} shows the interface but is not under media/{language}/")
        else:
            if not (pages / path).is_file():
                problems.append(f"{page}: {path!r} is missing")
            if path not in media:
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


# The demonstration session the program pictures: a cue list (24 fps time code from one
# hour) and a take for each cue, the second cue with two.
DEMO_CUES = [
    (1, "MARCO", 1, "01:00:02:00", "01:00:05:00", "Dove sei stato tutta la notte?"),
    (2, "GIULIA", 1, "01:00:06:00", "01:00:09:00", "Non sono affari tuoi."),
    (3, "MARCO", 2, "01:00:11:00", "01:00:14:00", "Ti ho cercata ovunque."),
    (4, "GIULIA", 2, "01:00:16:00", "01:00:19:12", "Lo so. Mi dispiace."),
    (5, "MARCO", 3, "01:00:22:00", "01:00:26:00", "Andiamo a casa."),
]
DEMO_TAKES = {1: 1, 2: 2, 3: 1, 4: 1, 5: 1}


def write_demo(folder):
    cue_list = folder / "cue.csv"
    lines = ["Cue;Personaggio;Scena;In;Out;Dialogo"]
    lines += [f"{n};{who};{scene};{tc_in};{tc_out};{text}" for n, who, scene, tc_in, tc_out, text in DEMO_CUES]
    cue_list.write_text("\r\n".join(lines) + "\r\n", encoding="utf-8")
    takes = folder / "takes"
    takes.mkdir()
    speaker = shutil.which("espeak-ng")
    for n, who, _, _, _, text in DEMO_CUES:
        for take in range(1, DEMO_TAKES[n] + 1):
            target = takes / f"{who}_cue{n:02d}_T{take}.wav"
            if speaker:
                voice = folder / "voice.wav"
                subprocess.run([speaker, "-v", "it" if who == "MARCO" else "it+f3", "-s", str(150 + 10 * take),
                                "-w", str(voice), text], check=True)
                source = ["-i", str(voice)]
            else:
                source = ["-f", "lavfi", "-i", f"sine=frequency={180 + 40 * n}:duration=2.5"]
            subprocess.run(["ffmpeg", "-v", "error", "-y", *source, "-ar", "48000", "-ac", "1", "-c:a", "pcm_s24le",
                            str(target)], check=True)
    return takes, cue_list


def private_home(folder, language):
    """An environment whose user has accepted the terms and has no other settings, with the
    interface in language."""
    home = folder / "home"
    config = home / ".config" / "VelmoraQuillory"
    config.mkdir(parents=True)
    (config / "VelmoraQuillory.settings").write_text(
        '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="eula.accepted" val="1"/>\n</PROPERTIES>\n')
    environment = dict(os.environ)
    environment.update(HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"), XDG_CACHE_HOME=str(home / ".cache"),
                       XDG_DATA_HOME=str(home / ".local" / "share"), ADR_LANG=language)
    for name in ("ADR_DEMO_SNAP", "ADR_UIDUMP"):
        environment.pop(name, None)
    return environment


def run_snapshots(program, folder, language, demo):
    """The program's own pictures with the interface in language: the settings tabs, the
    main window's arrangements, then the demonstration session and every tool window and
    dialog."""
    run = folder / language
    shots = run / "shots"
    shots.mkdir(parents=True)
    environment = private_home(run, language)
    for switch in ("--snapshot-settings", "--snapshot-main"):
        subprocess.run([str(program), switch, str(shots)], check=True, env=environment, timeout=300)
    takes, cue_list = demo
    environment["ADR_DEMO_SNAP"] = f"{shots}|{takes}|{cue_list}"
    subprocess.run([str(program)], check=True, env=environment, timeout=300)
    return shots


def pictures(program, pages):
    """Every JPEG picture each page uses, from the snapshot of the same base name taken in
    the page's language."""
    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        demo = write_demo(folder)   # the film's voices are the same in both languages
        missing = []
        for language in LANGUAGES:
            used = sorted(p for p in read_page(pages, language)[1] if p.lower().endswith(".jpg"))
            shots = run_snapshots(program, folder, language, demo)
            for path in used:
                target = pages / path
                source = shots / (target.stem + ".png")
                if not source.is_file():
                    missing.append(path)
                    continue
                target.parent.mkdir(parents=True, exist_ok=True)
                # Pictures taken at twice the size are shown at most 1400 pixels wide.
                subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", str(source), "-vf", "scale='min(1400,iw)':-2",
                                "-q:v", "4", str(target)], check=True)
        if missing:
            sys.exit("no snapshot for: " + ", ".join(missing))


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
