#!/usr/bin/env python3
"""Reads a cue-sheet page with Python's own HTML parser and prints what it found as JSON:
the title, the heading, the meta line, every table with the section heading above it and
its cells (tag, class, text with <br> as a line feed), the character sections, and the
problems of the page: elements left open or closed out of order, scripts and external
references, line breaks or text outside the markup."""

import json
import sys
from html.parser import HTMLParser

VOID = {"meta", "br"}
EXTERNAL = {"script", "link", "img", "iframe", "object", "embed"}


class CueSheetReader(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.problems = []
        self.stack = []          # (tag, class) of the open elements
        self.doctype = None
        self.texts = {"title": "", "h1": "", "meta": "", "style": ""}
        self.h2 = None
        self.tables = []
        self.sections = []
        self.row = None
        self.cell = None

    def inside(self, tag, cls=None):
        return any(t == tag and (cls is None or c == cls) for t, c in self.stack)

    def handle_decl(self, decl):
        self.doctype = decl

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        cls = attrs.get("class")
        if tag in EXTERNAL or "src" in attrs or "href" in attrs:
            self.problems.append("external or active content: <%s>" % tag)
        if tag == "br":
            self.add_text("\n")
            return
        if tag in VOID:
            return
        self.stack.append((tag, cls))
        if tag == "div" and cls == "char":
            self.sections.append({"heading": None, "tables": 0})
        elif tag == "h2":
            self.h2 = ""
        elif tag == "table":
            in_section = self.inside("div", "char")
            self.tables.append({"section": self.h2, "inSection": in_section, "rows": []})
            if in_section:
                self.sections[-1]["tables"] += 1
        elif tag == "tr":
            self.row = []
        elif tag in ("td", "th"):
            self.cell = {"tag": tag, "class": cls, "text": ""}

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.stack or self.stack[-1][0] != tag:
            self.problems.append("</%s> closes %s" % (tag, self.stack[-1][0] if self.stack else "nothing"))
            return
        self.stack.pop()
        if tag in ("td", "th") and self.cell is not None and self.row is not None:
            self.row.append(self.cell)
            self.cell = None
        elif tag == "tr" and self.row is not None and self.tables:
            self.tables[-1]["rows"].append(self.row)
            self.row = None
        elif tag == "h2" and self.inside("div", "char") and self.sections[-1]["heading"] is None:
            self.sections[-1]["heading"] = self.h2

    def add_text(self, data):
        top = self.stack[-1] if self.stack else (None, None)
        if self.cell is not None:
            self.cell["text"] += data
        elif top[0] in ("title", "h1", "style"):
            self.texts[top[0]] += data
        elif top == ("div", "meta"):
            self.texts["meta"] += data
        elif top[0] == "h2":
            self.h2 += data
        elif data.strip():
            self.problems.append("text outside the page's elements: %r" % data)

    def handle_data(self, data):
        if "\n" in data or "\r" in data:
            self.problems.append("line break in the page: %r" % data)
        self.add_text(data)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        page = f.read()
    reader = CueSheetReader()
    reader.feed(page)
    reader.close()
    if reader.stack:
        reader.problems.append("left open: " + " ".join(t for t, _ in reader.stack))
    result = dict(reader.texts)
    result.update({"doctype": reader.doctype, "problems": reader.problems,
                   "tables": reader.tables, "sections": reader.sections})
    print(json.dumps(result, ensure_ascii=False))


if __name__ == "__main__":
    main()
