#!/usr/bin/env python3
"""What the applicants window shows of the demo institution besides 30_students.py, written as SQL
to stdout.

    32_applicants.py [--scale N]

Four applicants of the admission year 2026 (C_Y), each showing one case of the window:

  * Вторушин Глеб Андреевич studies in the extramural group ЭКз-251 (started 2025) and applies to
    the full-time ЭК-261 as his second group: he is listed among the applicants under ЭК-261 only;
  * Передумова Алина Сергеевна is not enrolled yet (INFOCHECK 0, no record book): she shows only
    with "Зачисленные" off; of her three applications the second is withdrawn;
  * Целевиков Матвей Олегович is enrolled on a target quota ("целевая") with his consent; his
    application to МН-261 is withdrawn; one of his exams was held by the institution itself;
  * Особова Ксения Юрьевна, not enrolled, on the special quota ("особая"), on a contract place,
    with a withdrawn application to ЭК-261.

Everything is fixed by name and group, so the output is the same at every run and every scale.
"""
import argparse
import sys

# surname, name, patronymic, sex, group, second group, enrolled, budget, quota, consent, record book
APPLICANTS = [
    ("Вторушин", "Глеб", "Андреевич", 1, "ЭКз-251", "ЭК-261", True, False, 0, True, 25951),
    ("Передумова", "Алина", "Сергеевна", 2, "ИВТ-261", None, False, True, 0, False, None),
    ("Целевиков", "Матвей", "Олегович", 1, "СТР-261", None, True, True, 2, True, 26951),
    ("Особова", "Ксения", "Юрьевна", 2, "ЮР-261", None, False, False, 1, False, None),
]

# surname: applications (group, priority, budget, withdrawn, consent, quota)
APPLICATIONS = {
    "Вторушин": [("ЭК-261", 1, False, False, True, 0)],
    "Передумова": [("ИВТ-261", 1, True, False, False, 0), ("ПИ-261", 2, True, True, False, 0),
                   ("ИСТ-261", 3, True, False, False, 0)],
    "Целевиков": [("СТР-261", 1, True, False, True, 2), ("МН-261", 2, True, True, False, 0)],
    "Особова": [("ЮР-261", 1, False, False, False, 1), ("ЭК-261", 2, False, True, False, 0)],
}

# surname: entrance exams (subject, score, day of June 2026, held by the institution)
EXAMS = {
    "Вторушин": [(1, 70, 3, False), (2, 66, 7, False), (10, 74, 11, False)],
    "Передумова": [(1, 88, 2, False), (2, 91, 6, False), (5, 79, 10, False)],
    "Целевиков": [(1, 64, 4, False), (2, 58, 8, False), (3, 71, 20, True)],
    "Особова": [(1, 76, 5, False), (7, 69, 9, False), (10, 81, 13, False)],
}


def q(value):
    if value is None:
        return "null"
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, int):
        return str(value)
    return "'" + str(value).replace("'", "''") + "'"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, default=1)
    ap.parse_args()
    out = ["/* ---- The applicants window: a second group of this year, withdrawn applications, quotas ---- */"]
    for n, (f, i, o, sex, group, group2, enrolled, budget, quota, consent, book) in enumerate(APPLICANTS):
        out.append(
            "insert into STUDENT (ID, GROUP_CODE, GROUP_CODE2, F, I, O, BIRTHDAY, OK$IN_01, OK$IN_02, BIRTH_PLACE, "
            "OK$IN_10, OK$IN_16, OK$IN_30, REG_ZIP, REG_ADRESS, PHONE_CELL, PASSPORT_NUMBER, PASSPORT_GRAND, "
            "PASSPORT_DATE, RECORD_BOOK, DECLARATION_ID, DECLARATION_DATE, PAYCHECK, INFOCHECK, FLUORO, FLU_N, "
            "FLU_PLACE, BUGET, QUOTE, CONSENT) values (gen_id(GEN_PERSON_ID, 1), "
            f"{q(group)}, {q(group2)}, {q(f)}, {q(i)}, {q(o)}, date '2008-0{n + 2}-1{n + 1}', {sex}, 1, "
            f"'г. Калмора, Калморская область', 1, {1 if sex == 1 else 0}, 3, 16300{n}, "
            f"'Калморская область, г. Калмора, ул. Приёмная, д. {n + 3}, кв. {10 + n}', '8-921-700-1{n}-2{n}', "
            f"'11 22 70{n}00{n}', 'УМВД России по Калморской области', date '2022-0{n + 3}-20', {q(book)}, "
            f"{900 + n}, date '2026-07-0{n + 1}', 0, {q(enrolled)}, date '2026-08-2{n}', '70{n}', "
            f"'Студенческая поликлиника', {q(budget)}, {quota}, {q(consent)});")
        for code, priority, ag_budget, cancel, ag_consent, ag_quota in APPLICATIONS[f]:
            out.append("insert into AG (STUDENT_ID, GROUP_CODE, N, BUGET, CANCEL, CONSENT, QUOTE) values "
                       f"(gen_id(GEN_PERSON_ID, 0), {q(code)}, {priority}, {q(ag_budget)}, {q(cancel)}, "
                       f"{q(ag_consent)}, {ag_quota});")
        for subject, score, day, inside in EXAMS[f]:
            out.append("insert into EGE (STUDENT_ID, SUBJECT_ID, SCORE, STAMP, INSIDE) values "
                       f"(gen_id(GEN_PERSON_ID, 0), {subject}, {score}, date '2026-06-{day:02d}', {q(inside)});")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
