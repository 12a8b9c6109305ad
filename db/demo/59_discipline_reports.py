#!/usr/bin/env python3
"""Report template of the disciplines window's menu "Рабочая программа" (folder 12346), as SQL.

    59_discipline_reports.py [--scale N]

  * "Рабочая программа дисциплины": the work programme whole. The discipline (name, code,
    speciality, department) with its aims, its place in the curriculum and the annotation; the
    competences it forms with the number of its lessons that form each; then the programme of the
    plan: its hours by kind, planned and given by the lessons; its modules, topics and lessons
    with their kinds, hours and competences, the sums of each module and of the programme; and
    the books of the programme by section with their copies and electronic versions; last the
    equipment the discipline's lessons need.

The window sets "dis" (the discipline's code) and "plan" (the plan of the current programme), texts
in apostrophes; with "plan" empty every programme of the discipline is printed, one after the
other. The template declares both with a sample programme of the demo. The scale does not change
anything here.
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
VARIABLES = [("dis", "'230100.СД.Ф.01'"), ("plan", "'ИВТ-О-2026'")]
HOURS = ("fkNumeric", "# ##0.##")
BOLD = dict(Font__Bold=True)
HEAD = dict(frame=True, Font__Bold=True, HAlign="haCenter", WordWrap=True)
# Cells of a table row: as tall as the tallest cell of the row.
CELL = dict(frame=True, StretchMode="smMaxHeight")
WRAP = dict(CELL, WordWrap=True)

DISCIPLINE_SQL = """select d.CODE, d.NAME, d.TARGETS, d.PLACE, d.ANNOTATION,
  s.SPEC_NAME || ' (' || d.SPEC_ID || ')' SPEC, u.NAME CHAIR
from DISCIPLINE d
  left join DIC$SPEC s on s.SPEC_ID = d.SPEC_ID
  left join UNIT u on u.ID = d.CHAIR
where d.CODE = :D"""

COMPETENCES_SQL = """select c.CODE, c.TEXT,
  (select count(*) from LESSON_COMP lc
    where lc.DIS_CODE = dc.DIS_CODE and lc.COMPETENCE_CODE = dc.COMPETENCE_CODE) LESSONS
from DIS_COMP dc
  join COMPETENCE c on c.CODE = dc.COMPETENCE_CODE and c.SPEC_ID = dc.SPEC_ID
where dc.DIS_CODE = :D
order by c.CLASS, c.ORD"""

PROGRAMMES_SQL = """select r.PLAN_CODE, r.DIS, h.*, p.*
from RPD r
  left join GET_HDIS(r.PLAN_CODE, r.DIS, null, null) h on 1=1
  left join GET_PDIS(r.PLAN_CODE, r.DIS) p on 1=1
where r.DIS = :D and (cast(:P as varchar(30)) = '' or r.PLAN_CODE = :P)
order by r.PLAN_CODE"""

# Modules without topics and topics without lessons are listed too (with an empty lesson row).
LESSONS_SQL = """select m.N MN, m.SEMESTER, m.TITLE MTITLE, s.N SN, s.TITLE STITLE,
  iif(s.N is null, '', m.N || '.' || s.N) SNUM,
  iif(l.N is null, '', m.N || '.' || s.N || '.' || l.N) LNUM,
  l.TITLE, lf.NAME LF, l.H,
  (select list(lc.COMPETENCE_CODE, ', ') from LESSON_COMP lc
    where lc.PLAN_CODE = l.PLAN_CODE and lc.DIS_CODE = l.DIS_CODE and lc.MODULE_N = l.MODULE_N
      and lc.SUBJECT_N = l.SUBJECT_N and lc.LESSON_N = l.N) COMPS
from MODULE m
  left join SUBJECT s on s.PLAN_CODE = m.PLAN_CODE and s.DIS_CODE = m.DIS_CODE and s.MODULE_N = m.N
  left join LESSON l on l.PLAN_CODE = s.PLAN_CODE and l.DIS_CODE = s.DIS_CODE and l.MODULE_N = s.MODULE_N
    and l.SUBJECT_N = s.N
  left join DIC$LESSON_FORM lf on lf.ID = l.LF
