#!/usr/bin/env python3
"""Report templates of the payments window's menus, written as SQL to stdout.

    58_payment_reports.py [--scale N]

  * folder 7 ("Оплата"): "Задолженность группы на дату" - the students of a group whose balance
    at the date is below zero (PAYS2), with the total in words (MoneyToStr);
  * folder 1 ("Группа"): "Баланс студентов группы" - every student of the group with the
    balance and the state of the account at the date.

The window sets "Группа" (the group's code) and "Дата" (the balance date, "dd.mm.yyyy") as texts;
the templates declare both with the defaults of report_variables.py. The scale does not change
anything here.
"""
import argparse
import sys
from xml.sax.saxutils import quoteattr

sys.dont_write_bytecode = True  # no cache folder beside the scripts
from report_variables import GROUP_FOLDER, GROUP_VARIABLES, PAYMENTS_FOLDER, PAYMENTS_VARIABLES

WIDTH = 718  # A4 portrait with 10 mm margins, in report units (96 per inch)
NUM = ("fkNumeric", "#,##0.00")


def el(tag, children=(), **kw):
    a = " ".join(f"{k.replace('__', '.')}={quoteattr(str(v) if not isinstance(v, bool) else ('true' if v else 'false'))}"
                 for k, v in kw.items())
    head = f"<{tag} {a}" if a else f"<{tag}"
    if not children:
        return head + "/>"
    return head + ">" + "".join(children) + f"</{tag}>"


def memo(name, left, top, width, height, text, frame=False, fmt=None, **kw):
    if frame:
        kw.update(Frame__Left=True, Frame__Top=True, Frame__Right=True, Frame__Bottom=True)
    if fmt:
        kw.update(DisplayFormat__Kind=fmt[0], DisplayFormat__FormatStr=fmt[1])
    return el("TfrxMemoView", Name=name, Left=left, Top=top, Width=width, Height=height, Text=text,
              VAlign="vaCenter", **kw)


def row(prefix, height, cells, **kw):
    out, left = [], 0
    for i, (width, text, opts) in enumerate(cells, start=1):
        o = dict(kw)
        o.update(opts)
        out.append(memo(f"{prefix}{i}", left, 0, width, height, text, **o))
        left += width
    assert left <= WIDTH, prefix
    return out


def band(cls, name, top, height, children, **kw):
    return el(cls, children, Name=name, Top=top, Width=WIDTH, Height=height, **kw)


def template(title, variables, dataset, bands):
    vars_ = el("Variables", [el("Variable", Name=n, Value=v) for n, v in variables])
    page = el("TfrxReportPage", bands, Name="Page1")
    return '<?xml version="1.0" encoding="UTF-8"?>' + el("TfrxReport", [vars_, dataset, page], Name="frxReport1",
                                                           Version=1, ReportTitle=title)


# The date arrives as the text "dd.mm.yyyy", which the server reads as a date.
BALANCE = "(select balans from pays2(s.ID, cast(cast(:D as varchar(10)) as date)))"
STATE = "(select state from pays2(s.ID, cast(cast(:D as varchar(10)) as date)))"
IN_GROUP = "(s.GROUP_CODE = :G or s.GROUP_CODE2 = :G) and s.INFOCHECK = 1"
PARAMS = [el("Param", Name="G", Expression="<Группа>"), el("Param", Name="D", Expression="<Дата>")]


