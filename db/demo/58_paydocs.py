#!/usr/bin/env python3
"""Payment documents of the demo institution, written as SQL to stdout.

    58_paydocs.py [--scale N]

  * two groups of the current year for the charges: "ЭК-262" (its fee row exists) with students
    the charges must pass over ("№" or "Аб." in the surname), namesakes, a name with "ё" and
    names with an apostrophe; "ЭКФ-261" (the branch: no fee row, so nobody there is charged);
  * the receipts of the payments window, run by their ids and filed in the payments window's
    folder 7 ("Оплата"; folder 504 "Касса" is the dormitory's): report 10
    "Квитанция на оплату обучения", report 12 "Квитанция для Сбербанка" (with a QR code of the
    payment details, ГОСТ Р 56042) and report 505 "Приходный кассовый ордер".

The window hands every receipt "Студент" (the student's ID, a number), "Дата" (the entry's
date and time "dd.mm.yyyy hh:mm:ss", a text) and "Назначение платежа" (the entry's DOC, a text);
the templates declare the three with the defaults of report_variables.py. The sample bank
registers that match these students are in registers/ beside this script. The scale does not
change anything here.
"""
import argparse
import sys
from xml.sax.saxutils import quoteattr

sys.dont_write_bytecode = True  # no cache folder beside the scripts
from report_variables import RECEIPT_FOLDER, RECEIPT_VARIABLES

WIDTH = 718  # A4 portrait with 10 mm margins, in report units (96 per inch)
NUM = ("fkNumeric", "#,##0.00")

# The payee of the receipts (the demo institution's account).
PAYEE = {
    "Name": "ФГБОУ ВО «Калморский государственный университет»",
    "PersonalAcc": "03214643000000012400",
    "BankName": "ОТДЕЛЕНИЕ КАЛМОРА БАНКА РОССИИ",
    "BIC": "041117001",
    "CorrespAcc": "40102810045370000016",
    "PayeeINN": "2901011111",
    "KPP": "290101001",
}

GROUPS = [
    # code, speciality, form, start year, city (the branch "Ф" has no fee row)
    ("ЭК-262", "ЭК", "О", 2026, " "),
    ("ЭКФ-261", "ЭК", "О", 2026, "Ф"),
]

STUDENTS = [
    # group, surname, first name, patronymic, budget
    ("ЭК-262", "Кузнецов", "Илья", "Андреевич", False),
    ("ЭК-262", "Кузнецов", "Илья", "Андреевич", False),  # a namesake
    ("ЭК-262", "Семёнова", "Алёна", "Петровна", False),
    ("ЭК-262", "Д'Арси", "Анна", "Викторовна", False),
    ("ЭК-262", "О'Нил", "Дарья", "Сергеевна", False),
    ("ЭК-262", "Гарипова", "Эльвира", None, False),
    ("ЭК-262", "Место №7", "(резерв)", None, False),
    ("ЭК-262", "Аб. Лаврентьев", "Максим", "Олегович", False),
    ("ЭК-262", "Бюджетова", "Ольга", "Игоревна", True),
    ("ЭКФ-261", "Филиалов", "Пётр", "Ильич", False),
    ("ЭКФ-261", "Заочникова", "Инна", "Павловна", False),
    ("ЭКФ-261", "Северин", "Глеб", "Аркадьевич", False),
]


FEMALE = {"Алёна", "Анна", "Дарья", "Эльвира", "Ольга", "Инна"}


def q(value):
    if value is None:
        return "null"
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, int):
        return str(value)
    return "'" + str(value).replace("'", "''") + "'"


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


def band(cls, name, top, height, children, **kw):
    return el(cls, children, Name=name, Top=top, Width=WIDTH, Height=height, **kw)


def template(title, dataset, bands):
    vars_ = el("Variables", [el("Variable", Name=n, Value=v) for n, v in RECEIPT_VARIABLES])
    page = el("TfrxReportPage", bands, Name="Page1")
    return '<?xml version="1.0" encoding="UTF-8"?>' + el("TfrxReport", [vars_, dataset, page], Name="frxReport1",
                                                           Version=1, ReportTitle=title)


def sql_text(s):
    return "'" + s.replace("'", "''") + "'"


