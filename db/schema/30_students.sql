/* Study groups, students and the person tables shared with the staff, applicants,
   orders and movements, the payment account, the dormitory, marks sheets and marks.
   Foreign keys to the staff's tables (UNIT, PERSON, DISCIPLINE) are in 70_fk_students.sql. */

/* ---- Study groups and fees ------------------------------------------------------------ */

/* A study group, referred to everywhere by CODE. STREAM_CODE and ST_COUNT are kept by
   the database (see the triggers). "NO" (the group's number within its year) and
   "OFFSET" (the group starts in spring) are reserved words and are always quoted. */
create table STUDENT_GROUP (
  CODE         varchar(10) not null,
  STREAM_CODE  varchar(10),
  SPEC         varchar(3),
  FORM         varchar(2),
  DURATION     varchar(2) default '_',
  START_YEAR   smallint,
  "NO"         smallint default 1,
  CITY         varchar(2) default ' ',
  MAX_COUNT    smallint,
  "OFFSET"     D_BOOL default 0,
  ST_COUNT     integer default 0,
  START_DATE   date,
  STOP_DATE    date,
  SDO          D_BOOL default 0,
  constraint PK_STUDENT_GROUP primary key (CODE),
  constraint CK_STUDENT_GROUP_NO check ("NO" is null or "NO" between 1 and 10),
  constraint FK_STUDENT_GROUP_SPEC foreign key (SPEC) references DIC$SPEC (SHORT_NAME) on update cascade,
  constraint FK_STUDENT_GROUP_FORM foreign key (FORM) references DIC$FORM (ID) on update cascade,
  constraint FK_STUDENT_GROUP_DURATION foreign key (DURATION) references DIC$DURATION (CODE) on update cascade,
  constraint FK_STUDENT_GROUP_CITY foreign key (CITY) references DIC$CITY (CODE) on update cascade
);
create index IX_STUDENT_GROUP_START on STUDENT_GROUP (START_YEAR);

/* The course (SCHOOL_YEAR) of the groups enrolled in YEAR_NO with the given duration, in
   the current academic year. Kept up to date by the institution when C_Y advances. */
create table START_YEAR (
  YEAR_NO      smallint not null,
  DURATION     varchar(2) not null,
  SCHOOL_YEAR  smallint not null,
  constraint PK_START_YEAR primary key (YEAR_NO, DURATION),
  constraint FK_START_YEAR_DURATION foreign key (DURATION) references DIC$DURATION (CODE) on update cascade
);

/* Yearly contract fee by speciality, form, course, duration and place of study. */
create table SPEC_FORM_PAY (
  SPEC        varchar(3) not null,
  FORM        varchar(3) not null,
  SHOOL_YEAR  smallint not null,
  DURATION    varchar(3) not null,
  CITY        varchar(2) default '_' not null,
  PAY         numeric(15, 2),
  constraint PK_SPEC_FORM_PAY primary key (SPEC, FORM, SHOOL_YEAR, DURATION, CITY),
  constraint FK_SPEC_FORM_PAY_SPEC foreign key (SPEC) references DIC$SPEC (SHORT_NAME) on update cascade,
  constraint FK_SPEC_FORM_PAY_CITY foreign key (CITY) references DIC$CITY (CODE) on update cascade
);

/* Entrance-exam subjects a speciality requires. */
create table SPEC_EGE (
  SPEC        varchar(3) not null,
  SUBJECT_ID  integer not null,
  MIN_SCORE   smallint,
  constraint PK_SPEC_EGE primary key (SPEC, SUBJECT_ID),
  constraint FK_SPEC_EGE_SPEC foreign key (SPEC) references DIC$SPEC (SHORT_NAME) on update cascade on delete cascade,
  constraint FK_SPEC_EGE_SUBJECT foreign key (SUBJECT_ID) references DIC$SUBJECT (ID)
);

/* ---- Students ------------------------------------------------------------------------------ */

/* ID comes from GEN_PERSON_ID, shared with PERSON. Flags are D_BOOL (0/1).
   FLDAYS: days until the yearly fluorography is due (negative when overdue, NULL without
   a fluorography date). */
