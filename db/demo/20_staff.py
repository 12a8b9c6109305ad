#!/usr/bin/env python3
"""Demo institution, staff side: units, people with their records, the staff schedule,
disciplines with competences, study plans with calendars and hours, work programmes, the
library and the departments' other work. Writes SQL (UTF-8) to standard output.

    20_staff.py [--scale N]

Deterministic (fixed seed). The academic year of the demo is 2026; plans exist for every
speciality, full-time form and enrolment year 2023-2026. People take the identifiers
1..N of GEN_PERSON_ID (1 is the placeholder of vacant posts) and the generator is moved
past them, so the students that follow draw their identifiers from it.
"""
import argparse
import datetime as dt
import random

ap = argparse.ArgumentParser()
ap.add_argument("--scale", type=int, default=1)
args = ap.parse_args()
rnd = random.Random(20260901)
out = []


def q(v):
    """An SQL literal."""
    if v is None:
        return "null"
    if isinstance(v, bool):
        return "1" if v else "0"
    if isinstance(v, (int, float)):
        return repr(v)
    if isinstance(v, dt.date):
        return "date '%s'" % v.isoformat()
    return "'" + str(v).replace("'", "''") + "'"


def ins(table, row):
    cols = ", ".join(row.keys())
    vals = ", ".join(q(v) for v in row.values())
    out.append(f"insert into {table} ({cols}) values ({vals});")


def day(y0, y1):
    a, b = dt.date(y0, 1, 1).toordinal(), dt.date(y1, 12, 31).toordinal()
    return dt.date.fromordinal(rnd.randint(a, b))


CY = 2026
TODAY = dt.date(2026, 12, 12)

# ---- Units --------------------------------------------------------------------------------
units = [
    (1, "Калморский государственный университет", None, 0, "КГУ"),
    (10, "Ректорат", 1, 0, None),
    (11, "Бухгалтерия", 1, 0, None),
    (12, "Отдел кадров", 1, 1, None),
    (13, "Учебно-методическое управление", 1, 0, None),
    (14, "Научная библиотека", 1, 0, None),
    (15, "Медицинский пункт", 1, 1, None),
    (16, "Студенческое общежитие", 1, 0, None),
    (17, "Отдел информационных технологий", 1, 0, None),
    (100, "Факультет информационных технологий", 1, 0, "ФИТ"),
    (200, "Экономический факультет", 1, 0, "ЭФ"),
    (300, "Юридический факультет", 1, 0, "ЮФ"),
    (400, "Педагогический факультет", 1, 0, "ПФ"),
    (500, "Строительный факультет", 1, 0, "СФ"),
    (101, "Кафедра информатики и вычислительной техники", 100, 0, "ИВТ"),
    (102, "Кафедра информационных систем", 100, 0, "ИС"),
    (103, "Кафедра прикладной информатики", 100, 0, "ПИ"),
    (104, "Кафедра высшей математики", 100, 0, "ВМ"),
    (105, "Кафедра физики", 100, 0, "Ф"),
    (106, "Лаборатория физического практикума", 105, 0, None),
    (201, "Кафедра экономической теории", 200, 0, "ЭТ"),
    (202, "Кафедра менеджмента", 200, 0, "М"),
    (203, "Кафедра иностранных языков", 200, 0, "ИЯ"),
    (301, "Кафедра гражданского права", 300, 0, "ГП"),
    (302, "Кафедра истории и философии", 300, 0, "ИФ"),
    (401, "Кафедра педагогики и психологии", 400, 0, "ПП"),
    (402, "Кафедра физической культуры", 400, 0, "ФК"),
    (501, "Кафедра строительных конструкций", 500, 0, "СК"),
]
for uid, name, parent, private, acr in units:
    ins("UNIT", dict(ID=uid, NAME=name, PARENT_ID=parent, PRIVATE=private, ACRONYM=acr))

specs = {  # short name -> (spec_id, faculty, graduating department)
    "ИВТ": (230100, 100, 101), "ИСТ": (230400, 100, 102), "ПИ": (230700, 100, 103),
    "ЭК": (80100, 200, 201), "МН": (80200, 200, 202), "ЮР": (30900, 300, 301),
    "ПО": (50100, 400, 401), "СТР": (270800, 500, 501),
}
for short, (sid, fac, _) in specs.items():
    out.append(f"update DIC$SPEC set UNIT_ID = {fac} where SPEC_ID = {sid};")

