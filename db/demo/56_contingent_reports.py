#!/usr/bin/env python3
"""Report templates of the student window, written as SQL to stdout.

    56_contingent_reports.py [--scale N]

  * folder 1 ("Группа"): "Список группы" - the students of the group (its own and those who study
    in it as their second group) who are studying now, with record book, birthday and funding;
  * folder 26 ("Студент"): "Личная карточка студента" - the student's data with the photo, the
    addresses, the family and the education;
  * report 41 (in folder 26): "Справка в военкомат" - the certificate for the military
    commissariat, printed from the tab "Справки в военкомат".

The window sets "Группа" (the group's code, a text) and "Дата" (its debt date) for folder 1,
"Студент" (the student's ID) for folder 26, and for report 41, by its command or from the menu,
also "Номер справки" (a number) and "Дата справки" (a text) of the certificate chosen on its tab.
Every template declares the variables it reads with sample values, which only the designer's
preview shows. The scale does not change anything here.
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

STUDENT_FOLDER = 26
STUDENT_VARIABLES = [("Студент", "1001")]
CERTIFICATE_ID = 41
CERTIFICATE_VARIABLES = STUDENT_VARIABLES + [("Номер справки", "1"), ("Дата справки", "'12.12.2026'")]
BOXED = dict(Frame__Left=True, Frame__Top=True, Frame__Right=True, Frame__Bottom=True)


def date_text(column):
    return (f"iif({column} is null, '', lpad(extract(day from {column}), 2, '0') || '.' || "
            f"lpad(extract(month from {column}), 2, '0') || '.' || extract(year from {column}))")


def fio(alias):
    return f"trim(coalesce({alias}.F, '') || ' ' || coalesce({alias}.I, '') || ' ' || coalesce({alias}.O, ''))"


def group_list():
    sql = (f"select s.ID, {fio('s')} FIO, s.RECORD_BOOK, {date_text('s.BIRTHDAY')} BIRTH_TEXT,\n"
           "  iif(s.BUGET = 1, 'бюджет', 'договор') FUNDING\n"
           "from STUDENT s\nwhere (s.GROUP_CODE = :G or s.GROUP_CODE2 = :G) and s.INFOCHECK = 1\n"
           "order by s.F, s.I, s.O, s.ID")
    head = [(40, "№", {}), (378, "Фамилия, имя, отчество", {}), (110, "Зачетная книжка", {}),
            (100, "Дата рождения", {}), (90, "Обучение", {})]
    cells = [(40, "[Line#]", {"HAlign": "haCenter"}), (378, '[Students."FIO"]', {}),
             (110, '[Students."RECORD_BOOK"]', {"HAlign": "haCenter"}),
             (100, '[Students."BIRTH_TEXT"]', {"HAlign": "haCenter"}), (90, '[Students."FUNDING"]', {})]
    bands = [
        band("TfrxReportTitle", "ReportTitle1", 0, 70, [
            memo("Title", 0, 0, WIDTH, 30, "Список студентов группы [Группа]", Font__Bold=True, Font__Size=14,
                 HAlign="haCenter"),
            memo("TitleDate", 0, 34, WIDTH, 24, "по состоянию на [Date]", HAlign="haCenter",
                 DisplayFormat__Kind="fkDateTime", DisplayFormat__FormatStr="dd.mm.yyyy"),
        ]),
        band("TfrxHeader", "Header1", 90, 34, row("Head", 34, head, frame=True, Font__Bold=True, HAlign="haCenter",
                                                 WordWrap=True), ReprintOnNewPage=True),
        band("TfrxMasterData", "MasterData1", 140, 20, row("Cell", 20, cells, frame=True), DataSet="Students"),
        band("TfrxReportSummary", "ReportSummary1", 180, 30, [
            memo("Total", 0, 4, WIDTH, 24, "Всего студентов: [COUNT(MasterData1)]", Font__Bold=True)]),
        band("TfrxPageFooter", "PageFooter1", 300, 22, [
            memo("PageNo", 0, 2, WIDTH, 18, "Страница [Page#] из [TotalPages#]", HAlign="haRight", Font__Size=8)]),
    ]
    dataset = el("TfrxFIBQuery", [el("Param", Name="G", Expression="<Группа>")], Name="Students", SQL=sql)
    return template("Список группы", GROUP_VARIABLES, dataset, bands)


def student_card():
    student_sql = (f"select s.ID, s.F, s.I, s.O, s.PHOTO, s.GROUP_CODE, s.GROUP_CODE2, s.RECORD_BOOK, s.BIRTH_PLACE,\n"
                   f"  {date_text('s.BIRTHDAY')} BIRTH_TEXT, s.PASSPORT_NUMBER, s.PASSPORT_GRAND,\n"
                   f"  {date_text('s.PASSPORT_DATE')} PASSPORT_TEXT, s.INN, s.PENS_ID, s.PHONE_CELL,\n"
                   "  cast(s.REG_ADRESS as varchar(400)) REG_TEXT, cast(s.REEL_ADRESS as varchar(400)) REEL_TEXT,\n"
                   "  (select NAME from OK$IN where FASET = 1 and VAL = s.OK$IN_01) SEX,\n"
                   "  (select NAME from OK$IN where FASET = 2 and VAL = s.OK$IN_02) CITIZEN,\n"
                   "  (select NAME from OK$IN where FASET = 16 and VAL = s.OK$IN_16) MILITARY,\n"
                   "  (select sp.SPEC_NAME from STUDENT_GROUP g join DIC$SPEC sp on sp.SHORT_NAME = g.SPEC\n"
                   "    where g.CODE = s.GROUP_CODE) SPEC_NAME,\n"
                   "  iif(s.BUGET = 1, 'за счет бюджета', 'по договору') FUNDING\n"
                   "from STUDENT s\nwhere s.ID = :S")
    education_sql = ("select e.VUZ_NAME, e.EXIT_YEAR,\n"
                     "  trim(coalesce(e.DOC_NAME, '') || ' ' || coalesce(e.DOC_SER, '') || ' ' || "
                     "coalesce(cast(e.DOC_NUMBER as varchar(20)), '')) DOC\n"
                     "from EDUCATION e\nwhere e.PERSON_ID = :S\norder by e.EXIT_YEAR desc")
    family_sql = ("select (select NAME from OK$IN where FASET = 11 and VAL = f.OK$IN_11) KIN,\n"
                  f"  {fio('f')} FIO, f.BIRTH_YEAR\n"
                  "from FAMILY f\nwhere f.HUMAN_ID = :S\norder by f.BIRTH_YEAR")

    def section(name, top, title, heads, cells, dataset, height=20):
        head = band("TfrxHeader", f"Header{name}", top, 44, [
            memo(f"{name}Title", 0, 0, WIDTH, 22, title, Font__Bold=True, Font__Size=11)] +
            [m.replace(' Top="0"', ' Top="22"', 1) for m in row(f"{name}Head", 22, heads, frame=True,
                                                                  Font__Bold=True, HAlign="haCenter")])
        data = band("TfrxMasterData", f"Master{name}", top + 50, height, row(f"{name}Cell", height, cells, frame=True),
                    DataSet=dataset)
        return [head, data]

    line = lambda n, top, text, **kw: memo(n, 0, top, 590, 22, text, **kw)
    bands = [
        band("TfrxReportTitle", "ReportTitle1", 0, 40, [
            memo("Title", 0, 0, WIDTH, 30, "Личная карточка студента", Font__Bold=True, Font__Size=14,
                 HAlign="haCenter")]),
        band("TfrxMasterData", "MasterStudent", 50, 290, [
            el("TfrxPictureView", Name="Photo", Left=598, Top=0, Width=120, Height=160, DataSet="Student",
               DataField="PHOTO", Stretched=True, KeepAspectRatio=True, Center=True, **BOXED),
            memo("Name", 0, 0, 590, 26, '[Student."F"] [Student."I"] [Student."O"]', Font__Bold=True, Font__Size=13),
            line("Group", 30, 'Группа: [Student."GROUP_CODE"]   Зачетная книжка № [Student."RECORD_BOOK"]'),
            line("Spec", 54, 'Специальность: [Student."SPEC_NAME"], обучение [Student."FUNDING"]', WordWrap=True),
            line("Birth", 78, 'Дата рождения: [Student."BIRTH_TEXT"], [Student."BIRTH_PLACE"]'),
            line("Sex", 102, 'Пол: [Student."SEX"]   Гражданство: [Student."CITIZEN"]'),
            line("Passport", 126, 'Паспорт: [Student."PASSPORT_NUMBER"], выдан [Student."PASSPORT_TEXT"]'),
            line("Grand", 150, '[Student."PASSPORT_GRAND"]', WordWrap=True),
            memo("Numbers", 0, 174, WIDTH, 22, 'ИНН: [Student."INN"]   СНИЛС: [Student."PENS_ID"]   '
                 'Телефон: [Student."PHONE_CELL"]'),
            memo("Military", 0, 198, WIDTH, 22, 'Воинский учет: [Student."MILITARY"]'),
            memo("Reg", 0, 222, WIDTH, 30, 'Адрес регистрации: [Student."REG_TEXT"]', WordWrap=True),
            memo("Reel", 0, 254, WIDTH, 30, 'Адрес проживания: [Student."REEL_TEXT"]', WordWrap=True),
        ], DataSet="Student"),
    ]
    bands += section("Fam", 350, "Состав семьи",
                     [(200, "Степень родства", {}), (418, "Фамилия, имя, отчество", {}), (100, "Год рождения", {})],
                     [(200, '[Fam."KIN"]', {}), (418, '[Fam."FIO"]', {}),
                      (100, '[Fam."BIRTH_YEAR"]', {"HAlign": "haCenter"})], "Fam")
    bands += section("Edu", 440, "Образование",
                     [(330, "Учебное заведение", {}), (60, "Год", {}), (328, "Документ", {})],
                     [(330, '[Edu."VUZ_NAME"]', {"WordWrap": True}), (60, '[Edu."EXIT_YEAR"]', {"HAlign": "haCenter"}),
                      (328, '[Edu."DOC"]', {"WordWrap": True})], "Edu", height=34)
    params = [el("Param", Name="S", Expression="<Студент>")]
    datasets = "".join(el("TfrxFIBQuery", params, Name=name, SQL=sql) for name, sql in
                       (("Student", student_sql), ("Fam", family_sql), ("Edu", education_sql)))
    return template("Личная карточка студента", STUDENT_VARIABLES, datasets, bands)


def certificate():
    # The student's sex: the card's, else told by the patronymic (…вна, …кызы are a woman's).
    sql = (f"select s.ID, {fio('s')} FIO, {date_text('s.BIRTHDAY')} BIRTH_TEXT, s.GROUP_CODE,\n"
           "  coalesce(s.OK$IN_01, iif(lower(s.O) similar to '%(вна|кызы|гызы)', 2, 1)) SEX_CODE,\n"
           "  (select sy.SCHOOL_YEAR from START_YEAR sy where sy.YEAR_NO = g.START_YEAR and sy.DURATION = g.DURATION) "
           "COURSE,\n"
           "  (select lower(f.NAME) from DIC$FORM f where f.ID = g.FORM) FORM_NAME,\n"
           "  sp.SPEC_NAME, sp.OKSO, " + date_text("g.STOP_DATE") + " STOP_TEXT\n"
           "from STUDENT s\njoin STUDENT_GROUP g on g.CODE = s.GROUP_CODE\n"
           "left join DIC$SPEC sp on sp.SHORT_NAME = g.SPEC\nwhere s.ID = :S")
    text = ('Дана [FIOPadeg(<Student."FIO">, 3)], [Student."BIRTH_TEXT"] года рождения, в том, что '
            '[IIF(<Student."SEX_CODE"> == 2, \'она\', \'он\')] действительно является '
            '[IIF(<Student."SEX_CODE"> == 2, \'студенткой\', \'студентом\')] [Student."COURSE"] курса группы '
            '[Student."GROUP_CODE"] '
            '(форма обучения: [Student."FORM_NAME"]), по направлению подготовки [Student."OKSO"] '
            '«[Student."SPEC_NAME"]». Срок окончания обучения [Student."STOP_TEXT"].')
    bands = [
        band("TfrxMasterData", "MasterData1", 0, 420, [
            memo("Institution", 0, 0, WIDTH, 44, "Калморский государственный университет", Font__Bold=True,
                 Font__Size=13, HAlign="haCenter"),
            memo("Title", 0, 60, WIDTH, 30, "СПРАВКА № [Номер справки]", Font__Bold=True, Font__Size=14,
                 HAlign="haCenter"),
            memo("Date", 0, 92, WIDTH, 22, "от [Дата справки]", HAlign="haCenter"),
            memo("Body", 0, 130, WIDTH, 110, text, WordWrap=True, Font__Size=12),
            memo("Purpose", 0, 250, WIDTH, 24, "Справка выдана для представления в военный комиссариат.",
                 Font__Size=12),
            memo("Signature", 0, 330, 400, 24, "Начальник учебного управления", Font__Size=12),
            memo("SignLine", 420, 330, 298, 24, "____________________", HAlign="haRight", Font__Size=12),
            memo("Stamp", 0, 370, 200, 24, "М. П.", Font__Size=12),
        ], DataSet="Student"),
    ]
    dataset = el("TfrxFIBQuery", [el("Param", Name="S", Expression="<Студент>")], Name="Student", SQL=sql)
    return template("Справка в военкомат", CERTIFICATE_VARIABLES, dataset, bands)


TEMPLATES = [
    # id (None: numbered by the catalogue), folder, name, description, template
    (None, GROUP_FOLDER, "Список группы", "Студенты группы с зачетной книжкой, датой рождения и видом обучения",
     group_list),
    (None, STUDENT_FOLDER, "Личная карточка студента",
     "Личные данные с фотографией, адреса, состав семьи и образование", student_card),
    (CERTIFICATE_ID, STUDENT_FOLDER, "Справка в военкомат", "Справка об обучении для военного комиссариата",
     certificate),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, default=1)
    ap.parse_args()
    out = ["/* ---- Report templates of the student window (folders 1 and 26, report 41) ---- */"]
    for rid, folder, name, description, make in TEMPLATES:
        xml = make()
        assert len(xml) < 16000, name
        cols = "IBE$REPORT_PARENT_ID, IBE$REPORT_NAME, IBE$REPORT_SOURCE, IBE$REPORT_DESCRIPTION"
        vals = f"{folder}, {q(name)}, {q(xml)}, {q(description)}"
        if rid is not None:
            cols, vals = "IBE$REPORT_ID, " + cols, f"{rid}, " + vals
        out.append(f"insert into IBE$REPORTS ({cols})\n  values ({vals});")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
