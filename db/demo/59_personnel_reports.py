#!/usr/bin/env python3
"""Report templates of the personnel window's menu "Персональные", written as SQL to stdout.

    59_personnel_reports.py [--scale N]

  * folder 14 ("Персональные"): "Личная карточка работника" - the person's data with the photo,
    the education, the family and the periods of work with the total length of service in years,
    months and days (the window's own rule: whole years, whole months of the rest, the days left
    counted at 365.25 a year).

The window sets "PID" (the person's ID) as an integer; the template declares it with a sample
value. The scale does not change anything here.
"""
import argparse
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from importlib import import_module

payments = import_module("58_payment_reports")
el, memo, row, band, template, q, WIDTH = (payments.el, payments.memo, payments.row, payments.band, payments.template,
                                           payments.q, payments.WIDTH)

PERSON_FOLDER = 14
PERSON_VARIABLES = [("PID", "2")]


def date_text(column):
    return (f"iif({column} is null, '', lpad(extract(day from {column}), 2, '0') || '.' || "
            f"lpad(extract(month from {column}), 2, '0') || '.' || extract(year from {column}))")


# The total of the periods' lengths (hundredths of a year) in years, months and days.
TOTAL = ("(select (h / 100) || ' лет ' || (mod(h, 100) * 12 / 100) || ' мес ' ||\n"
         "   ((mod(h, 100) * 12 - (mod(h, 100) * 12 / 100) * 100) * 36525 / 120000) || ' дней'\n"
         " from (select cast(coalesce(sum(e.S), 0) * 100 as integer) h from EXPERIENCE e where e.PERSON_ID = p.ID))")


