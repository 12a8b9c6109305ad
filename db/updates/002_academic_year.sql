/* The academic year read without the right to move it (db/schema has these for a new database):
   the function ACADEMIC_YEAR() and the two views that read the year through it. Each statement
   creates or replaces its object, so the update can run again. */
set term ^ ;
create or alter function ACADEMIC_YEAR returns integer
as
begin
  return gen_id(C_Y, 0);
end^
set term ; ^

create or alter view PPSDIS (PERSON_ID, FIO, CODE, NAME, SPEC_ID, CHAIR) as
select pps.ID, pps.FIO, d.CODE, d.NAME, d.SPEC_ID, d.CHAIR
  from DISCIPLINE d
  join PPS on pps.ID = d.TUTOR
union
select pps.ID, pps.FIO, d.CODE, d.NAME, d.SPEC_ID, d.CHAIR
  from LOAD l
  join PPS on pps.ID = l.PERSON_ID
  join DISCIPLINE d on d.CODE = l.DIS_CODE
 where l.YEAR_ = ACADEMIC_YEAR();

create or alter view APLAN as
select p.*
  from PLAN_ p
 where exists (select 1 from GROUP_PLAN(ACADEMIC_YEAR()) gp where gp.PLAN_CODE = p.CODE);
