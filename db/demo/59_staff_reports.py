#!/usr/bin/env python3
"""Report templates of the staff-posts window's menus, written as SQL to stdout.

    59_staff_reports.py [--scale N]

  * folder 15 ("Штат"): "Штатное расписание" - the posts with a current contract, by unit, with
    the rates and salaries summed per unit and in all; budget posts or the others, as the post
    current in the window ("Бюджет" 1 or 0);
  * folder 13 ("Документы"): "Трудовой договор (проект)" - the draft of a contract for the
    current post: the holder, the post and the unit declined (FIOPadeg, PostPadeg, OfficePadeg)
    and the salary in words (MoneyToStr).

The window sets the variables as integers: "Бюджет" for folder 15; "ID" (the holder), "UNIT_ID",
"REC_ID" (the post's row), "Бюджет", "POST_ID" and "STAFF" for folder 13. The templates declare
them with sample values. The scale does not change anything here.
"""
import argparse
import os
import sys
from xml.sax.saxutils import quoteattr

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from importlib import import_module

payments = import_module("58_payment_reports")
el, memo, row, band, template, q, WIDTH, NUM = (payments.el, payments.memo, payments.row, payments.band,
                                               payments.template, payments.q, payments.WIDTH, payments.NUM)

STAFF_FOLDER = 15
STAFF_VARIABLES = [("Бюджет", "1")]
DOCUMENTS_FOLDER = 13
DOCUMENTS_VARIABLES = [("ID", "2"), ("UNIT_ID", "101"), ("REC_ID", "1"), ("Бюджет", "1"), ("POST_ID", "6"),
                       ("STAFF", "0")]


def staff_schedule():
    sql = ("select u.NAME UNIT_NAME, d.NAME POST_NAME, pe.F||' '||pe.I||' '||coalesce(pe.O, '') HOLDER,\n"
           "  p.RATE, p.SALARY, p.TOTAL_SALARY\nfrom POST p\n  join UNIT u on u.ID = p.UNIT_ID\n"
           "  join DIC$POST d on d.ID = p.POST\n  left join PERSON pe on pe.ID = p.PERSON_ID\n"
           "where p.BUGET = :B and p.HIDE = 0 and u.PRIVATE = 0\n"
           "  and (current_date < p.CONTRACT_END or p.CONTRACT_END is null)\n"
           "order by u.NAME, d.NAME, p.RATE desc")
    head = [(30, "№", {}), (190, "Должность", {}), (218, "Работник", {}), (70, "Ставка", {}),
            (100, "Оклад, руб.", {}), (110, "Всего, руб.", {})]
    cells = [(30, "[Line#]", {"HAlign": "haCenter"}), (190, '[Posts."POST_NAME"]', {}), (218, '[Posts."HOLDER"]', {}),
             (70, '[Posts."RATE"]', {"HAlign": "haRight", "fmt": NUM}),
             (100, '[Posts."SALARY"]', {"HAlign": "haRight", "fmt": NUM}),
             (110, '[Posts."TOTAL_SALARY"]', {"HAlign": "haRight", "fmt": NUM})]

    def sums(prefix, label):
        return [memo(prefix + "Label", 0, 0, 438, 22, label, HAlign="haRight", Font__Bold=True),
                memo(prefix + "Rate", 438, 0, 70, 22, '[SUM(<Posts."RATE">, MasterData1)]', HAlign="haRight",
                     Font__Bold=True, fmt=NUM),
                memo(prefix + "Total", 608, 0, 110, 22, '[SUM(<Posts."TOTAL_SALARY">, MasterData1)]',
                     HAlign="haRight", Font__Bold=True, fmt=NUM)]

    bands = [
        band("TfrxReportTitle", "ReportTitle1", 0, 64, [
            memo("Title", 0, 0, WIDTH, 30, "Штатное расписание", Font__Bold=True, Font__Size=14, HAlign="haCenter"),
            memo("TitleKind", 0, 32, WIDTH, 22, "[IIF(<Бюджет> == 1, 'бюджетные должности', 'внебюджетные должности')]",
                 HAlign="haCenter"),
        ]),
        band("TfrxHeader", "Header1", 90, 24, row("Head", 24, head, frame=True, Font__Bold=True, HAlign="haCenter"),
             ReprintOnNewPage=True),
        band("TfrxGroupHeader", "GroupHeader1", 130, 24, [
            memo("Unit", 0, 0, WIDTH, 24, '[Posts."UNIT_NAME"]', Font__Bold=True, frame=True)],
             Condition='<Posts."UNIT_NAME">', KeepTogether=True),
        band("TfrxMasterData", "MasterData1", 170, 20, row("Cell", 20, cells, frame=True), DataSet="Posts"),
        band("TfrxGroupFooter", "GroupFooter1", 210, 22, sums("Unit", "Итого по подразделению:")),
        band("TfrxReportSummary", "ReportSummary1", 250, 30, sums("All", "Всего: ставок и фонд оплаты")),
        band("TfrxPageFooter", "PageFooter1", 300, 22, [
            memo("PageNo", 0, 2, WIDTH, 18, "Страница [Page#] из [TotalPages#]", HAlign="haRight", Font__Size=8)]),
    ]
    dataset = el("TfrxFIBQuery", [el("Param", Name="B", Expression="<Бюджет>")], Name="Posts", SQL=sql)
    return template("Штатное расписание", STAFF_VARIABLES, dataset, bands)