# ---- People ---------------------------------------------------------------------------------
M_SUR = ["Иванов", "Петров", "Сидоров", "Смирнов", "Кузнецов", "Попов", "Васильев", "Соколов",
         "Михайлов", "Новиков", "Федоров", "Морозов", "Волков", "Алексеев", "Лебедев", "Семенов",
         "Егоров", "Павлов", "Козлов", "Степанов", "Николаев", "Орлов", "Андреев", "Макаров",
         "Никитин", "Захаров", "Зайцев", "Соловьев", "Борисов", "Яковлев", "Григорьев", "Романов",
         "Воробьев", "Сергеев", "Кузьмин", "Фролов", "Александров", "Дмитриев", "Королев", "Гусев",
         "Киселев", "Ильин", "Максимов", "Поляков", "Сорокин", "Виноградов", "Ковалев", "Белов",
         "Медведев", "Антонов", "Тарасов", "Жуков", "Баранов", "Филиппов", "Комаров", "Давыдов",
         "Беляев", "Герасимов", "Богданов", "Осипов", "Сидоренко", "Матвеев", "Титов", "Марков",
         "Миронов", "Крылов", "Куликов", "Карпов", "Власов", "Мельников", "Денисов", "Гаврилов"]
M_NAME = ["Александр", "Алексей", "Андрей", "Борис", "Василий", "Виктор", "Владимир", "Геннадий",
          "Дмитрий", "Евгений", "Игорь", "Константин", "Михаил", "Николай", "Олег", "Павел",
          "Петр", "Сергей", "Юрий", "Анатолий", "Валерий", "Григорий", "Илья", "Максим"]
F_NAME = ["Анна", "Валентина", "Галина", "Елена", "Ирина", "Людмила", "Марина", "Наталья",
          "Ольга", "Светлана", "Татьяна", "Юлия", "Екатерина", "Мария", "Надежда", "Оксана",
          "Вера", "Любовь", "Алла", "Лариса", "Инна", "Ксения", "Дарья", "Полина"]
PATR = ["Александров", "Алексеев", "Андреев", "Борисов", "Васильев", "Викторов", "Владимиров",
        "Геннадьев", "Дмитриев", "Евгеньев", "Игорев", "Константинов", "Михайлов", "Николаев",
        "Олегов", "Павлов", "Петров", "Сергеев", "Юрьев", "Анатольев", "Валерьев", "Григорьев"]
TRANS = dict(zip("абвгдеёжзийклмнопрстуфхцчшщъыьэюя",
                 ["a", "b", "v", "g", "d", "e", "e", "zh", "z", "i", "y", "k", "l", "m", "n", "o",
                  "p", "r", "s", "t", "u", "f", "kh", "ts", "ch", "sh", "shch", "", "y", "", "e",
                  "yu", "ya"]))
CITIES = ["г. Калмора", "г. Калмора", "г. Калмора", "г. Москва", "г. Саратов", "г. Самара",
          "г. Волгоград", "г. Пенза", "г. Тамбов", "пос. Заречный"]
STREETS = ["ул. Ленина", "ул. Садовая", "пр. Мира", "ул. Гагарина", "ул. Советская",
           "ул. Пушкина", "ул. Молодежная", "ул. Университетская"]


def translit(s):
    return "".join(TRANS.get(c, c) for c in s.lower())


people = []  # dicts with ID, sex, dept, kind
used_logins = set()


