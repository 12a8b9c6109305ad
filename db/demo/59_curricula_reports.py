#!/usr/bin/env python3
"""Report templates of the curricula and teaching-load windows' menus, written as SQL to stdout.

    59_curricula_reports.py [--scale N]

  * folder 28 ("Учебный план"): "Учебный план и график" - the plan's calendar by course with the
    weeks of each activity (CALC_COURSE), the groups and students on each course, and the plan's
    hours by cycle, discipline and semester with the sums of each cycle and of the plan;
  * folder 33 ("Кафедра"): "Нагрузка кафедры по преподавателям" - the department's load of the
    year by teacher: each row with its stream, the row's share of the stream's hours (the largest
    hours of the stream's rows of that year with hours, divided among them) and the sums of each
    teacher and of the department.

The curricula window sets "План" (the plan's code, a text in apostrophes); the load window sets
"Кафедра" (the department's ID) and "Год" (the year), integers. The templates declare them with
sample values. The scale does not change anything here.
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

PLAN_FOLDER = 28
PLAN_VARIABLES = [("План", "'ИВТ-О-2026'")]
DEPARTMENT_FOLDER = 33
DEPARTMENT_VARIABLES = [("Кафедра", "101"), ("Год", "2026")]

HOURS = ("fkNumeric", "# ##0.##")
WEEKS = ("fkNumeric", "#")


def plan_schedule():
    calendar = ("select g.COURSE, g.WEEKS, cc.T, cc.E, cc.U, cc.P, cc.D, cc.G, cc.K, cc.V,\n"
                "  (select count(*) from GROUP_PLAN(p.YEAR_) gp join STUDENT_GROUP sg on sg.CODE = gp.GROUP_CODE\n"
                "    join START_YEAR sy on sy.YEAR_NO = sg.START_YEAR and sy.DURATION = sg.DURATION\n"
                "     and sy.SCHOOL_YEAR = g.COURSE where gp.PLAN_CODE = p.CODE) GROUPS,\n"
                "  (select sum(sg.ST_COUNT) from GROUP_PLAN(p.YEAR_) gp join STUDENT_GROUP sg on sg.CODE = gp.GROUP_CODE\n"
                "    join START_YEAR sy on sy.YEAR_NO = sg.START_YEAR and sy.DURATION = sg.DURATION\n"
                "     and sy.SCHOOL_YEAR = g.COURSE where gp.PLAN_CODE = p.CODE) ST_COUNT\n"
                "from GUP g join PLAN_ p on p.CODE = g.PLAN_CODE\n"
                "  left join CALC_COURSE(g.WEEKS) cc on 1 = 1\n"
                "where g.PLAN_CODE = :P order by g.COURSE")
    hours = ("select c.ORD, c.CYRCLE_NAME, d.NAME DIS_NAME, h.S, sum(h.H) H,\n"
             "  sum(iif(h.LESSON_FORM > 0, h.H, 0)) CLASS_H\n"
             "from PDH h join DISCIPLINE d on d.CODE = h.DIS_CODE\n"
             "  join DIC$CYCLE_OF_DISCIPLINE c on c.CYCLE_CODE = d.CYCLE_CODE\n"
             "where h.PLAN_CODE = :P and h.H > 0\n"
             "group by c.ORD, c.CYRCLE_NAME, d.NAME, h.S\n"
             "order by c.ORD, d.NAME, h.S")
    # Every title fits its column whole in bold: no word is broken across lines.
    cal_head = [(40, "Курс", {}), (262, "График", {}), (38, "Т", {}), (38, "Э", {}), (38, "У", {}), (38, "П", {}),
                (38, "Д", {}), (38, "Г", {}), (38, "К", {}), (56, "Всего", {}), (94, "Групп / студ.", {})]
    cal_cells = [(40, '[Calendar."COURSE"]', {"HAlign": "haCenter"}), (262, '[Calendar."WEEKS"]', {"Font__Size": 7})]
    for f in ("T", "E", "U", "P", "D", "G", "K"):
        cal_cells.append((38, f'[Calendar."{f}"]', {"HAlign": "haCenter", "fmt": WEEKS}))
    cal_cells += [(56, '[Calendar."V"]', {"HAlign": "haCenter", "fmt": WEEKS}),
                  (94, '[Calendar."GROUPS"] / [Calendar."ST_COUNT"]', {"HAlign": "haCenter"})]
    hours_head = [(40, "№", {}), (458, "Дисциплина", {}), (80, "Семестр", {}), (70, "Часов", {}),
                  (70, "Аудит.", {})]
    hours_cells = [(40, "[Line#]", {"HAlign": "haCenter"}), (458, '[Hours."DIS_NAME"]', {}),
                   (80, '[Hours."S"]', {"HAlign": "haCenter"}),
                   (70, '[Hours."H"]', {"HAlign": "haRight", "fmt": HOURS}),
                   (70, '[Hours."CLASS_H"]', {"HAlign": "haRight", "fmt": HOURS})]

    def sums(prefix, label):
        return [memo(prefix + "Label", 0, 0, 578, 22, label, HAlign="haRight", Font__Bold=True),
                memo(prefix + "H", 578, 0, 70, 22, '[SUM(<Hours."H">, MasterData2)]', HAlign="haRight",
                     Font__Bold=True, fmt=HOURS),
                memo(prefix + "Class", 648, 0, 70, 22, '[SUM(<Hours."CLASS_H">, MasterData2)]', HAlign="haRight",
                     Font__Bold=True, fmt=HOURS)]

    bands = [
        band("TfrxReportTitle", "ReportTitle1", 0, 64, [
            memo("Title", 0, 0, WIDTH, 30, "Учебный план [План]", Font__Bold=True, Font__Size=14, HAlign="haCenter"),
            memo("Subtitle", 0, 34, WIDTH, 22, "График учебного процесса (недель по видам деятельности)",
                 HAlign="haCenter"),
        ]),
        band("TfrxHeader", "Header1", 90, 24, row("CalHead", 24, cal_head, frame=True, Font__Bold=True,
                                                   HAlign="haCenter")),
        band("TfrxMasterData", "MasterData1", 130, 20, row("Cal", 20, cal_cells, frame=True), DataSet="Calendar"),
        band("TfrxFooter", "Footer1", 170, 40, [
            memo("HoursTitle", 0, 14, WIDTH, 24, "Часы по циклам дисциплин", Font__Bold=True, HAlign="haCenter")]),
        band("TfrxHeader", "Header2", 230, 24, row("HoursHead", 24, hours_head, frame=True, Font__Bold=True,
                                                    HAlign="haCenter"), ReprintOnNewPage=True),
        band("TfrxGroupHeader", "GroupHeader1", 270, 22, [
            memo("Cycle", 0, 0, WIDTH, 22, '[Hours."CYRCLE_NAME"]', Font__Bold=True, frame=True)],
             Condition='<Hours."ORD">', KeepTogether=True),
        band("TfrxMasterData", "MasterData2", 310, 20, row("Hrs", 20, hours_cells, frame=True), DataSet="Hours"),
        band("TfrxGroupFooter", "GroupFooter1", 350, 22, sums("Cycle", "Итого по циклу:")),
        band("TfrxReportSummary", "ReportSummary1", 390, 26, sums("Plan", "Всего по плану:")),
        band("TfrxPageFooter", "PageFooter1", 430, 22, [
            memo("PageNo", 0, 2, WIDTH, 18, "Страница [Page#] из [TotalPages#]", HAlign="haRight", Font__Size=8)]),
    ]
    params = [el("Param", Name="P", Expression="<План>")]
    datasets = el("TfrxFIBQuery", params, Name="Calendar", SQL=calendar) + el("TfrxFIBQuery", params, Name="Hours",
                                                                              SQL=hours)
    return template("Учебный план и график", PLAN_VARIABLES, datasets, bands)


def department_load():
    same_stream = "l2.TAG = l.TAG and l2.YEAR_ = l.YEAR_ and l2.H1 + l2.H2 > 0"
    sql = ("select coalesce(p.FIO, 'не распределено') FIO, d.NAME DIS_NAME, lf.SHORT LESSON, l.AUDIENCE, l.S, l.TAG,\n"
           f"  iif(l.TAG is null, l.H1, (select max(l2.H1) from LOAD l2 where {same_stream})\n"
           f"    / (select count(*) from LOAD l2 where {same_stream})) SH1,\n"
           f"  iif(l.TAG is null, l.H2, (select max(l2.H2) from LOAD l2 where {same_stream})\n"
           f"    / (select count(*) from LOAD l2 where {same_stream})) SH2\n"
           "from LOAD l join DISCIPLINE d on d.CODE = l.DIS_CODE\n"
           "  join DIC$LESSON_FORM lf on lf.ID = l.LESSON_FORM\n"
           "  left join PPS p on p.ID = l.PERSON_ID\n"
           "where l.CHAIR = :K and l.YEAR_ = :Y and l.H1 + l.H2 > 0\n"
           "order by 1, d.NAME, l.LESSON_FORM, l.AUDIENCE")
    # Every title fits its column whole in bold: no word is broken across lines.
    head = [(276, "Дисциплина", {}), (60, "Вид", {}), (148, "Группа", {}), (40, "Сем.", {}), (54, "Поток", {}),
            (70, "1 полуг.", {}), (70, "2 полуг.", {})]
    cells = [(276, '[Load."DIS_NAME"]', {}), (60, '[Load."LESSON"]', {"HAlign": "haCenter"}),
             (148, '[Load."AUDIENCE"]', {}), (40, '[Load."S"]', {"HAlign": "haCenter"}),
             (54, '[Load."TAG"]', {"HAlign": "haCenter"}),
             (70, '[Load."SH1"]', {"HAlign": "haRight", "fmt": HOURS}),
             (70, '[Load."SH2"]', {"HAlign": "haRight", "fmt": HOURS})]

    def sums(prefix, label):
        return [memo(prefix + "Label", 0, 0, 578, 22, label, HAlign="haRight", Font__Bold=True),
                memo(prefix + "H1", 578, 0, 70, 22, '[SUM(<Load."SH1">, MasterData1)]', HAlign="haRight",
                     Font__Bold=True, fmt=HOURS),
                memo(prefix + "H2", 648, 0, 70, 22, '[SUM(<Load."SH2">, MasterData1)]', HAlign="haRight",
                     Font__Bold=True, fmt=HOURS)]

    bands = [
        band("TfrxReportTitle", "ReportTitle1", 0, 64, [
            memo("Title", 0, 0, WIDTH, 30, "Нагрузка кафедры на [Год]/[Год + 1] учебный год", Font__Bold=True,
                 Font__Size=14, HAlign="haCenter"),
            memo("Unit", 0, 34, WIDTH, 22, "[Unit.\"NAME\"]", HAlign="haCenter"),
        ]),
        band("TfrxMasterData", "MasterData0", 70, 0, [], DataSet="Unit"),
        band("TfrxHeader", "Header1", 90, 24, row("Head", 24, head, frame=True, Font__Bold=True, HAlign="haCenter"),
             ReprintOnNewPage=True),
        band("TfrxGroupHeader", "GroupHeader1", 130, 22, [
            memo("Teacher", 0, 0, WIDTH, 22, '[Load."FIO"]', Font__Bold=True, frame=True)],
             Condition='<Load."FIO">', KeepTogether=True),
        band("TfrxMasterData", "MasterData1", 170, 20, row("Cell", 20, cells, frame=True), DataSet="Load"),
        band("TfrxGroupFooter", "GroupFooter1", 210, 22, sums("Teacher", "Итого по преподавателю:")),
        band("TfrxReportSummary", "ReportSummary1", 250, 26, sums("All", "Всего по кафедре:")),
        band("TfrxPageFooter", "PageFooter1", 300, 22, [
            memo("PageNo", 0, 2, WIDTH, 18, "Страница [Page#] из [TotalPages#]", HAlign="haRight", Font__Size=8)]),
    ]
    params = [el("Param", Name="K", Expression="<Кафедра>"), el("Param", Name="Y", Expression="<Год>")]
    datasets = (el("TfrxFIBQuery", [el("Param", Name="K", Expression="<Кафедра>")], Name="Unit",
                   SQL="select NAME from UNIT where ID = :K")
                + el("TfrxFIBQuery", params, Name="Load", SQL=sql))
    return template("Нагрузка кафедры по преподавателям", DEPARTMENT_VARIABLES, datasets, bands)


TEMPLATES = [
    (PLAN_FOLDER, "Учебный план и график", "График учебного процесса по курсам и часы плана по циклам", plan_schedule),
    (DEPARTMENT_FOLDER, "Нагрузка кафедры по преподавателям",
     "Нагрузка кафедры за учебный год по преподавателям с долями потоков и итогами", department_load),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, default=1)
    ap.parse_args()
    out = ["/* ---- Report templates of the curricula (folder 28) and teaching-load (folder 33) windows ---- */"]
    for folder, name, description, make in TEMPLATES:
        xml = make()
        assert len(xml.encode("utf-8")) < 30000, name
        out.append("insert into IBE$REPORTS (IBE$REPORT_PARENT_ID, IBE$REPORT_NAME, IBE$REPORT_SOURCE, "
                   "IBE$REPORT_DESCRIPTION)\n"
                   f"  values ({folder}, {q(name)}, {q(xml)}, {q(description)});")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