# The entry of the student at the moment handed over; the sum to pay or paid is its absolute
# amount. QR: the payment details of ГОСТ Р 56042 ("ST00012", fields separated by "|"; the
# sum in kopecks).
QR_HEAD = "ST00012|" + "|".join(f"{k}={v}" for k, v in PAYEE.items())
ENTRY_SQL = (
    "select s.ID, s.F, s.I, coalesce(s.O, '') O, s.GROUP_CODE, abs(p.AMOUNT) SUMMA, p.PAY_DATE, p.TO_DATE,\n"
    "  cast(:N as varchar(100)) DOC,\n"
    f"  {sql_text(QR_HEAD)} || '|Sum=' || cast(round(abs(p.AMOUNT) * 100, 0) as bigint) ||\n"
    "  '|Purpose=' || cast(:N as varchar(100)) || '|LastName=' || s.F || '|FirstName=' || s.I ||\n"
    "  '|MiddleName=' || coalesce(s.O, '') || '|PersAcc=' || s.ID QR\n"
    "from STUDENT s\n"
    "join PAY p on p.STUDENT_ID = s.ID and p.PAY_DATE = cast(cast(:D as varchar(20)) as timestamp)\n"
    "where s.ID = :S")
PARAMS = [el("Param", Name="S", Expression="<Студент>"), el("Param", Name="D", Expression="<Дата>"),
          el("Param", Name="N", Expression="<Назначение платежа>")]
FIO = '[Entry."F"] [Entry."I"] [Entry."O"]'


def receipt_part(prefix, top, heading, qr=False):
    """One half of a receipt: the notice (to the payer) or the receipt (to the bank)."""
    width = WIDTH - 170 if qr else WIDTH
    left = 150
    items = [
        memo(f"{prefix}Head", 0, top, 140, 250, heading, Font__Bold=True, HAlign="haCenter", frame=True,
             WordWrap=True),
        memo(f"{prefix}Payee", left, top + 4, width - left, 36, PAYEE["Name"], Font__Bold=True, WordWrap=True),
        memo(f"{prefix}Acc", left, top + 42, width - left, 20,
             f"ИНН {PAYEE['PayeeINN']}  КПП {PAYEE['KPP']}  р/с {PAYEE['PersonalAcc']}", Font__Size=8 if qr else 9),
        memo(f"{prefix}Bank", left, top + 62, width - left, 20,
             f"{PAYEE['BankName']}, БИК {PAYEE['BIC']}, к/с {PAYEE['CorrespAcc']}", Font__Size=8 if qr else 9),
        memo(f"{prefix}Payer", left, top + 88, width - left, 20, "Плательщик: " + FIO),
        memo(f"{prefix}Account", left, top + 108, width - left, 20,
             'Лицевой счет студента: [Entry."ID"], группа [Entry."GROUP_CODE"]'),
        memo(f"{prefix}Purpose", left, top + 128, width - left, 36, 'Назначение платежа: [Entry."DOC"]',
             WordWrap=True),
        memo(f"{prefix}Sum", left, top + 166, width - left, 20, 'Сумма: [Entry."SUMMA"] руб.', Font__Bold=True,
             fmt=NUM),
        memo(f"{prefix}Words", left, top + 186, width - left, 36, '([MoneyToStr(<Entry."SUMMA">)])', WordWrap=True),
        memo(f"{prefix}Due", left, top + 224, 300, 20, 'Оплатить до: [Entry."TO_DATE"]',
             DisplayFormat__Kind="fkDateTime", DisplayFormat__FormatStr="dd.mm.yyyy"),
        # Below the QR code the line has the page's whole width.
        memo(f"{prefix}Sign", left + 300, top + 224, WIDTH - left - 300, 20, "Подпись плательщика ________",
             HAlign="haRight"),
    ]
    if qr:
        items.append(el("TfrxQRcode", Name=f"{prefix}QR", Left=WIDTH - 160, Top=top + 20, Width=160, Height=160,
                        DataSet="Entry", DataField="QR", CodeParams__Margin=2, CodeParams__PixelSize=2,
                        CodeParams__ScalePercent=100))
    return items


