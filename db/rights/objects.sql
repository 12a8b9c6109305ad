/* Objects the rights of the offices rely on (db/roles.md): the academic year read without the
   right to move it, the views through which an office reads part of a table, and the triggers
   that limit the rows a department or a teacher may write. Every statement creates or replaces
   its object, so `kalmora-db update` runs this file on an existing database as it is. */

create or alter exception EX_NOT_YOUR_ROW 'Эта запись относится к другому подразделению или преподавателю: изменять ее нельзя';

set term ^ ;

/* MY_PERSON_ID() — the staff record (PERSON.ID) of the connected user, matched by LOGIN without
   regard to case; NULL when the user has none. A login names one person (the unique index
   UQ_PERSON_LOGIN on upper(LOGIN)), so the record is one look-up in that index; the row checks
   call it for every row a teacher writes. */
create or alter function MY_PERSON_ID returns integer
as
begin
  return (select ID from PERSON where upper(LOGIN) = upper(current_user));
end^

/* MAY_WRITE_UNIT(UNIT_ID) — whether the connected user may write a row of the unit UNIT_ID.
   KAFEDRA: the unit whose number is in characters 5 to 7 of the user name (KAF_101: 101), and the
   units directly under it; a name without a number there writes no unit's rows.
   PREP: the units where the teacher holds a post.
   Every other role, and SYSDBA whatever its role: every unit. */
create or alter function MAY_WRITE_UNIT (UNIT_ID integer) returns boolean
as
declare variable tail varchar(3);
declare variable code integer;
begin
  if (current_user = 'SYSDBA') then
    return true;
  if (current_role = 'KAFEDRA') then
  begin
    tail = trim(substring(current_user from 5 for 3));
    if (tail is null or not tail similar to '[0-9]+') then
      return false;
    code = cast(tail as integer);
    return unit_id = code
        or exists (select 1 from UNIT u where u.ID = :unit_id and u.PARENT_ID = :code);
  end
  if (current_role = 'PREP') then
    return exists (select 1 from POST p where p.PERSON_ID = MY_PERSON_ID() and p.UNIT_ID = :unit_id);
  return true;
end^

set term ; ^

/* CHAT_INBOX — the chat messages the connected user may read: those the user sent, those
   addressed to the user or to the user's role, and those addressed to everybody. */
create or alter view CHAT_INBOX (ID, SENDER, SOURCER, MSG, STAMP) as
select c.ID, c.SENDER, c.SOURCER, c.MSG, c.STAMP
  from CHAT c
 where c.SOURCER is null
    or c.SENDER = current_user
    or c.SOURCER = current_user
    or c.SOURCER = current_role;

/* PERSON_NAME — the names and logins of the staff, for lists of teachers and tutors (STAFF is 1
   for a person who holds or held a post); the rest of PERSON (documents, addresses, numbers)
   stays with the personnel department. */
create or alter view PERSON_NAME (ID, F, I, O, LOGIN, STAFF) as
select p.ID, p.F, p.I, p.O, p.LOGIN, iif(exists (select 1 from POST t where t.PERSON_ID = p.ID), 1, 0)
  from PERSON p;

/* STUDENT_MEDIC, PERSON_MEDIC — students and staff as the medical office sees them: every column
   of the table, in the table's order, with the names, the group (students) and the fluorography
   filled and every other column empty. The medical office reads and writes the fluorography
   through them and has no right on STUDENT and PERSON themselves, so the windows keep their
   statements and show the other columns empty. PERSON_MEDIC adds POST_COUNT, the number of the
   person's posts (the personnel window's "working" filter). A column added to STUDENT or PERSON
   is added here too, as an empty one unless the medical office needs it. */
create or alter view STUDENT_MEDIC (
  ID, GROUP_CODE, GROUP_CODE2, F, GIRL_F, I, O, BIRTHDAY,
  OK$IN_01, OK$IN_02, BIRTH_PLACE, OK$IN_10, OK$IN_16, OK$IN_30, REG_ZIP, REG_ADRESS,
  REG_DATE, REEL_ZIP, REEL_ADRESS, PHONE_HOME, PHONE_CELL, PASSPORT_NUMBER, PASSPORT_GRAND, PASSPORT_DATE,
  INN, PENS_ID, DECLARATION_ID, DECLARATION_DATE, PAYCHECK, INFOCHECK, RECORD_BOOK, PHOTO,
  COMMISSARIAT, PASS, DROP_CANDIDAT, NUM_PRIPISNOGO, DATA_VUDACHIPRIPISN, USER_NAME, PAYINFO, ASPEC_ID,
  EMAIL, FLUORO, BUGET, QUOTE, FLU_PLACE, FLU_N, CONSENT, FLDAYS) as
