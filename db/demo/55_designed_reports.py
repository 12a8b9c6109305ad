#!/usr/bin/env python3
"""Report templates made in the report designer, written as SQL to stdout.

    55_designed_reports.py [--scale N]

Each file designed/<name>.fr3 beside this script becomes a report of folder 5 ("Общие
отчеты" of the main window) named after the file. A statement may carry a text literal of
at most 32 KB, so a long template is written in pieces appended with "||". The scale does
not change anything here.
"""
import argparse
import pathlib
import sys

FOLDER = 5
PIECE = 6000  # characters per literal: at most 24 KB of UTF-8


def q(text):
    return "null" if text is None else "'" + text.replace("'", "''") + "'"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, default=1)
    ap.parse_args()
    here = pathlib.Path(__file__).resolve().parent
    out = ["/* ---- Report templates made in the designer (folder 5) ---- */"]
    for path in sorted((here / "designed").glob("*.fr3")):
        name = path.stem
        xml = path.read_text(encoding="utf-8")
        pieces = [xml[i:i + PIECE] for i in range(0, len(xml), PIECE)]
        out.append("insert into IBE$REPORTS (IBE$REPORT_PARENT_ID, IBE$REPORT_NAME, IBE$REPORT_SOURCE, IBE$REPORT_DESCRIPTION)\n"
                   f"  values ({FOLDER}, {q(name)}, {q(pieces[0])}, {q('Сделан в дизайнере отчетов')});")
        for piece in pieces[1:]:
            out.append(f"update IBE$REPORTS set IBE$REPORT_SOURCE = IBE$REPORT_SOURCE || {q(piece)}\n"
                       f"  where IBE$REPORT_PARENT_ID = {FOLDER} and IBE$REPORT_NAME = {q(name)};")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