create table STUDENT (
  ID                   integer not null,
  GROUP_CODE           varchar(10) not null,
  GROUP_CODE2          varchar(10),
  F                    varchar(30),
  GIRL_F               varchar(30),
  I                    varchar(30),
  O                    varchar(30),
  BIRTHDAY             date,
  OK$IN_01             smallint default 1,
  OK$IN_02             smallint default 1,
  BIRTH_PLACE          varchar(100),
  OK$IN_10             smallint,
  OK$IN_16             smallint,
  OK$IN_30             smallint,
  REG_ZIP              integer,
  REG_ADRESS           blob sub_type 1 segment size 256,
  REG_DATE             date,
  REEL_ZIP             integer,
  REEL_ADRESS          blob sub_type 1 segment size 256,
  PHONE_HOME           varchar(50),
  PHONE_CELL           varchar(50),
  PASSPORT_NUMBER      varchar(12),
  PASSPORT_GRAND       varchar(300),
  PASSPORT_DATE        date,
  INN                  varchar(12),
  PENS_ID              varchar(14),
  DECLARATION_ID       smallint,
  DECLARATION_DATE     date default current_date,
  PAYCHECK             D_BOOL default 0,
  INFOCHECK            D_BOOL default 1,
  RECORD_BOOK          integer,
  PHOTO                blob sub_type 0 segment size 16384,
  COMMISSARIAT         varchar(100),
  PASS                 varchar(32),
  DROP_CANDIDAT        D_BOOL default 0,
  NUM_PRIPISNOGO       integer,
  DATA_VUDACHIPRIPISN  date,
  USER_NAME            varchar(30),
  PAYINFO              varchar(50),
  ASPEC_ID             integer,
  EMAIL                varchar(50),
  FLUORO               date,
  BUGET                D_BOOL default 1,
  QUOTE                smallint default 0,
  FLU_PLACE            varchar(100),
  FLU_N                varchar(10),
  CONSENT              D_BOOL default 0,
  FLDAYS               computed by (cast(dateadd(1 year to FLUORO) - current_date as smallint)),
  constraint PK_STUDENT primary key (ID),
  constraint FK_STUDENT_GROUP foreign key (GROUP_CODE) references STUDENT_GROUP (CODE) on update cascade,
  constraint FK_STUDENT_GROUP2 foreign key (GROUP_CODE2) references STUDENT_GROUP (CODE) on update cascade on delete set null,
  constraint CK_STUDENT_QUOTE check (QUOTE is null or QUOTE in (0, 1, 2))
);
create index IX_STUDENT_FIO on STUDENT (F, I, O);
create index IX_STUDENT_RECORD_BOOK on STUDENT (RECORD_BOOK);
/* The search box finds students by the beginnings of their names and logins, upper-cased with
   Ё as Е: the search compares these very expressions (db/updates/001_search_indexes.sql adds
   them to an existing database). */
create index IX_STUDENT_SEARCH_F on STUDENT computed by (replace(upper(F), 'Ё', 'Е'));
create index IX_STUDENT_SEARCH_I on STUDENT computed by (replace(upper(I), 'Ё', 'Е'));
create index IX_STUDENT_SEARCH_O on STUDENT computed by (replace(upper(O), 'Ё', 'Е'));
create index IX_STUDENT_SEARCH_LOGIN on STUDENT computed by (replace(upper(USER_NAME), 'Ё', 'Е'));

/* Entrance-exam results. */
create table EGE (
  STUDENT_ID  integer not null,
  SUBJECT_ID  integer not null,
  SCORE       smallint,
  STAMP       date,
  INSIDE      D_BOOL default 0,
  constraint PK_EGE primary key (STUDENT_ID, SUBJECT_ID),
  constraint FK_EGE_STUDENT foreign key (STUDENT_ID) references STUDENT (ID) on delete cascade,
  constraint FK_EGE_SUBJECT foreign key (SUBJECT_ID) references DIC$SUBJECT (ID),
  constraint CK_EGE_SCORE check (SCORE is null or SCORE between 0 and 100)
);

