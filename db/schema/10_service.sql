/* Service objects of the program: domains, generators, the role table, the report
   catalogue, the field-label repository, the national classifiers and the dictionaries,
   chat, sessions, plug-in list, directory accounts and the kinds of paid services.
   Dialect 3, default character set WIN1251. */

/* ---- Domains ---------------------------------------------------------------------- */

/* A yes/no flag kept as 0/1, so that conditions such as "infocheck=1" work. */
create domain D_BOOL as smallint check (value is null or value in (0, 1));

/* ---- Generators ------------------------------------------------------------------- */

/* The current academic year, never advanced by the program: only the administrator moves it.
   Every office reads it through the function ACADEMIC_YEAR() below, which needs no right on the
   sequence (the right to read a sequence is the right to move it). */
create sequence C_Y;
/* Students and staff share one identifier space. */
create sequence GEN_PERSON_ID;
create sequence GEN_FAMILY_ID;
create sequence GEN_MILBILL_ID;
create sequence GEN__ID;
/* Stream numbers of the teaching load (rows of LOAD taught together share one TAG). */
create sequence GEN_TAG;
create sequence GEN_SHEET_ID;
create sequence GEN_CHAT_ID;
create sequence GEN_IBE$REPORTS_ID;

/* ---- Utility function --------------------------------------------------------------- */

set term ^ ;

/* SUBSTR(S, FIRST_POS, LAST_POS): the characters of S from position FIRST_POS to position
   LAST_POS, both counted from 1 and both included (substr('Иванов', 1, 1) = 'И').
   NULL when S is NULL. Used by the queries that build "Surname I.O." texts. */
create function SUBSTR(S varchar(8191), FIRST_POS integer, LAST_POS integer)
returns varchar(80)
as
begin
  if (s is null or first_pos is null or last_pos is null) then
    return null;
  if (first_pos < 1) then
    first_pos = 1;
  if (last_pos < first_pos) then
    return '';
  return substring(s from first_pos for minvalue(last_pos - first_pos + 1, 80));
end^

/* ACADEMIC_YEAR() — the current academic year (the year of its 1 September): the value of C_Y. */
create function ACADEMIC_YEAR returns integer
as
begin
  return gen_id(C_Y, 0);
end^

set term ; ^

grant execute on function SUBSTR to public;

/* ---- Access by role ----------------------------------------------------------------- */

/* One row grants a module (ACTION_TAG, the module number) or one command of a module
   (ITEM_TAG, the command's number) to a server role or a server user (ROLE_NAME). */
create table ROLE_INTERFACE (
  ID          integer not null,
  ROLE_NAME   varchar(31) not null,
  ACTION_TAG  integer not null,
  ITEM_TAG    integer,
  constraint PK_ROLE_INTERFACE primary key (ID)
);
create unique index UQ_ROLE_INTERFACE on ROLE_INTERFACE (ROLE_NAME, ACTION_TAG, ITEM_TAG);
create sequence GEN_ROLE_INTERFACE_ID;

/* ---- Report catalogue ---------------------------------------------------------------- */

/* Folder rows have a null source; report rows name their folder. The id must stay the
   first column and the name the third (the program reads them by position). */
create table IBE$REPORTS (
  IBE$REPORT_ID          integer not null,
  IBE$REPORT_PARENT_ID   integer,
  IBE$REPORT_NAME        varchar(100) not null,
  IBE$REPORT_SOURCE      blob sub_type 0 segment size 16384,
  IBE$REPORT_RIGHTS      varchar(255),
  COPIES                 smallint,
  IBE$REPORT_DESCRIPTION varchar(255),
  constraint PK_IBE$REPORTS primary key (IBE$REPORT_ID)
);
create index IX_IBE$REPORTS_PARENT on IBE$REPORTS (IBE$REPORT_PARENT_ID);

/* ---- Field-label repository -------------------------------------------------------------- */

/* DISPLAY_LABEL may carry a title group before a "|" ("Паспорт|дата"). */
create table FIB$FIELDS_INFO (
  TABLE_NAME      varchar(31) not null,
  FIELD_NAME      varchar(31) not null,
  DISPLAY_LABEL   varchar(100),
  VISIBLE         D_BOOL default 1,
  DISPLAY_FORMAT  varchar(64),
  EDIT_FORMAT     varchar(64),
  constraint PK_FIB$FIELDS_INFO primary key (TABLE_NAME, FIELD_NAME)
);
create index IX_FIB$FIELDS_INFO_FIELD on FIB$FIELDS_INFO (FIELD_NAME);

/* ---- National classifiers (ОКИН) ----------------------------------------------------------- */

/* FASET selects the classifier (a column OK$IN_NN holds a VAL of facet NN). */
create table OK$IN (
  FASET  smallint not null,
  VAL    integer not null,
  NAME   varchar(250) not null,
  constraint PK_OK$IN primary key (FASET, VAL)
);

/* ---- Dictionaries ------------------------------------------------------------------------- */

