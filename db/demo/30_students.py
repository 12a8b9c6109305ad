#!/usr/bin/env python3
"""Demo data of the students' side of the demo institution, written as SQL to stdout.

    30_students.py [--scale N]

Study groups of the enrolment years 2023-2026 with their students (about 600 at scale 1,
N times as many at scale N), personal data, family, education, languages, entrance exams,
applications, military certificates, orders and movements, three academic years of
tuition charges and payments, the dormitory with its rooms, tenants, utility bills and
rent charges, marks sheets and marks, a few chat messages. The current academic year C_Y
is set to 2026. Everything is drawn from a fixed seed, so the output is the same at every
run. Faculties, teachers and disciplines come from the staff's demo data, read by the SQL
itself when it runs (the parts that need them are skipped when there are none).

Demo users for the roles (KW_RECTOR, KW_SECRETARY, ..., and DEAN100, the dean's office of
faculty 100 with the role SECRETARY) are created only when the environment variable
KALMORA_DEMO_PASSWORD holds their password.
"""
import argparse
import datetime as dt
import os
import random
import sys

CURRENT_YEAR = 2026
TODAY = dt.date(2026, 12, 12)
YEARS = (2023, 2024, 2025, 2026)

# Groups enrolled every year: (speciality, form, number of groups)
INTAKE = [("ИВТ", "О", 2), ("ИСТ", "О", 1), ("ПИ", "О", 1), ("ЭК", "О", 1),
          ("МН", "О", 1), ("ЮР", "О", 1), ("СТР", "О", 1)]
EXTRA_INTAKE = {2025: [("ЭК", "З", 1)], 2026: [("ЮР", "З", 1)]}
FEE = {"ИВТ": 168000, "ИСТ": 164000, "ПИ": 158000, "ЭК": 142000, "МН": 138000,
       "ЮР": 152000, "ПО": 118000, "СТР": 156000}
SPEC_EGE = {"ИВТ": (1, 2, 5), "ИСТ": (1, 2, 5), "ПИ": (1, 2, 5), "ЭК": (1, 2, 10),
            "МН": (1, 2, 10), "ЮР": (1, 7, 10), "ПО": (1, 10, 7), "СТР": (1, 2, 3)}
STUDENTS_PER_GROUP = 19

MALE = ("Александр Алексей Андрей Антон Артём Богдан Вадим Валентин Василий Виктор Виталий "
        "Владимир Владислав Всеволод Георгий Глеб Григорий Даниил Денис Дмитрий Евгений Егор "
        "Иван Игорь Илья Кирилл Константин Лев Максим Марк Матвей Михаил Никита Николай Олег "
        "Павел Пётр Роман Руслан Семён Сергей Станислав Степан Тимофей Фёдор Юрий Ярослав").split()
FEMALE = ("Алина Алёна Анастасия Ангелина Анна Арина Валерия Варвара Вера Вероника Виктория "
          "Дарья Диана Евгения Екатерина Елена Елизавета Злата Ирина Камилла Кира Ксения "
          "Маргарита Марина Мария Милана Надежда Наталья Нина Ольга Полина Светлана София "
          "Таисия Татьяна Ульяна Юлия Яна").split()
FATHERS = [("Александр", "Александрович", "Александровна"), ("Алексей", "Алексеевич", "Алексеевна"),
           ("Андрей", "Андреевич", "Андреевна"), ("Борис", "Борисович", "Борисовна"),
           ("Вадим", "Вадимович", "Вадимовна"), ("Василий", "Васильевич", "Васильевна"),
           ("Виктор", "Викторович", "Викторовна"), ("Владимир", "Владимирович", "Владимировна"),
           ("Геннадий", "Геннадьевич", "Геннадьевна"), ("Григорий", "Григорьевич", "Григорьевна"),
           ("Дмитрий", "Дмитриевич", "Дмитриевна"), ("Евгений", "Евгеньевич", "Евгеньевна"),
           ("Иван", "Иванович", "Ивановна"), ("Игорь", "Игоревич", "Игоревна"),
           ("Илья", "Ильич", "Ильинична"), ("Константин", "Константинович", "Константиновна"),
           ("Леонид", "Леонидович", "Леонидовна"), ("Михаил", "Михайлович", "Михайловна"),
           ("Николай", "Николаевич", "Николаевна"), ("Олег", "Олегович", "Олеговна"),
           ("Павел", "Павлович", "Павловна"), ("Пётр", "Петрович", "Петровна"),
           ("Роман", "Романович", "Романовна"), ("Сергей", "Сергеевич", "Сергеевна"),
           ("Степан", "Степанович", "Степановна"), ("Юрий", "Юрьевич", "Юрьевна"),
           ("Фёдор", "Фёдорович", "Фёдоровна"), ("Анатолий", "Анатольевич", "Анатольевна")]
