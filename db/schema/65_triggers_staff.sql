/* Triggers of the staff tables: keys from their generators when a row comes without one,
   and the values the database keeps: UNIT.PATH, DISCIPLINE.CODE and LM, BOOK.FULLNAME,
   ITEMS and EDITUSER, BOOK_ACT.Y, PLAN_DIS_HOUR from PDH, the plan of a new DPB row. */

/* Raised when a unit would be placed under itself or under one of its own sub-units. */
create exception EX_UNIT_CYCLE 'Подразделение не может входить в само себя или в свое подчиненное подразделение';

set term ^ ;

/* ---- Keys ---------------------------------------------------------------------------- */

create trigger PERSON_BI for PERSON active before insert position 0 as
begin
  if (new.ID is null) then new.ID = next value for GEN_PERSON_ID;
end^

create trigger POST_BI for POST active before insert position 0 as
begin
  if (new.ID is null) then new.ID = next value for GEN_POST_REC_NO;
end^

create trigger PR_BI for PR active before insert position 0 as
begin
  if (new.ID is null) then new.ID = next value for GEN_PR_ID;
end^

create trigger BOOK_ACT_BIU for BOOK_ACT active before insert or update position 0 as
begin
  if (inserting and new.ID is null) then new.ID = next value for GEN_BOOK_ACT_ID;
  if (new.DATE_ is not null) then new.Y = extract(year from new.DATE_);
end^

/* ---- Units: PATH is the chain of names from the top unit down ------------------------- */

create trigger UNIT_BIU for UNIT active before insert or update position 0 as
declare parent_path varchar(250);
declare p integer;
declare depth integer = 0;
begin
  if (new.PARENT_ID is not null) then
  begin
    /* a unit may not be placed under itself or one of its own sub-units */
    p = new.PARENT_ID;
    while (p is not null and depth < 100) do
    begin
      if (p = new.ID) then
        exception EX_UNIT_CYCLE;
      select PARENT_ID from UNIT where ID = :p into :p;
      depth = depth + 1;
    end
    select PATH from UNIT where ID = new.PARENT_ID into :parent_path;
  end
  new.PATH = left(iif(parent_path is null, '', parent_path || ' / ') || coalesce(new.NAME, ''), 250);
  /* a unit written without the flag is public */
  if (new.PRIVATE is null) then new.PRIVATE = 0;
end^

create trigger UNIT_AU for UNIT active after update position 0 as
begin
  if (new.PATH is distinct from old.PATH or new.ID <> old.ID) then
    update UNIT set PARENT_ID = PARENT_ID where PARENT_ID = new.ID;
end^

/* ---- Disciplines ------------------------------------------------------------------------ */

create trigger DISCIPLINE_BIU for DISCIPLINE active before insert or update position 0 as
begin
  if (inserting and (new.CODE is null or trim(new.CODE) = '')) then
    new.CODE = new.SPEC_ID || '.' || trim(new.CYCLE_CODE) || '.' || trim(new.COMPONENT_CODE)
      || iif(new.DISCIPLINE_CODE is null, '',
             '.' || iif(new.DISCIPLINE_CODE between 0 and 9, '0' || new.DISCIPLINE_CODE,
                        cast(new.DISCIPLINE_CODE as varchar(6))))
      || iif(coalesce(new.PARTITION_ID, 0) > 0, '.' || new.PARTITION_ID, '');
  if (updating) then new.LM = current_timestamp;
  else if (new.LM is null) then new.LM = current_timestamp;
end^

/* A competence added without a speciality is one of the discipline's speciality. */
create trigger DIS_COMP_BIU for DIS_COMP active before insert or update position 0 as
begin
  if (new.SPEC_ID is null) then
    new.SPEC_ID = (select SPEC_ID from DISCIPLINE where CODE = new.DIS_CODE);
end^

/* ---- Plans: PLAN_DIS_HOUR follows PDH ------------------------------------------------ */

create procedure PLAN_DIS_HOUR_REFRESH (PLAN_CODE varchar(30), DIS varchar(30), LESSON_FORM integer)
as
declare s01 smallint; declare s02 smallint; declare s03 smallint; declare s04 smallint;
declare s05 smallint; declare s06 smallint; declare s07 smallint; declare s08 smallint;
declare s09 smallint; declare s10 smallint; declare s11 smallint; declare s12 smallint;
declare total integer;
declare n integer;
begin
  select count(*), sum(H),
         sum(iif(S = 1, H, null)), sum(iif(S = 2, H, null)), sum(iif(S = 3, H, null)),
         sum(iif(S = 4, H, null)), sum(iif(S = 5, H, null)), sum(iif(S = 6, H, null)),
         sum(iif(S = 7, H, null)), sum(iif(S = 8, H, null)), sum(iif(S = 9, H, null)),
         sum(iif(S = 10, H, null)), sum(iif(S = 11, H, null)), sum(iif(S = 12, H, null))
    from PDH
   where PDH.PLAN_CODE = :plan_code and PDH.DIS_CODE = :dis and PDH.LESSON_FORM = :lesson_form
    into :n, :total, :s01, :s02, :s03, :s04, :s05, :s06, :s07, :s08, :s09, :s10, :s11, :s12;
  if (n = 0) then
    delete from PLAN_DIS_HOUR h
     where h.PLAN_CODE = :plan_code and h.DIS = :dis and h.LESSON_FORM = :lesson_form;
  else
    update or insert into PLAN_DIS_HOUR (PLAN_CODE, DIS, LESSON_FORM, HOURS_COUNT,
        S01, S02, S03, S04, S05, S06, S07, S08, S09, S10, S11, S12)
      values (:plan_code, :dis, :lesson_form, coalesce(:total, 0),
        :s01, :s02, :s03, :s04, :s05, :s06, :s07, :s08, :s09, :s10, :s11, :s12)
      matching (PLAN_CODE, DIS, LESSON_FORM);
