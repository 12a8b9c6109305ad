#!/usr/bin/env python3
"""Disciplines window cases as SQL: sections of a discipline and a teacher's own user.

    42_disciplines.py [--scale N]

The first discipline (by code) that has a tutor gets two sections (PARTITION_ID 1 and 2, codes
ending in ".1" and ".2", same speciality, cycle, component and department), so the window shows
section numbers beside the disciplines whose section column stays empty. Its tutor gets the
login PREP_101, a user of the role PREP created with the password in KALMORA_DEMO_PASSWORD: the
teacher sees only the disciplines he tutors. The disciplines with a work programme get the text of
their place in the curriculum (PLACE), which their printed programme shows beside the aims and the
annotation, and the equipment of their lessons: a projector for the lectures, computers and licensed
software for the laboratory works. The scale does not change anything here.
"""
import argparse
import os
import sys

SQL = r"""
set term ^ ;
execute block as
declare code varchar(30);
declare tutor integer;
begin
  select first 1 CODE, TUTOR from DISCIPLINE where TUTOR is not null and PARTITION_ID = 0 order by CODE
    into :code, :tutor;
  if (code is null) then exit;
  insert into DISCIPLINE (CODE, SPEC_ID, CYCLE_CODE, COMPONENT_CODE, DISCIPLINE_CODE, PARTITION_ID, NAME, CHAIR, TUTOR, LANG)
    select left(CODE, 28) || '.' || p.N, SPEC_ID, CYCLE_CODE, COMPONENT_CODE, DISCIPLINE_CODE, p.N,
           NAME || ' (раздел ' || p.N || ')', CHAIR, TUTOR, LANG
      from DISCIPLINE
      cross join (select 1 N from rdb$database union all select 2 from rdb$database) p
     where CODE = :code;
  update PERSON set LOGIN = null where upper(LOGIN) = 'PREP_101';
  update PERSON set LOGIN = 'PREP_101' where ID = :tutor;
end^
set term ; ^
update DISCIPLINE d
   set PLACE = 'Дисциплина «' || d.NAME || '» входит в цикл «'
       || (select c.CYRCLE_NAME from DIC$CYCLE_OF_DISCIPLINE c where c.CYCLE_CODE = d.CYCLE_CODE)
       || '», компонент «'
       || (select c.COMPONENT_NAME from DIC$COMPONENT_OF_DISCIPLINE c where c.COMPONENT_CODE = d.COMPONENT_CODE)
       || '». Для ее освоения нужны знания и умения, полученные при изучении дисциплин предшествующих семестров.'
 where d.PLACE is null and exists (select 1 from RPD r where r.DIS = d.CODE);
insert into DIS_CLASSTMC (DIS_CODE, CLASSTMC_ID, LF)
  select distinct l.DIS_CODE, k.ID, 2 from LESSON l
    cross join (select 2 ID from rdb$database union all select 5 from rdb$database) k
   where l.LF = 2 and not exists (select 1 from DIS_CLASSTMC e where e.DIS_CODE = l.DIS_CODE and e.CLASSTMC_ID = k.ID
                                  and e.LF = 2);
insert into DIS_CLASSTMC (DIS_CODE, CLASSTMC_ID, LF)
  select distinct r.DIS, 1, 1 from RPD r
   where not exists (select 1 from DIS_CLASSTMC e where e.DIS_CODE = r.DIS and e.CLASSTMC_ID = 1 and e.LF = 1);
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, default=1)
    ap.parse_args()
    out = [SQL]
    password = os.environ.get("KALMORA_DEMO_PASSWORD", "")
    if password:
        quoted = "'" + password.replace("'", "''") + "'"
        out.append(f"create or alter user PREP_101 password {quoted};")
        out.append("grant PREP to PREP_101;")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
