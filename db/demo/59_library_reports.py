#!/usr/bin/env python3
"""Report templates of the library window's menus, written as SQL to stdout.

    59_library_reports.py [--scale N]

  * folder 512 ("Книга"): "Карточка издания" - the edition's description, classifiers and price,
    and its copies (the current one alone when a copy is chosen);
  * folder 590 ("Акт"): "Акт на экземпляры" - the copies registered (or written off) by the act,
    with the prices, the total in words (MoneyToStr) and the act's date in words.

The window sets "книга" and "Инвентарный" (folder 512) and "Акт" (folder 590) as integers; the
templates declare them with the defaults of report_variables.py. The scale changes nothing here.
"""
import argparse
import importlib.util
import os
import sys

sys.dont_write_bytecode = True  # no cache folder beside the scripts
from report_variables import ACT_FOLDER, ACT_VARIABLES, BOOK_FOLDER, BOOK_VARIABLES

# The helpers that lay out the payments templates.
_spec = importlib.util.spec_from_file_location("payment_reports",
                                               os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                            "58_payment_reports.py"))
_p = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_p)
el, memo, row, band, template, q, WIDTH, NUM = _p.el, _p.memo, _p.row, _p.band, _p.template, _p.q, _p.WIDTH, _p.NUM


def book_card():
    book_sql = ("select b.ID, b.NAME, b.AUTHOR, b.FULLNAME, b.PUBLISHER, b.CITY, b.PUBLISH_YEAR, b.PAGE_COUNT,\n"
                "  b.UDK, b.BBK, b.AZ, b.ISBN, b.PRICE, b.ITEMS\nfrom BOOK b\nwhere b.ID = :B")
    copies_sql = ("select bi.INV, bi.PLACE, a.N || ' от ' || (select * from DATE_RU(a.DATE_)) REG\n"
                  "from BI bi\nleft join BOOK_ACT a on a.ID = bi.REG_ACT\n"
                  "where bi.BOOK_ID = :B and (:I = 0 or bi.INV = :I)\norder by bi.INV")
    head = [(40, "№", {}), (120, "Инв. №", {}), (120, "Место хранения", {}), (438, "Акт регистрации", {})]
    cells = [(40, "[Line#]", {"HAlign": "haCenter"}), (120, '[Copies."INV"]', {"HAlign": "haCenter"}),
             (120, '[Copies."PLACE"]', {"HAlign": "haCenter"}), (438, '[Copies."REG"]', {})]
    bands = [
        band("TfrxReportTitle", "ReportTitle1", 0, 200, [
            memo("Title", 0, 0, WIDTH, 30, "Карточка издания № [Book.\"ID\"]", Font__Bold=True, Font__Size=14,
                 HAlign="haCenter"),
            memo("Author", 0, 36, WIDTH, 22, '[Book."AUTHOR"]', Font__Bold=True),
            memo("Name", 0, 60, WIDTH, 22, '[Book."NAME"]', WordWrap=True, StretchMode="smActualHeight"),
            memo("Imprint", 0, 84, WIDTH, 22,
                 '[Book."CITY"]: [Book."PUBLISHER"], [Book."PUBLISH_YEAR"]. - [Book."PAGE_COUNT"] с.'),
            memo("Classes", 0, 108, WIDTH, 22,
                 'УДК [Book."UDK"]   ББК [Book."BBK"]   [Book."AZ"]   ISBN [Book."ISBN"]'),
            memo("Price", 0, 132, 360, 22, 'Цена: [Book."PRICE"] руб.', fmt=None),
            memo("Items", 360, 132, 358, 22, 'Экземпляров: [Book."ITEMS"]', HAlign="haRight"),
        ]),
        band("TfrxMasterData", "MasterBook", 210, 0, [], DataSet="Book"),
        band("TfrxHeader", "Header1", 230, 24, row("Head", 24, head, frame=True, Font__Bold=True, HAlign="haCenter"),
             ReprintOnNewPage=True),
        band("TfrxMasterData", "MasterData1", 270, 20, row("Cell", 20, cells, frame=True), DataSet="Copies"),
        band("TfrxReportSummary", "ReportSummary1", 310, 30, [
            memo("Total", 0, 4, WIDTH, 24, "Всего экземпляров в карточке: [COUNT(MasterData1)]", Font__Bold=True)]),
    ]
    params = [el("Param", Name="B", Expression="<книга>"), el("Param", Name="I", Expression="<Инвентарный>")]
    datasets = el("TfrxFIBQuery", params, Name="Book", SQL=book_sql) + el("TfrxFIBQuery", params, Name="Copies",
                                                                          SQL=copies_sql)
    return template("Карточка издания", BOOK_VARIABLES, datasets, bands)


