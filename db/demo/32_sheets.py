#!/usr/bin/env python3
"""Marks sheets of the current academic year that the student window's page "Ведомости" shows
besides the sheets of 30_students.py, written as SQL to stdout.

    32_sheets.py [--scale N]

For the group ИВТ-231, in its current (autumn) semester:
  * an exam sheet with marks (3, 4 and 5 in turn, a few not given yet) and works in the
    distance-learning site (RID) for every third student;
  * a pass/fail sheet (lesson form -8) with marks -1 (passed) and one 0 (failed);
  * sub-group sheets: "ИВТ-231/1" (the first half of the group by name, an exam with marks),
    "ИВТ-231*англ" (the second half, pass/fail, no marks yet) and "ИВТ-231 №2" (an exam of
    the whole group, no marks yet);
  * a sheet dated 23 September that has no mark rows at all (a course work whose rows were
    never made).
Disciplines and teachers are taken by their order in the speciality, so the output is the same at
every run and every scale; the sheets are numbered by the generator after those of 30_students.py.
"""
import argparse
import os
import sys
from importlib import import_module

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

GROUP = "ИВТ-231"
CURRENT_YEAR = import_module("30_students").CURRENT_YEAR

SQL = r"""/* ---- Marks sheets of the current year for the student window ---- */
set term ^ ;
execute block as
declare variable start_year integer;
declare variable spec_id integer;
declare variable sem integer;
declare variable n integer;
declare variable half integer;
declare variable k integer = 0;
declare variable dis varchar(30);
declare variable teacher integer;
declare variable exam_id integer;
declare variable pass_id integer;
declare variable sub1_id integer;
declare variable sub2_id integer;
declare variable sub3_id integer;
declare variable empty_id integer;
begin
  select g.START_YEAR, sp.SPEC_ID from STUDENT_GROUP g join DIC$SPEC sp on sp.SHORT_NAME = g.SPEC
    where g.CODE = '{GROUP}' into :start_year, :spec_id;
  if (spec_id is null) then exit;
  sem = 2 * ({CY} - start_year) + 1;
  for select d.CODE,
        coalesce(d.TUTOR,
                 (select first 1 p.PERSON_ID from POST p join PERSON pe on pe.ID = p.PERSON_ID
                  where p.UNIT_ID = d.CHAIR and pe.F <> 'в а к а н т н а я' order by p.ID),
                 (select first 1 p.PERSON_ID from POST p join PERSON pe on pe.ID = p.PERSON_ID
                  where pe.F <> 'в а к а н т н а я' order by p.ID))
      from DISCIPLINE d where d.SPEC_ID = :spec_id and d.DISCIPLINE_CODE > 0
      order by d.CODE desc
      into :dis, :teacher do
  begin
    k = k + 1;
    if (k = 1) then
      insert into SHEET (YEAR_, DIS_CODE, LESSON_FORM, AUDIENCE, S, PERSON_ID, DATE_)
        values ({CY}, :dis, -1, '{GROUP}', :sem, :teacher, '{CY}-12-22') returning ID into :exam_id;
    else if (k = 2) then
      insert into SHEET (YEAR_, DIS_CODE, LESSON_FORM, AUDIENCE, S, PERSON_ID, DATE_)
        values ({CY}, :dis, -8, '{GROUP}', :sem, :teacher, '{CY}-12-18') returning ID into :pass_id;
    else if (k = 3) then
    begin
      insert into SHEET (YEAR_, DIS_CODE, LESSON_FORM, AUDIENCE, S, PERSON_ID, DATE_)
        values ({CY}, :dis, -1, '{GROUP}/1', :sem, :teacher, '{CY}-12-25') returning ID into :sub1_id;
      insert into SHEET (YEAR_, DIS_CODE, LESSON_FORM, AUDIENCE, S, PERSON_ID, DATE_)
        values ({CY}, :dis, -8, '{GROUP}*англ', :sem, :teacher, null) returning ID into :sub2_id;
    end
    else if (k = 4) then
    begin
      insert into SHEET (YEAR_, DIS_CODE, LESSON_FORM, AUDIENCE, S, PERSON_ID, DATE_)
        values ({CY}, :dis, -1, '{GROUP} №2', :sem, :teacher, null) returning ID into :sub3_id;
      insert into SHEET (YEAR_, DIS_CODE, LESSON_FORM, AUDIENCE, S, PERSON_ID, DATE_)
        values ({CY}, :dis, -3, '{GROUP}', :sem, :teacher, '{CY}-09-23') returning ID into :empty_id;
    end
  end
  if (sub3_id is null) then exit;

  /* The exam: 3, 4, 5 in turn by name, every seventh not given yet; every third with a work. */
  n = 0;
  for select s.ID, sh.PERSON_ID from STUDENT s, SHEET sh
      where s.GROUP_CODE = '{GROUP}' and s.RECORD_BOOK is not null and sh.ID = :exam_id
      order by s.F, s.I, s.O, s.ID into :k, :teacher do
  begin
    n = n + 1;
    insert into SM (SHEET_ID, STUDENT_ID, MARK, DATE_, PERSON_ID, RID, SUBJECT)
      values (:exam_id, :k, iif(mod(:n, 7) = 0, null, 3 + mod(:n, 3)), iif(mod(:n, 7) = 0, null, '{CY}-12-22'),
              :teacher, iif(mod(:n, 3) = 0, 20000 + :k, null), iif(mod(:n, 3) = 0, 'Итоговый проект', null));
  end
  half = (n + 1) / 2;

  /* The pass/fail sheet: passed, the fifth failed. */
  n = 0;
  for select s.ID, sh.PERSON_ID from STUDENT s, SHEET sh
      where s.GROUP_CODE = '{GROUP}' and s.RECORD_BOOK is not null and sh.ID = :pass_id
      order by s.F, s.I, s.O, s.ID into :k, :teacher do
  begin
    n = n + 1;
    insert into SM (SHEET_ID, STUDENT_ID, MARK, DATE_, PERSON_ID)
      values (:pass_id, :k, iif(:n = 5, 0, -1), '{CY}-12-18', :teacher);
  end

  /* Sub-groups: the first half on "/1" (marked), the second on "*англ" (not yet); "№2" all. */
  n = 0;
  for select s.ID, sh.PERSON_ID from STUDENT s, SHEET sh
      where s.GROUP_CODE = '{GROUP}' and s.RECORD_BOOK is not null and sh.ID = :sub1_id
      order by s.F, s.I, s.O, s.ID into :k, :teacher do
  begin
    n = n + 1;
    if (n <= half) then
      insert into SM (SHEET_ID, STUDENT_ID, MARK, DATE_, PERSON_ID)
        values (:sub1_id, :k, 5 - mod(:n, 2), '{CY}-12-25', :teacher);
    else
      insert into SM (SHEET_ID, STUDENT_ID, PERSON_ID) values (:sub2_id, :k, :teacher);
    insert into SM (SHEET_ID, STUDENT_ID, PERSON_ID)
      values (:sub3_id, :k, (select PERSON_ID from SHEET where ID = :sub3_id));
  end
end^
set term ; ^
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, default=1)
    ap.parse_args()
    sql = SQL.replace("{GROUP}", GROUP).replace("{CY}", str(CURRENT_YEAR))
    sys.stdout.buffer.write(sql.encode("utf-8"))


if __name__ == "__main__":
    main()
