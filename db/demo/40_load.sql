/* Demo: the teaching load of the current academic year (2026), built by UPDATE_LOAD2 from
   the plans the groups study by, with teachers, streams and graduation theses assigned.
   Groups of a speciality, form and enrolment year without a plan of their own (the
   part-time groups) first get a copy of the full-time plan of their speciality. */

set term ^ ;

execute block as
declare spec varchar(3);
declare frm varchar(2);
declare y smallint;
declare src varchar(30);
declare code varchar(30);
begin
  for select distinct sg.SPEC, sg.FORM, sg.START_YEAR
        from STUDENT_GROUP sg
       where sg.START_YEAR is not null
         and not exists (select 1 from PLAN_ p
                          where p.SPEC_CODE = sg.SPEC and p.FORM = sg.FORM and p.YEAR_ = sg.START_YEAR)
        into :spec, :frm, :y
  do
  begin
    src = (select first 1 p.CODE from PLAN_ p where p.SPEC_CODE = :spec
            order by abs(p.YEAR_ - :y), p.CODE desc);
    if (src is not null) then
    begin
      code = spec || '-' || frm || '-' || y;
      insert into PLAN_ (CODE, SPEC_CODE, FORM, YEAR_) values (:code, :spec, :frm, :y);
      insert into GUP (PLAN_CODE, COURSE, WEEKS)
        select :code, COURSE, WEEKS from GUP where PLAN_CODE = :src;
      insert into PDH (PLAN_CODE, DIS_CODE, S, LESSON_FORM, H)
        select :code, DIS_CODE, S, LESSON_FORM,
               iif(LESSON_FORM in (1, 2, 3, 4), H / 4 * 2, H)
          from PDH where PLAN_CODE = :src;
    end
  end
end^

set term ; ^

execute procedure UPDATE_LOAD2(2026);

set term ^ ;

/* Streams: the lectures of one discipline and semester read to all the groups of one plan. */
execute block as
declare dis varchar(30);
declare s smallint;
declare pln varchar(30);
declare t smallint;
begin
  for select DIS_CODE, S, PLAN_CODE from LOAD
       where YEAR_ = 2026 and LESSON_FORM = 1
       group by DIS_CODE, S, PLAN_CODE having count(*) > 1
        into :dis, :s, :pln
  do
  begin
    t = gen_id(GEN_TAG, 1);
    update LOAD set TAG = :t
     where YEAR_ = 2026 and LESSON_FORM = 1 and DIS_CODE = :dis and S = :s and PLAN_CODE = :pln;
  end
end^

/* Teachers: each row (a stream as a whole) goes to a teacher of the department that
   teaches the discipline; about one row in twelve is left unassigned. */
execute block as
declare dis varchar(30);
declare lf integer;
declare aud varchar(50);
declare s smallint;
declare tag smallint;
declare chair integer;
declare n integer;
declare k bigint;
declare teacher integer;
begin
  for select DIS_CODE, LESSON_FORM, AUDIENCE, S, TAG, CHAIR from LOAD
       where YEAR_ = 2026 and PERSON_ID is null and H1 + H2 > 0
       order by DIS_CODE, LESSON_FORM, AUDIENCE, S
        into :dis, :lf, :aud, :s, :tag, :chair
  do
  begin
    k = hash(dis || '/' || lf || '/' || coalesce(tag, aud));
    if (mod(k, 12) <> 0) then
    begin
      n = (select count(distinct p.PERSON_ID) from POST p
             join DIC$POST dp on dp.ID = p.POST
            where p.UNIT_ID = :chair and dp.BASE_RATE > 0 and p.PERSON_ID <> 1);
      if (n > 0) then
      begin
        teacher = (select PERSON_ID from
                     (select distinct p.PERSON_ID from POST p
                        join DIC$POST dp on dp.ID = p.POST
                       where p.UNIT_ID = :chair and dp.BASE_RATE > 0 and p.PERSON_ID <> 1)
                    order by PERSON_ID rows (mod(:k, :n) + 1) to (mod(:k, :n) + 1));
        if (tag is null) then
          update LOAD set PERSON_ID = :teacher
           where YEAR_ = 2026 and DIS_CODE = :dis and LESSON_FORM = :lf and AUDIENCE = :aud and S = :s;
        else
          update LOAD set PERSON_ID = :teacher where YEAR_ = 2026 and TAG = :tag and PERSON_ID is null;
      end
    end
  end
end^

/* Graduation theses: the n-th student of the group (by name) on row "code №n", with a
   theme for most of them. */
execute block as
declare dis varchar(30);
declare aud varchar(50);
declare s smallint;
declare grp varchar(10);
declare n integer;
declare st integer;
declare p integer;
begin
  for select DIS_CODE, AUDIENCE, S from LOAD
       where YEAR_ = 2026 and LESSON_FORM = -200
        into :dis, :aud, :s
  do
  begin
    p = position(' №' in aud);
    grp = substring(aud from 1 for p - 1);
    n = cast(substring(aud from p + 2) as integer);
    st = (select ID from STUDENT where GROUP_CODE = :grp and INFOCHECK = 1
           order by F, I, O, ID rows :n to :n);
    if (st is not null) then
      update LOAD set STUDENT_ID = :st,
             SUBJECT = iif(mod(:n, 4) = 0, null,
                           'Разработка информационной системы ' ||
                           decode(mod(:n, 3), 0, 'учета', 1, 'анализа', 'планирования') ||
                           ' для предприятия № ' || :n)
       where YEAR_ = 2026 and DIS_CODE = :dis and LESSON_FORM = -200 and AUDIENCE = :aud and S = :s;
  end
end^

set term ; ^