def act_copies():
    act_sql = ("select a.ID, a.N, a.WHENCE, t.NAME KIND, (select * from DATE_RU(a.DATE_)) DATE_TEXT\n"
               "from BOOK_ACT a\njoin ACT_TYPE t on t.M = a.M\nwhere a.ID = :A")
    copies_sql = ("select bi.INV, b.AUTHOR, b.NAME, b.PUBLISH_YEAR, b.PRICE\nfrom BI bi\njoin BOOK b on b.ID = bi.BOOK_ID\n"
                  "where bi.REG_ACT = :A or bi.LEAVE_ACT = :A\norder by bi.INV")
    head = [(36, "№", {}), (80, "Инв. №", {}), (140, "Автор", {}), (316, "Название", {}), (50, "Год", {}),
            (96, "Цена, руб.", {})]
    cells = [(36, "[Line#]", {"HAlign": "haCenter"}), (80, '[Copies."INV"]', {"HAlign": "haCenter"}),
             (140, '[Copies."AUTHOR"]', {}), (316, '[Copies."NAME"]', {}),
             (50, '[Copies."PUBLISH_YEAR"]', {"HAlign": "haCenter"}),
             (96, '[Copies."PRICE"]', {"HAlign": "haRight", "fmt": NUM})]
    bands = [
        band("TfrxReportTitle", "ReportTitle1", 0, 96, [
            memo("Title", 0, 0, WIDTH, 30, 'Акт № [Act."N"] от [Act."DATE_TEXT"]', Font__Bold=True, Font__Size=14,
                 HAlign="haCenter"),
            memo("Kind", 0, 36, WIDTH, 22, '[Act."KIND"]', HAlign="haCenter"),
            memo("Whence", 0, 62, WIDTH, 22, 'Откуда/куда: [Act."WHENCE"]'),
        ]),
        band("TfrxMasterData", "MasterAct", 100, 0, [], DataSet="Act"),
        band("TfrxHeader", "Header1", 110, 24, row("Head", 24, head, frame=True, Font__Bold=True, HAlign="haCenter"),
             ReprintOnNewPage=True),
        band("TfrxMasterData", "MasterData1", 150, 20, row("Cell", 20, cells, frame=True), DataSet="Copies"),
        band("TfrxReportSummary", "ReportSummary1", 190, 110, [
            memo("TotalLabel", 0, 4, 622, 24, "Итого экземпляров: [COUNT(MasterData1)], на сумму", HAlign="haRight",
                 Font__Bold=True),
            memo("Total", 622, 4, 96, 24, '[SUM(<Copies."PRICE">, MasterData1)]', HAlign="haRight", Font__Bold=True,
                 fmt=NUM),
            memo("TotalInWords", 0, 34, WIDTH, 44,
                 'Сумма прописью: [MoneyToStr(SUM(<Copies."PRICE">, MasterData1))]', WordWrap=True,
                 StretchMode="smActualHeight"),
            memo("ActDate", 0, 82, WIDTH, 22, 'Дата акта: [Act."DATE_TEXT"]'),
        ], CanGrow=True),
        band("TfrxPageFooter", "PageFooter1", 320, 22, [
            memo("PageNo", 0, 2, WIDTH, 18, "Страница [Page#] из [TotalPages#]", HAlign="haRight", Font__Size=8)]),
    ]
    params = [el("Param", Name="A", Expression="<Акт>")]
    datasets = el("TfrxFIBQuery", params, Name="Act", SQL=act_sql) + el("TfrxFIBQuery", params, Name="Copies",
                                                                        SQL=copies_sql)
    return template("Акт на экземпляры", ACT_VARIABLES, datasets, bands)


TEMPLATES = [
    (BOOK_FOLDER, "Карточка издания", "Описание издания и его экземпляры (или выбранный экземпляр)", book_card),
    (ACT_FOLDER, "Акт на экземпляры", "Экземпляры акта с ценами, итог прописью и дата акта", act_copies),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, default=1)
    ap.parse_args()
    out = ["/* ---- Report templates of the library window (folders 512 and 590) ---- */"]
    for folder, name, description, make in TEMPLATES:
        xml = make()
        assert len(xml) < 8000, name  # one literal
        out.append("insert into IBE$REPORTS (IBE$REPORT_PARENT_ID, IBE$REPORT_NAME, IBE$REPORT_SOURCE, "
                   "IBE$REPORT_DESCRIPTION)\n"
                   f"  values ({folder}, {q(name)}, {q(xml)}, {q(description)});")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
