#!/usr/bin/env python3
"""Writes ui/dialogs/notices.txt, the third-party notices the program shows, from the
copyright files of the installed Debian packages (/usr/share/doc/<package>/copyright) and
the licence of ONNX Runtime, which the install step takes from the npm registry.

Each component's section reproduces, unchanged, the parts of its package's copyright file
that its licence asks to be passed on: for machine-readable files the header, the stanza
of the upstream sources ("Files: *") and the licence texts it names; other files whole.
A component added to the build joins COMPONENTS here; run the script and commit the text.

    scripts/make-notices.py [output]
"""
import re
import sys

# (name shown, licence in the index, Debian package whose copyright file holds the notice,
#  whether the whole file is the notice: JUCE's names the third-party code inside it)
COMPONENTS = [
    ("JUCE 7.0.5 (with the VST3 SDK it contains)", "GPLv3", "juce-modules-source", True),
    ("FreeType", "FreeType License / GPLv2", "libfreetype6"),
    ("zlib", "zlib License", "zlib1g"),
    ("libcurl", "curl License (MIT-style)", "libcurl3-gnutls"),
    ("FLAC", "BSD-3-Clause / GPL / LGPL", "libflac12"),
    ("Ogg (libogg)", "BSD-3-Clause", "libogg0"),
    ("Vorbis (libvorbis)", "BSD-3-Clause", "libvorbis0a"),
    ("libpng", "libpng License", "libpng16-16"),
    ("libjpeg-turbo", "IJG / BSD-3-Clause / zlib", "libjpeg62-turbo"),
    ("ALSA library", "LGPL-2.1+", "libasound2"),
    ("JACK Audio Connection Kit (libjack)", "LGPL-2.1+ / GPL-2+", "libjack-jackd2-0"),
    ("GTK 3", "LGPL-2+", "libgtk-3-0"),
    ("WebKitGTK", "LGPL-2+ / BSD-2-Clause", "libwebkit2gtk-4.0-37"),
    ("libX11", "MIT/X11", "libx11-6"),
    ("libXext", "MIT/X11", "libxext6"),
    ("libXrandr", "MIT/X11", "libxrandr2"),
    ("libXinerama", "MIT/X11", "libxinerama1"),
    ("libXcursor", "MIT/X11", "libxcursor1"),
    ("libXrender", "MIT/X11", "libxrender1"),
    ("FFmpeg (ffmpeg, ffprobe: separate programs)", "LGPL-2.1+ / GPL-2+", "ffmpeg"),
    ("LAME (lame: a separate program)", "LGPL-2+", "lame"),
    ("DejaVu fonts", "Bitstream Vera / public domain", "fonts-dejavu-core"),
]

# Components installed from npm: (name shown, licence in the index, package, version, notice).
# onnxruntime-node declares its licence by name only ("license": "MIT" in its package.json)
# and carries no licence file; the notice is the LICENSE of ONNX Runtime itself.
ONNXRUNTIME_LICENSE = """MIT License

Copyright (c) 2018 - present Microsoft Corporation

Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all
copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE."""

NPM_COMPONENTS = [
    ("ONNX Runtime 1.23.2 (libonnxruntime.so.1: the stem separation's inference)", "MIT",
     "onnxruntime-node", "1.23.2", ONNXRUNTIME_LICENSE),
]

HEADER = """Quillory - Third-party notices / Avvisi di terze parti
======================================================

English: Quillory contains or runs the open-source components listed below. Each
section gives the component's notice as its licence requires it, reproduced unchanged
from the copyright file of the Debian package it is installed from
(/usr/share/doc/<package>/copyright), or for ONNX Runtime, installed from npm, from its
licence. Quillory itself is licensed under the GNU General Public License, version 3,
because it is built with JUCE under that licence.

Italiano: Quillory contiene o esegue i componenti open source elencati qui sotto. Ogni
sezione riporta l'avviso del componente come lo chiede la sua licenza, riprodotto senza
modifiche dal file di copyright del pacchetto Debian da cui e' installato
(/usr/share/doc/<pacchetto>/copyright), o per ONNX Runtime, installato da npm, dalla sua
licenza. Quillory e' distribuito con la GNU General Public License, versione 3, perche'
e' costruito con JUCE sotto quella licenza.

Components / Componenti
-----------------------
"""

OTHER = """Other notes / Altre note
------------------------
English: libcurl, GTK and WebKitGTK load further system libraries (GnuTLS, Nettle,
GLib, Cairo, Pango, HarfBuzz and others) that the system's package manager installs;
their notices are in the copyright files of their own packages under /usr/share/doc.
ffmpeg, ffprobe and lame run as separate programs; Quillory does not contain them.
The stem separation's model, its licence and the notices of ONNX Runtime's own
third-party components go into the engine folder (~/.config/VelmoraQuillory/engine);
once there, the licence and the notices are shown above this section.

Italiano: libcurl, GTK e WebKitGTK caricano altre librerie di sistema (GnuTLS, Nettle,
GLib, Cairo, Pango, HarfBuzz e altre) che installa il gestore dei pacchetti del sistema;
i loro avvisi sono nei file di copyright dei loro pacchetti sotto /usr/share/doc.
ffmpeg, ffprobe e lame girano come programmi separati; Quillory non li contiene.
Il modello della separazione in stem, la sua licenza e gli avvisi dei componenti di terze
parti di ONNX Runtime vanno nella cartella del motore (~/.config/VelmoraQuillory/engine);
quando ci sono, la licenza e gli avvisi compaiono prima di questa sezione.
"""


def paragraphs(text):
    return [p for p in re.split(r"\n[ \t]*\n", text.strip("\n")) if p.strip()]


def field(paragraph, name):
    match = re.search(r"^" + name + r":[ \t]*(.*)$", paragraph, re.M | re.I)
    return match.group(1).strip() if match else None


def notice(package, whole=False):
    text = open("/usr/share/doc/%s/copyright" % package, encoding="utf-8").read()
    if whole or not text.startswith("Format:"):
        return text.strip("\n")

    paras = paragraphs(text)
    chosen = [paras[0]]
    main = next((p for p in paras if field(p, "Files") == "*"), None)
    if main is None:
        return text.strip("\n")
    chosen.append(main)

    names = set(re.findall(r"[A-Za-z0-9.+\-_]+", field(main, "License") or ""))
    for p in paras[1:]:
        if field(p, "Files") is None and field(p, "License") in names and p not in chosen:
            chosen.append(p)
    return "\n\n".join(chosen)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "ui/dialogs/notices.txt"
    rule = "=" * 78
    count = len(COMPONENTS) + len(NPM_COMPONENTS)
    parts = [HEADER]
    for i, (name, licence, *_) in enumerate(COMPONENTS + NPM_COMPONENTS, 1):
        parts.append("%2d. %s - %s\n" % (i, name, licence))
    parts.append("%2d. Other notes / Altre note\n\n" % (count + 1))
    for i, (name, licence, package, *whole) in enumerate(COMPONENTS, 1):
        parts.append("%s\n%d. %s\n(Debian package %s)\n%s\n\n%s\n\n"
                     % (rule, i, name, package, rule, notice(package, bool(whole and whole[0]))))
    for i, (name, licence, package, version, text) in enumerate(NPM_COMPONENTS, len(COMPONENTS) + 1):
        parts.append("%s\n%d. %s\n(npm package %s %s)\n%s\n\n%s\n\n"
                     % (rule, i, name, package, version, rule, text))
    parts.append("%s\n%d. %s" % (rule, count + 1, OTHER))
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write("".join(parts))


main()
