#!/usr/bin/env python3
"""Report template of the applicants window, written as SQL to stdout.

    59_applicant_reports.py [--scale N]

  * folder 1 ("Группа"): "Конкурсный список группы" - the applications to the group that are not
    withdrawn, the applicants ranked by the sum of their entrance exams, with the priority of the
    application, its quota, the kind of place and the applicant's consent.

The applicants window sets "Группа" (the group's code, a text) for folder 1, as the student window
does; like every template of that folder it declares "Группа" and "Дата" with sample values (the
folder's reports are offered in the student and payments windows as well). The scale does not change
anything here.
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


def ranking():
    sql = ("select a.N, trim(coalesce(s.F, '') || ' ' || coalesce(s.I, '') || ' ' || coalesce(s.O, '')) FIO,\n"
           "  coalesce((select sum(e.SCORE) from EGE e where e.STUDENT_ID = s.ID), 0) SCORE,\n"
           "  case a.QUOTE when 1 then 'особая' when 2 then 'целевая' else '' end QUOTA,\n"
           "  iif(a.BUGET = 1, 'бюджет', 'договор') FUNDING, iif(a.CONSENT = 1, 'да', '') AGREED\n"
           "from AG a join STUDENT s on s.ID = a.STUDENT_ID\n"
           "where a.GROUP_CODE = :G and a.CANCEL = 0\n"
           "order by 3 desc, s.F, s.I, s.O, s.ID")
    head = [(40, "№", {}), (296, "Фамилия, имя, отчество", {}), (70, "Сумма баллов", {}), (80, "Приоритет", {}),
            (80, "Квота", {}), (80, "Место", {}), (72, "Согласие", {})]
    cells = [(40, "[Line#]", {"HAlign": "haCenter"}), (296, '[Ranking."FIO"]', {}),
             (70, '[Ranking."SCORE"]', {"HAlign": "haCenter"}), (80, '[Ranking."N"]', {"HAlign": "haCenter"}),
             (80, '[Ranking."QUOTA"]', {}), (80, '[Ranking."FUNDING"]', {}),
             (72, '[Ranking."AGREED"]', {"HAlign": "haCenter"})]
    bands = [
        band("TfrxReportTitle", "ReportTitle1", 0, 70, [
            memo("Title", 0, 0, WIDTH, 30, "Конкурсный список группы [Группа]", Font__Bold=True, Font__Size=14,
                 HAlign="haCenter"),
            memo("TitleDate", 0, 34, WIDTH, 24, "по состоянию на [Date]", HAlign="haCenter",
                 DisplayFormat__Kind="fkDateTime", DisplayFormat__FormatStr="dd.mm.yyyy"),
        ]),
        band("TfrxHeader", "Header1", 90, 34, row("Head", 34, head, frame=True, Font__Bold=True, HAlign="haCenter",
                                                 WordWrap=True), ReprintOnNewPage=True),
        band("TfrxMasterData", "MasterData1", 140, 20, row("Cell", 20, cells, frame=True), DataSet="Ranking"),
        band("TfrxReportSummary", "ReportSummary1", 180, 30, [
            memo("Total", 0, 4, WIDTH, 24, "Заявлений: [COUNT(MasterData1)]", Font__Bold=True)]),
        band("TfrxPageFooter", "PageFooter1", 300, 22, [
            memo("PageNo", 0, 2, WIDTH, 18, "Страница [Page#] из [TotalPages#]", HAlign="haRight", Font__Size=8)]),
    ]
    dataset = el("TfrxFIBQuery", [el("Param", Name="G", Expression="<Группа>")], Name="Ranking", SQL=sql)
    return template("Конкурсный список группы", GROUP_VARIABLES, dataset, bands)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, default=1)
    ap.parse_args()
    xml = ranking()
    assert len(xml) < 16000
    out = ["/* ---- Report template of the applicants window (folder 1) ---- */",
           "insert into IBE$REPORTS (IBE$REPORT_PARENT_ID, IBE$REPORT_NAME, IBE$REPORT_SOURCE, IBE$REPORT_DESCRIPTION)\n"
           f"  values ({GROUP_FOLDER}, {q('Конкурсный список группы')}, {q(xml)}, "
           f"{q('Заявления в группу, кроме отозванных: абитуриенты по сумме баллов, с приоритетом, квотой, местом и согласием')});"]
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