/* Applications of an applicant to several groups, N being the priority. */
create table AG (
  STUDENT_ID  integer not null,
  GROUP_CODE  varchar(10) not null,
  N           smallint default 1,
  BUGET       D_BOOL default 1,
  CANCEL      D_BOOL default 0,
  CONSENT     D_BOOL default 0,
  QUOTE       smallint default 0,
  constraint PK_AG primary key (STUDENT_ID, GROUP_CODE),
  constraint FK_AG_STUDENT foreign key (STUDENT_ID) references STUDENT (ID) on delete cascade,
  constraint FK_AG_GROUP foreign key (GROUP_CODE) references STUDENT_GROUP (CODE) on update cascade on delete cascade,
  constraint CK_AG_QUOTE check (QUOTE is null or QUOTE in (0, 1, 2))
);

/* ---- Person tables shared by students and staff (HUMAN_ID / PERSON_ID is a STUDENT.ID
   or a PERSON.ID; the rows go with their person, see the triggers) --------------------- */

/* Family members. FID comes from GEN_FAMILY_ID (given by the trigger when not sent). */
create table FAMILY (
  FID         integer not null,
  HUMAN_ID    integer not null,
  OK$IN_11    smallint,
  F           varchar(30),
  I           varchar(30),
  O           varchar(30),
  BIRTH_YEAR  smallint,
  WORK_PLACE  varchar(100),
  POST        varchar(100),
  PAYER       D_BOOL default 0,
  constraint PK_FAMILY primary key (FID)
);
create index IX_FAMILY_HUMAN on FAMILY (HUMAN_ID);

/* Education records. L is the level of education (facet 30), AFTERVUZ an EDUTYPE id. */
create table EDUCATION (
  PERSON_ID      integer not null,
  VUZ_NAME       varchar(500) not null,
  DOC_NAME       varchar(50),
  DOC_SER        varchar(10),
  DOC_NUMBER     bigint,
  EXIT_YEAR      smallint not null,
  QUALIFICATION  varchar(200),
  PROFESSION     varchar(100),
  L              integer,
  AFTERVUZ       smallint default 0,
  DOC_DATE       date,
  DOC_ORIGINAL   D_BOOL default 0,
  constraint PK_EDUCATION primary key (PERSON_ID, VUZ_NAME, EXIT_YEAR)
);

/* Foreign languages: language (facet 04) and degree of knowledge (facet 05). */
create table OKIN_04 (
  PERSON_ID  integer not null,
  OK$IN_04   smallint not null,
  OK$IN_05   smallint not null,
  ACTUAL     D_BOOL default 1,
  constraint PK_OKIN_04 primary key (PERSON_ID, OK$IN_04, OK$IN_05)
);

/* Certificates issued for the military commissariat. */
create table MILBILL (
  ID          integer not null,
  STUDENT_ID  integer not null,
  DATE_       date default current_date,
  constraint PK_MILBILL primary key (ID),
  constraint FK_MILBILL_STUDENT foreign key (STUDENT_ID) references STUDENT (ID) on delete cascade
);

/* ---- Orders and movements ------------------------------------------------------------------- */

/* An order is identified by its number ID within the issuing unit and the year. YEAR_
   is taken from DATE_ when not given. */
create table ORDER_ (
  ID       varchar(10) not null,
  YEAR_    smallint not null,
  UNIT_ID  integer not null,
  DATE_    date default current_date,
  TITLE    varchar(250),
  constraint PK_ORDER_ primary key (ID, YEAR_, UNIT_ID)
);

/* One item of an order: a student and the kind of movement. */
create table MOVEMENT (
  ORDER_ID    varchar(10) not null,
  UNIT_ID     integer not null,
  ORDER_YEAR  smallint not null,
  STUDENT_ID  integer not null,
  TYPE_       integer not null,
  INFO        varchar(100),
  constraint PK_MOVEMENT primary key (ORDER_ID, UNIT_ID, ORDER_YEAR, STUDENT_ID, TYPE_),
  constraint FK_MOVEMENT_ORDER foreign key (ORDER_ID, ORDER_YEAR, UNIT_ID) references ORDER_ (ID, YEAR_, UNIT_ID)
    on update cascade on delete cascade,
  constraint FK_MOVEMENT_STUDENT foreign key (STUDENT_ID) references STUDENT (ID),
  constraint FK_MOVEMENT_TYPE foreign key (TYPE_) references DIC$MOVEMENT (ID)
);
create index IX_MOVEMENT_STUDENT on MOVEMENT (STUDENT_ID);

/* ---- Payment account -------------------------------------------------------------------------- */