def person(pid, female, born, kind):
    sur = rnd.choice(M_SUR)
    if female:
        f = sur + "а"
        i = rnd.choice(F_NAME)
        o = rnd.choice(PATR) + "на"
    else:
        f, i = sur, rnd.choice(M_NAME)
        o = rnd.choice(PATR) + "ич"
    login = translit(sur) + "_" + translit(i[0]) + translit(o[0])
    while login in used_logins:
        login += str(rnd.randint(0, 9))
    used_logins.add(login)
    city = rnd.choice(CITIES)
    addr = f"{city}, {rnd.choice(STREETS)}, д. {rnd.randint(1, 120)}, кв. {rnd.randint(1, 200)}"
    military = (not female) and born.year >= 1976
    fluoro = TODAY - dt.timedelta(days=rnd.randint(20, 460))
    teacher = kind == "teacher"
    degree = 0
    if teacher:
        degree = rnd.choice([0, 0, 1, 3, 5, 7, 9, 11, 13, 14, 2, 4])
    row = dict(
        ID=pid, F=f, I=i, O=o, OK__IN_01=2 if female else 1, OK__IN_02=1,
        BIRTHDAY=born, BIRTH_PLACE=city, OK__IN_10=rnd.choice([1, 2, 2, 2, 5]),
        OK__IN_16=rnd.choice([2, 3]) if military else 0,
        OK__IN_17=rnd.choice([1, 4, 10, 11]) if military else 0,
        MIL_STAFF=rnd.choice(["солдаты", "офицеры"]) if military else None,
        READY_CAT=rnd.choice(["А", "Б"]) if military else None,
        COMMISSARIAT="Военный комиссариат г. Калмора" if military else None,
        VUS=("%06d" % rnd.randint(100000, 999999)) if military else None,
        OK__IN_30=8 if degree else 7,
        OK__IN_35=degree,
        SPHERE={3: "техн.", 4: "техн.", 5: "физ.-мат.", 6: "физ.-мат.", 7: "экон.", 8: "экон.",
                9: "пед.", 10: "пед.", 11: "юрид.", 12: "юрид.", 13: "филол.", 14: "ист."}.get(degree),
        OK__IN_36=(1 if degree in (1, 3, 5, 7, 9, 11, 13, 14) and rnd.random() < 0.5 else
                   2 if degree in (2, 4, 6, 8, 10, 12) else 0),
        REG_ZIP=rnd.randint(400000, 449999), REG_ADRESS=addr, REG_DATE=day(1995, 2020),
        REEL_ZIP=rnd.randint(400000, 449999), REEL_ADRESS=addr,
        PHONE_HOME="%02d-%02d-%02d" % (rnd.randint(20, 79), rnd.randint(0, 99), rnd.randint(0, 99)),
        PHONE_CELL="8-9%02d-%03d-%02d-%02d" % (rnd.randint(0, 99), rnd.randint(0, 999), rnd.randint(0, 99), rnd.randint(0, 99)),
        PHONE_WORK="55-%02d-%02d" % (rnd.randint(0, 99), rnd.randint(0, 99)),
        PASSPORT_NUMBER="%02d %02d %06d" % (rnd.randint(10, 99), rnd.randint(0, 25), rnd.randint(0, 999999)),
        PASSPORT_GRAND="Отделом УФМС России по Калморской области в " + city.replace("г. ", "г. "),
        PASSPORT_DATE=day(max(born.year + 20, 2002), 2022),
        PASSPORT_UNIT="%03d-%03d" % (rnd.randint(600, 650), rnd.randint(0, 50)),
        INN="64%010d" % rnd.randint(0, 9999999999),
        PENS_ID="%03d-%03d-%03d-%02d" % (rnd.randint(0, 999), rnd.randint(0, 999), rnd.randint(0, 999), rnd.randint(0, 99)),
        LOGIN=login if (teacher or rnd.random() < 0.6) else None,
        FLUORO=fluoro, FLU_PLACE="Поликлиника № %d" % rnd.randint(1, 5), FLU_N=str(rnd.randint(1000, 99999)),
        ATTDATE=day(2021, 2026) if teacher else None,
    )
    ins("PERSON", {k.replace("__", "$"): v for k, v in row.items()})
    return dict(ID=pid, female=female, born=born, degree=degree, kind=kind)


ins("PERSON", dict(ID=1, F="в а к а н т н а я", I="-", O="-"))
pid = 1
chairs = [101, 102, 103, 104, 105, 201, 202, 203, 301, 302, 401, 402, 501]
teachers_of = {c: [] for c in chairs}
n_teachers = 7 * args.scale
for c in chairs:
    for k in range(n_teachers):
        pid += 1
        p = person(pid, rnd.random() < 0.45, day(1956, 1996), "teacher")
        p["chair"] = c
        teachers_of[c].append(p)
        people.append(p)
office_staff = []
offices = [(10, [20, 21, 21, 29]), (11, [22, 23, 23, 23, 24]), (12, [25, 26, 26]),
           (13, [27, 27, 28, 28, 29]), (14, [30, 31, 31, 31]), (15, [35, 36]), (16, [37]),
           (17, [33, 33, 32, 34])]
for unit_id, posts in offices:
    for post in posts:
        pid += 1
        p = person(pid, rnd.random() < 0.6, day(1960, 2000), "staff")
        p["unit"], p["post"] = unit_id, post
        office_staff.append(p)
        people.append(p)
last_person = pid
out.append(f"alter sequence GEN_PERSON_ID restart with {last_person};")

# ---- Staff schedule ----------------------------------------------------------------------------
wage = {1: 28000, 2: 30000, 3: 34000, 4: 42000, 5: 52000, 6: 58000, 7: 62000, 20: 120000, 21: 95000,
        22: 70000, 23: 38000, 24: 30000, 25: 55000, 26: 36000, 27: 32000, 28: 33000, 29: 28000,
        30: 45000, 31: 29000, 32: 36000, 33: 45000, 34: 26000, 35: 48000, 36: 32000, 37: 38000}
post_id = 0


