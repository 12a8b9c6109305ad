#!/usr/bin/env python3
"""The teaching load of the previous academic year (2025) and a department's own user, as SQL.

    41_load_previous_year.py [--scale N]

The load of 2025 is built by UPDATE_LOAD2 from the plans the groups studied by that year; its
lecture streams get numbers of their own (GEN_TAG), each row the teacher who has the same
discipline and kind of lesson in 2026 (or, when nobody has, a teacher of its department), and
every department the other work of 2025, completed. So the load window shows two years whose
streams and shares do not mix.

A user of the department 101 (KAF_101, role KAFEDRA: characters 5 to 7 of the name are the
department's number, so it sees only that department and the units under it) is created with
the password in KALMORA_DEMO_PASSWORD, beside the demo's KW_KAFEDRA (no number in its name: it
sees every department). The scale does not change anything here.
"""
import argparse
import os
import sys

YEAR = 2025

SQL = r"""
/* ---- The teaching load of the previous academic year ---------------------------------------- */
execute procedure UPDATE_LOAD2({Y});

set term ^ ;

execute block as
declare dis varchar(30);
declare s smallint;
declare pln varchar(30);
declare t smallint;
begin
  for select DIS_CODE, S, PLAN_CODE from LOAD
       where YEAR_ = {Y} and LESSON_FORM = 1
       group by DIS_CODE, S, PLAN_CODE having count(*) > 1
        into :dis, :s, :pln
  do
  begin
    t = gen_id(GEN_TAG, 1);
    update LOAD set TAG = :t
     where YEAR_ = {Y} and LESSON_FORM = 1 and DIS_CODE = :dis and S = :s and PLAN_CODE = :pln;
  end
end^

set term ; ^

update LOAD l set l.PERSON_ID = coalesce(
    (select min(n.PERSON_ID) from LOAD n
      where n.YEAR_ = {Y} + 1 and n.DIS_CODE = l.DIS_CODE and n.LESSON_FORM = l.LESSON_FORM),
    (select min(p.PERSON_ID) from POST p join DIC$POST dp on dp.ID = p.POST
      where p.UNIT_ID = l.CHAIR and dp.BASE_RATE > 0 and p.PERSON_ID <> 1))
 where l.YEAR_ = {Y} and l.H1 + l.H2 > 0 and l.LESSON_FORM <> -200;

insert into PR (ID, UNIT_ID, PERSON_ID, VR_ID, NAME, YEAR_, DEAD_LINE, COMPLETED)
  select gen_id(GEN_PR_ID, 1), UNIT_ID, PERSON_ID, VR_ID, NAME, {Y}, 'до 30.06.{Y1}',
         cast('{Y1}-06-' || lpad(10 + mod(ID, 18), 2, '0') || ' 10:00:00' as timestamp)
    from PR where YEAR_ = {Y} + 1;
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, default=1)
    ap.parse_args()
    out = [SQL.replace("{Y1}", str(YEAR + 1)).replace("{Y}", str(YEAR))]
    password = os.environ.get("KALMORA_DEMO_PASSWORD", "")
    if password:
        quoted = "'" + password.replace("'", "''") + "'"
        out.append(f"create or alter user KAF_101 password {quoted};")
        out.append("grant KAFEDRA to KAF_101;")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