end^

create trigger PDH_AIUD for PDH active after insert or update or delete position 0 as
begin
  if (deleting or updating) then
    execute procedure PLAN_DIS_HOUR_REFRESH(old.PLAN_CODE, old.DIS_CODE, old.LESSON_FORM);
  if (inserting or (updating and (new.PLAN_CODE <> old.PLAN_CODE or new.DIS_CODE <> old.DIS_CODE
      or new.LESSON_FORM <> old.LESSON_FORM or new.S <> old.S or new.H is distinct from old.H))) then
    execute procedure PLAN_DIS_HOUR_REFRESH(new.PLAN_CODE, new.DIS_CODE, new.LESSON_FORM);
end^

/* ---- Library ------------------------------------------------------------------------------ */

/* FULLNAME, the bibliographic description:
   "Author Title : edition / ed. Editor. — City : Publisher, Year. — 320 с. — (Series). — ISBN ..." */
create trigger BOOK_BIU for BOOK active before insert or update position 0 as
declare d varchar(2000);
declare imprint varchar(400);
begin
  if (inserting and new.ID is null) then new.ID = next value for GEN_BOOK_ID;
  d = trim(coalesce(new.AUTHOR || ' ', '') || coalesce(new.NAME, ''));
  if (new.PUBLISH_NO is not null and trim(new.PUBLISH_NO) <> '') then
    d = d || ' : ' || trim(new.PUBLISH_NO);
  if (new.EDITOR is not null and trim(new.EDITOR) <> '') then
    d = d || ' / под ред. ' || trim(new.EDITOR);
  imprint = trim(coalesce(new.CITY, ''));
  if (new.PUBLISHER is not null and trim(new.PUBLISHER) <> '') then
    imprint = iif(imprint = '', '', imprint || ' : ') || trim(new.PUBLISHER);
  if (new.PUBLISH_YEAR is not null) then
    imprint = iif(imprint = '', '', imprint || ', ') || new.PUBLISH_YEAR;
  if (imprint <> '') then
    d = d || '. — ' || imprint;
  if (new.PAGE_COUNT is not null or new.ROME_PAGECOUNT is not null) then
    d = d || '. — ' || iif(new.ROME_PAGECOUNT is null, '', trim(new.ROME_PAGECOUNT)
                             || iif(new.PAGE_COUNT is null, '', ', '))
          || coalesce(new.PAGE_COUNT, '') || ' с';
  if (new.SERIA is not null and trim(new.SERIA) <> '') then
    d = d || '. — (' || trim(new.SERIA) || ')';
  if (new.ISBN is not null and trim(new.ISBN) <> '') then
    d = d || '. — ISBN ' || trim(new.ISBN);
  new.FULLNAME = d || '.';
  new.ITEMS = (select count(*) from BI where BI.BOOK_ID = new.ID and BI.LEAVE_ACT is null);
  new.EDITUSER = current_user;
end^

create trigger BI_BIU for BI active before insert or update position 0 as
begin
  if (inserting and new.INV is null) then new.INV = next value for GEN_BI_ID;
  /* act 0 means none (several copies made from an edition without copies) */
  if (new.REG_ACT = 0) then new.REG_ACT = null;
  if (new.LEAVE_ACT = 0) then new.LEAVE_ACT = null;
end^

create trigger BI_AIUD for BI active after insert or update or delete position 0 as
begin
  if (deleting or updating) then
    update BOOK set ITEMS = (select count(*) from BI where BOOK_ID = old.BOOK_ID and LEAVE_ACT is null)
     where ID = old.BOOK_ID;
  if (inserting or updating) then
    update BOOK set ITEMS = (select count(*) from BI where BOOK_ID = new.BOOK_ID and LEAVE_ACT is null)
     where ID = new.BOOK_ID;
end^

/* A book link added without a plan (from the library) goes to the newest plan that
   contains the discipline. */
create trigger DPB_BI for DPB active before insert position 0 as
begin
  if (new.PLAN_CODE is null) then
    new.PLAN_CODE = (select first 1 h.PLAN_CODE
                       from PLAN_DIS_HOUR h join PLAN_ p on p.CODE = h.PLAN_CODE
                      where h.DIS = new.DIS_CODE
                      order by p.YEAR_ desc nulls last, p.CODE desc);
end^

set term ; ^
