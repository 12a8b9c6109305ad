#!/usr/bin/env python3
"""The credentials handouts of network accounts, written as SQL to stdout.

    57_account_handouts.py [--scale N]

Two catalogue reports with fixed ids, printed when an account is created or gets a new
password: 42 for a student (folder 26, "Студент"), 425 for a member of staff (folder 14,
"Персональные"); chosen in those menus they are made by the account command, with a new
password. The window sets the report variables "user_name" and "password" (texts in single
quotes); the templates declare both with sample values of their own, which only the designer's
preview shows. The scale does not change anything here.
"""
import argparse
import sys
from xml.sax.saxutils import quoteattr

WIDTH = 718  # A4 portrait with 10 mm margins, in report units (96 per inch)


def el(tag, children=(), **kw):
    a = " ".join(f"{k.replace('__', '.')}={quoteattr(str(v) if not isinstance(v, bool) else ('true' if v else 'false'))}"
                 for k, v in kw.items())
    head = f"<{tag} {a}" if a else f"<{tag}"
    if not children:
        return head + "/>"
    return head + ">" + "".join(children) + f"</{tag}>"


def memo(name, left, top, width, height, text, **kw):
    return el("TfrxMemoView", Name=name, Left=left, Top=top, Width=width, Height=height, Text=text,
              VAlign="vaCenter", **kw)


def handout(title, who, sample_login):
    mono = dict(Font__Name="Courier New", Font__Size=16, Font__Bold=True)
    boxed = dict(Frame__Left=True, Frame__Top=True, Frame__Right=True, Frame__Bottom=True)
    body = [
        memo("Title", 0, 0, WIDTH, 34, title, Font__Bold=True, Font__Size=16, HAlign="haCenter"),
        memo("Who", 0, 38, WIDTH, 24, who, HAlign="haCenter"),
        memo("LoginLabel", 120, 90, 160, 36, "Логин:", Font__Size=14, HAlign="haRight"),
        memo("Login", 290, 90, 300, 36, "[user_name]", **mono, **boxed),
        memo("PasswordLabel", 120, 134, 160, 36, "Пароль:", Font__Size=14, HAlign="haRight"),
        memo("Password", 290, 134, 300, 36, "[password]", **mono, **boxed),
        memo("Note", 0, 190, WIDTH, 60,
             "Пароль известен только вам: никому его не сообщайте и не оставляйте эту памятку "
             "на виду. Забытый пароль заменяет новым отдел, выдавший памятку.",
             WordWrap=True, Font__Size=10),
        memo("Printed", 0, 256, WIDTH, 20, "Выдано [Date]", HAlign="haRight", Font__Size=9,
             DisplayFormat__Kind="fkDateTime", DisplayFormat__FormatStr="dd.mm.yyyy"),
    ]
    page = el("TfrxReportPage", [el("TfrxReportTitle", body, Name="ReportTitle1", Top=0, Width=WIDTH, Height=290)],
              Name="Page1")
    variables = el("Variables", [
        el("Variable", Name="user_name", Value=f"'{sample_login}'"),
        el("Variable", Name="password", Value="'******'"),
    ])
    return '<?xml version="1.0" encoding="UTF-8"?>' + el("TfrxReport", [variables, page], Name="frxReport1", Version=1,
                                                           ReportTitle=title)


HANDOUTS = [
    (42, 26, "Учетная запись студента", "Учетная запись в сети института", "студента", "st_12345"),
    (425, 14, "Учетная запись сотрудника", "Учетная запись в сети института", "сотрудника", "ivanov_ii"),
]


def q(text):
    return "'" + text.replace("'", "''") + "'"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, default=1)
    ap.parse_args()
    out = ["/* ---- Credentials handouts of network accounts (reports 42 and 425) ---- */"]
    for rid, folder, name, title, who, sample in HANDOUTS:
        xml = handout(title, "для " + who, sample)
        assert len(xml) < 6000, name  # one literal
        out.append("insert into IBE$REPORTS (IBE$REPORT_ID, IBE$REPORT_PARENT_ID, IBE$REPORT_NAME, IBE$REPORT_SOURCE, "
                   "IBE$REPORT_DESCRIPTION)\n"
                   f"  values ({rid}, {folder}, {q(name)}, {q(xml)}, {q('Логин и пароль новой учетной записи')});")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