def receipt(title, qr):
    bands = [
        band("TfrxReportTitle", "ReportTitle1", 0, 40, [
            memo("Title", 0, 0, WIDTH, 30, title, Font__Bold=True, Font__Size=13, HAlign="haCenter")]),
        band("TfrxMasterData", "MasterData1", 60, 520,
             receipt_part("N", 0, "ИЗВЕЩЕНИЕ\n\n\nКассир", qr) +
             receipt_part("K", 260, "КВИТАНЦИЯ\n\n\nКассир", False),
             DataSet="Entry"),
    ]
    return template(title, el("TfrxFIBQuery", PARAMS, Name="Entry", SQL=ENTRY_SQL), bands)


def cash_order():
    title = "Приходный кассовый ордер"
    body = [
        memo("Org", 0, 0, WIDTH, 22, PAYEE["Name"], HAlign="haCenter", Font__Bold=True),
        memo("Title", 0, 30, WIDTH, 28, title + ' от [Entry."PAY_DATE"]', Font__Bold=True, Font__Size=13,
             HAlign="haCenter", DisplayFormat__Kind="fkDateTime", DisplayFormat__FormatStr="dd.mm.yyyy"),
        memo("From", 0, 70, WIDTH, 22, "Принято от: " + FIO),
        memo("Group", 0, 92, WIDTH, 22, 'Лицевой счет студента: [Entry."ID"], группа [Entry."GROUP_CODE"]'),
        memo("Reason", 0, 114, WIDTH, 40, 'Основание: [Entry."DOC"]', WordWrap=True),
        memo("Sum", 0, 158, WIDTH, 22, 'Сумма: [Entry."SUMMA"] руб.', Font__Bold=True, fmt=NUM),
        memo("Words", 0, 180, WIDTH, 40, '[MoneyToStr(<Entry."SUMMA">)]', WordWrap=True),
        memo("Accountant", 0, 240, WIDTH, 22, "Главный бухгалтер ____________        Кассир ____________"),
    ]
    bands = [band("TfrxMasterData", "MasterData1", 0, 280, body, DataSet="Entry")]
    return template(title, el("TfrxFIBQuery", PARAMS, Name="Entry", SQL=ENTRY_SQL), bands)


TEMPLATES = [
    (10, "Квитанция на оплату обучения", "Извещение и квитанция по начислению студента", lambda: receipt(
        "Квитанция на оплату обучения", False)),
    (12, "Квитанция для Сбербанка", "Квитанция с QR-кодом реквизитов платежа", lambda: receipt(
        "Квитанция на оплату обучения (Сбербанк)", True)),
    (505, "Приходный кассовый ордер", "Приходный ордер по записи лицевого счета", cash_order),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, default=1)
    ap.parse_args()
    out = ["/* ---- Payment documents: groups and students of the charges' cases, receipts 10, 12, 505 ---- */"]
    for code, spec, form, year, city in GROUPS:
        out.append("insert into STUDENT_GROUP (CODE, SPEC, FORM, DURATION, START_YEAR, \"NO\", CITY, MAX_COUNT, "
                   "START_DATE, STOP_DATE) values "
                   f"({q(code)}, {q(spec)}, {q(form)}, '_', {year}, {2 if city == ' ' else 1}, {q(city)}, 25, "
                   f"'{year}-09-01', '{year + 4}-06-30');")
    for group, f, i, o, budget in STUDENTS:
        out.append("insert into STUDENT (ID, GROUP_CODE, F, I, O, OK$IN_01, BUGET, INFOCHECK, PAYCHECK, "
                   "DROP_CANDIDAT) values ((select gen_id(GEN_PERSON_ID, 1) from rdb$database), "
                   f"{q(group)}, {q(f)}, {q(i)}, {q(o)}, {2 if i in FEMALE else 1}, {q(budget)}, 1, 0, 0);")
    for rid, name, description, make in TEMPLATES:
        xml = make()
        assert len(xml) < 6000, name  # one literal
        out.append("insert into IBE$REPORTS (IBE$REPORT_ID, IBE$REPORT_PARENT_ID, IBE$REPORT_NAME, "
                   "IBE$REPORT_SOURCE, IBE$REPORT_DESCRIPTION)\n"
                   f"  values ({rid}, {RECEIPT_FOLDER}, {q(name)}, {q(xml)}, {q(description)});")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
