#!/usr/bin/env python3
"""The marks sheet printed from the student window's page "Ведомости", written as SQL to stdout.

    57_sheet_reports.py [--scale N]

Folder 1 ("Группа"): "Ведомость" - the sheet of the current row with its header (discipline,
lesson form, teacher, semester and group), its number as a barcode, and a line per student with
the student's combined barcode (sheet × 100000000 + student, Code 128), which the scanner types
into the barcode field to mark the student.

The window sets, besides "Группа" and "Дата" of the folder, "Ведомость" (the sheet's ID),
"Группа_по_ведомости" (its audience, a text), "Семестр" and "Студент" (numbers), from the page
"Ведомости" only. The samples name no sheet; chosen from another page, or in the payments window,
the template is refused with a word on where to print it. The scale does not change anything here.
"""
import argparse
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from importlib import import_module

from report_variables import GROUP_FOLDER, GROUP_VARIABLES

payments = import_module("58_payment_reports")
el, memo, row, band, template, q, WIDTH = (payments.el, payments.memo, payments.row, payments.band, payments.template,
                                           payments.q, payments.WIDTH)

SHEET_VARIABLES = GROUP_VARIABLES + [("Ведомость", "0"), ("Группа_по_ведомости", "''"), ("Семестр", "0"),
                                     ("Студент", "0")]
CODE_BASE = 100000000


def barcode(name, left, top, width, height, dataset, field, zoom=1.5):
    return el("TfrxBarcodeView", Name=name, Left=left, Top=top, Width=width, Height=height, BarType="bcCode128",
              DataSet=dataset, DataField=field, Zoom=zoom, ShowText=True, AutoSize=True, Font__Size=8)


def marks_sheet():
    sheet_sql = ("select sh.ID, sh.S, sh.AUDIENCE, sh.YEAR_, d.NAME DIS_NAME, lf.NAME LF_NAME,\n"
                 "  trim(p.F || ' ' || coalesce(p.I, '') || ' ' || coalesce(p.O, '')) PREP,\n"
                 "  iif(sh.LESSON_FORM = -8, 'ЗАЧЕТНАЯ ВЕДОМОСТЬ', 'ЭКЗАМЕНАЦИОННАЯ ВЕДОМОСТЬ') TITLE,\n"
                 "  sh.YEAR_ || '/' || (sh.YEAR_ + 1) STUDY_YEAR,\n"
                 "  iif(sh.DATE_ is null, '', lpad(extract(day from sh.DATE_), 2, '0') || '.' || "
                 "lpad(extract(month from sh.DATE_), 2, '0') || '.' || extract(year from sh.DATE_)) DATE_TEXT\n"
                 "from SHEET sh\njoin DISCIPLINE d on d.CODE = sh.DIS_CODE\n"
                 "join DIC$LESSON_FORM lf on lf.ID = sh.LESSON_FORM\nleft join PERSON p on p.ID = sh.PERSON_ID\n"
                 "where sh.ID = :V")
    marks_sql = ("select trim(s.F || ' ' || coalesce(s.I, '') || ' ' || coalesce(s.O, '')) FIO, s.RECORD_BOOK,\n"
                 "  (select NAME from DIC$MARK where ID = sm.MARK) MARK_NAME,\n"
                 f"  cast(sm.SHEET_ID as bigint) * {CODE_BASE} + sm.STUDENT_ID CODE\n"
                 "from SM sm\njoin STUDENT s on s.ID = sm.STUDENT_ID\nwhere sm.SHEET_ID = :V\n"
                 "order by s.F, s.I, s.O, s.ID")
    line = lambda n, top, text, **kw: memo(n, 0, top, 470, 22, text, **kw)
    # The student's code (11 to 18 digits) takes at most 160 units at zoom 1.2, quiet zones included.
    head = [(36, "№", {}), (230, "Фамилия, имя, отчество", {}), (80, "Зачетная книжка", {}),
            (120, "Оценка", {}), (70, "Подпись", {}), (172, "Штрих-код", {})]
    cells = [(36, "[Line#]", {"HAlign": "haCenter"}), (230, '[Marks."FIO"]', {}),
             (80, '[Marks."RECORD_BOOK"]', {"HAlign": "haCenter"}), (120, '[Marks."MARK_NAME"]', {"HAlign": "haCenter"}),
             (70, "", {}), (172, "", {})]
    bands = [
        band("TfrxMasterData", "MasterSheet", 0, 200, [
            memo("Institution", 0, 0, WIDTH, 24, "Калморский государственный университет", Font__Bold=True,
                 Font__Size=12, HAlign="haCenter"),
            memo("Title", 0, 28, 470, 28, '[Sheet."TITLE"] № [Sheet."ID"]', Font__Bold=True, Font__Size=13),
            line("Discipline", 60, 'Дисциплина: [Sheet."DIS_NAME"]', WordWrap=True),
            line("LessonForm", 84, 'Вид занятия: [Sheet."LF_NAME"]'),
            line("Teacher", 108, 'Преподаватель: [Sheet."PREP"]'),
            line("Semester", 132, 'Семестр: [Sheet."S"], [Sheet."STUDY_YEAR"] учебный год'),
            line("Group", 156, 'Группа: [Sheet."AUDIENCE"]   Дата: [Sheet."DATE_TEXT"]'),
            barcode("SheetCode", 490, 40, 220, 70, "Sheet", "ID"),
        ], DataSet="Sheet"),
        band("TfrxHeader", "Header1", 220, 34, row("Head", 34, head, frame=True, Font__Bold=True, HAlign="haCenter",
                                                  WordWrap=True), ReprintOnNewPage=True),
        band("TfrxMasterData", "MasterData1", 270, 50,
             row("Cell", 50, cells, frame=True) + [barcode("StudentCode", 542, 4, 160, 42, "Marks", "CODE", zoom=1.2)],
             DataSet="Marks"),
        band("TfrxReportSummary", "ReportSummary1", 340, 70, [
            memo("Total", 0, 6, WIDTH, 22, "Студентов в ведомости: [COUNT(MasterData1)]"),
            memo("Signature", 0, 40, 400, 22, "Подпись преподавателя"),
            memo("SignLine", 420, 40, 298, 22, "____________________", HAlign="haRight")]),
        band("TfrxPageFooter", "PageFooter1", 440, 22, [
            memo("PageNo", 0, 2, WIDTH, 18, "Страница [Page#] из [TotalPages#]", HAlign="haRight", Font__Size=8)]),
    ]
    params = [el("Param", Name="V", Expression="<Ведомость>")]
    datasets = "".join(el("TfrxFIBQuery", params, Name=name, SQL=sql)
                       for name, sql in (("Sheet", sheet_sql), ("Marks", marks_sql)))
    return template("Ведомость", SHEET_VARIABLES, datasets, bands)


TEMPLATES = [
    (GROUP_FOLDER, "Ведомость", "Экзаменационная или зачетная ведомость со штрих-кодами ведомости и студентов",
     marks_sheet),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, default=1)
    ap.parse_args()
    out = ["/* ---- The marks sheet of the student window (folder 1) ---- */"]
    for folder, name, description, make in TEMPLATES:
        xml = make()
        assert len(xml) < 16000, name
        out.append("insert into IBE$REPORTS (IBE$REPORT_PARENT_ID, IBE$REPORT_NAME, IBE$REPORT_SOURCE, "
                   f"IBE$REPORT_DESCRIPTION)\n  values ({folder}, {q(name)}, {q(xml)}, {q(description)});")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
