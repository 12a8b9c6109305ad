#!/usr/bin/env python3
"""Report templates of the demo institution, written as SQL to stdout.

    50_reports.py [--scale N]

Puts three templates into the report catalogue IBE$REPORTS, folder 5 ("Общие отчеты" of
the main window):

  * "Список учебных групп" - the study groups by speciality with their students counted;
  * "Сводка оплат по группам" - charges, payments and balance of each group up to a date
    asked in a dialog, the total paid also in words (MoneyToStr); for the roles RECTOR and
    KASSA only;
  * "Карточки студентов с QR-кодом" - a card per student of the groups whose code starts
    with the text asked in a dialog, with a QR code bound to a field of the dataset.

The templates are the report engine's XML. A statement may carry a text literal of at most
32 KB, so a long template is written in pieces: the row is inserted with the first piece and
the others are appended with "||". The scale does not change anything here.
"""
import argparse
import sys
from xml.sax.saxutils import quoteattr

FOLDER = 5
PIECE = 6000  # characters per literal: at most 24 KB of UTF-8, well below the limit

# A4 portrait with 10 mm margins: 190 mm of width, in report units (96 per inch).
WIDTH = 718


def attrs(**kw):
    out = []
    for k, v in kw.items():
        k = k.replace("__", ".")
        if isinstance(v, bool):
            v = "true" if v else "false"
        out.append(f"{k}={quoteattr(str(v))}")
    return " ".join(out)


def el(tag, children=(), **kw):
    a = attrs(**kw)
    head = f"<{tag} {a}" if a else f"<{tag}"
    if not children:
        return head + "/>"
    return head + ">" + "".join(children) + f"</{tag}>"


def memo(name, left, top, width, height, text, frame=False, bold=False, size=None, align=None,
         fmt=None, wrap=None, **kw):
    extra = {}
    if frame:
        extra.update(Frame__Left=True, Frame__Top=True, Frame__Right=True, Frame__Bottom=True)
    if bold:
        extra["Font__Bold"] = True
    if size:
        extra["Font__Size"] = size
    if align:
        extra["HAlign"] = align
    if fmt:
        kind, pattern = fmt
        extra["DisplayFormat__Kind"] = kind
        extra["DisplayFormat__FormatStr"] = pattern
    if wrap is not None:
        extra["WordWrap"] = wrap
    extra.update(kw)
    return el("TfrxMemoView", Name=name, Left=left, Top=top, Width=width, Height=height, Text=text,
              VAlign="vaCenter", **extra)


def band(cls, name, top, height, children, **kw):
    return el(cls, children, Name=name, Top=top, Width=WIDTH, Height=height, **kw)


def columns(prefix, top, height, cells, **kw):
    """Memos side by side: cells are (width, text, options)."""
    out, left = [], 0
    for i, (width, text, opts) in enumerate(cells, start=1):
        o = dict(kw)
        o.update(opts)
        out.append(memo(f"{prefix}{i}", left, top, width, height, text, **o))
        left += width
    assert left <= WIDTH, prefix
    return out


def page_footer(top):
    return band("TfrxPageFooter", "PageFooter1", top, 22, [
        memo("PageNo", 0, 2, WIDTH, 18, "Страница [Page#] из [TotalPages#]", align="haRight", size=8),
    ])


def report(title, body, dialog=None):
    parts = []
    if dialog:
        parts.append(dialog)
    parts.extend(body)
    return '<?xml version="1.0" encoding="UTF-8"?>' + el("TfrxReport", parts, Name="frxReport1", Version=1,
                                                           ReportTitle=title)


NUM = ("fkNumeric", "#,##0.00")
DATE = ("fkDateTime", "dd.mm.yyyy")