select x.ID,
       x.GROUP_CODE,
       x.GROUP_CODE2,
       x.F,
       cast(null as varchar(30)),
       x.I,
       x.O,
       cast(null as date),
       cast(null as smallint),
       cast(null as smallint),
       cast(null as varchar(100)),
       cast(null as smallint),
       cast(null as smallint),
       cast(null as smallint),
       cast(null as integer),
       cast(null as blob sub_type 1),
       cast(null as date),
       cast(null as integer),
       cast(null as blob sub_type 1),
       cast(null as varchar(50)),
       cast(null as varchar(50)),
       cast(null as varchar(12)),
       cast(null as varchar(300)),
       cast(null as date),
       cast(null as varchar(12)),
       cast(null as varchar(14)),
       cast(null as smallint),
       cast(null as date),
       cast(null as smallint),
       x.INFOCHECK,
       cast(null as integer),
       cast(null as blob sub_type 0),
       cast(null as varchar(100)),
       cast(null as varchar(32)),
       cast(null as smallint),
       cast(null as integer),
       cast(null as date),
       cast(null as varchar(30)),
       cast(null as varchar(50)),
       cast(null as integer),
       cast(null as varchar(50)),
       x.FLUORO,
       cast(null as smallint),
       cast(null as smallint),
       x.FLU_PLACE,
       x.FLU_N,
       cast(null as smallint),
       x.FLDAYS
  from STUDENT x;

create or alter view PERSON_MEDIC (
  ID, F, I, O, OK$IN_01, OK$IN_02, BIRTHDAY, BIRTH_PLACE,
  OK$IN_10, OK$IN_16, OK$IN_17, MIL_STAFF, READY_CAT, COMMISSARIAT, VUS, OK$IN_30,
  OK$IN_35, SPHERE, OK$IN_36, REG_ZIP, REG_ADRESS, REG_DATE, REEL_ZIP, REEL_ADRESS,
  PHONE_HOME, PHONE_CELL, PHONE_WORK, PASSPORT_NUMBER, PASSPORT_GRAND, PASSPORT_DATE, PASSPORT_UNIT, INN,
  PENS_ID, PHOTO, USER_NAME, LOGIN, FLUORO, FLU_PLACE, FLU_N, ATTDATE,
  FLDAYS, AGE, POST_COUNT) as
select x.ID,
       x.F,
       x.I,
       x.O,
       cast(null as smallint),
       cast(null as smallint),
       cast(null as date),
       cast(null as varchar(100)),
       cast(null as smallint),
       cast(null as smallint),
       cast(null as integer),
       cast(null as varchar(50)),
       cast(null as varchar(10)),
       cast(null as varchar(100)),
       cast(null as varchar(10)),
       cast(null as smallint),
       cast(null as smallint),
       cast(null as varchar(10)),
       cast(null as smallint),
       cast(null as integer),
       cast(null as blob sub_type 1),
       cast(null as date),
       cast(null as integer),
       cast(null as blob sub_type 1),
       cast(null as varchar(50)),
       cast(null as varchar(50)),
       cast(null as varchar(50)),
       cast(null as varchar(12)),
       cast(null as varchar(300)),
       cast(null as date),
       cast(null as varchar(10)),
       cast(null as varchar(12)),
       cast(null as varchar(14)),
       cast(null as blob sub_type 0),
       cast(null as varchar(20)),
       cast(null as varchar(20)),
       x.FLUORO,
       x.FLU_PLACE,
       x.FLU_N,
       cast(null as date),
       x.FLDAYS,
       cast(null as bigint),
       (select cast(count(*) as integer) from POST t where t.PERSON_ID = x.ID)
  from PERSON x;

set term ^ ;

/* The rows a department or a teacher may write (see MAY_WRITE_UNIT). A row may not be moved
   into or out of the user's units. LOAD is written row by row (a teacher assigned to each load
   row, the recount of a year): a row that stays in its unit is checked once. */
create or alter trigger LOAD_ROWS for LOAD
active before insert or update or delete position 10
as
begin
  if ((not inserting and not MAY_WRITE_UNIT(old.CHAIR))
      or (not deleting and (inserting or new.CHAIR is distinct from old.CHAIR) and not MAY_WRITE_UNIT(new.CHAIR))) then
    exception EX_NOT_YOUR_ROW 'Нагрузка подразделения ' || coalesce(cast(iif(deleting, old.CHAIR, new.CHAIR) as varchar(12)), '—') ||
                              ' (' || coalesce(iif(deleting, old.DIS_CODE, new.DIS_CODE), '') ||
                              ', ' || coalesce(iif(deleting, old.AUDIENCE, new.AUDIENCE), '') ||
                              ') принадлежит другому подразделению: изменять ее нельзя';