/* One entry of a student's account. A negative AMOUNT is a charge (due on TO_DATE, or on
   PAY_DATE when TO_DATE is empty), a positive one a payment. OPERATOR and INSERT_STAMP are
   set by the database when the entry is inserted. */
create table PAY (
  STUDENT_ID    integer not null,
  PAY_DATE      timestamp not null,
  AMOUNT        double precision,
  DOC           varchar(100),
  OPERATOR      varchar(30),
  HANDED        D_BOOL default 0,
  INSERT_STAMP  timestamp,
  COMPUTER      varchar(30),
  TO_DATE       date,
  KIND_ID       smallint default 1,
  constraint PK_PAY primary key (STUDENT_ID, PAY_DATE),
  constraint FK_PAY_STUDENT foreign key (STUDENT_ID) references STUDENT (ID) on update cascade,
  constraint FK_PAY_KIND foreign key (KIND_ID) references PAYKIND (ID)
);

/* ---- Dormitory ---------------------------------------------------------------------------------- */

/* A room (flat); LS is its account number with the utility providers. */
create table FLAT (
  ID       integer not null,
  LS       integer,
  ADDRESS  varchar(100),
  constraint PK_FLAT primary key (ID)
);
create index IX_FLAT_LS on FLAT (LS);

/* A tenancy: a student living in a room from ENTER to MOVE (empty while still living). */
create table TENANT (
  FLAT_ID     integer not null,
  STUDENT_ID  integer not null,
  ENTER       date not null,
  MOVE        date,
  COST        smallint default 1000,
  constraint PK_TENANT primary key (FLAT_ID, STUDENT_ID, ENTER),
  constraint FK_TENANT_FLAT foreign key (FLAT_ID) references FLAT (ID) on update cascade,
  constraint FK_TENANT_STUDENT foreign key (STUDENT_ID) references STUDENT (ID),
  constraint CK_TENANT_MOVE check (MOVE is null or MOVE >= ENTER)
);
create index IX_TENANT_STUDENT on TENANT (STUDENT_ID);

/* A utility bill of a provider (ST) for one account (LS) and month, keyed by its barcode. */
create table FLAT_BILL (
  CODE  varchar(32) not null,
  Y     smallint,
  M     smallint,
  LS    integer,
  S     numeric(15, 2),
  ST    integer,
  constraint PK_FLAT_BILL primary key (CODE),
  constraint FK_FLAT_BILL_SERVICE foreign key (ST) references DIC$SERVICE (ID),
  constraint CK_FLAT_BILL_M check (M is null or M between 1 and 12)
);
create index IX_FLAT_BILL_LS on FLAT_BILL (LS, Y, M);

/* ---- Marks sheets --------------------------------------------------------------------------- */

/* The record of one discipline, kind of lesson (DIC$LESSON_FORM), semester S and audience
   (a group code, "code/part", "code*..." or "code №..."). */
create table SHEET (
  ID           integer not null,
  YEAR_        smallint,
  DIS_CODE     varchar(30),
  LESSON_FORM  integer,
  AUDIENCE     varchar(50),
  S            smallint,
  PERSON_ID    integer,
  DATE_        date,
  constraint PK_SHEET primary key (ID),
  constraint FK_SHEET_LESSON_FORM foreign key (LESSON_FORM) references DIC$LESSON_FORM (ID) on update cascade
);
create index IX_SHEET_AUDIENCE on SHEET (AUDIENCE);
create index IX_SHEET_YEAR on SHEET (YEAR_);

/* The mark of one student on a sheet. METODIST and STAMP (who entered the mark and when)
   are set by the database when MARK changes. */
create table SM (
  SHEET_ID    integer not null,
  STUDENT_ID  integer not null,
  MARK        smallint,
  DATE_       date,
  METODIST    varchar(31),
  STAMP       timestamp,
  SUBJECT     varchar(255),
  PERSON_ID   integer,
  RID         integer,
  constraint PK_SM primary key (SHEET_ID, STUDENT_ID),
  constraint FK_SM_SHEET foreign key (SHEET_ID) references SHEET (ID) on delete cascade,
  constraint FK_SM_STUDENT foreign key (STUDENT_ID) references STUDENT (ID),
  constraint FK_SM_MARK foreign key (MARK) references DIC$MARK (ID)
);
create index IX_SM_STUDENT on SM (STUDENT_ID);