SURNAMES = ("Иванов Смирнов Кузнецов Попов Васильев Петров Соколов Михайлов Новиков Фёдоров "
            "Морозов Волков Алексеев Лебедев Семёнов Егоров Павлов Козлов Степанов Николаев Орлов "
            "Андреев Макаров Никитин Захаров Зайцев Соловьёв Борисов Яковлев Григорьев Романов "
            "Воробьёв Сергеев Кузьмин Фролов Александров Дмитриев Королёв Гусев Киселёв Ильин "
            "Максимов Поляков Сорокин Виноградов Ковалёв Белов Медведев Антонов Тарасов Жуков "
            "Баранов Филиппов Комаров Давыдов Беляев Герасимов Богданов Осипов Сидоров Матвеев "
            "Титов Марков Миронов Крылов Куликов Карпов Власов Мельников Денисов Гаврилов Тихонов "
            "Казаков Афанасьев Данилов Савельев Тимофеев Фомин Чернов Абрамов Мартынов Ефимов "
            "Федотов Щербаков Назаров Калинин Исаев Быков Маслов Родионов Коновалов Лазарев "
            "Воронин Климов Филатов Голубев Кудрявцев Прохоров Наумов Потапов Трофимов Леонов "
            "Соболев Ермаков Колесников Гончаров Емельянов Никифоров Котов Гришин Ефремов Архипов "
            "Громов Кириллов Малышев Панов Моисеев Румянцев Акимов Кондратьев Бирюков Горбунов "
            "Шевченко Бондаренко Ткаченко Кравченко Белых Седых Черных").split()
PLACES = [("г. Калмора", "Калморская область", 163000), ("г. Вологда", "Вологодская область", 160000),
          ("г. Ярославль", "Ярославская область", 150000), ("г. Кострома", "Костромская область", 156000),
          ("г. Киров", "Кировская область", 610000), ("г. Тверь", "Тверская область", 170000),
          ("г. Иваново", "Ивановская область", 153000), ("г. Череповец", "Вологодская область", 162600),
          ("г. Котлас", "Архангельская область", 165300), ("г. Сыктывкар", "Республика Коми", 167000),
          ("п. Октябрьский", "Калморская область", 163540), ("с. Заречное", "Калморская область", 163720)]
STREETS = ["ул. Ленина", "ул. Советская", "ул. Гагарина", "пр. Мира", "ул. Набережная",
           "ул. Садовая", "ул. Лесная", "ул. Школьная", "ул. Молодёжная", "ул. Строителей",
           "пр. Победы", "ул. Заводская", "ул. Пушкина", "ул. Комсомольская"]
WORKS = [("ООО «Северлес»", "инженер"), ("МБОУ СОШ № 4", "учитель"), ("ГБУЗ «Городская больница»", "медсестра"),
         ("АО «Калморэнерго»", "электромонтёр"), ("ИП Смирнова", "продавец"), ("ОАО «РЖД»", "машинист"),
         ("Администрация района", "специалист"), ("ПАО «Сбербанк»", "менеджер"), ("ООО «Стройинвест»", "прораб"),
         ("пенсионер", None), ("ООО «Агроферма»", "водитель"), ("МВД России", "сотрудник полиции")]


def q(value):
    """An SQL literal."""
    if value is None:
        return "null"
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, (int, float)):
        return repr(value)
    if isinstance(value, dt.datetime):
        return "'" + value.strftime("%Y-%m-%d %H:%M:%S") + "'"
    if isinstance(value, dt.date):
        return "'" + value.isoformat() + "'"
    return "'" + str(value).replace("'", "''") + "'"


# Columns that hold a student's number; the script numbers students 1..N and writes them as
# a block of GEN_PERSON_ID reserved when the script runs (after the staff's people).
PERSON_COLUMNS = {"STUDENT": "ID", "FAMILY": "HUMAN_ID", "EDUCATION": "PERSON_ID",
                  "OKIN_04": "PERSON_ID", "EGE": "STUDENT_ID", "AG": "STUDENT_ID",
                  "MILBILL": "STUDENT_ID", "PAY": "STUDENT_ID", "TENANT": "STUDENT_ID"}


class Out:
    def __init__(self):
        self.lines = []
        self.block = 0

    def sql(self, text):
        self.lines.append(text)

    def reserve_people(self, count):
        """Reserves COUNT numbers of GEN_PERSON_ID above every number in use (and above 1000,
        so that the students of the demo have the same numbers 1001.. at every run)."""
        self.block = count
        self.lines.append(
            "set term ^ ;\nexecute block as\ndeclare variable top bigint;\ndeclare variable x bigint;\n"
            "begin\n  top = maxvalue(gen_id(GEN_PERSON_ID, 0), coalesce((select max(ID) from PERSON), 0), 1000);\n"
            f"  x = gen_id(GEN_PERSON_ID, top - gen_id(GEN_PERSON_ID, 0) + {count});\nend^\nset term ; ^")

    def person(self, k):
        return f"(select gen_id(GEN_PERSON_ID, 0) - {self.block} + {k} from rdb$database)"

    def insert(self, table, row):
        cols = ", ".join(row.keys())
        pcol = PERSON_COLUMNS.get(table)
        vals = ", ".join(self.person(v) if c == pcol else q(v) for c, v in row.items())
        self.lines.append(f"insert into {table} ({cols}) values ({vals});")

    def write(self):
        sys.stdout.write("\n".join(self.lines) + "\n")


