/* Views of the staff side. APLAN, which reads the procedure GROUP_PLAN, is created with
   the procedures (55_procedures_staff.sql). */

/* PPS — the teaching staff: everybody who holds or held a teaching post (a post whose
   kind has a BASE_RATE), with the name as "Surname I.O.". ID is a PERSON ID. */
create view PPS (ID, FIO) as
select p.ID, p.F || ' ' || left(p.I, 1) || '.' || left(p.O, 1) || '.'
  from PERSON p
 where exists (select 1 from POST
                 join DIC$POST dp on dp.ID = POST.POST
                where POST.PERSON_ID = p.ID and dp.BASE_RATE > 0);

/* PPSDIS — the teachers' disciplines: each teacher (PERSON_ID, FIO) with every discipline
   (CODE, NAME, SPEC_ID, CHAIR) that the teacher tutors or teaches in the load of the
   current academic year (generator C_Y). */
create view PPSDIS (PERSON_ID, FIO, CODE, NAME, SPEC_ID, CHAIR) as
select pps.ID, pps.FIO, d.CODE, d.NAME, d.SPEC_ID, d.CHAIR
  from DISCIPLINE d
  join PPS on pps.ID = d.TUTOR
union
select pps.ID, pps.FIO, d.CODE, d.NAME, d.SPEC_ID, d.CHAIR
  from LOAD l
  join PPS on pps.ID = l.PERSON_ID
  join DISCIPLINE d on d.CODE = l.DIS_CODE
 where l.YEAR_ = ACADEMIC_YEAR();
