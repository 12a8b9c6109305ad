/* Triggers of the students/service share: keys from generators, values kept by the
   database (STREAM_CODE, ST_COUNT, audit columns), the person tables that go with a
   student, and the events "chat" and "login_out". */

set term ^ ;

/* ---- Keys from generators ---------------------------------------------------------------- */

create trigger ROLE_INTERFACE_BI for ROLE_INTERFACE
active before insert position 0
as
begin
  if (new.id is null) then
    new.id = next value for gen_role_interface_id;
end^

create trigger IBE$REPORTS_BI for IBE$REPORTS
active before insert position 0
as
begin
  if (new.ibe$report_id is null) then
    new.ibe$report_id = next value for gen_ibe$reports_id;
end^

create trigger FAMILY_BI for FAMILY
active before insert position 0
as
begin
  if (new.fid is null) then
    new.fid = next value for gen_family_id;
end^

create trigger MILBILL_BI for MILBILL
active before insert position 0
as
begin
  if (new.id is null) then
    new.id = next value for gen_milbill_id;
  if (new.date_ is null) then
    new.date_ = current_date;
end^

create trigger SHEET_BI for SHEET
active before insert position 0
as
begin
  if (new.id is null) then
    new.id = next value for gen_sheet_id;
end^

/* ---- Study groups --------------------------------------------------------------------------- */

/* STREAM_CODE: the groups of one speciality, form and enrolment year form a stream
   ("ИВТ-О-23"). ST_COUNT: the students whose main group this is and whose data are
   checked (INFOCHECK = 1); whatever a client writes, the count is taken anew. */
create trigger STUDENT_GROUP_BIU for STUDENT_GROUP
active before insert or update position 0
as
begin
  if (new.spec is null or new.start_year is null) then
    new.stream_code = null;
  else
    new.stream_code = left(trim(new.spec) || '-' || coalesce(trim(new.form), '') || '-' ||
                           lpad(mod(new.start_year, 100), 2, '0'), 10);
  new.st_count = (select count(*) from student s
                  where s.group_code = new.code and s.infocheck = 1);
end^

/* ---- Students ------------------------------------------------------------------------------- */

create trigger STUDENT_BI for STUDENT
active before insert position 0
as
begin
  if (new.id is null) then
    new.id = next value for gen_person_id;
end^

/* Recount the students of the groups a change touches (the group's trigger counts them;
   the value written here is only the occasion). */
create trigger STUDENT_AIUD for STUDENT
active after insert or update or delete position 0
as
begin
  if (inserting or (updating and (new.group_code is distinct from old.group_code
                                  or new.infocheck is distinct from old.infocheck))) then
    update student_group set st_count = 0 where code = new.group_code;
  if (deleting or (updating and new.group_code is distinct from old.group_code)) then
    update student_group set st_count = 0 where code = old.group_code;
end^

/* The family, education and language rows of a deleted student go with it. */
create trigger STUDENT_AD for STUDENT
active after delete position 1
as
begin
  delete from family where human_id = old.id;
  delete from education where person_id = old.id;
  delete from okin_04 where person_id = old.id;
end^

/* ---- Orders ---------------------------------------------------------------------------------- */

create trigger ORDER__BIU for ORDER_
active before insert or update position 0
as
begin
  if (new.date_ is null and inserting) then
    new.date_ = current_date;
  if (new.year_ is null) then
    new.year_ = extract(year from coalesce(new.date_, current_date));
end^

/* ---- Payment account ------------------------------------------------------------------------- */

/* Who entered an entry and when. */
create trigger PAY_BI for PAY
active before insert position 0
as
begin
  new.operator = left(current_user, 30);
  new.insert_stamp = current_timestamp;
  if (new.kind_id is null) then
    new.kind_id = 1;
  if (new.handed is null) then
    new.handed = 0;
end^

/* ---- Marks --------------------------------------------------------------------------------- */

/* Who entered a mark and when. */
create trigger SM_BIU for SM
active before insert or update position 0
as
begin
  if ((inserting and new.mark is not null) or
      (updating and new.mark is distinct from old.mark)) then
  begin
    new.metodist = current_user;
    new.stamp = current_timestamp;
  end
  else if (updating) then
  begin
    new.metodist = old.metodist;
    new.stamp = old.stamp;
  end
end^

/* ---- Chat ----------------------------------------------------------------------------------- */

/* The sender and the time are the database's; "" and "*" address everybody (NULL). */
create trigger CHAT_BI for CHAT
active before insert position 0
as
begin
  if (new.id is null) then
    new.id = next value for gen_chat_id;
  new.stamp = current_timestamp;
  new.sender = current_user;
  if (trim(new.sourcer) = '' or trim(new.sourcer) = '*') then
    new.sourcer = null;
  else
    new.sourcer = upper(trim(new.sourcer));
end^

create trigger CHAT_AI for CHAT
active after insert position 0
as
begin
  post_event 'chat';
end^

/* ---- Connected users ----------------------------------------------------------------------- */

/* A new attachment: sessions whose attachments are gone are removed first (those of the same
   user, whose attachments every user sees, and all of them when this user sees every
   attachment), then the attachment's own session is written. Neither step may refuse the
   connection: a failure (a concurrent clean-up holding the same row) leaves it to the next. */
create trigger LOGIN_OUT_CONNECT
active on connect position 0
as
  declare variable sees_all smallint = 0;
begin
  if (current_user = 'SYSDBA' or current_role = 'RDB$ADMIN'
      or exists (select 1 from rdb$relations r
                 where r.rdb$relation_name = 'RDB$DATABASE' and trim(r.rdb$owner_name) = current_user)) then
    sees_all = 1;
  begin
    delete from user_session s
    where (s.user_name = current_user or :sees_all = 1)
      and not exists (select 1 from mon$attachments a where a.mon$attachment_id = s.attachment_id);
    when any do
    begin
    end
  end
  begin
    update or insert into user_session (attachment_id, user_name, role_name)
    values (current_connection, current_user, nullif(current_role, 'NONE'))
    matching (attachment_id);
    when any do
    begin
    end
  end
  post_event 'login_out';
end^

create trigger LOGIN_OUT_DISCONNECT
active on disconnect position 0
as
begin
  begin
    delete from user_session where attachment_id = current_connection;
    when any do
    begin
    end
  end
  post_event 'login_out';
end^

set term ; ^