def female_surname(s):
    if s.endswith(("ов", "ев", "ёв", "ин")):
        return s + "а"
    return s


def digits(rng, n):
    return "".join(rng.choice("0123456789") for _ in range(n))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, default=1)
    scale = max(1, ap.parse_args().scale)
    rng = random.Random(20261212)
    out = Out()

    out.sql("/* Demo institution: students' side. */")
    out.sql(f"alter sequence C_Y restart with {CURRENT_YEAR};")

    # Courses of the groups in the current academic year, by enrolment year and duration.
    durations = {"_": 4, "У": 3, "С": 5, "М": 2}
    for code, years in durations.items():
        for course in range(1, years + 1):
            out.insert("START_YEAR", {"YEAR_NO": CURRENT_YEAR - course + 1, "DURATION": code,
                                      "SCHOOL_YEAR": course})

    # Yearly fees by speciality, form and course.
    for spec, fee in FEE.items():
        for form, share in (("О", 1.0), ("З", 0.55), ("ОЗ", 0.7)):
            for course in range(1, 5):
                out.insert("SPEC_FORM_PAY", {"SPEC": spec, "FORM": form, "SHOOL_YEAR": course,
                                             "DURATION": "_", "CITY": " ",
                                             "PAY": round(fee * share * (1 + 0.04 * (course - 1)) / 100) * 100})

    # ---- Groups ---------------------------------------------------------------------------
    groups = []
    for year in YEARS:
        for spec, form, count in INTAKE + EXTRA_INTAKE.get(year, []):
            for no in range(1, count + 1):
                suffix = "" if form == "О" else form.lower()
                code = f"{spec}{suffix}-{year % 100}{no}"
                groups.append({"CODE": code, "SPEC": spec, "FORM": form, "DURATION": "_",
                               "START_YEAR": year, "NO": no, "CITY": " ", "MAX_COUNT": 25,
                               "START_DATE": dt.date(year, 9, 1), "STOP_DATE": dt.date(year + 4, 6, 30),
                               "SDO": form == "З"})
    for g in groups:
        row = dict(g)
        row['"NO"'] = row.pop("NO")
        out.insert("STUDENT_GROUP", row)

    # ---- Students -----------------------------------------------------------------------------
    students = []
    used_fio = set()
    record_no = {}
    pid = 0
    for g in groups:
        year = g["START_YEAR"]
        n_students = STUDENTS_PER_GROUP * scale + rng.randint(-3, 3)
        if g["FORM"] == "З":
            n_students = 12 * scale + rng.randint(-2, 2)
        for _ in range(n_students):
            pid += 1
            girl = rng.random() < (0.55 if g["SPEC"] in ("ЭК", "МН", "ЮР", "ПО") else 0.3)
            while True:
                sur = rng.choice(SURNAMES)
                father = rng.choice(FATHERS)
                first = rng.choice(FEMALE if girl else MALE)
                f = female_surname(sur) if girl else sur
                o = father[2] if girl else father[1]
                if (f, first, o) not in used_fio:
                    used_fio.add((f, first, o))
                    break
            city, region, zip0 = rng.choice(PLACES)
            age = 17 if rng.random() < 0.25 else 18
            birthday = dt.date(year - age, rng.randint(1, 12), rng.randint(1, 28))
            # A few applicants of this year are not enrolled yet: no record book, no orders.
            applicant = year == CURRENT_YEAR and rng.random() < 0.05
            record_no[year] = record_no.get(year, 0) + 1
            record_book = None if applicant else (year % 100) * 1000 + record_no[year]
            buget = rng.random() < (0.62 if g["FORM"] == "О" else 0.15)
            expelled = year < CURRENT_YEAR and rng.random() < 0.04
            street = rng.choice(STREETS)
            reg = f"{region}, {city}, {street}, д. {rng.randint(1, 120)}, кв. {rng.randint(1, 90)}"
            st = {
                "ID": pid, "GROUP_CODE": g["CODE"], "F": f, "I": first, "O": o,
                "BIRTHDAY": birthday, "OK$IN_01": 2 if girl else 1,
                "OK$IN_02": 1 if rng.random() < 0.97 else 3,
                "BIRTH_PLACE": f"{city}, {region}",
                "OK$IN_10": 1 if rng.random() < 0.96 else 2,
                "OK$IN_16": 0 if girl else (1 if rng.random() < 0.9 else 5),
                "OK$IN_30": 3 if rng.random() < 0.9 else 5,
                "REG_ZIP": zip0 + rng.randint(0, 99), "REG_ADRESS": reg,
                "REG_DATE": dt.date(year - rng.randint(1, 15), rng.randint(1, 12), rng.randint(1, 28)),
                "PHONE_CELL": f"8-9{digits(rng, 2)}-{digits(rng, 3)}-{digits(rng, 2)}-{digits(rng, 2)}",
                "PASSPORT_NUMBER": f"{rng.randint(11, 99)} {digits(rng, 2)} {digits(rng, 6)}",
                "PASSPORT_GRAND": f"УМВД России по {region.replace('область', 'области').replace('Республика Коми', 'Республике Коми')}",
                "PASSPORT_DATE": birthday.replace(year=birthday.year + 14) + dt.timedelta(days=rng.randint(5, 60)),
                "INN": digits(rng, 12),
                "PENS_ID": f"{digits(rng, 3)}-{digits(rng, 3)}-{digits(rng, 3)} {digits(rng, 2)}".replace(" ", "-"),
                "RECORD_BOOK": record_book,
                "DECLARATION_ID": record_no[year], "DECLARATION_DATE": dt.date(year, 7, rng.randint(1, 25)),
                "PAYCHECK": rng.random() < 0.8, "INFOCHECK": not expelled and not applicant,
                "COMMISSARIAT": None if girl else f"Военный комиссариат {city.replace('г. ', 'города ').replace('п. ', 'посёлка ').replace('с. ', 'села ')}",
                "DROP_CANDIDAT": (not expelled) and rng.random() < 0.03,
                "USER_NAME": f"st_{record_book}" if record_book and (year < CURRENT_YEAR or rng.random() < 0.5) else None,
                "EMAIL": f"st{record_book or pid}@kalmora.example",
                "FLUORO": TODAY - dt.timedelta(days=rng.randint(20, 420)),
                "FLU_N": str(rng.randint(1000, 9999)), "FLU_PLACE": "Студенческая поликлиника",
                "BUGET": buget, "QUOTE": 0 if rng.random() < 0.93 else rng.choice((1, 2)),
                "CONSENT": year == CURRENT_YEAR,
            }
            if not girl and rng.random() < 0.7:
                st["NUM_PRIPISNOGO"] = int(digits(rng, 7))
                st["DATA_VUDACHIPRIPISN"] = birthday.replace(year=birthday.year + 17) + dt.timedelta(days=rng.randint(0, 90))
            if rng.random() < 0.3:
                st["PHONE_HOME"] = f"8-817-{digits(rng, 3)}-{digits(rng, 2)}-{digits(rng, 2)}"
            if city != "г. Калмора":
                st["REEL_ZIP"] = 163000 + rng.randint(0, 60)
                st["REEL_ADRESS"] = f"г. Калмора, {rng.choice(STREETS)}, д. {rng.randint(1, 80)}, кв. {rng.randint(1, 120)}"
            students.append((st, g, father, city))

    # A few students study in a second group as well.
    by_spec_year = {}
    for g in groups:
        by_spec_year.setdefault((g["SPEC"], g["START_YEAR"]), []).append(g["CODE"])
    for st, g, _, _ in students:
        others = [c for (sp, y), codes in by_spec_year.items() for c in codes
                  if y == g["START_YEAR"] and c != g["CODE"] and sp in ("ЭК", "МН")]
        if g["SPEC"] in ("ИВТ", "ИСТ") and others and rng.random() < 0.02:
            st["GROUP_CODE2"] = rng.choice(others)

    out.reserve_people(pid)
    for st, _, _, _ in students:
        out.insert("STUDENT", st)

    # ---- Person records: family, education, languages ---------------------------------------
    for st, g, father, city in students:
        sid, year = st["ID"], g["START_YEAR"]
        sur = st["F"] if st["OK$IN_01"] == 1 else (st["F"][:-1] if st["F"].endswith("а") and
                                                   st["F"][:-1] in SURNAMES else st["F"])
        fpat = rng.choice(FATHERS)
        mpat = rng.choice(FATHERS)
        work = rng.choice(WORKS)
        if rng.random() < 0.85:
            out.insert("FAMILY", {"HUMAN_ID": sid, "OK$IN_11": 3, "F": sur, "I": father[0], "O": fpat[1],
                                  "BIRTH_YEAR": year - rng.randint(42, 52), "WORK_PLACE": work[0],
                                  "POST": work[1], "PAYER": not st["BUGET"]})
        work = rng.choice(WORKS)
        out.insert("FAMILY", {"HUMAN_ID": sid, "OK$IN_11": 4, "F": female_surname(sur),
                              "I": rng.choice(FEMALE), "O": mpat[2],
                              "BIRTH_YEAR": year - rng.randint(40, 50), "WORK_PLACE": work[0],
                              "POST": work[1], "PAYER": False})
        if rng.random() < 0.3:
            out.insert("FAMILY", {"HUMAN_ID": sid, "OK$IN_11": rng.choice((7, 8)), "F": sur,
                                  "I": rng.choice(MALE + FEMALE), "O": father[1],
                                  "BIRTH_YEAR": year - rng.randint(5, 16)})
        school = rng.randint(1, 40)
        out.insert("EDUCATION", {
            "PERSON_ID": sid,
            "VUZ_NAME": f"МБОУ «Средняя общеобразовательная школа № {school}», {city}",
            "DOC_NAME": "Аттестат о среднем общем образовании",
            "DOC_SER": None, "DOC_NUMBER": int(digits(rng, 14).lstrip("0") or "1"),
            "EXIT_YEAR": year, "QUALIFICATION": None, "PROFESSION": None, "L": st["OK$IN_30"],
            "AFTERVUZ": 0, "DOC_DATE": dt.date(year, 6, rng.randint(20, 30)),
            "DOC_ORIGINAL": st["BUGET"]})
        lang = 1 if rng.random() < 0.8 else rng.choice((2, 3))
        out.insert("OKIN_04", {"PERSON_ID": sid, "OK$IN_04": lang, "OK$IN_05": rng.choice((1, 1, 2)),
                               "ACTUAL": True})
        if rng.random() < 0.12:
            out.insert("OKIN_04", {"PERSON_ID": sid, "OK$IN_04": rng.choice([x for x in (2, 3, 4, 6) if x != lang]),
                                   "OK$IN_05": 1, "ACTUAL": False})

    # ---- Entrance exams and applications ---------------------------------------------------------
    for st, g, _, _ in students:
        for subject in SPEC_EGE[g["SPEC"]]:
            out.insert("EGE", {"STUDENT_ID": st["ID"], "SUBJECT_ID": subject,
                               "SCORE": rng.randint(48, 96),
                               "STAMP": dt.date(g["START_YEAR"], 6, rng.randint(1, 28)),
                               "INSIDE": rng.random() < 0.05})
        if g["START_YEAR"] == CURRENT_YEAR:
            out.insert("AG", {"STUDENT_ID": st["ID"], "GROUP_CODE": g["CODE"], "N": 1,
                              "BUGET": st["BUGET"], "CANCEL": False, "CONSENT": True,
                              "QUOTE": st["QUOTE"]})
            others = [x["CODE"] for x in groups if x["START_YEAR"] == CURRENT_YEAR and x["CODE"] != g["CODE"]]
            for n, code in enumerate(rng.sample(others, rng.randint(0, 2)), start=2):
                out.insert("AG", {"STUDENT_ID": st["ID"], "GROUP_CODE": code, "N": n,
                                  "BUGET": True, "CANCEL": rng.random() < 0.3, "CONSENT": False,
                                  "QUOTE": 0})

    # ---- Certificates for the military commissariat ----------------------------------------------
    for st, g, _, _ in students:
        if st["OK$IN_01"] == 1 and st["INFOCHECK"] and rng.random() < 0.35:
            out.insert("MILBILL", {"STUDENT_ID": st["ID"],
                                   "DATE_": dt.date(CURRENT_YEAR, rng.randint(9, 11), rng.randint(1, 28))})

    # ---- Tuition charges and payments of three academic years -----------------------------------
    def fee_of(g, b):
        course = b - g["START_YEAR"] + 1
        share = {"О": 1.0, "З": 0.55, "ОЗ": 0.7}[g["FORM"]]
        return round(FEE[g["SPEC"]] * share * (1 + 0.04 * (course - 1)) / 100) * 100

    pays = {}

    def add_pay(sid, when, amount, doc, to_date=None, kind=1, handed=False):
        entries = pays.setdefault(sid, {})
        while when in entries:
            when += dt.timedelta(minutes=1)
        entries[when] = {"STUDENT_ID": sid, "PAY_DATE": when, "AMOUNT": amount, "DOC": doc,
                         "TO_DATE": to_date, "KIND_ID": kind, "HANDED": handed,
                         "COMPUTER": "KASSA-01"}

    for st, g, _, _ in students:
        if st["BUGET"] or not st["RECORD_BOOK"]:
            continue
        habit = rng.random()   # < 0.7 pays in full, < 0.85 pays late or in part, else overpays
        not_invoiced = rng.random() < 0.1
        for b in (CURRENT_YEAR - 2, CURRENT_YEAR - 1, CURRENT_YEAR):
            if b < g["START_YEAR"]:
                continue
            if b == CURRENT_YEAR and not_invoiced:
                continue          # not invoiced yet this year
            fee = fee_of(g, b)
            t1 = dt.datetime(b, 9, rng.randint(1, 10), rng.randint(9, 16), rng.randint(0, 59))
            add_pay(st["ID"], t1, -fee / 2, f"За 1-й семестр {b}-{b + 1} года обучения",
                    dt.date(b + 1, 2, 10), handed=True)
            t2 = dt.datetime(b + 1, 1, rng.randint(15, 28), rng.randint(9, 16), rng.randint(0, 59))
            if t2.date() <= TODAY:
                add_pay(st["ID"], t2, -fee / 2, f"За 2-й семестр {b}-{b + 1} года обучения",
                        dt.date(b + 1, 9, 10), handed=rng.random() < 0.9)
            for half, start in ((1, t1), (2, t2)):
                if start.date() > TODAY:
                    continue
                paid_on = start + dt.timedelta(days=rng.randint(3, 40), hours=rng.randint(0, 3))
                if paid_on.date() > TODAY:
                    continue
                amount = fee / 2
                if habit > 0.7 and habit < 0.85 and b == CURRENT_YEAR:
                    amount = round(fee / 2 * rng.choice((0.3, 0.5)), -2)
                elif not_invoiced and habit < 0.5 and b == CURRENT_YEAR - 1 and half == 2:
                    amount = round(fee / 2 * 0.4, -2)     # an old debt as well
                elif habit >= 0.85 and half == 1:
                    amount = fee / 2 + rng.choice((1000, 2500, 5000))
                add_pay(st["ID"], paid_on, amount, f"Оплата по ведомости банка № {rng.randint(100, 999)}")

    # ---- Dormitory ---------------------------------------------------------------------------------
    flats = []
    for n in range(24):
        floor, room = divmod(n, 8)
        fid = (floor + 1) * 100 + room + 1
        flats.append({"ID": fid, "LS": 7400000 + fid, "ADDRESS": f"г. Калмора, ул. Студенческая, д. 5, комн. {fid}"})
    for f in flats:
        out.insert("FLAT", f)
    tenants = []
    residents = [s for s in students if s[3] != "г. Калмора" and s[0]["INFOCHECK"]]
    rng.shuffle(residents)
    slots = [f["ID"] for f in flats for _ in range(3)]
    for (st, g, _, _), flat in zip(residents, slots):
        enter = dt.date(max(g["START_YEAR"], CURRENT_YEAR - 1), 8, rng.randint(25, 31))
        move = None
        if rng.random() < 0.12:
            move = dt.date(CURRENT_YEAR, rng.randint(9, 11), rng.randint(1, 28))
        tenants.append({"FLAT_ID": flat, "STUDENT_ID": st["ID"], "ENTER": enter, "MOVE": move,
                        "COST": 1000 if st["BUGET"] else 1500})
    for t in tenants:
        out.insert("TENANT", t)
    bills = {}
    barcode = 0
    for f in flats:
        for y, m in [(2026, m) for m in range(1, 12)]:
            for service, base in ((1, 900), (2, 450), (4, 2100)):
                if service == 4 and m in (6, 7, 8):
                    continue
                barcode += 1
                s = round(base * rng.uniform(0.8, 1.25), 2)
                code = f"{service:02d}{f['LS']}{y}{m:02d}{barcode:06d}"
                out.insert("FLAT_BILL", {"CODE": code, "Y": y, "M": m, "LS": f["LS"], "S": s, "ST": service})
                bills[(f["LS"], y, m)] = bills.get((f["LS"], y, m), 0) + s

    def days_in(t, y, m):
        first = dt.date(y, m, 1)
        last = (dt.date(y + (m == 12), m % 12 + 1, 1) - dt.timedelta(days=1))
        a = max(t["ENTER"], first)
        b = min(t["MOVE"] or last, last)
        return (b - a).days + 1 if b >= a else 0

    ls_of = {f["ID"]: f["LS"] for f in flats}
    for y, m in ((2026, 9), (2026, 10)):
        for t in tenants:
            d = days_in(t, y, m)
            if d <= 0:
                continue
            total = sum(days_in(o, y, m) for o in tenants if o["FLAT_ID"] == t["FLAT_ID"])
            amount = bills.get((ls_of[t["FLAT_ID"]], y, m), 0) * d / total + t["COST"]
            when = dt.datetime(y + (m == 12), m % 12 + 1, 1)
            add_pay(t["STUDENT_ID"], when, -round(amount, 2), f"За проживание {m}.{y}", kind=2)
            if rng.random() < 0.75:
                add_pay(t["STUDENT_ID"], when + dt.timedelta(days=rng.randint(2, 9), hours=11),
                        round(amount, 2), f"Оплата проживания {m}.{y}", kind=2)

    for sid in sorted(pays):
        for when in sorted(pays[sid]):
            out.insert("PAY", pays[sid][when])

    # ---- Directory accounts, chat -----------------------------------------------------------------
    for st, g, _, _ in students:
        if st["USER_NAME"] and g["START_YEAR"] < CURRENT_YEAR:
            out.insert("ADUSER", {"LOGIN": st["USER_NAME"]})
    for msg, to in (("Коллеги, ведомости за осенний семестр сдаём до 25 декабря.", None),
                    ("Проверьте, пожалуйста, оплату студентов ЭК-241.", "KASSA"),
                    ("Приказы о переводе подписаны.", None)):
        out.insert("CHAT", {"MSG": msg, "SOURCER": to})

    # ---- Faculties, orders, sheets and marks (need the staff's units, people, disciplines) ------
    out.sql(FACULTY_ORDERS_SHEETS_SQL.replace("{CY}", str(CURRENT_YEAR)))

    # ---- Demo users of the roles -----------------------------------------------------------------------
    password = os.environ.get("KALMORA_DEMO_PASSWORD", "")
    if password:
        users = [(f"KW_{role}", role) for role in
                 ("RECTOR", "MEDIC", "SECRETARY", "KASSA", "OK_STUDENT", "KAFEDRA", "PREP",
                  "KADRY", "UMU", "BIBLIO", "PRIEM")]
        # A dean's office of faculty 100: characters 5-7 of the name restrict it to that unit.
        users.append(("DEAN100", "SECRETARY"))
        for user, role in users:
            out.sql(f"create or alter user {user} password {q(password)};")
            out.sql(f"grant {role} to {user};")
    else:
        print("30_students.py: KALMORA_DEMO_PASSWORD is not set; the demo users of the roles "
              "are not created", file=sys.stderr)

    out.write()