def groups_list():
    sql = ("select sp.OKSO, sp.SPEC_NAME, g.CODE, g.START_YEAR, f.NAME FORM_NAME, count(s.ID) ST\n"
           "from STUDENT_GROUP g\n"
           "left join DIC$SPEC sp on sp.SHORT_NAME = g.SPEC\n"
           "left join DIC$FORM f on f.ID = g.FORM\n"
           "left join STUDENT s on s.GROUP_CODE = g.CODE\n"
           "group by sp.OKSO, sp.SPEC_NAME, g.CODE, g.START_YEAR, f.NAME\n"
           "order by sp.SPEC_NAME, g.CODE")
    head = [(40, "№", {}), (160, "Группа", {}), (120, "Год набора", {}), (238, "Форма обучения", {}),
            (160, "Студентов", {})]
    row = [(40, "[Line#]", {"align": "haCenter"}), (160, '[Groups."CODE"]', {}),
           (120, '[Groups."START_YEAR"]', {"align": "haCenter"}), (238, '[Groups."FORM_NAME"]', {}),
           (160, '[Groups."ST"]', {"align": "haRight"})]
    page = el("TfrxReportPage", [
        band("TfrxReportTitle", "ReportTitle1", 0, 64, [
            memo("Title", 0, 0, WIDTH, 30, "Список учебных групп", bold=True, size=14, align="haCenter"),
            memo("TitleDate", 0, 32, WIDTH, 22, "по состоянию на [Date]", align="haCenter", fmt=DATE),
        ]),
        band("TfrxHeader", "Header1", 90, 24,
             columns("Head", 0, 24, head, frame=True, bold=True, align="haCenter"), ReprintOnNewPage=True),
        band("TfrxGroupHeader", "GroupHeader1", 130, 24, [
            memo("Speciality", 0, 0, WIDTH, 24, '[Groups."OKSO"] [Groups."SPEC_NAME"]', bold=True, frame=True),
        ], Condition='<Groups."SPEC_NAME">', KeepTogether=True),
        band("TfrxMasterData", "MasterData1", 170, 20, columns("Cell", 0, 20, row, frame=True), DataSet="Groups"),
        band("TfrxGroupFooter", "GroupFooter1", 210, 22, [
            memo("SpecTotalLabel", 0, 0, 558, 22, "Итого по специальности: групп [COUNT(MasterData1)]",
                 align="haRight", frame=True),
            memo("SpecTotal", 558, 0, 160, 22, '[SUM(<Groups."ST">, MasterData1)]', align="haRight", bold=True,
                 frame=True),
        ]),
        band("TfrxReportSummary", "ReportSummary1", 250, 40, [
            memo("TotalLabel", 0, 8, 558, 24, "Всего групп: [COUNT(MasterData1)], студентов:", align="haRight",
                 bold=True),
            memo("Total", 558, 8, 160, 24, '[SUM(<Groups."ST">, MasterData1)]', align="haRight", bold=True),
        ]),
        page_footer(300),
    ], Name="Page1")
    dataset = el("TfrxFIBQuery", Name="Groups", SQL=sql)
    return report("Список учебных групп", [dataset, page])


def payments_summary():
    sql = ("select sp.SPEC_NAME, g.CODE, count(distinct s.ID) ST,\n"
           "  coalesce(sum(iif(p.AMOUNT < 0, -p.AMOUNT, 0)), 0) CHARGED,\n"
           "  coalesce(sum(iif(p.AMOUNT > 0, p.AMOUNT, 0)), 0) PAID,\n"
           "  coalesce(sum(p.AMOUNT), 0) BALANCE\n"
           "from STUDENT_GROUP g\n"
           "join STUDENT s on s.GROUP_CODE = g.CODE\n"
           "left join DIC$SPEC sp on sp.SHORT_NAME = g.SPEC\n"
           "left join PAY p on p.STUDENT_ID = s.ID and p.PAY_DATE < dateadd(1 day to cast(:D as date))\n"
           "group by sp.SPEC_NAME, g.CODE\n"
           "order by sp.SPEC_NAME, g.CODE")
    dialog = el("TfrxDialogPage", [
        el("TfrxLabelControl", Name="Label1", Left=16, Top=20, Width=150, Height=22, Caption="Сводка на дату:"),
        el("TfrxDateEditControl", Name="DateEdit1", Left=170, Top=18, Width=130, Height=24),
    ], Name="DialogPage1", Caption="Сводка оплат по группам", Width=330, Height=120)
    money = lambda n, text, **kw: (n, text, dict(align="haRight", fmt=NUM, **kw))
    head = [(158, "Группа", {}), (100, "Студентов", {}), (150, "Начислено, руб.", {}),
            (150, "Оплачено, руб.", {}), (160, "Сальдо, руб.", {})]
    row = [(158, '[Pays."CODE"]', {}), (100, '[Pays."ST"]', {"align": "haRight"}),
           money(150, '[Pays."CHARGED"]'), money(150, '[Pays."PAID"]'), money(160, '[Pays."BALANCE"]')]
    sums = lambda band_: [
        (158, "Итого" if band_ == "spec" else "Всего", {"bold": True}),
        (100, '[SUM(<Pays."ST">, MasterData1)]', {"align": "haRight", "bold": True}),
        money(150, '[SUM(<Pays."CHARGED">, MasterData1)]', bold=True),
        money(150, '[SUM(<Pays."PAID">, MasterData1)]', bold=True),
        money(160, '[SUM(<Pays."BALANCE">, MasterData1)]', bold=True)]
    page = el("TfrxReportPage", [
        band("TfrxReportTitle", "ReportTitle1", 0, 64, [
            memo("Title", 0, 0, WIDTH, 30, "Сводка оплат обучения по группам", bold=True, size=14,
                 align="haCenter"),
            memo("TitleDate", 0, 32, WIDTH, 22, "на [DateEdit1.Date]", align="haCenter", fmt=DATE),
        ]),
        band("TfrxHeader", "Header1", 90, 24,
             columns("Head", 0, 24, head, frame=True, bold=True, align="haCenter"), ReprintOnNewPage=True),
        band("TfrxGroupHeader", "GroupHeader1", 130, 22, [
            memo("Speciality", 0, 0, WIDTH, 22, '[Pays."SPEC_NAME"]', bold=True, frame=True),
        ], Condition='<Pays."SPEC_NAME">', KeepTogether=True),
        band("TfrxMasterData", "MasterData1", 170, 20, columns("Cell", 0, 20, row, frame=True), DataSet="Pays"),
        band("TfrxGroupFooter", "GroupFooter1", 210, 22, columns("SpecSum", 0, 22, sums("spec"), frame=True)),
        band("TfrxReportSummary", "ReportSummary1", 250, 90, columns("Sum", 0, 24, sums("all"), frame=True) + [
            memo("PaidInWords", 0, 34, WIDTH, 44,
                 'Оплачено всего: [MoneyToStr(SUM(<Pays."PAID">, MasterData1))]', wrap=True,
                 StretchMode="smActualHeight"),
        ], CanGrow=True),
        page_footer(360),
    ], Name="Page1")
    dataset = el("TfrxFIBQuery", [el("Param", Name="D", Expression="DateEdit1.Date")], Name="Pays", SQL=sql)
    return report("Сводка оплат по группам", [dataset, page], dialog)


