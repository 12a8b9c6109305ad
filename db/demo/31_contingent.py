#!/usr/bin/env python3
"""What the student window shows of the demo institution besides 30_students.py, written as SQL
to stdout.

    31_contingent.py [--scale N]

  * photos of some students: every second student (by name) of a few groups gets one of the
    portraits drawn for the staff (21_personnel.py), so no real faces;
  * two students whose surnames have an apostrophe (Д'Артаньян, О'Нил);
  * a student of ИВТ-231 who studies in ЭК-231 as well (listed under both groups);
  * the administrator's grants of the window's column groups and commands (modules 6 and 12), so
    that SYSDBA, whom the column-group check does not pass by, sees every column.

Everything is chosen by name and group, so the output is the same at every run and every scale.
"""
import argparse
import sys

PHOTO_GROUPS = ("ИВТ-231", "ИВТ-261", "ЭК-241", "ЮР-251")
PHOTOS_PER_GROUP = 8
ITEMS = [None, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 41, 42, 43]

APOSTROPHES = [
    # group, surname, name, patronymic, sex, record book
    ("ИВТ-261", "Д'Артаньян", "Шарль", "Бертранович", 1, 26901),
    ("ЭК-241", "О'Нил", "Мария", "Патриковна", 2, 24901),
]


def q(value):
    if value is None:
        return "null"
    if isinstance(value, int):
        return str(value)
    return "'" + str(value).replace("'", "''") + "'"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, default=1)
    ap.parse_args()
    out = ["/* ---- The student window: photos, names with an apostrophe, a second group, grants ---- */"]

    # Photos: the staff's portraits in turn, for every second student of the groups.
    groups = ", ".join(q(g) for g in PHOTO_GROUPS)
    out.append(f"""set term ^ ;
execute block as
declare variable photos integer;
declare variable n integer = 0;
declare variable k integer;
declare variable sid integer;
declare variable grp varchar(10);
declare variable last_grp varchar(10) = '';
declare variable photo blob sub_type 0;
begin
  select count(*) from PERSON where PHOTO is not null into :photos;
  if (photos = 0) then exit;
  for select s.ID, s.GROUP_CODE from STUDENT s
      where s.GROUP_CODE in ({groups})
      order by s.GROUP_CODE, s.F, s.I, s.O, s.ID
      into :sid, :grp do
  begin
    if (grp <> last_grp) then
    begin
      n = 0;
      last_grp = grp;
    end
    if (mod(n, 2) = 0 and n < {2 * PHOTOS_PER_GROUP}) then
    begin
      k = mod(sid, photos);
      select first 1 skip (:k) PHOTO from PERSON where PHOTO is not null order by ID into :photo;
      update STUDENT set PHOTO = :photo where ID = :sid;
    end
    n = n + 1;
  end
end^
set term ; ^""")

    # Names with an apostrophe.
    for group, f, i, o, sex, book in APOSTROPHES:
        year = 2000 + int(group.split("-")[1][:2])
        out.append(
            "insert into STUDENT (ID, GROUP_CODE, F, I, O, BIRTHDAY, OK$IN_01, OK$IN_02, BIRTH_PLACE, OK$IN_10, OK$IN_16, "
            "OK$IN_30, REG_ZIP, REG_ADRESS, PHONE_CELL, PASSPORT_NUMBER, RECORD_BOOK, DECLARATION_ID, DECLARATION_DATE, "
            "PAYCHECK, INFOCHECK, FLUORO, FLU_N, FLU_PLACE, BUGET, QUOTE, CONSENT) values (gen_id(GEN_PERSON_ID, 1), "
            f"{q(group)}, {q(f)}, {q(i)}, {q(o)}, date '{year - 18}-03-14', {sex}, 3, 'г. Калмора, Калморская область', 1, "
            f"{1 if sex == 1 else 0}, 3, 163000, 'Калморская область, г. Калмора, ул. Набережная, д. 7, кв. 12', "
            f"'8-921-{book % 1000:03d}-45-67', '11 {book % 100:02d} {book:06d}', {book}, {book % 1000}, "
            f"date '{year}-07-10', 1, 1, date '2026-10-01', '{book % 10000}', 'Студенческая поликлиника', 1, 0, 0);")
        out.append("insert into FAMILY (HUMAN_ID, OK$IN_11, F, I, O, BIRTH_YEAR) values "
                   f"(gen_id(GEN_PERSON_ID, 0), {3 if sex == 1 else 4}, {q(f)}, "
                   f"{q('Бертран' if sex == 1 else 'Патрик')}, null, {year - 48});")
        out.append("insert into EDUCATION (PERSON_ID, VUZ_NAME, DOC_NAME, EXIT_YEAR, AFTERVUZ, DOC_ORIGINAL) values "
                   f"(gen_id(GEN_PERSON_ID, 0), 'МБОУ «Лицей № 1», г. Калмора', 'Аттестат о среднем общем образовании', "
                   f"{year}, 0, 1);")
        for subject, score in ((1, 78), (2, 71)):
            out.append(f"insert into EGE (STUDENT_ID, SUBJECT_ID, SCORE) values (gen_id(GEN_PERSON_ID, 0), {subject}, {score});")

    # A student of ИВТ-231 who studies in ЭК-231 as well.
    out.append("update STUDENT set GROUP_CODE2 = 'ЭК-231' where ID = (select first 1 ID from STUDENT "
               "where GROUP_CODE = 'ИВТ-231' and GROUP_CODE2 is null order by F, I, O, ID);")

    # The administrator's grants of the student and applicants windows.
    for module in (6, 12):
        for item in ITEMS:
            out.append(f"insert into ROLE_INTERFACE (ROLE_NAME, ACTION_TAG, ITEM_TAG) values ('SYSDBA', {module}, {q(item)});")

    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
