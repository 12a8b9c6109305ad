#!/usr/bin/env python3
"""Report template of the disciplines window's menu "Рабочая программа" (folder 12346), as SQL.

    59_discipline_reports.py [--scale N]

  * "Рабочая программа дисциплины": the discipline's name, aims and place, then its modules,
    topics and lessons with their kinds and hours, the sums of each module and of the programme.

The window sets "dis" (the discipline's code, a text in apostrophes); the template declares it
with a sample value. The scale does not change anything here.
"""
import argparse
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from importlib import import_module

payments = import_module("58_payment_reports")
el, memo, row, band, template, q, WIDTH = (payments.el, payments.memo, payments.row, payments.band,
                                          payments.template, payments.q, payments.WIDTH)

FOLDER = 12346
VARIABLES = [("dis", "'230100.ГСЭ.В.07'")]
HOURS = ("fkNumeric", "# ##0.##")


def work_programme():
    dis_sql = "select d.CODE, d.NAME, d.TARGETS, d.PLACE from DISCIPLINE d where d.CODE = :D"
    lessons_sql = ("select m.N MN, m.SEMESTER, m.TITLE MTITLE, s.N SN, s.TITLE STITLE, l.N, lf.NAME LF, l.TITLE, l.H\n"
                   "from MODULE m\n"
                   "  join SUBJECT s on s.PLAN_CODE = m.PLAN_CODE and s.DIS_CODE = m.DIS_CODE and s.MODULE_N = m.N\n"
                   "  join LESSON l on l.PLAN_CODE = s.PLAN_CODE and l.DIS_CODE = s.DIS_CODE and l.MODULE_N = s.MODULE_N\n"
                   "   and l.SUBJECT_N = s.N\n"
                   "  join DIC$LESSON_FORM lf on lf.ID = l.LF\n"
                   "where m.DIS_CODE = :D and m.PLAN_CODE = (select min(r.PLAN_CODE) from RPD r where r.DIS = :D)\n"
                   "order by m.N, s.N, l.N")
    head = [(40, "№", {}), (160, "Вид занятия", {}), (448, "Занятие", {}), (70, "Часов", {})]
    cells = [(40, '[Lessons."N"]', {"HAlign": "haCenter"}), (160, '[Lessons."LF"]', {}),
             (448, '[Lessons."TITLE"]', {}), (70, '[Lessons."H"]', {"HAlign": "haRight", "fmt": HOURS})]

    def sums(prefix, label):
        return [memo(prefix + "Label", 0, 0, 648, 22, label, HAlign="haRight", Font__Bold=True),
                memo(prefix + "H", 648, 0, 70, 22, '[SUM(<Lessons."H">, MasterData1)]', HAlign="haRight",
                     Font__Bold=True, fmt=HOURS)]

    bands = [
        band("TfrxReportTitle", "ReportTitle1", 0, 110, [
            memo("Title", 0, 0, WIDTH, 30, "Рабочая программа дисциплины", Font__Bold=True, Font__Size=14,
                 HAlign="haCenter"),
            memo("Name", 0, 34, WIDTH, 22, '[Dis."NAME"] ([Dis."CODE"])', Font__Bold=True, HAlign="haCenter"),
            memo("Targets", 0, 60, WIDTH, 22, 'Цели: [Dis."TARGETS"]', WordWrap=True, StretchMode="smActualHeight"),
            memo("Place", 0, 84, WIDTH, 22, 'Место в структуре: [Dis."PLACE"]', WordWrap=True,
                 StretchMode="smActualHeight"),
        ]),
        band("TfrxMasterData", "MasterDis", 120, 0, [], DataSet="Dis"),
        band("TfrxHeader", "Header1", 140, 24, row("Head", 24, head, frame=True, Font__Bold=True, HAlign="haCenter"),
             ReprintOnNewPage=True),
        band("TfrxGroupHeader", "GroupHeader1", 180, 22, [
            memo("Module", 0, 0, WIDTH, 22, 'Модуль [Lessons."MN"] (семестр [Lessons."SEMESTER"]): [Lessons."MTITLE"]',
                 Font__Bold=True, frame=True)], Condition='<Lessons."MN">', KeepTogether=True),
        band("TfrxGroupHeader", "GroupHeader2", 210, 22, [
            memo("Topic", 0, 0, WIDTH, 22, 'Тема [Lessons."SN"]. [Lessons."STITLE"]', Font__Italic=True, frame=True)],
             Condition='<Lessons."MN">*1000+<Lessons."SN">'),
        band("TfrxMasterData", "MasterData1", 250, 20, row("Cell", 20, cells, frame=True), DataSet="Lessons"),
        band("TfrxGroupFooter", "GroupFooter2", 280, 0, []),
        band("TfrxGroupFooter", "GroupFooter1", 290, 22, sums("Module", "Итого по модулю:")),
        band("TfrxReportSummary", "ReportSummary1", 330, 26, sums("All", "Всего по программе:")),
    ]
    params = [el("Param", Name="D", Expression="<dis>")]
    datasets = el("TfrxFIBQuery", params, Name="Dis", SQL=dis_sql) + el("TfrxFIBQuery", params, Name="Lessons",
                                                                        SQL=lessons_sql)
    return template("Рабочая программа дисциплины", VARIABLES, datasets, bands)


TEMPLATES = [(FOLDER, "Рабочая программа дисциплины",
              "Рабочая программа: цели, место, модули, темы и занятия с часами", work_programme)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, default=1)
    ap.parse_args()
    out = ["/* ---- Report template of the disciplines window (folder 12346) ---- */"]
    for folder, name, description, make in TEMPLATES:
        xml = make()
        assert len(xml.encode("utf-8")) < 30000, name
        out.append("insert into IBE$REPORTS (IBE$REPORT_PARENT_ID, IBE$REPORT_NAME, IBE$REPORT_SOURCE, "
                   "IBE$REPORT_DESCRIPTION)\n"
                   f"  values ({folder}, {q(name)}, {q(xml)}, {q(description)});")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