def student_cards():
    sql = ("select s.ID, s.GROUP_CODE, s.F, s.I, s.O, s.RECORD_BOOK,\n"
           "  'ID ' || s.ID || '; ' || trim(coalesce(s.F, '') || ' ' || coalesce(s.I, '') || ' ' ||\n"
           "  coalesce(s.O, '')) || '; ' || s.GROUP_CODE QR\n"
           "from STUDENT s\n"
           "where s.GROUP_CODE starting with :G\n"
           "order by s.GROUP_CODE, s.F, s.I, s.O, s.ID")
    dialog = el("TfrxDialogPage", [
        el("TfrxLabelControl", Name="Label1", Left=16, Top=12, Width=330, Height=22,
           Caption="Группа (начало шифра; пусто - все группы):"),
        el("TfrxEditControl", Name="Edit1", Left=16, Top=38, Width=200, Height=24),
    ], Name="DialogPage1", Caption="Карточки студентов", Width=360, Height=130)
    page = el("TfrxReportPage", [
        band("TfrxReportTitle", "ReportTitle1", 0, 40, [
            memo("Title", 0, 0, WIDTH, 30, "Карточки студентов", bold=True, size=14, align="haCenter"),
        ]),
        band("TfrxGroupHeader", "GroupHeader1", 60, 30, [
            memo("Group", 0, 4, WIDTH, 24, 'Группа [Students."GROUP_CODE"]', bold=True, size=12),
        ], Condition='<Students."GROUP_CODE">', KeepTogether=True),
        band("TfrxMasterData", "MasterData1", 110, 150, [
            el("TfrxShapeView", Name="Card", Left=0, Top=4, Width=WIDTH, Height=142),
            memo("Name", 12, 14, 500, 26, '[Students."F"] [Students."I"] [Students."O"]', bold=True, size=12),
            memo("GroupLine", 12, 46, 500, 22, 'Группа: [Students."GROUP_CODE"]'),
            memo("Book", 12, 72, 500, 22, 'Зачетная книжка: [Students."RECORD_BOOK"]'),
            memo("Id", 12, 98, 500, 22, 'Номер в базе: [Students."ID"]'),
            el("TfrxQRcode", Name="QRcode1", Left=560, Top=8, Width=134, Height=134, DataSet="Students",
               DataField="QR", CodeParams__Margin=4, CodeParams__PixelSize=3, CodeParams__ScalePercent=100),
        ], DataSet="Students", KeepTogether=True),
        page_footer(300),
    ], Name="Page1")
    dataset = el("TfrxFIBQuery", [el("Param", Name="G", Expression="Trim(Edit1.Text)")], Name="Students",
                 SQL=sql)
    return report("Карточки студентов", [dataset, page], dialog)


TEMPLATES = [
    # name, rights, description, template
    ("Список учебных групп", None, "Учебные группы по специальностям с числом студентов", groups_list),
    ("Сводка оплат по группам", "RECTOR, KASSA", "Начислено, оплачено и сальдо групп на дату", payments_summary),
    ("Карточки студентов с QR-кодом", None, "Карточка на каждого студента с QR-кодом", student_cards),
]


def q(text):
    return "null" if text is None else "'" + text.replace("'", "''") + "'"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, default=1)
    ap.parse_args()
    out = ["/* ---- Report templates of folder 5 (Общие отчеты) ---- */"]
    for name, rights, description, make in TEMPLATES:
        xml = make()
        pieces = [xml[i:i + PIECE] for i in range(0, len(xml), PIECE)]
        out.append("insert into IBE$REPORTS (IBE$REPORT_PARENT_ID, IBE$REPORT_NAME, IBE$REPORT_SOURCE, "
                   "IBE$REPORT_RIGHTS, IBE$REPORT_DESCRIPTION)\n"
                   f"  values ({FOLDER}, {q(name)}, {q(pieces[0])}, {q(rights)}, {q(description)});")
        for piece in pieces[1:]:
            out.append(f"update IBE$REPORTS set IBE$REPORT_SOURCE = IBE$REPORT_SOURCE || {q(piece)}\n"
                       f"  where IBE$REPORT_PARENT_ID = {FOLDER} and IBE$REPORT_NAME = {q(name)};")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