def personal_card():
    person_sql = ("select p.ID, p.F, p.I, p.O, p.PHOTO, p.BIRTH_PLACE, p.PASSPORT_NUMBER, p.INN, p.PENS_ID,\n"
                  f"  {date_text('p.BIRTHDAY')} BIRTH_TEXT,\n"
                  "  (select NAME from OK$IN where FASET = 1 and VAL = p.OK$IN_01) SEX,\n"
                  "  (select NAME from OK$IN where FASET = 10 and VAL = p.OK$IN_10) MARRIAGE,\n"
                  "  (select NAME from OK$IN where FASET = 30 and VAL = p.OK$IN_30) EDU_LEVEL,\n"
                  f"  {TOTAL} TOTAL_TEXT\nfrom PERSON p\nwhere p.ID = :P")
    education_sql = ("select e.VUZ_NAME, e.EXIT_YEAR, e.PROFESSION, e.QUALIFICATION,\n"
                     "  trim(coalesce(e.DOC_NAME, '') || ' ' || coalesce(e.DOC_SER, '') || ' ' || "
                     "coalesce(cast(e.DOC_NUMBER as varchar(20)), '')) DOC\n"
                     "from EDUCATION e\nwhere e.PERSON_ID = :P\norder by e.EXIT_YEAR desc")
    family_sql = ("select (select NAME from OK$IN where FASET = 11 and VAL = f.OK$IN_11) KIN,\n"
                  "  trim(coalesce(f.F, '') || ' ' || coalesce(f.I, '') || ' ' || coalesce(f.O, '')) FIO, f.BIRTH_YEAR\n"
                  "from FAMILY f\nwhere f.HUMAN_ID = :P\norder by f.BIRTH_YEAR")
    work_sql = (f"select {date_text('e.START_DATE')} START_TEXT,\n"
                f"  iif(e.STOP_DATE is null, 'по наст. время', {date_text('e.STOP_DATE')}) STOP_TEXT, e.S\n"
                "from EXPERIENCE e\nwhere e.PERSON_ID = :P\norder by e.START_DATE")

    def section(name, top, title, heads, cells, dataset, height=20):
        head = band("TfrxHeader", f"Header{name}", top, 44, [
            memo(f"{name}Title", 0, 0, WIDTH, 22, title, Font__Bold=True, Font__Size=11)] +
            [dict_shift(m) for m in row(f"{name}Head", 22, heads, frame=True, Font__Bold=True, HAlign="haCenter")])
        data = band("TfrxMasterData", f"Master{name}", top + 50, height, row(f"{name}Cell", height, cells, frame=True),
                    DataSet=dataset)
        return [head, data]

    bands = [
        band("TfrxReportTitle", "ReportTitle1", 0, 40, [
            memo("Title", 0, 0, WIDTH, 30, "Личная карточка работника", Font__Bold=True, Font__Size=14,
                 HAlign="haCenter")]),
        band("TfrxMasterData", "MasterPerson", 50, 200, [
            el("TfrxPictureView", Name="Photo", Left=598, Top=0, Width=120, Height=160, DataSet="Person",
               DataField="PHOTO", Stretched=True, KeepAspectRatio=True, Center=True, Frame__Left=True,
               Frame__Top=True, Frame__Right=True, Frame__Bottom=True),
            memo("Name", 0, 0, 590, 26, '[Person."F"] [Person."I"] [Person."O"]', Font__Bold=True, Font__Size=13),
            memo("Birth", 0, 30, 590, 22, 'Дата рождения: [Person."BIRTH_TEXT"], [Person."BIRTH_PLACE"]'),
            memo("Sex", 0, 54, 590, 22, 'Пол: [Person."SEX"]   Состояние в браке: [Person."MARRIAGE"]'),
            memo("Level", 0, 78, 590, 22, 'Образование: [Person."EDU_LEVEL"]'),
            memo("Passport", 0, 102, 590, 22, 'Паспорт: [Person."PASSPORT_NUMBER"]'),
            memo("Numbers", 0, 126, 590, 22, 'ИНН: [Person."INN"]   СНИЛС: [Person."PENS_ID"]'),
            memo("Total", 0, 170, 590, 24, 'Общий трудовой стаж: [Person."TOTAL_TEXT"]', Font__Bold=True),
        ], DataSet="Person"),
    ]
    bands += section("Edu", 260, "Образование",
                     [(250, "Учебное заведение", {}), (50, "Год", {}), (168, "Специальность", {}),
                      (120, "Квалификация", {}), (130, "Документ", {})],
                     [(250, '[Edu."VUZ_NAME"]', {"WordWrap": True}), (50, '[Edu."EXIT_YEAR"]', {"HAlign": "haCenter"}),
                      (168, '[Edu."PROFESSION"]', {}), (120, '[Edu."QUALIFICATION"]', {}), (130, '[Edu."DOC"]', {})],
                     "Edu", height=34)
    bands += section("Fam", 350, "Состав семьи",
                     [(200, "Степень родства", {}), (418, "Фамилия, имя, отчество", {}), (100, "Год рождения", {})],
                     [(200, '[Fam."KIN"]', {}), (418, '[Fam."FIO"]', {}), (100, '[Fam."BIRTH_YEAR"]', {"HAlign": "haCenter"})],
                     "Fam")
    bands += section("Work", 430, "Трудовой стаж",
                     [(260, "Начало", {}), (260, "Окончание", {}), (198, "Лет", {})],
                     [(260, '[Work."START_TEXT"]', {"HAlign": "haCenter"}),
                      (260, '[Work."STOP_TEXT"]', {"HAlign": "haCenter"}),
                      (198, '[Work."S"]', {"HAlign": "haRight", "fmt": ("fkNumeric", "#,##0.00")})],
                     "Work")
    params = [el("Param", Name="P", Expression="<PID>")]
    datasets = "".join(el("TfrxFIBQuery", params, Name=name, SQL=sql) for name, sql in
                       (("Person", person_sql), ("Edu", education_sql), ("Fam", family_sql), ("Work", work_sql)))
    return template("Личная карточка работника", PERSON_VARIABLES, datasets, bands)


def dict_shift(xml):
    """A header cell moved under the section's title."""
    return xml.replace(' Top="0"', ' Top="22"', 1)


TEMPLATES = [
    (PERSON_FOLDER, "Личная карточка работника", "Личные данные, фотография, образование, семья и трудовой стаж",
     personal_card),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, default=1)
    ap.parse_args()
    out = ["/* ---- Report templates of the personnel window (folder 14) ---- */"]
    for folder, name, description, make in TEMPLATES:
        xml = make()
        assert len(xml) < 16000, name
        out.append("insert into IBE$REPORTS (IBE$REPORT_PARENT_ID, IBE$REPORT_NAME, IBE$REPORT_SOURCE, "
                   "IBE$REPORT_DESCRIPTION)\n"
                   f"  values ({folder}, {q(name)}, {q(xml)}, {q(description)});")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