def post(unit_id, post_kind, person_id, staff=0, rate=1.0, expired=False, buget=1):
    global post_id
    post_id += 1
    begin = day(2019, 2025)
    if expired:
        end = TODAY - dt.timedelta(days=rnd.randint(1, 300))
    elif rnd.random() < 0.15:
        end = None
    else:
        end = dt.date(rnd.randint(2027, 2031), 8, 31)
    ins("POST", dict(
        ID=post_id, UNIT_ID=unit_id, POST=post_kind, PERSON_ID=person_id, STAFF=staff, RATE=rate,
        SALARY=float(wage[post_kind]), PER_HOUR=0.0 if staff != 3 else 450.0,
        EXTRA_SALARY=0.0, EXTRA_US=3000.0 if post_kind in (4, 5, 6, 7) else 0.0,
        EXTRA_UZ=2000.0 if post_kind in (4, 5, 6) else 0.0,
        EXTRA_POST=float(rnd.choice([0, 0, 1500, 2500])), EXTRA_MODE=float(rnd.choice([0, 0, 0, 5000])),
        EXTRA_CHAIR=7000.0 if post_kind == 6 else 0.0, ANNUAL_LEAVE=56 if post_kind <= 7 else 28,
        CONTRACT_ID=1000 + post_id, CONTRACT_DATE=begin - dt.timedelta(days=3), CONTRACT_BEGIN=begin,
        CONTRACT_END=end, ORDER_TYPE=0, HIDE=0, PRIVATE=1 if post_kind == 20 else 0, BUGET=buget,
        ENTER_DATE=begin, CONCURS_DATE=begin - dt.timedelta(days=20) if post_kind <= 6 else None))


for c in chairs:
    staff = teachers_of[c]
    for k, p in enumerate(staff):
        if k == 0:
            kind = 6
        elif p["degree"] in (2, 4, 6, 8, 10, 12):
            kind = 5
        elif p["degree"]:
            kind = 4
        else:
            kind = rnd.choice([1, 2, 3, 3])
        ext = k == len(staff) - 1
        post(c, kind, p["ID"], staff=2 if ext else 0, rate=0.5 if ext else rnd.choice([1.0, 1.0, 1.0, 0.75]),
             expired=(k == 3), buget=1 if rnd.random() < 0.7 else 0)
        if k == 1:  # a second, part-time post in the same department
            post(c, 2, p["ID"], staff=1, rate=0.25, buget=0)
    post(c, 3, 1, rate=1.0)  # a vacancy