where m.DIS_CODE = :D and m.PLAN_CODE = :P
order by m.N, s.N, l.N"""

BOOKS_SQL = """select b.CLASS_ID, c.NAME CLASS_NAME, b.ORD, k.FULLNAME, k.ITEMS,
  iif(k.EC = 1, 'есть', 'нет') EC
from DPB b
  join BOOK k on k.ID = b.BOOK_ID
  left join DIC$BOOKCLASS c on c.ID = b.CLASS_ID
where b.DIS_CODE = :D and b.PLAN_CODE = :P
order by b.CLASS_ID, b.ORD, k.FULLNAME"""

EQUIPMENT_SQL = """select c.NAME, lf.NAME LF
from DIS_CLASSTMC e
  join CLASSTMC c on c.ID = e.CLASSTMC_ID
  left join DIC$LESSON_FORM lf on lf.ID = e.LF
where e.DIS_CODE = :D
order by e.LF, c.NAME"""

KINDS = ["Лекции", "Лаб. работы", "Пр. занятия", "Семинары", "КСР", "СРС", "Всего"]
FACT = ["H1", "H2", "H3", "H4", "H5", "H0", "H"]
PLAN = ["H11", "H21", "H31", "H41", "H51", "H01", "H6"]


def caption(name, top, text):
    return memo(name, 0, top, WIDTH, 24, text, Font__Bold=True, Font__Size=11)


def text_band(name, top, title, field, **kw):
    """A titled text of the discipline, as tall as the text."""
    return band("TfrxChild", name, top, 48, [
        memo(name + "Title", 0, 4, WIDTH, 20, title, **BOLD),
        memo(name + "Text", 0, 24, WIDTH, 20, f'[Dis."{field}"]', WordWrap=True, StretchMode="smActualHeight"),
    ], CanGrow=True, **kw)


def moved(memos, top):
    """The memos of a row (made at the band's top) moved down to `top`."""
    return [m.replace(' Top="0"', f' Top="{top}"', 1) for m in memos]


def work_programme():
    hours_head = [(158, "Часы", {})] + [(80, k, {}) for k in KINDS]
    planned = [(158, "По учебному плану", {"HAlign": "haLeft"})] + [
        (80, f'[Programmes."{f}"]', {"fmt": HOURS}) for f in PLAN]
    given = [(158, "По программе", {"HAlign": "haLeft"})] + [
        (80, f'[Programmes."{f}"]', {"fmt": HOURS}) for f in FACT]
    lesson_head = [(60, "№", {}), (318, "Модуль, тема, занятие", {}), (130, "Вид занятия", {}), (60, "Часов", {}),
                   (150, "Компетенции", {})]
    lesson_cells = [(60, '[Lessons."LNUM"]', dict(CELL, HAlign="haCenter")),
                    (318, '[Lessons."TITLE"]', WRAP),
                    (130, '[Lessons."LF"]', WRAP),
                    (60, '[Lessons."H"]', dict(CELL, HAlign="haRight", fmt=HOURS)),
                    (150, '[Lessons."COMPS"]', WRAP)]
    book_head = [(40, "№", {}), (458, "Описание", {}), (100, "Экземпляров", {}), (120, "Электронная версия", {})]
    book_cells = [(40, '[Books."ORD"]', dict(CELL, HAlign="haCenter")), (458, '[Books."FULLNAME"]', WRAP),
                  (100, '[Books."ITEMS"]', dict(CELL, HAlign="haCenter")),
                  (120, '[Books."EC"]', dict(CELL, HAlign="haCenter"))]

    def sums(prefix, label):
        return [memo(prefix + "Label", 0, 0, 508, 22, label, frame=True, HAlign="haRight", **BOLD),
                memo(prefix + "H", 508, 0, 60, 22, '[SUM(<Lessons."H">, MasterLessons)]', frame=True,
                     HAlign="haRight", fmt=HOURS, **BOLD),
                memo(prefix + "Rest", 568, 0, 150, 22, "", frame=True)]

    bands = [
        band("TfrxReportTitle", "ReportTitle1", 0, 34, [
            memo("Title", 0, 0, WIDTH, 30, "Рабочая программа дисциплины", Font__Bold=True, Font__Size=14,
                 HAlign="haCenter")]),
        # The discipline and its texts.
        band("TfrxMasterData", "MasterDis", 40, 74, [
            memo("Name", 0, 0, WIDTH, 24, '«[Dis."NAME"]»', Font__Bold=True, Font__Size=13, HAlign="haCenter",
                 WordWrap=True, StretchMode="smActualHeight"),
            memo("Code", 0, 28, WIDTH, 20, 'Код дисциплины: [Dis."CODE"]. Специальность: [Dis."SPEC"]',
                 WordWrap=True),
            memo("Chair", 0, 50, WIDTH, 20, 'Подразделение: [Dis."CHAIR"]', WordWrap=True),
        ], DataSet="Dis", PrintIfDetailEmpty=True, Child="ChildTargets", CanGrow=True),
        text_band("ChildTargets", 120, "1. Цели освоения дисциплины", "TARGETS", Child="ChildPlace"),
        text_band("ChildPlace", 170, "2. Место дисциплины в структуре образовательной программы", "PLACE",
                  Child="ChildAnnotation"),
        text_band("ChildAnnotation", 220, "3. Аннотация", "ANNOTATION"),
        # Competences of the discipline.
        band("TfrxHeader", "HeaderCompetences", 280, 56, [
            caption("CompetencesTitle", 4, "4. Компетенции, формируемые дисциплиной"),
            *[memo(f"CompHead{i}", left, 32, w, 24, t, **HEAD)
              for i, (left, w, t) in enumerate([(0, 90, "Код"), (90, 528, "Содержание компетенции"),
                                                (618, 100, "Занятий")], 1)]]),
        band("TfrxDetailData", "DetailCompetences", 340, 20, [
            memo("CompCode", 0, 0, 90, 20, '[Competences."CODE"]', **CELL),
            memo("CompText", 90, 0, 528, 20, '[Competences."TEXT"]', **WRAP),
            memo("CompLessons", 618, 0, 100, 20, '[Competences."LESSONS"]', HAlign="haCenter", **CELL),
        ], DataSet="Competences", CanGrow=True),
        # Programmes of the discipline: one per plan (the chosen one).
        band("TfrxDetailData", "DetailProgrammes", 380, 120, [
            caption("ProgrammeTitle", 10, '5. Программа по учебному плану [Programmes."PLAN_CODE"]'),
            *moved(row("HoursHead", 32, hours_head, **HEAD), 34),
            *moved(row("Planned", 22, planned, frame=True, HAlign="haRight"), 66),
            *moved(row("Given", 22, given, frame=True, HAlign="haRight"), 88),
        ], DataSet="Programmes", PrintIfDetailEmpty=True, KeepTogether=True),
        band("TfrxHeader", "HeaderLessons", 510, 58, [
            caption("LessonsTitle", 6, "Содержание дисциплины"),
            *moved(row("LessonHead", 24, lesson_head, **HEAD), 34),
        ], ReprintOnNewPage=True),
        band("TfrxGroupHeader", "GroupModule", 580, 22, [
            memo("ModuleN", 0, 0, 60, 22, '[Lessons."MN"]', HAlign="haCenter", **CELL, **BOLD),
            memo("Module", 60, 0, 658, 22, '[Lessons."MTITLE"] (семестр [Lessons."SEMESTER"])', **WRAP, **BOLD),
        ], Condition='<Lessons."MN">', KeepTogether=True, CanGrow=True),
        band("TfrxGroupHeader", "GroupTopic", 610, 22, [
            memo("TopicN", 0, 0, 60, 22, '[Lessons."SNUM"]', HAlign="haCenter", Font__Italic=True, **CELL),
            memo("Topic", 60, 0, 658, 22, '[Lessons."STITLE"]', Font__Italic=True, **WRAP),
        ], Condition='<Lessons."MN">*1000+<Lessons."SN">', CanGrow=True),
        band("TfrxSubdetailData", "MasterLessons", 640, 20, row("Lesson", 20, lesson_cells), DataSet="Lessons",
             CanGrow=True),
        band("TfrxGroupFooter", "FooterTopic", 670, 0, []),
        band("TfrxGroupFooter", "FooterModule", 680, 22, sums("Module", 'Итого по модулю [Lessons."MN"]:')),
        band("TfrxFooter", "FooterLessons", 710, 22, sums("Programme", "Всего по программе:")),
        # Books of the programme by section.
        band("TfrxHeader", "HeaderBooks", 750, 72, [
            caption("BooksTitle", 14, "Учебно-методическое и информационное обеспечение дисциплины"),
            *moved(row("BookHead", 28, book_head, **HEAD), 44),
        ]),
        band("TfrxGroupHeader", "GroupBookClass", 830, 22, [
            memo("BookClass", 0, 0, WIDTH, 22, '[Books."CLASS_NAME"]', frame=True, **BOLD)],
             Condition='<Books."CLASS_ID">', KeepTogether=True),
        band("TfrxSubdetailData", "DetailBooks", 860, 20, row("Book", 20, book_cells), DataSet="Books",
             CanGrow=True),
        # Equipment of the discipline.
        band("TfrxHeader", "HeaderEquipment", 890, 62, [
            caption("EquipmentTitle", 10, "6. Материально-техническое обеспечение дисциплины"),
            *moved(row("EquipmentHead", 24, [(478, "Оборудование", {}), (240, "Вид занятия", {})], **HEAD), 38),
        ]),
        band("TfrxDetailData", "DetailEquipment", 960, 20, row("Equipment", 20, [
            (478, '[Equipment."NAME"]', WRAP), (240, '[Equipment."LF"]', WRAP)]), DataSet="Equipment", CanGrow=True),
        band("TfrxPageFooter", "PageFooter1", 1000, 22, [
            memo("PageNo", 0, 2, WIDTH, 18, "Страница [Page#] из [TotalPages#]", HAlign="haRight", Font__Size=8)]),
    ]
    d = el("Param", Name="D", Expression="<dis>")
    datasets = (el("TfrxFIBQuery", [d], Name="Dis", SQL=DISCIPLINE_SQL)
                + el("TfrxFIBQuery", [d], Name="Competences", SQL=COMPETENCES_SQL)
                + el("TfrxFIBQuery", [d, el("Param", Name="P", Expression="<plan>")], Name="Programmes",
                     SQL=PROGRAMMES_SQL)
                + el("TfrxFIBQuery", [d, el("Param", Name="P", Expression='<Programmes."PLAN_CODE">')],
                     Name="Lessons", SQL=LESSONS_SQL)
                + el("TfrxFIBQuery", [d, el("Param", Name="P", Expression='<Programmes."PLAN_CODE">')],
                     Name="Books", SQL=BOOKS_SQL)
                + el("TfrxFIBQuery", [d], Name="Equipment", SQL=EQUIPMENT_SQL))
    return template("Рабочая программа дисциплины", VARIABLES, datasets, bands)


TEMPLATES = [(FOLDER, "Рабочая программа дисциплины",
              "Рабочая программа: цели, место, аннотация, компетенции, модули, темы и занятия с часами, "
              "литература, оборудование", work_programme)]


def blob_literal(text, chunk=8000):
    """The text as a blob expression: a text literal holds at most 16383 characters (UTF8), so a
    longer one is joined from pieces as a text blob."""
    parts = [text[i:i + chunk] for i in range(0, len(text), chunk)] or [""]
    if len(parts) == 1:
        return q(parts[0])
    return "cast(" + q(parts[0]) + " as blob sub_type text character set UTF8)\n    || " + \
        "\n    || ".join(q(p) for p in parts[1:])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, default=1)
    ap.parse_args()
    out = ["/* ---- Report template of the disciplines window (folder 12346) ---- */"]
    for folder, name, description, make in TEMPLATES:
        out.append("insert into IBE$REPORTS (IBE$REPORT_PARENT_ID, IBE$REPORT_NAME, IBE$REPORT_SOURCE, "
                   "IBE$REPORT_DESCRIPTION)\n"
                   f"  values ({folder}, {q(name)}, {blob_literal(make())}, {q(description)});")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