/* Specialities (directions of study); SHORT_NAME is the acronym used in group codes
   (STUDENT_GROUP.SPEC), UNIT_ID the faculty that runs it. */
create table DIC$SPEC (
  SPEC_ID       integer not null,
  PARTITION_ID  integer default 0,
  SPEC_NAME     varchar(250) not null,
  SHORT_NAME    varchar(3),
  UNIT_ID       integer,
  OKSO          varchar(20),
  QUALIFICATION varchar(100),
  constraint PK_DIC$SPEC primary key (SPEC_ID),
  constraint UQ_DIC$SPEC_SHORT unique (SHORT_NAME)
);

/* Forms of study. */
create table DIC$FORM (
  ID    varchar(2) not null,
  NAME  varchar(50) not null,
  constraint PK_DIC$FORM primary key (ID)
);

/* Study durations; YEARS is the number of years of study (courses). */
create table DIC$DURATION (
  CODE   varchar(2) not null,
  NAME   varchar(50) not null,
  ORD    smallint default 0,
  YEARS  smallint not null,
  constraint PK_DIC$DURATION primary key (CODE)
);

/* Places or conditions of study. */
create table DIC$CITY (
  CODE  varchar(2) not null,
  NAME  varchar(30) not null,
  constraint PK_DIC$CITY primary key (CODE)
);

/* Subjects of the unified state exam (ЕГЭ) and of the entrance tests. */
create table DIC$SUBJECT (
  ID    integer not null,
  NAME  varchar(100) not null,
  constraint PK_DIC$SUBJECT primary key (ID)
);

/* Kinds of students' movements recorded by orders. */
create table DIC$MOVEMENT (
  ID    integer not null,
  NAME  varchar(100) not null,
  constraint PK_DIC$MOVEMENT primary key (ID)
);

/* Utility service providers of the dormitory's bills. */
create table DIC$SERVICE (
  ID    integer not null,
  NAME  varchar(100) not null,
  constraint PK_DIC$SERVICE primary key (ID)
);

/* Kinds of lessons and of assessment. Positive ids and 0 are classes with hours, negative
   ids are forms of assessment: -8 is pass/fail (marks -1/0), -200 the graduation thesis. */
create table DIC$LESSON_FORM (
  ID     integer not null,
  NAME   varchar(50) not null,
  SHORT  varchar(10),
  constraint PK_DIC$LESSON_FORM primary key (ID)
);

/* Marks: -1 passed, 0 failed, 2..5 exam marks. */
create table DIC$MARK (
  ID    smallint not null,
  NAME  varchar(30) not null,
  constraint PK_DIC$MARK primary key (ID)
);

/* Kinds of paid services of a payment account entry (PAY.KIND_ID). */
create table PAYKIND (
  ID    smallint not null,
  NAME  varchar(50) not null,
  constraint PK_PAYKIND primary key (ID)
);

/* ---- Chat ------------------------------------------------------------------------------------ */

/* STAMP and SENDER are always set by the database; SOURCER is a user or role name, or
   NULL for everybody. */
create table CHAT (
  ID       integer not null,
  STAMP    timestamp default current_timestamp not null,
  SENDER   varchar(31) default current_user not null,
  MSG      varchar(255) not null,
  SOURCER  varchar(31),
  constraint PK_CHAT primary key (ID)
);
create descending index IX_CHAT_STAMP on CHAT (STAMP);

/* ---- Sessions -------------------------------------------------------------------------------- */

/* One row per attachment, written by the connect trigger and removed by the disconnect
   trigger, so that every user can see who is connected (the monitoring tables show an
   ordinary user only his own attachments). Rows left by attachments that ended without
   their disconnect trigger (a killed client, a stopped server) are removed by the next
   connection that can see their attachments gone: one of the same user, or one that sees
   every attachment (SYSDBA, the database owner, RDB$ADMIN). Users have no rights on the
   table; the triggers and the view USERLIST have theirs. */
create table USER_SESSION (
  ATTACHMENT_ID  bigint not null,
  USER_NAME      varchar(31) not null,
  ROLE_NAME      varchar(31),
  STAMP          timestamp default current_timestamp not null,
  constraint PK_USER_SESSION primary key (ATTACHMENT_ID)
);
create index IX_USER_SESSION_USER on USER_SESSION (USER_NAME);

/* ---- Plug-ins --------------------------------------------------------------------------------- */

/* NAME is the library's file name without extension and the name of its action, so it
   must be a component name. */
create table INTERFACE (
  NAME  varchar(31) not null,
  constraint PK_INTERFACE primary key (NAME),
  constraint CK_INTERFACE_NAME check (NAME similar to '[A-Za-z_][A-Za-z0-9_]*')
);

/* ---- Directory accounts ---------------------------------------------------------------------- */

/* Logins known in the domain, as last listed by the student window. */
create table ADUSER (
  LOGIN  varchar(30) not null,
  constraint PK_ADUSER primary key (LOGIN)
);
