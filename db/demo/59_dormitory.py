#!/usr/bin/env python3
"""The dormitory window's month and cash receipt, written as SQL to stdout.

    59_dormitory.py [--scale N]

  * the utility bills of December 2026 (the demo's current month) for every room, so that the
    window's month shows amounts;
  * room 325 with the sums of the dormitory office's usual case: in November 2026 bills of
    3 000.00, one tenant who lived all 30 days and one who lived 10 days in two stays (moved
    out on the 4th, back on the 25th), rent 1 000 each - 3 250.00 and 1 750.00 due;
  * folder 504 ("Касса"): "Приходный кассовый ордер за проживание" - the receipt of the tenant's
    payment with the amount in words (the folder holds only the dormitory's receipts).

The window sets "Сумма" (a number), "Сумма прописью", "Клиент", "Дата" and "Номер" (texts);
the template declares them with sample values. The rooms and the students come from
30_students.py (read by the SQL itself); the scale does not change anything here.
"""
import argparse
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from importlib import import_module

payments = import_module("58_payment_reports")
memo, band, template, q, WIDTH = payments.memo, payments.band, payments.template, payments.q, payments.WIDTH

CASH_FOLDER = 504
CASH_VARIABLES = [("Сумма", "3250"), ("Сумма прописью", "'Три тысячи двести пятьдесят рублей 00 копеек'"),
                  ("Клиент", "'Иванов И.И.'"), ("Дата", "'12.12.2026'"), ("Номер", "'_____'")]

# December's bills of a room: (service, base sum); the sums vary with the room's number.
DECEMBER = ((1, 900), (2, 450), (4, 2100))

ROOM = 325
ROOM_LS = 7400000 + ROOM
# The two tenants of room 325: the students with the highest numbers who have no room yet.
FREE_STUDENT = ("(select max(s.ID) from STUDENT s where s.INFOCHECK = 1 "
                "and not exists (select * from TENANT t where t.STUDENT_ID = s.ID))")


def december_bills():
    out = []
    for service, base in DECEMBER:
        # 0.80 to 1.25 of the base, by the room's number; cents from the number as well.
        out.append("insert into FLAT_BILL (CODE, Y, M, LS, S, ST)\n"
                   f"  select '{service:02d}' || f.LS || '202612' || lpad(f.ID, 6, '0'), 2026, 12, f.LS,\n"
                   f"    cast({base} * (80 + mod(f.ID * 37, 46)) / 100.0 + mod(f.ID, 100) / 100.0 as numeric(15, 2)), {service}\n"
                   f"  from FLAT f where f.ID <> {ROOM};")
    return out


def room_325():
    out = [f"insert into FLAT (ID, LS, ADDRESS) values ({ROOM}, {ROOM_LS}, "
           f"{q(f'г. Калмора, ул. Студенческая, д. 5, комн. {ROOM}')});",
           f"insert into TENANT (FLAT_ID, STUDENT_ID, ENTER, MOVE, COST)\n"
           f"  select {ROOM}, {FREE_STUDENT}, date '2026-09-01', null, 1000 from rdb$database;",
           # The second tenant: out on 4 November, back on 25 November.
           f"insert into TENANT (FLAT_ID, STUDENT_ID, ENTER, MOVE, COST)\n"
           f"  select {ROOM}, {FREE_STUDENT}, date '2026-09-01', date '2026-11-04', 1000 from rdb$database;",
           f"insert into TENANT (FLAT_ID, STUDENT_ID, ENTER, MOVE, COST)\n"
           f"  select FLAT_ID, STUDENT_ID, date '2026-11-25', null, 1000 from TENANT\n"
           f"  where FLAT_ID = {ROOM} and MOVE = date '2026-11-04';"]
    for code, m, s, service in (("04740032520261100001", 11, "1800.00", 4), ("01740032520261100002", 11, "700.00", 1),
                                ("02740032520261100003", 11, "500.00", 2), ("04740032520261200001", 12, "1950.40", 4),
                                ("01740032520261200002", 12, "735.15", 1), ("02740032520261200003", 12, "512.90", 2)):
        out.append(f"insert into FLAT_BILL (CODE, Y, M, LS, S, ST) values ('{code}', 2026, {m}, {ROOM_LS}, {s}, {service});")
    return out


def cash_order():
    def line(name, top, text, **kw):
        return memo(name, 0, top, WIDTH, 24, text, **kw)
    bands = [
        band("TfrxReportTitle", "ReportTitle1", 0, 330, [
            memo("Institution", 0, 0, WIDTH, 20, "Калморский государственный университет, студенческое общежитие",
                 HAlign="haCenter", Font__Size=9),
            line("Title", 30, "ПРИХОДНЫЙ КАССОВЫЙ ОРДЕР № [Номер]", Font__Bold=True, Font__Size=14, HAlign="haCenter"),
            line("OrderDate", 60, "от [Дата]", HAlign="haCenter"),
            line("Client", 100, "Принято от: [Клиент]"),
            line("Reason", 128, "Основание: оплата проживания в общежитии"),
            line("Amount", 156, "Сумма: [FormatFloat('#,##0.00', <Сумма>)] руб.", Font__Bold=True),
            memo("AmountInWords", 0, 184, WIDTH, 44, "Сумма прописью: [<Сумма прописью>]", WordWrap=True,
                 StretchMode="smActualHeight"),
            line("Cashier", 250, "Кассир ____________________            Главный бухгалтер ____________________"),
            line("Stamp", 290, "М. П.", HAlign="haRight"),
        ]),
    ]
    return template("Приходный кассовый ордер за проживание", CASH_VARIABLES, "", bands)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, default=1)
    ap.parse_args()
    out = ["/* ---- Dormitory: the bills of the current month, room 325 (folder 504's template) ---- */"]
    out += december_bills()
    out += room_325()
    xml = cash_order()
    assert len(xml) < 6000
    out.append("insert into IBE$REPORTS (IBE$REPORT_PARENT_ID, IBE$REPORT_NAME, IBE$REPORT_SOURCE, "
               "IBE$REPORT_DESCRIPTION)\n"
               f"  values ({CASH_FOLDER}, {q('Приходный кассовый ордер за проживание')}, {q(xml)}, "
               f"{q('Квитанция об оплате проживания жильцом, сумма прописью')});")
    print("\n".join(out))


if __name__ == "__main__":
    main()