for fac in (100, 200, 300, 400, 500):
    dean = teachers_of[[c for c in chairs if c // 100 == fac // 100][0]][1]
    post(fac, 7, dean["ID"], staff=1, rate=0.5)
for p in office_staff:
    post(p["unit"], p["post"], p["ID"], rate=1.0)
post(13, 27, 1, rate=1.0)
out.append(f"alter sequence GEN_POST_REC_NO restart with {post_id};")

# ---- Personnel records -------------------------------------------------------------------------
VUZES = ["Калморский государственный университет", "Саратовский государственный университет",
         "Московский государственный университет им. М. В. Ломоносова",
         "Волгоградский государственный технический университет", "Самарский университет"]
for p in people:
    start = dt.date(p["born"].year + 22, 9, 1)
    year = start.year
    periods = []
    while year < 2019:
        length = rnd.randint(2, 12)
        stop = min(dt.date(year + length, 8, 31), dt.date(2019, 8, 31))
        periods.append((dt.date(year, 9, 1), stop))
        year = stop.year
    periods.append((dt.date(max(year, 2019), 9, 1), None))
    for a, b in periods:
        ins("EXPERIENCE", dict(PERSON_ID=p["ID"], START_DATE=a, STOP_DATE=b, BYSPEC=1 if rnd.random() < 0.8 else 0))
        if p["kind"] == "teacher":
            ins("PEDAGOGIC", dict(PERSON_ID=p["ID"], START_DATE=a, STOP_DATE=b, VUZNAME=rnd.choice(VUZES)))
    for y in (2025, 2026):
        a = dt.date(y, 7, 1) + dt.timedelta(days=rnd.randint(0, 20))
        ins("LO", dict(PERSON_ID=p["ID"], START_DATE=a,
                       STOP_DATE=a + dt.timedelta(days=(55 if p["kind"] == "teacher" else 27))))
    exit_year = p["born"].year + 22
    ins("EDUCATION", dict(PERSON_ID=p["ID"], VUZ_NAME=rnd.choice(VUZES), DOC_NAME="Диплом",
                          DOC_SER="ДВС", DOC_NUMBER=rnd.randint(100000, 999999), EXIT_YEAR=exit_year,
                          QUALIFICATION=rnd.choice(["Инженер", "Экономист", "Юрист", "Учитель", "Математик"]),
                          PROFESSION=rnd.choice(["Прикладная математика", "Экономика", "Юриспруденция",
                                                 "Педагогика", "Вычислительные машины"]),
                          L=7, AFTERVUZ=0, DOC_DATE=dt.date(exit_year, 6, 30)))
    if p["degree"]:
        ins("EDUCATION", dict(PERSON_ID=p["ID"], VUZ_NAME=rnd.choice(VUZES), DOC_NAME="Диплом кандидата наук",
                              EXIT_YEAR=exit_year + rnd.randint(3, 10), L=8, AFTERVUZ=1))
    ins("OKIN_04", {"PERSON_ID": p["ID"], "OK$IN_04": rnd.choice([1, 1, 2, 3]), "OK$IN_05": rnd.choice([1, 2, 3])})
    if rnd.random() < 0.5:
        ins("FAMILY", {"HUMAN_ID": p["ID"], "OK$IN_11": 2 if not p["female"] else 1,
                       "F": None, "I": rnd.choice(F_NAME if not p["female"] else M_NAME),
                       "BIRTH_YEAR": p["born"].year + rnd.randint(-3, 3), "WORK_PLACE": "ООО «Калморатехсервис»"})

# ---- Disciplines --------------------------------------------------------------------------------
# (cycle, component, number, name, department or None for the speciality's own, kinds)
COMMON = [
    ("ГСЭ", "Ф", 1, "Иностранный язык", 203, "lang"),
    ("ГСЭ", "Ф", 2, "Физическая культура", 402, "pe"),
    ("ГСЭ", "Ф", 3, "Отечественная история", 302, "hum"),
    ("ГСЭ", "Ф", 4, "Философия", 302, "hum"),
    ("ГСЭ", "Ф", 5, "Экономическая теория", 201, "hum"),
    ("ГСЭ", "Р", 6, "Русский язык и культура речи", 203, "hum"),
    ("ГСЭ", "В", 7, "Психология и педагогика", 401, "hum"),
    ("ЕН", "Ф", 1, "Математика", 104, "sci"),
    ("ЕН", "Ф", 2, "Информатика", 101, "lab"),
    ("ЕН", "Р", 3, "Концепции современного естествознания", 105, "hum"),
    ("ПР", "Ф", 1, "Учебная практика", None, "prac1"),
    ("ПР", "Ф", 2, "Производственная практика", None, "prac2"),
    ("ИГА", "Ф", 1, "Государственный экзамен", None, "gos"),
    ("ИГА", "Ф", 2, "Выпускная квалификационная работа", None, "vkr"),
]
OWN = {
    "ИВТ": ["Программирование", "Дискретная математика", "Архитектура ЭВМ", "Операционные системы",
            "Базы данных", "Компьютерные сети", "Технологии программирования", "Защита информации"],
    "ИСТ": ["Информационные технологии", "Проектирование информационных систем", "Базы данных",
            "Управление данными", "Web-технологии", "Инфокоммуникационные системы и сети",
            "Методы и средства проектирования ИС", "Надежность информационных систем"],
    "ПИ": ["Программная инженерия", "Информационные системы в экономике", "Базы данных",
           "Проектирование ИС", "Электронный бизнес", "Высокоуровневые методы программирования",
           "Интеллектуальные системы", "Управление ИТ-проектами"],
    "ЭК": ["Микроэкономика", "Макроэкономика", "Эконометрика", "Статистика", "Бухгалтерский учет",
           "Финансы", "Мировая экономика", "Деньги, кредит, банки"],
    "МН": ["Теория менеджмента", "Маркетинг", "Управление персоналом", "Стратегический менеджмент",
           "Финансовый менеджмент", "Операционный менеджмент", "Корпоративная культура", "Логистика"],
    "ЮР": ["Теория государства и права", "Конституционное право", "Гражданское право", "Уголовное право",
           "Административное право", "Гражданский процесс", "Трудовое право", "Семейное право"],
    "ПО": ["Общая педагогика", "Возрастная психология", "Методика обучения", "Педагогические технологии",
           "История педагогики", "Основы вожатской деятельности", "Инклюзивное образование", "Педагогическая риторика"],
    "СТР": ["Строительная механика", "Строительные материалы", "Инженерная геология", "Железобетонные конструкции",
            "Металлические конструкции", "Основания и фундаменты", "Технология строительного производства",
            "Архитектура зданий"],
}
disciplines = {}  # short -> list of dict(code, name, chair, kind, cycle)
for short, (sid, fac, gchair) in specs.items():
    lst = []
    for cyc, comp, num, name, chair, kind in COMMON:
        lst.append(dict(cycle=cyc, comp=comp, num=num, name=name, chair=chair or gchair, kind=kind))
    for k, name in enumerate(OWN[short]):
        cyc = "ОПД" if k < 4 else "СД"
        comp = "Ф" if k % 4 < 3 else "Р"
        num = k % 4 + 1
        kind = "lab" if short in ("ИВТ", "ИСТ", "ПИ", "СТР") and k % 2 == 0 else "sci"
        lst.append(dict(cycle=cyc, comp=comp, num=num, name=name, chair=gchair, kind=kind))
    for d in lst:
        d["code"] = "%d.%s.%s.%02d" % (sid, d["cycle"], d["comp"], d["num"])
        tutors = teachers_of[d["chair"]]
        tutor = tutors[rnd.randrange(len(tutors))]["ID"] if rnd.random() < 0.7 else None
        ins("DISCIPLINE", dict(
            CODE=d["code"], SPEC_ID=sid, CYCLE_CODE=d["cycle"], COMPONENT_CODE=d["comp"],
            DISCIPLINE_CODE=d["num"], PARTITION_ID=0, NAME=d["name"], HOURS=None, CHAIR=d["chair"],
            ACRONYM=("%s-%s-%02d" % (translit(short), translit(d["cycle"]), d["num"])) if tutor else None,
            TUTOR=tutor, LANG=1 if d["kind"] == "lang" else 0,
            TARGETS="Формирование у студентов знаний и умений в области дисциплины «%s»." % d["name"],
            ANNOTATION="Дисциплина «%s» входит в цикл %s." % (d["name"], d["cycle"])))
    disciplines[short] = lst

# Competences of each speciality; each discipline forms two or three of them.
COMP_TEXT = {
    "ОК": ["владением культурой мышления, способностью к обобщению и анализу информации",
           "умением логически верно, аргументированно и ясно строить устную и письменную речь",
           "готовностью к кооперации с коллегами, работе в коллективе",
           "стремлением к саморазвитию, повышению своей квалификации и мастерства",
           "способностью использовать основы философских знаний для формирования мировоззренческой позиции",
           "владением одним из иностранных языков на уровне не ниже разговорного"],
    "ОПК": ["способностью использовать основные законы естественнонаучных дисциплин в профессиональной деятельности",
            "способностью осуществлять поиск, хранение, обработку и анализ информации",
            "способностью решать стандартные задачи профессиональной деятельности с применением ИКТ"],
    "ПК": ["способностью проводить анализ предметной области и формулировать требования",
           "способностью разрабатывать и внедрять решения в профессиональной сфере",
           "способностью оценивать эффективность принятых решений",
           "готовностью участвовать в научно-исследовательской работе",
           "способностью готовить отчеты и презентации по результатам работы"],
}
for short, (sid, fac, gchair) in specs.items():
    codes = []
    for cls, texts in COMP_TEXT.items():
        for k, text in enumerate(texts, 1):
            code = "%s-%d" % (cls, k)
            codes.append(code)
            ins("COMPETENCE", dict(SPEC_ID=sid, CODE=code, TEXT=text, CLASS=cls, ORD=k))
    for d in disciplines[short]:
        d["comps"] = rnd.sample(codes, 3 if d["cycle"] in ("ОПД", "СД") else 2)
        for c in d["comps"]:
            ins("DIS_COMP", dict(DIS_CODE=d["code"], COMPETENCE_CODE=c, SPEC_ID=sid))
    for d in disciplines[short][:3]:
        ins("DIS_CLASSTMC", dict(DIS_CODE=d["code"], CLASSTMC_ID=1, LF=1))
        if d["kind"] == "lab":
            ins("DIS_CLASSTMC", dict(DIS_CODE=d["code"], CLASSTMC_ID=2, LF=2))

# ---- Study plans ---------------------------------------------------------------------------------
# Calendars by course: theory, exams, holidays, practice, thesis, state exams.
GUP = {
    1: "ТТТТТТТТТТТТТТТТТТЭЭЭККТТТТТТТТТТТТТТТТТЭЭЭУУККККККК",
    2: "ТТТТТТТТТТТТТТТТТТЭЭЭККТТТТТТТТТТТТТТТТТЭЭЭУУККККККК",
    3: "ТТТТТТТТТТТТТТТТТТЭЭЭККТТТТТТТТТТТТТТТТЭЭЭППППКККККК",
    4: "ТТТТТТТТТТТТТТТТТТЭЭЭККТТТТТТТТТТППППДДДДДДГГКК      ",
}


def semesters_of(d, idx):
    """Semesters and hours of a discipline: [(S, lesson_form, H)]."""
    k = d["kind"]
    rows = []
    if k == "lang":
        for s in (1, 2, 3, 4):
            rows += [(s, 3, 34), (s, 0, 38), (s, -8 if s < 4 else -1, 2)]
    elif k == "pe":
        for s in (1, 2, 3, 4, 5, 6):
            rows += [(s, 3, 34), (s, -8, 2)]
    elif k == "prac1":
        rows += [(2, -6, 108)]
    elif k == "prac2":
        rows += [(6, -7, 216), (8, -7, 216)]
    elif k == "gos":
        rows += [(8, -100, 36)]
    elif k == "vkr":
        rows += [(8, -200, 20)]
    else:
        first = {"ГСЭ": 1, "ЕН": 1, "ОПД": 3, "СД": 5}[d["cycle"]] + (idx % 2) * (1 if d["cycle"] != "СД" else 2)
        for s in (first, first + 1) if idx % 3 == 0 else (first,):
            rows.append((s, 1, rnd.choice([18, 34, 36])))
            if k == "lab":
                rows.append((s, 2, rnd.choice([18, 34])))
            else:
                rows.append((s, 3 if k == "sci" else 4, rnd.choice([18, 34])))
            rows.append((s, 0, rnd.choice([36, 54, 72])))
            if k == "sci" and idx % 4 == 1:
                rows.append((s, 5, 4))
            rows.append((s, -1 if idx % 2 == 0 else -8, 2 if idx % 2 else 4))
    return rows


plans = []
for short in specs:
    base = "%s-О-2023" % short
    plans.append(base)
    ins("PLAN_", dict(CODE=base, SPEC_CODE=short, FORM="О", YEAR_=2023))
    for course, weeks in GUP.items():
        ins("GUP", dict(PLAN_CODE=base, COURSE=course, WEEKS=weeks))
    for idx, d in enumerate(disciplines[short]):
        for s, lf, h in semesters_of(d, idx):
            ins("PDH", dict(PLAN_CODE=base, DIS_CODE=d["code"], S=s, LESSON_FORM=lf, H=h))
    for year in (2024, 2025, 2026):
        code = "%s-О-%d" % (short, year)
        plans.append(code)
        ins("PLAN_", dict(CODE=code, SPEC_CODE=short, FORM="О", YEAR_=year))
        out.append(f"insert into GUP (PLAN_CODE, COURSE, WEEKS) select '{code}', COURSE, WEEKS from GUP "
                   f"where PLAN_CODE = '{base}';")
        out.append(f"insert into PDH (PLAN_CODE, DIS_CODE, S, LESSON_FORM, H) select '{code}', DIS_CODE, S, "
                   f"LESSON_FORM, H + iif(LESSON_FORM = 0, {year - 2023} * 2, 0) from PDH where PLAN_CODE = '{base}';")

# ---- Work programmes --------------------------------------------------------------------------
TOPIC = ["Введение. Основные понятия", "Теоретические основы", "Методы и модели", "Практическое применение",
         "Современные направления развития"]
for short in ("ИВТ", "ЭК", "ЮР"):
    for year in (2023, 2026):
        plan = "%s-О-%d" % (short, year)
        for d in disciplines[short][14:19]:
            ins("RPD", dict(PLAN_CODE=plan, DIS=d["code"]))
            for m in (1, 2):
                ins("MODULE", dict(PLAN_CODE=plan, DIS_CODE=d["code"], N=m, SEMESTER=m,
                                   TITLE="Модуль %d. %s" % (m, TOPIC[m])))
                for t in (1, 2, 3):
                    ins("SUBJECT", dict(PLAN_CODE=plan, DIS_CODE=d["code"], MODULE_N=m, N=t,
                                        WEEK=(m - 1) * 8 + t * 2, TITLE="Тема %d.%d. %s" % (m, t, TOPIC[(t + m) % 5])))
                    for n, lf in enumerate((1, 3 if d["kind"] != "lab" else 2, 0), 1):
                        ins("LESSON", dict(PLAN_CODE=plan, DIS_CODE=d["code"], MODULE_N=m, SUBJECT_N=t, N=n,
                                           LF=lf, TITLE="Занятие %d по теме %d.%d" % (n, m, t),
                                           H=4 if lf == 0 else 2, SUMMARY="Рассматриваемые вопросы темы.",
                                           INTERACTIVE=1 if lf == 3 and t == 2 else 0, PN=None))
                        ins("LESSON_COMP", dict(PLAN_CODE=plan, DIS_CODE=d["code"], MODULE_N=m, SUBJECT_N=t,
                                                LESSON_N=n, COMPETENCE_CODE=d["comps"][n % len(d["comps"])]))

# ---- Library ------------------------------------------------------------------------------------
PUBL = [("Москва", "Юрайт"), ("Москва", "ИНФРА-М"), ("Санкт-Петербург", "Питер"), ("Москва", "Проспект"),
        ("Санкт-Петербург", "Лань"), ("Калмора", "Издательство КГУ"), ("Москва", "КноРус")]
book_id = 0
books_of = {}
for short, lst in disciplines.items():
    for d in lst:
        if d["kind"] in ("prac1", "prac2", "gos", "pe"):
            continue
        if (d["name"], d["kind"]) in books_of:
            continue
        ids = []
        for k in range(2 if d["cycle"] in ("ОПД", "СД") else 1):
            book_id += 1
            city, publ = rnd.choice(PUBL)
            a = rnd.choice(M_SUR)
            ins("BOOK", dict(
                ID=book_id, NAME=d["name"] + (": учебник" if k == 0 else ": практикум"),
                AUTHOR="%s %s. %s." % (a, rnd.choice(M_NAME)[0], rnd.choice(PATR)[0]),
                PUBLISHER=publ, CITY=city, PUBLISH_YEAR=rnd.randint(2014, 2025),
                PUBLISH_NO=rnd.choice(["2-е изд., перераб. и доп.", "3-е изд.", None]),
                PAGE_COUNT=rnd.randint(120, 560), STAMP_ID=rnd.choice([1, 2, 3, 5]),
                UDK="%d.%d" % (rnd.randint(1, 9), rnd.randint(1, 99)), BBK="%d.%d" % (rnd.randint(10, 88), rnd.randint(1, 9)),
                AZ=a[0] + str(rnd.randint(10, 99)), ISBN="978%010d" % rnd.randint(0, 9999999999),
                KIND="учебная", PRICE=float(rnd.randint(300, 2500)), BOOK_TYPE_ID=1 if k == 0 else 5,
                EC=1 if rnd.random() < 0.5 else 0,
                URL="https://biblio.example.org/book/%d" % book_id if rnd.random() < 0.3 else None))
            ids.append(book_id)
        books_of[(d["name"], d["kind"])] = ids
out.append(f"alter sequence GEN_BOOK_ID restart with {book_id};")

acts = [(1, "1", dt.date(2023, 9, 15), 1, "Поставка ООО «Книжный мир»"),
        (2, "2", dt.date(2024, 2, 20), 1, "Поставка издательства «Юрайт»"),
        (3, "3", dt.date(2025, 3, 11), 1, "Дар кафедры информатики"),
        (4, "4", dt.date(2026, 9, 1), 1, "Поставка ООО «Книжный мир»"),
        (5, "С-1", dt.date(2026, 6, 30), -1, "Списание по ветхости")]
for aid, n, date, m, whence in acts:
    ins("BOOK_ACT", dict(ID=aid, N=n, Y=date.year, DATE_=date, M=m, WHENCE=whence))
out.append("alter sequence GEN_BOOK_ACT_ID restart with %d;" % len(acts))
# Copies: made inside the database, a few per edition, numbered by GEN_BI_ID.
out.append("""set term ^ ;
execute block as
declare b integer;
declare k integer;
begin
  for select ID from BOOK order by ID into :b do
  begin
    k = 0;
    while (k < 2 + mod(b * 7, 6)) do
    begin
      insert into BI (BOOK_ID, REG_ACT, LEAVE_ACT, PLACE)
        values (:b, 1 + mod(:b + :k, 4), iif(:k = 0 and mod(:b, 9) = 0, 5, null),
                iif(mod(:k, 3) = 0, 'ЧЗ', 'ОБФ'));
      k = k + 1;
    end
  end
end^
set term ; ^""")
for short, lst in disciplines.items():
    for plan in ("%s-О-2025" % short, "%s-О-2026" % short):
        for d in lst:
            for ord_, b in enumerate(books_of.get((d["name"], d["kind"]), []), 1):
                ins("DPB", dict(DIS_CODE=d["code"], PLAN_CODE=plan, BOOK_ID=b, CLASS_ID=1 if ord_ == 1 else 2, ORD=ord_))

# ---- Other work of the departments -----------------------------------------------------------
WORKS = {1: ["Подготовка учебного пособия", "Обновление рабочих программ дисциплин", "Разработка фонда оценочных средств"],
         2: ["Публикация статьи в журнале из перечня ВАК", "Участие в научной конференции"],
         3: ["Организация олимпиады по дисциплине", "Подготовка к аккредитации"],
         4: ["Кураторство академической группы"], 5: ["День открытых дверей факультета"],
         6: ["Курсы повышения квалификации «Цифровые технологии в образовании»"]}
for c in chairs:
    for vr, names in WORKS.items():
        for name in names:
            if rnd.random() < 0.5:
                continue
            done = rnd.random() < 0.4
            ins("PR", dict(UNIT_ID=c, PERSON_ID=rnd.choice(teachers_of[c])["ID"], VR_ID=vr, NAME=name, YEAR_=CY,
                           DEAD_LINE=rnd.choice(["до 31.12.2026", "до конца семестра", "май 2027", "в течение года"]),
                           COMPLETED=day(2026, 2026) if done else None))

# The demo teacher account KW_PREP is the login of the teacher who tutors most disciplines,
# so that a teacher connected in role PREP sees that teacher's disciplines.
out.append("update PERSON set LOGIN = 'kw_prep' where ID = (select first 1 TUTOR from DISCIPLINE "
           "where TUTOR is not null group by TUTOR order by count(*) desc, TUTOR);")

print("\n".join(out))