end^

create or alter trigger PR_ROWS for PR
active before insert or update or delete position 10
as
begin
  if ((not inserting and not MAY_WRITE_UNIT(old.UNIT_ID)) or (not deleting and not MAY_WRITE_UNIT(new.UNIT_ID))) then
    exception EX_NOT_YOUR_ROW 'Работа «' || coalesce(iif(deleting, old.NAME, new.NAME), '') ||
                              '» относится к другому подразделению: изменять ее нельзя';
end^

create or alter trigger PDH_ROWS for PDH
active before insert or update or delete position 10
as
begin
  if ((not inserting and not MAY_WRITE_UNIT((select d.CHAIR from DISCIPLINE d where d.CODE = old.DIS_CODE)))
      or (not deleting and not MAY_WRITE_UNIT((select d.CHAIR from DISCIPLINE d where d.CODE = new.DIS_CODE)))) then
    exception EX_NOT_YOUR_ROW 'Часы дисциплины ' || coalesce(iif(deleting, old.DIS_CODE, new.DIS_CODE), '') ||
                              ' в плане ' || coalesce(iif(deleting, old.PLAN_CODE, new.PLAN_CODE), '') ||
                              ' ведет другое подразделение: изменять их нельзя';
end^

create or alter trigger DISCIPLINE_ROWS for DISCIPLINE
active before insert or update or delete position 10
as
begin
  if ((not inserting and not MAY_WRITE_UNIT(old.CHAIR)) or (not deleting and not MAY_WRITE_UNIT(new.CHAIR))) then
    exception EX_NOT_YOUR_ROW 'Дисциплина ' || coalesce(iif(deleting, old.CODE, new.CODE), '') ||
                              ' относится к другому подразделению: изменять ее нельзя';
end^

/* A teacher writes the marks of the sheets he holds. The teacher is looked up once per row, and
   the sheet of an updated mark once when the mark stays on its sheet. */
create or alter trigger SM_ROWS for SM
active before insert or update or delete position 10
as
declare variable teacher integer;
begin
  if (current_role = 'PREP' and current_user <> 'SYSDBA') then
  begin
    teacher = MY_PERSON_ID();
    if ((not inserting and not exists (select 1 from SHEET s where s.ID = old.SHEET_ID and s.PERSON_ID = :teacher))
        or (not deleting and (inserting or new.SHEET_ID is distinct from old.SHEET_ID)
            and not exists (select 1 from SHEET s where s.ID = new.SHEET_ID and s.PERSON_ID = :teacher))) then
      exception EX_NOT_YOUR_ROW 'Ведомость № ' || coalesce(cast(iif(deleting, old.SHEET_ID, new.SHEET_ID) as varchar(12)), '—') ||
                                ' ведет другой преподаватель: оценки в ней изменять нельзя';
  end
end^

/* UPDATE_LOAD2(Y) — rebuilds the teaching load (LOAD) of academic year Y from the plans
   the groups study by (GROUP_PLAN(Y)).
   For each group on course c of its plan, every PDH row of that plan with H > 0 in
   semester 2c-1 (first half of the year, H1) or 2c (second half, H2) gives one load row:
   YEAR_ = Y, the discipline, the kind of lesson, AUDIENCE = the group's code, S = the
   semester, CITY, FO (form of study) and ST_COUNT from the group, COURSE = c, PLAN_CODE,
   CHAIR = the discipline's department. A graduation thesis (kind -200) is supervised per
   student: it gives one row per student of the group, AUDIENCE "code №1", "code №2" ...,
   ST_COUNT 1, each with the plan's hours.
   Rows that exist already keep PERSON_ID, TAG, STUDENT_ID and SUBJECT and get the new
   values of the other columns. Rows of year Y that the plans no longer give are deleted
   when nobody has been assigned to them; rows with a teacher, stream, student or theme
   are kept with zero hours (they are not shown, and come back with their assignment
   when the plans give them again). Other years are not touched.
   A department (MAY_WRITE_UNIT) rebuilds only the rows of its own disciplines: the rows of
   other units are neither written, nor deleted, nor set to zero hours.
   Inputs: Y. Outputs: none. */