def group_debt():
    sql = (f"select s.ID, s.F, s.I, s.O, -{BALANCE} DEBT\nfrom STUDENT s\n"
           f"where {IN_GROUP}\n  and {BALANCE} < 0\norder by s.F, s.I, s.O")
    head = [(40, "№", {}), (90, "Номер", {}), (408, "Фамилия, имя, отчество", {}), (180, "Задолженность, руб.", {})]
    cells = [(40, "[Line#]", {"HAlign": "haCenter"}), (90, '[Debts."ID"]', {"HAlign": "haCenter"}),
             (408, '[Debts."F"] [Debts."I"] [Debts."O"]', {}),
             (180, '[Debts."DEBT"]', {"HAlign": "haRight", "fmt": NUM})]
    bands = [
        band("TfrxReportTitle", "ReportTitle1", 0, 70, [
            memo("Title", 0, 0, WIDTH, 30, "Задолженность группы [Группа] по оплате обучения",
                 Font__Bold=True, Font__Size=14, HAlign="haCenter"),
            memo("TitleDate", 0, 34, WIDTH, 24, "на [Дата]", HAlign="haCenter"),
        ]),
        band("TfrxHeader", "Header1", 90, 24, row("Head", 24, head, frame=True, Font__Bold=True, HAlign="haCenter"),
             ReprintOnNewPage=True),
        band("TfrxMasterData", "MasterData1", 130, 20, row("Cell", 20, cells, frame=True), DataSet="Debts"),
        band("TfrxReportSummary", "ReportSummary1", 170, 96, [
            memo("TotalLabel", 0, 4, 538, 24, "Итого должников: [COUNT(MasterData1)], на сумму",
                 HAlign="haRight", Font__Bold=True),
            memo("Total", 538, 4, 180, 24, '[SUM(<Debts."DEBT">, MasterData1)]', HAlign="haRight",
                 Font__Bold=True, fmt=NUM),
            memo("TotalInWords", 0, 36, WIDTH, 44,
                 'Сумма задолженности прописью: [MoneyToStr(SUM(<Debts."DEBT">, MasterData1))]',
                 WordWrap=True, StretchMode="smActualHeight"),
        ], CanGrow=True),
        band("TfrxPageFooter", "PageFooter1", 300, 22, [
            memo("PageNo", 0, 2, WIDTH, 18, "Страница [Page#] из [TotalPages#]", HAlign="haRight", Font__Size=8)]),
    ]
    dataset = el("TfrxFIBQuery", PARAMS, Name="Debts", SQL=sql)
    return template("Задолженность группы на дату", PAYMENTS_VARIABLES, dataset, bands)


def group_balances():
    sql = (f"select s.ID, s.F, s.I, s.O, {BALANCE} BALANS,\n"
           f"  decode({STATE}, 0, 'в норме', 1, 'долг', 2, 'квитанция не выписана', 3, 'переплата',\n"
           "    4, 'нет платежей', 5, 'долг, квитанция не выписана', 6, 'бюджет') STATE_TEXT\n"
           f"from STUDENT s\nwhere {IN_GROUP}\norder by s.F, s.I, s.O")
    head = [(40, "№", {}), (330, "Фамилия, имя, отчество", {}), (150, "Баланс, руб.", {}), (198, "Состояние", {})]
    cells = [(40, "[Line#]", {"HAlign": "haCenter"}), (330, '[Students."F"] [Students."I"] [Students."O"]', {}),
             (150, '[Students."BALANS"]', {"HAlign": "haRight", "fmt": NUM}), (198, '[Students."STATE_TEXT"]', {})]
    bands = [
        band("TfrxReportTitle", "ReportTitle1", 0, 70, [
            memo("Title", 0, 0, WIDTH, 30, "Баланс студентов группы [Группа]", Font__Bold=True, Font__Size=14,
                 HAlign="haCenter"),
            memo("TitleDate", 0, 34, WIDTH, 24, "на [Дата]", HAlign="haCenter"),
        ]),
        band("TfrxHeader", "Header1", 90, 24, row("Head", 24, head, frame=True, Font__Bold=True, HAlign="haCenter"),
             ReprintOnNewPage=True),
        band("TfrxMasterData", "MasterData1", 130, 20, row("Cell", 20, cells, frame=True), DataSet="Students"),
        band("TfrxReportSummary", "ReportSummary1", 170, 30, [
            memo("Total", 0, 4, WIDTH, 24, "Всего студентов: [COUNT(MasterData1)]", Font__Bold=True)]),
    ]
    dataset = el("TfrxFIBQuery", PARAMS, Name="Students", SQL=sql)
    return template("Баланс студентов группы", GROUP_VARIABLES, dataset, bands)


TEMPLATES = [
    (PAYMENTS_FOLDER, "Задолженность группы на дату", "Должники группы на дату баланса, итог прописью", group_debt),
    (GROUP_FOLDER, "Баланс студентов группы", "Баланс и состояние лицевого счета студентов группы на дату",
     group_balances),
]


def q(text):
    return "'" + text.replace("'", "''") + "'"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, default=1)
    ap.parse_args()
    out = ["/* ---- Report templates of the payments window (folders 7 and 1) ---- */"]
    for folder, name, description, make in TEMPLATES:
        xml = make()
        assert len(xml) < 6000, name  # one literal
        out.append("insert into IBE$REPORTS (IBE$REPORT_PARENT_ID, IBE$REPORT_NAME, IBE$REPORT_SOURCE, "
                   "IBE$REPORT_DESCRIPTION)\n"
                   f"  values ({folder}, {q(name)}, {q(xml)}, {q(description)});")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
