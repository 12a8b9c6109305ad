/* Change history of the records, kept by the server.

   One row of HISTORY per inserted, updated or deleted record (table, key, user, role, time, the
   computer) and one row of HISTORY_FIELD per column that changed, with its old and new values as
   text in the database's character set (at most 1000 characters; blobs as a note of their size,
   never copied). The rows are written by the AFTER triggers H$<table> that db/history/generate writes from the live schema;
   users have no rights on these tables, the triggers have theirs.

   Reading: the administration (role RECTOR), RDB$ADMIN and SYSDBA read the whole history through
   HISTORY_LIST or the tables; any other user reads it only through HISTORY_LIST, which returns
   the rows of the tables that this user may read himself (see HISTORY_MAY_READ). Nobody is
   granted UPDATE or DELETE: old history is removed only by the administrator's command
   `kalmora-db history-trim`. */

create sequence HISTORY_SEQ;

create table HISTORY (
  ID          bigint not null,
  TABLE_NAME  varchar(31) not null,
  KEY_TEXT    varchar(250) not null,          /* key column values, "|" between them */
  OPERATION   char(1) not null,               /* I insert, U update, D delete */
  USER_NAME   varchar(31) not null,
  ROLE_NAME   varchar(31),
  STAMP       timestamp default current_timestamp not null,
  HOST        varchar(100),                   /* the client's host as the server saw it, else the program's computer name */
  ADDRESS     varchar(100),                   /* the client's network address as the server saw it */
  constraint PK_HISTORY primary key (ID),
  constraint CK_HISTORY_OPERATION check (OPERATION in ('I', 'U', 'D'))
);
create index IX_HISTORY_ROW on HISTORY (TABLE_NAME, KEY_TEXT);
create descending index IX_HISTORY_STAMP on HISTORY (STAMP);

create table HISTORY_FIELD (
  HISTORY_ID  bigint not null,
  FIELD_NAME  varchar(31) not null,
  OLD_VALUE   varchar(1000),
  NEW_VALUE   varchar(1000)
);
create index IX_HISTORY_FIELD on HISTORY_FIELD (HISTORY_ID);

set term ^ ;

/* 1 when the current user (with his role) may read the table himself, else 0. The statement is
   run with EXECUTE STATEMENT without CALLER PRIVILEGES, so the server checks it against the
   rights of the user and role of the attachment only, never against the rights of this
   procedure: what the user could not select directly, he does not see here either. It names
   every column ("*"): a select of a constant alone is not checked against any right. FIRST 0
   reads no row. */
create or alter procedure HISTORY_MAY_READ (A_TABLE varchar(31))
returns (MAY_READ smallint)
as
  declare variable dummy integer;
begin
  MAY_READ = 0;
  if (A_TABLE is null) then
  begin
    suspend;
    exit;
  end
  if (current_user = 'SYSDBA' or current_role in ('RECTOR', 'RDB$ADMIN')) then
    MAY_READ = 1;
  else if (exists (select 1 from rdb$relations r where r.rdb$relation_name = :A_TABLE)) then
  begin
    begin
      execute statement 'select count(*) from (select first 0 * from "' || replace(:A_TABLE, '"', '""') || '")'
        into :dummy;
      MAY_READ = 1;
      when any do
        MAY_READ = 0;
    end
  end
  suspend;
end^

/* The history, newest first, one row per changed column (a change without columns has one row
   with FIELD_NAME null). A_TABLE and A_KEY given: the history of that record. Otherwise every
   change in the period [A_FROM, A_TO), of A_TABLE and A_USER when given, whose key, table, user,
   computer, column or values contain A_TEXT (case-insensitive, as it stands: "%" and "_"
   are no wildcards). Rows of tables that the caller
   may not read are left out (HISTORY_MAY_READ). */
