/* Procedures of the staff side: the plans the groups study by (GROUP_PLAN and the view
   APLAN), the week counts of an academic calendar (CALC_COURSE), the hours of a work
   programme (GET_HDIS) and of a plan (GET_PDIS). The rebuilding of the teaching load
   (UPDATE_LOAD2) is in db/rights/objects.sql, since a department rebuilds only its own rows.

   Kinds of lessons (DIC$LESSON_FORM ids) counted by GET_HDIS and GET_PDIS:
     1 lectures, 2 laboratory works, 3 practical lessons, 4 seminars, 5 КСР (guided
     independent work), 0 СРС (independent work); negative ids are forms of assessment
     (-8 pass/fail, -200 graduation thesis ...), counted only in the totals. */

set term ^ ;

/* GROUP_PLAN(Y) — the groups that study in academic year Y and the plans they study by.
   Inputs:  Y, an academic year (the year of its 1 September).
   Outputs: GROUP_CODE   the group (STUDENT_GROUP.CODE);
            PLAN_CODE    the plan of the group's speciality (PLAN_.SPEC_CODE = SPEC), form
                         of study (FORM) and enrolment year (PLAN_.YEAR_ = START_YEAR); of
                         several such plans the one with the highest CODE;
            SCHOOL_YEAR  the group's course in year Y: Y - START_YEAR + 1;
            YEARS        the number of years of study: DIC$DURATION.YEARS of the group's
                         duration, or, when that is not set, the number of courses in the
                         plan's calendar (GUP), or half the plan's last semester.
   Only groups with a plan and with 1 <= SCHOOL_YEAR <= YEARS are listed (a group whose
   number of years is unknown is listed from its first course on).
   So "gp.years=gp.school_year" selects the graduating groups of year Y. */
create procedure GROUP_PLAN (Y integer)
returns (GROUP_CODE varchar(10), PLAN_CODE varchar(30), SCHOOL_YEAR smallint, YEARS smallint)
as
begin
  for select sg.CODE,
             (select first 1 p.CODE from PLAN_ p
               where p.SPEC_CODE = sg.SPEC and p.FORM = sg.FORM and p.YEAR_ = sg.START_YEAR
               order by p.CODE desc),
             :y - sg.START_YEAR + 1,
             iif(dd.YEARS > 0, dd.YEARS, null)
        from STUDENT_GROUP sg
        left join DIC$DURATION dd on dd.CODE = sg.DURATION
       where sg.START_YEAR <= :y
       order by sg.CODE
        into :group_code, :plan_code, :school_year, :years
  do
  begin
    if (plan_code is not null) then
    begin
      if (years is null) then
        years = (select max(COURSE) from GUP where GUP.PLAN_CODE = :plan_code);
      if (years is null) then
        years = (select (max(S) + 1) / 2 from PDH where PDH.PLAN_CODE = :plan_code);
      if (school_year >= 1 and (years is null or school_year <= years)) then
        suspend;
    end
  end
end^

/* CALC_COURSE(WEEKS) — the week counts of one course's academic calendar.
   Input:   WEEKS, one character per week of the academic year from 1 September:
              Т  theoretical training        А  attestation (intermediate assessment)
              Э  examination session         У  educational practice
              П  work practice               Д  graduation thesis (diploma work)
              Г  state examinations          К  holidays
            a blank is a week without activity; any other character (Н research work,
            * or = and so on) is another activity. Upper or lower case; the Latin T, A and
            K count as their Cyrillic look-alikes.
   Outputs: T1, T2  theory weeks in the first and in the second half of the year. The first
                    half ends with the first run of holiday weeks that begins within the
                    first 30 weeks (the winter holidays); without such a run it ends with
                    week 26;
            T       all theory weeks (T1 + T2);
            A, E, U, P, D, G, K   the weeks of the letters above;
            V       all weeks with an activity (T + A + E + U + P + D + G + K + N);
            N       the weeks of other activities.
   One row; all counts 0 for an empty or NULL calendar. */
create procedure CALC_COURSE (WEEKS varchar(52))
returns (T1 integer, T2 integer, T integer, A integer, E integer, U integer, P integer,
         D integer, G integer, K integer, V integer, N integer)