FACULTY_ORDERS_SHEETS_SQL = r"""
/* Faculties of the specialities: the unit above the departments that teach most of the
   speciality's disciplines, else the units under the top one that have departments, in turn. */
update DIC$SPEC s set s.UNIT_ID = (
  select first 1 u.PARENT_ID from DISCIPLINE d join UNIT u on u.ID = d.CHAIR
  where d.SPEC_ID = s.SPEC_ID and u.PARENT_ID is not null
  group by u.PARENT_ID order by count(*) desc, u.PARENT_ID);

set term ^ ;
execute block as
declare variable spec_id integer;
declare variable unit_id integer;
declare variable n integer = 0;
declare variable k integer;
begin
  select count(*) from UNIT u
  where u.ACRONYM is not null and u.PARENT_ID is not null
    and exists (select * from UNIT c where c.PARENT_ID = u.ID)
  into :k;
  if (k = 0) then exit;
  for select SPEC_ID from DIC$SPEC where UNIT_ID is null order by SPEC_ID into :spec_id do
  begin
    select first 1 skip (:n) u.ID from UNIT u
    where u.ACRONYM is not null and u.PARENT_ID is not null
      and exists (select * from UNIT c where c.PARENT_ID = u.ID)
    order by u.ID into :unit_id;
    update DIC$SPEC set UNIT_ID = :unit_id where SPEC_ID = :spec_id;
    n = mod(n + 1, k);
  end
end^

/* Orders of each faculty: enrolment (every year), transfer to the next course, expulsion. */
execute block as
declare variable unit_id integer;
declare variable y integer;
begin
  for select distinct UNIT_ID from DIC$SPEC where UNIT_ID is not null into :unit_id do
  begin
    y = 2023;
    while (y <= {CY}) do
    begin
      insert into ORDER_ (ID, YEAR_, UNIT_ID, DATE_, TITLE)
        values ('12-с', :y, :unit_id, cast(:y || '-08-28' as date), 'О зачислении на первый курс');
      if (y > 2023) then
        insert into ORDER_ (ID, YEAR_, UNIT_ID, DATE_, TITLE)
          values ('9-с', :y, :unit_id, cast(:y || '-07-01' as date), 'О переводе студентов на следующий курс');
      y = y + 1;
    end
    insert into ORDER_ (ID, YEAR_, UNIT_ID, DATE_, TITLE)
      values ('41-с', {CY}, :unit_id, cast('{CY}-03-16' as date), 'Об отчислении студентов');
    insert into ORDER_ (ID, YEAR_, UNIT_ID, DATE_, TITLE)
      values ('58-с', {CY}, :unit_id, cast('{CY}-10-05' as date), 'О назначении государственной академической стипендии');
  end
end^
set term ; ^

insert into MOVEMENT (ORDER_ID, UNIT_ID, ORDER_YEAR, STUDENT_ID, TYPE_, INFO)
  select '12-с', sp.UNIT_ID, g.START_YEAR, s.ID, 1, 'на ' || trim(iif(s.BUGET = 1, 'бюджетное', 'договорное')) || ' место'
  from STUDENT s join STUDENT_GROUP g on g.CODE = s.GROUP_CODE join DIC$SPEC sp on sp.SHORT_NAME = g.SPEC
  where sp.UNIT_ID is not null and s.RECORD_BOOK is not null;
insert into MOVEMENT (ORDER_ID, UNIT_ID, ORDER_YEAR, STUDENT_ID, TYPE_, INFO)
  select '9-с', sp.UNIT_ID, {CY}, s.ID, 2, 'на ' || ({CY} - g.START_YEAR + 1) || ' курс'
  from STUDENT s join STUDENT_GROUP g on g.CODE = s.GROUP_CODE join DIC$SPEC sp on sp.SHORT_NAME = g.SPEC
  where sp.UNIT_ID is not null and g.START_YEAR < {CY} and s.INFOCHECK = 1;
insert into MOVEMENT (ORDER_ID, UNIT_ID, ORDER_YEAR, STUDENT_ID, TYPE_, INFO)
  select '41-с', sp.UNIT_ID, {CY}, s.ID, 6, 'по собственному желанию'
  from STUDENT s join STUDENT_GROUP g on g.CODE = s.GROUP_CODE join DIC$SPEC sp on sp.SHORT_NAME = g.SPEC
  where sp.UNIT_ID is not null and s.INFOCHECK = 0 and s.RECORD_BOOK is not null;
insert into MOVEMENT (ORDER_ID, UNIT_ID, ORDER_YEAR, STUDENT_ID, TYPE_, INFO)
  select '58-с', sp.UNIT_ID, {CY}, s.ID, 10, 'с 01.10.{CY}'
  from STUDENT s join STUDENT_GROUP g on g.CODE = s.GROUP_CODE join DIC$SPEC sp on sp.SHORT_NAME = g.SPEC
  where sp.UNIT_ID is not null and s.INFOCHECK = 1 and s.BUGET = 1 and g.START_YEAR < {CY}
    and mod(s.ID, 3) <> 0;

/* Marks sheets of the last three academic years: for every group and semester, four
   disciplines of its speciality in turn, exams and pass/fail credits alternating, taken by
   the discipline's tutor or by a teacher of its department. Sheets of the current autumn
   semester have no date and no marks yet. */
set term ^ ;
execute block as
declare variable code varchar(10);
declare variable start_year integer;
declare variable spec_id integer;
declare variable y integer;
declare variable sem integer;
declare variable k integer;
declare variable dis varchar(30);
declare variable teacher integer;
declare variable lf integer;
declare variable sheet_date date;
declare variable first_row integer;
declare variable n_dis integer;
begin
  for select g.CODE, g.START_YEAR, sp.SPEC_ID from STUDENT_GROUP g
      join DIC$SPEC sp on sp.SHORT_NAME = g.SPEC order by g.CODE
      into :code, :start_year, :spec_id do
  begin
    select count(*) from DISCIPLINE d where d.SPEC_ID = :spec_id and d.DISCIPLINE_CODE > 0 into :n_dis;
    y = maxvalue(start_year, {CY} - 2);
    while (n_dis > 0 and y <= {CY}) do
    begin
      sem = 2 * (y - start_year) + 1;
      while (sem <= 2 * (y - start_year) + 2 and not (y = {CY} and sem = 2 * (y - start_year) + 2)) do
      begin
        if (y = {CY}) then sheet_date = null;
        else if (mod(sem, 2) = 1) then sheet_date = cast((y + 1) || '-01-20' as date);
        else sheet_date = cast((y + 1) || '-06-25' as date);
        first_row = mod((sem - 1) * 4, n_dis) + 1;
        k = 0;
        for select first 4 skip (:first_row - 1) d.CODE,
              coalesce(d.TUTOR,
                       (select first 1 p.PERSON_ID from POST p join PERSON pe on pe.ID = p.PERSON_ID
                        where p.UNIT_ID = d.CHAIR and pe.F <> 'в а к а н т н а я' order by p.ID),
                       (select first 1 p.PERSON_ID from POST p join PERSON pe on pe.ID = p.PERSON_ID
                        where pe.F <> 'в а к а н т н а я' order by p.ID))
            from DISCIPLINE d where d.SPEC_ID = :spec_id and d.DISCIPLINE_CODE > 0
            order by d.CODE into :dis, :teacher do
        begin
          lf = iif(mod(k, 2) = 0, -1, -8);
          if (teacher is not null) then
            insert into SHEET (YEAR_, DIS_CODE, LESSON_FORM, AUDIENCE, S, PERSON_ID, DATE_)
              values (:y, :dis, :lf, :code, :sem, :teacher, :sheet_date);
          k = k + 1;
        end
        sem = sem + 1;
      end
      y = y + 1;
    end
  end
end^
set term ; ^

insert into SM (SHEET_ID, STUDENT_ID, MARK, DATE_, PERSON_ID, RID)
  select sh.ID, s.ID,
         case
           when sh.DATE_ is null then null
           when sh.LESSON_FORM = -8 then iif(mod(s.ID * 7 + sh.ID * 3, 23) = 0, 0, -1)
           when mod(s.ID * 5 + sh.ID * 11, 29) = 0 then null
           when mod(s.ID * 5 + sh.ID * 11, 31) = 0 then 2
           else 3 + mod(s.ID * 13 + sh.ID * 7, 3)
         end,
         sh.DATE_, sh.PERSON_ID,
         iif(mod(s.ID + sh.ID, 5) = 0, 10000 + s.ID, null)
  from SHEET sh join STUDENT s on s.GROUP_CODE = sh.AUDIENCE
  where s.RECORD_BOOK is not null;
"""


if __name__ == "__main__":
    main()