create or alter procedure HISTORY_LIST (
  A_TABLE  varchar(31),
  A_KEY    varchar(250),
  A_FROM   timestamp,
  A_TO     timestamp,
  A_USER   varchar(31),
  A_TEXT   varchar(100) character set UTF8)
returns (
  ID          bigint,
  TABLE_NAME  varchar(31),
  KEY_TEXT    varchar(250),
  OPERATION   char(1),
  USER_NAME   varchar(31),
  ROLE_NAME   varchar(31),
  STAMP       timestamp,
  HOST        varchar(100),
  ADDRESS     varchar(100),
  FIELD_NAME  varchar(31),
  OLD_VALUE   varchar(1000),
  NEW_VALUE   varchar(1000))
as
  declare variable checked varchar(31);
  declare variable allowed smallint = 0;
begin
  if (A_TABLE is not null and A_KEY is not null) then
  begin
    select MAY_READ from HISTORY_MAY_READ(:A_TABLE) into :allowed;
    if (allowed = 1) then
      for select h.ID, h.TABLE_NAME, h.KEY_TEXT, h.OPERATION, h.USER_NAME, h.ROLE_NAME, h.STAMP,
                 h.HOST, h.ADDRESS, f.FIELD_NAME, f.OLD_VALUE, f.NEW_VALUE
          from HISTORY h left join HISTORY_FIELD f on f.HISTORY_ID = h.ID
          where h.TABLE_NAME = :A_TABLE and h.KEY_TEXT = :A_KEY
          order by h.STAMP desc, h.ID desc, f.FIELD_NAME
          into :ID, :TABLE_NAME, :KEY_TEXT, :OPERATION, :USER_NAME, :ROLE_NAME, :STAMP,
               :HOST, :ADDRESS, :FIELD_NAME, :OLD_VALUE, :NEW_VALUE
      do
        suspend;
    exit;
  end

  for select h.ID, h.TABLE_NAME, h.KEY_TEXT, h.OPERATION, h.USER_NAME, h.ROLE_NAME, h.STAMP,
             h.HOST, h.ADDRESS, f.FIELD_NAME, f.OLD_VALUE, f.NEW_VALUE
      from HISTORY h left join HISTORY_FIELD f on f.HISTORY_ID = h.ID
      where h.STAMP >= coalesce(:A_FROM, timestamp '1900-01-01 00:00')
        and h.STAMP < coalesce(:A_TO, timestamp '3000-01-01 00:00')
        and (:A_TABLE is null or h.TABLE_NAME = :A_TABLE)
        and (:A_USER is null or h.USER_NAME = upper(:A_USER))
        and (:A_TEXT is null or :A_TEXT = ''
             or h.KEY_TEXT containing :A_TEXT or h.TABLE_NAME containing :A_TEXT
             or h.USER_NAME containing :A_TEXT or h.HOST containing :A_TEXT
             or f.FIELD_NAME containing :A_TEXT
             or f.OLD_VALUE containing :A_TEXT or f.NEW_VALUE containing :A_TEXT)
      order by h.STAMP desc, h.ID desc, f.FIELD_NAME
      into :ID, :TABLE_NAME, :KEY_TEXT, :OPERATION, :USER_NAME, :ROLE_NAME, :STAMP,
           :HOST, :ADDRESS, :FIELD_NAME, :OLD_VALUE, :NEW_VALUE
  do
  begin
    if (checked is distinct from TABLE_NAME) then
    begin
      checked = TABLE_NAME;
      select MAY_READ from HISTORY_MAY_READ(:TABLE_NAME) into :allowed;
    end
    if (allowed = 1) then
      suspend;
  end
end^

set term ; ^

grant select on HISTORY to procedure HISTORY_LIST;
grant select on HISTORY_FIELD to procedure HISTORY_LIST;
grant execute on procedure HISTORY_MAY_READ to procedure HISTORY_LIST;
grant execute on procedure HISTORY_LIST to PUBLIC;
grant execute on procedure HISTORY_MAY_READ to PUBLIC;