as
declare i integer;
declare len integer;
declare c char(1);
declare half_end integer;
begin
  t1 = 0; t2 = 0; a = 0; e = 0; u = 0; p = 0; d = 0; g = 0; k = 0; n = 0;
  len = coalesce(char_length(weeks), 0);
  /* the end of the first half */
  half_end = 26;
  i = 1;
  while (i <= len and i <= 30) do
  begin
    if (upper(substring(weeks from i for 1)) in ('К', 'K')) then
    begin
      half_end = i;
      while (half_end < len and upper(substring(weeks from half_end + 1 for 1)) in ('К', 'K')) do
        half_end = half_end + 1;
      break;
    end
    i = i + 1;
  end
  i = 1;
  while (i <= len) do
  begin
    c = upper(substring(weeks from i for 1));
    if (c in ('Т', 'T')) then
    begin
      if (i <= half_end) then t1 = t1 + 1; else t2 = t2 + 1;
    end
    else if (c in ('А', 'A')) then a = a + 1;
    else if (c = 'Э') then e = e + 1;
    else if (c = 'У') then u = u + 1;
    else if (c = 'П') then p = p + 1;
    else if (c = 'Д') then d = d + 1;
    else if (c = 'Г') then g = g + 1;
    else if (c in ('К', 'K')) then k = k + 1;
    else if (c <> ' ') then n = n + 1;
    i = i + 1;
  end
  t = t1 + t2;
  v = t + a + e + u + p + d + g + k + n;
  suspend;
end^

/* GET_HDIS(PLAN_CODE, DIS, MODULE_N, SUBJECT_N) — the hours of the lessons (LESSON.H) of
   a work programme: of the whole programme when MODULE_N and SUBJECT_N are NULL, of one
   module when SUBJECT_N is NULL, of one topic otherwise.
   Outputs, by kind of lesson (LESSON.LF): H1 lectures (1), H2 laboratory works (2),
   H3 practical lessons (3), H4 seminars (4), H5 КСР (5), H0 СРС (0); H all the lessons'
   hours. One row; 0 where there is nothing. */
create procedure GET_HDIS (PLAN_CODE varchar(30), DIS varchar(30), MODULE_N integer, SUBJECT_N integer)
returns (H1 integer, H2 integer, H3 integer, H4 integer, H5 integer, H0 integer, H integer)
as
begin
  select coalesce(sum(iif(l.LF = 1, l.H, 0)), 0),
         coalesce(sum(iif(l.LF = 2, l.H, 0)), 0),
         coalesce(sum(iif(l.LF = 3, l.H, 0)), 0),
         coalesce(sum(iif(l.LF = 4, l.H, 0)), 0),
         coalesce(sum(iif(l.LF = 5, l.H, 0)), 0),
         coalesce(sum(iif(l.LF = 0, l.H, 0)), 0),
         coalesce(sum(l.H), 0)
    from LESSON l
   where l.PLAN_CODE = :plan_code and l.DIS_CODE = :dis
     and (:module_n is null or l.MODULE_N = :module_n)
     and (:subject_n is null or l.SUBJECT_N = :subject_n)
    into :h1, :h2, :h3, :h4, :h5, :h0, :h;
  suspend;
end^

/* GET_PDIS(PLAN_CODE, DIS) — the hours a plan gives a discipline (PDH.H over all
   semesters), by kind of lesson: H11 lectures (1), H21 laboratory works (2), H31
   practical lessons (3), H41 seminars (4), H51 КСР (5), H01 СРС (0); H6 all the hours.
   One row; 0 where there is nothing. */
create procedure GET_PDIS (PLAN_CODE varchar(30), DIS varchar(30))
returns (H11 integer, H21 integer, H31 integer, H41 integer, H51 integer, H01 integer, H6 integer)
as
begin
  select coalesce(sum(iif(h.LESSON_FORM = 1, h.H, 0)), 0),
         coalesce(sum(iif(h.LESSON_FORM = 2, h.H, 0)), 0),
         coalesce(sum(iif(h.LESSON_FORM = 3, h.H, 0)), 0),
         coalesce(sum(iif(h.LESSON_FORM = 4, h.H, 0)), 0),
         coalesce(sum(iif(h.LESSON_FORM = 5, h.H, 0)), 0),
         coalesce(sum(iif(h.LESSON_FORM = 0, h.H, 0)), 0),
         coalesce(sum(h.H), 0)
    from PDH h
   where h.PLAN_CODE = :plan_code and h.DIS_CODE = :dis
    into :h11, :h21, :h31, :h41, :h51, :h01, :h6;
  suspend;
end^

set term ; ^

/* APLAN — the active plans: the plans (all columns of PLAN_) that groups study by in the
   current academic year (generator C_Y). */
create view APLAN as
select p.*
  from PLAN_ p
 where exists (select 1 from GROUP_PLAN(ACADEMIC_YEAR()) gp where gp.PLAN_CODE = p.CODE);