def date_text(column):
    return (f"lpad(extract(day from {column}), 2, '0') || '.' || lpad(extract(month from {column}), 2, '0') || '.' || "
            f"extract(year from {column})")


def contract_draft():
    # «со Смирновой», «с Кузнецовым»: «со» before с, з, ш, ж and a consonant.
    # «на 1 ставку», «на 0,5 ставки», «на 2 ставки».
    # A post that names its unit's kind («Заведующий кафедрой») is followed by the rest of the unit's
    # name only: «заведующего кафедрой высшей математики», not «… кафедрой кафедры …».
    sql = ("select pe.F||' '||pe.I||' '||coalesce(pe.O, '') FIO, d.NAME POST_NAME, u.NAME UNIT_NAME,\n"
           "  iif(lower(substring(pe.F from 1 for 1)) in ('с', 'з', 'ш', 'ж')\n"
           "      and lower(substring(pe.F from 2 for 1)) not in ('а', 'е', 'ё', 'и', 'о', 'у', 'ы', 'э', 'ю', 'я'),\n"
           "      'со', 'с') WITH_WORD,\n"
           "  iif(p.RATE = 1, 'ставку', iif(p.RATE = trunc(p.RATE) and p.RATE >= 5, 'ставок', 'ставки')) RATE_WORD,\n"
           "  coalesce(case\n"
           "    when lower(d.NAME) like '%кафедрой' and lower(u.NAME) like 'кафедра %' then substring(u.NAME from 9)\n"
           "    when lower(d.NAME) like '%отделом' and lower(u.NAME) like 'отдел %' then substring(u.NAME from 7)\n"
           "    when lower(d.NAME) like '%лабораторией' and lower(u.NAME) like 'лаборатория %' then substring(u.NAME from 13)\n"
           "    when lower(d.NAME) like '%сектором' and lower(u.NAME) like 'сектор %' then substring(u.NAME from 8)\n"
           "  end, '') UNIT_REST,\n"
           "  p.RATE, p.TOTAL_SALARY, p.CONTRACT_ID,\n"
           f"  {date_text('p.CONTRACT_BEGIN')} BEGIN_TEXT,\n"
           f"  iif(p.CONTRACT_END is null, 'бессрочно', 'по ' || {date_text('p.CONTRACT_END')}) END_TEXT\nfrom POST p\n"
           "  join PERSON pe on pe.ID = p.PERSON_ID\n  join DIC$POST d on d.ID = p.POST\n"
           "  join UNIT u on u.ID = p.UNIT_ID\nwhere p.ID = :R")
    text = ("Федеральное государственное учреждение «Калморский государственный университет» в лице ректора "
            "заключает настоящий трудовой договор [Doc.\"WITH_WORD\"] [FIOPadeg(<Doc.\"FIO\">, 5)] о нижеследующем.\n\n"
            "1. [FIOPadeg(<Doc.\"FIO\">, 1)] принимается на должность [LowerCase(PostPadeg(<Doc.\"POST_NAME\">, 2))] "
            "[IIF(<Doc.\"UNIT_REST\"> != '', <Doc.\"UNIT_REST\">, "
            "LowerCase(Copy(OfficePadeg(<Doc.\"UNIT_NAME\">, 2), 1, 1)) + Copy(OfficePadeg(<Doc.\"UNIT_NAME\">, 2), 2, 200))] "
            "на [Doc.\"RATE\"] [Doc.\"RATE_WORD\"].\n\n"
            "2. Срок договора: с [Doc.\"BEGIN_TEXT\"] [Doc.\"END_TEXT\"].\n\n"
            "3. Работнику устанавливается оплата труда в размере [Doc.\"TOTAL_SALARY\"] руб. "
            "([MoneyToStr(<Doc.\"TOTAL_SALARY\">)]) в месяц.")
    bands = [
        band("TfrxReportTitle", "ReportTitle1", 0, 60, [
            memo("Title", 0, 0, WIDTH, 30, "Трудовой договор № [Doc.\"CONTRACT_ID\"] (проект)", Font__Bold=True,
                 Font__Size=14, HAlign="haCenter")]),
        band("TfrxMasterData", "MasterData1", 80, 200, [
            memo("Body", 0, 0, WIDTH, 200, text, WordWrap=True, StretchMode="smActualHeight")],
             DataSet="Doc", Stretched=True),
    ]
    dataset = el("TfrxFIBQuery", [el("Param", Name="R", Expression="<REC_ID>")], Name="Doc", SQL=sql)
    return template("Трудовой договор (проект)", DOCUMENTS_VARIABLES, dataset, bands)


TEMPLATES = [
    (STAFF_FOLDER, "Штатное расписание", "Должности с действующим контрактом по подразделениям, бюджетные или нет",
     staff_schedule),
    (DOCUMENTS_FOLDER, "Трудовой договор (проект)", "Проект трудового договора по текущей должности", contract_draft),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, default=1)
    ap.parse_args()
    out = ["/* ---- Report templates of the staff-posts window (folders 15 and 13) ---- */"]
    for folder, name, description, make in TEMPLATES:
        xml = make()
        assert len(xml) < 12000, name
        out.append("insert into IBE$REPORTS (IBE$REPORT_PARENT_ID, IBE$REPORT_NAME, IBE$REPORT_SOURCE, "
                   "IBE$REPORT_DESCRIPTION)\n"
                   f"  values ({folder}, {q(name)}, {q(xml)}, {q(description)});")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