create or alter procedure UPDATE_LOAD2 (Y integer)
as
declare group_code varchar(10);
declare plan_code varchar(30);
declare course smallint;
declare city varchar(2);
declare fo varchar(3);
declare st_count integer;
declare dis_code varchar(30);
declare lesson_form integer;
declare s smallint;
declare h integer;
declare chair integer;
declare n integer;
begin
  delete from LOAD_NEW;
  for select gp.GROUP_CODE, gp.PLAN_CODE, gp.SCHOOL_YEAR, coalesce(sg.CITY, ' '), sg.FORM, coalesce(sg.ST_COUNT, 0)
        from GROUP_PLAN(:y) gp
        join STUDENT_GROUP sg on sg.CODE = gp.GROUP_CODE
        into :group_code, :plan_code, :course, :city, :fo, :st_count
  do
  begin
    for select h.DIS_CODE, h.LESSON_FORM, h.S, h.H, d.CHAIR
          from PDH h
          join DISCIPLINE d on d.CODE = h.DIS_CODE
         where h.PLAN_CODE = :plan_code and h.S in (2 * :course - 1, 2 * :course) and h.H > 0
           and MAY_WRITE_UNIT(d.CHAIR)
          into :dis_code, :lesson_form, :s, :h, :chair
    do
    begin
      if (lesson_form = -200) then
      begin
        n = 1;
        while (n <= st_count) do
        begin
          insert into LOAD_NEW (YEAR_, DIS_CODE, LESSON_FORM, AUDIENCE, S, CITY, COURSE, PLAN_CODE,
                                ST_COUNT, H1, H2, CHAIR, FO)
            values (:y, :dis_code, :lesson_form, :group_code || ' №' || :n, :s, :city, :course, :plan_code,
                    1, iif(mod(:s, 2) = 1, :h, 0), iif(mod(:s, 2) = 0, :h, 0), :chair, :fo);
          n = n + 1;
        end
      end
      else
        insert into LOAD_NEW (YEAR_, DIS_CODE, LESSON_FORM, AUDIENCE, S, CITY, COURSE, PLAN_CODE,
                              ST_COUNT, H1, H2, CHAIR, FO)
          values (:y, :dis_code, :lesson_form, :group_code, :s, :city, :course, :plan_code,
                  :st_count, iif(mod(:s, 2) = 1, :h, 0), iif(mod(:s, 2) = 0, :h, 0), :chair, :fo);
    end
  end

  merge into LOAD l
  using LOAD_NEW n
     on l.YEAR_ = n.YEAR_ and l.DIS_CODE = n.DIS_CODE and l.LESSON_FORM = n.LESSON_FORM
    and l.AUDIENCE = n.AUDIENCE and l.S = n.S
  /* Only rows that changed are written: a rebuild of an unchanged year leaves no record versions behind. */
  when matched and (l.CITY is distinct from n.CITY or l.COURSE is distinct from n.COURSE
                    or l.PLAN_CODE is distinct from n.PLAN_CODE or l.ST_COUNT is distinct from n.ST_COUNT
                    or l.H1 is distinct from n.H1 or l.H2 is distinct from n.H2
                    or l.CHAIR is distinct from n.CHAIR or l.FO is distinct from n.FO) then update set
    CITY = n.CITY, COURSE = n.COURSE, PLAN_CODE = n.PLAN_CODE, ST_COUNT = n.ST_COUNT,
    H1 = n.H1, H2 = n.H2, CHAIR = n.CHAIR, FO = n.FO
  when not matched then insert (YEAR_, DIS_CODE, LESSON_FORM, AUDIENCE, S, CITY, COURSE, PLAN_CODE,
                                ST_COUNT, H1, H2, CHAIR, FO)
    values (n.YEAR_, n.DIS_CODE, n.LESSON_FORM, n.AUDIENCE, n.S, n.CITY, n.COURSE, n.PLAN_CODE,
            n.ST_COUNT, n.H1, n.H2, n.CHAIR, n.FO);

  delete from LOAD l
   where l.YEAR_ = :y and MAY_WRITE_UNIT(l.CHAIR)
     and l.PERSON_ID is null and l.TAG is null and l.STUDENT_ID is null and l.SUBJECT is null
     and not exists (select 1 from LOAD_NEW n
                      where n.YEAR_ = l.YEAR_ and n.DIS_CODE = l.DIS_CODE and n.LESSON_FORM = l.LESSON_FORM
                        and n.AUDIENCE = l.AUDIENCE and n.S = l.S);
  update LOAD l set H1 = 0, H2 = 0
   where l.YEAR_ = :y and (l.H1 <> 0 or l.H2 <> 0) and MAY_WRITE_UNIT(l.CHAIR)
     and not exists (select 1 from LOAD_NEW n
                      where n.YEAR_ = l.YEAR_ and n.DIS_CODE = l.DIS_CODE and n.LESSON_FORM = l.LESSON_FORM
                        and n.AUDIENCE = l.AUDIENCE and n.S = l.S);
  delete from LOAD_NEW;
end^

set term ; ^
