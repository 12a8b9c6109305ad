/* Staff and teaching: organisational units and people, the staff schedule, disciplines
   and work programmes, study plans with their calendars and hours, the teaching load and
   the departments' other work, the library, and the personnel records (teaching and work
   experience, leaves).
   Flags are D_BOOL (0/1, declared with the service objects). Foreign keys to the
   students/service tables (DIC$SPEC, DIC$FORM, DIC$LESSON_FORM, DIC$CITY, STUDENT...)
   are in 75_fk_staff.sql; triggers that fill keys and derived values are in
   65_triggers_staff.sql. */

/* ---- Generators --------------------------------------------------------------------- */

create sequence GEN_POST_REC_NO;   /* POST.ID */
create sequence GEN_PR_ID;         /* PR.ID */
create sequence GEN_BOOK_ID;       /* BOOK.ID */
create sequence GEN_BOOK_ACT_ID;   /* BOOK_ACT.ID */
create sequence GEN_BI_ID;         /* BI.INV, the inventory number of a copy */

/* ---- Units and people ------------------------------------------------------------------ */

/* The institution's organisational units (the institution, faculties, departments,
   offices). ID is chosen by the user; department user names carry it in characters 5-7.
   PATH is kept by the database: the names from the top unit down to this one, joined
   by " / ". PRIVATE units are hidden from the staff schedule's unit list. ACRONYM is set
   for the faculties and departments that issue orders. */
create table UNIT (
  ID         integer not null,
  NAME       varchar(200),
  PARENT_ID  integer,
  PRIVATE    D_BOOL default 0 not null,
  PATH       varchar(250),
  ACRONYM    varchar(10),
  constraint PK_UNIT primary key (ID),
  constraint FK_UNIT_PARENT foreign key (PARENT_ID) references UNIT (ID) on update cascade,
  constraint CK_UNIT_PARENT check (PARENT_ID is null or PARENT_ID <> ID)
);
create index IX_UNIT_PARENT on UNIT (PARENT_ID);

/* Branches of science of academic degrees; PERSON.SPHERE holds SHORT. */
create table DIC$SPHERE (
  SHORT  varchar(10) not null,
  NAME   varchar(100) not null,
  constraint PK_DIC$SPHERE primary key (SHORT)
);

/* The people who work, or have worked, at the institution. ID comes from GEN_PERSON_ID,
   shared with STUDENT, so FAMILY, EDUCATION and OKIN_04 hold rows for either.
   OK$IN_NN columns hold classifier values of facet NN (OK$IN).
   FLDAYS: days until the yearly fluorography is due (negative when overdue, NULL without
   a fluorography date); AGE: full years of age today. */
create table PERSON (
  ID               integer not null,
  F                varchar(30) not null,
  I                varchar(30) not null,
  O                varchar(30) not null,
  OK$IN_01         smallint default 0,
  OK$IN_02         smallint default 1,
  BIRTHDAY         date,
  BIRTH_PLACE      varchar(100),
  OK$IN_10         smallint,
  OK$IN_16         smallint,
  OK$IN_17         integer,
  MIL_STAFF        varchar(50),
  READY_CAT        varchar(10),
  COMMISSARIAT     varchar(100),
  VUS              varchar(10),
  OK$IN_30         smallint,
  OK$IN_35         smallint,
  SPHERE           varchar(10),
  OK$IN_36         smallint,
  REG_ZIP          integer,
  REG_ADRESS       blob sub_type 1 segment size 256,
  REG_DATE         date,
  REEL_ZIP         integer,
  REEL_ADRESS      blob sub_type 1 segment size 256,
  PHONE_HOME       varchar(50),
  PHONE_CELL       varchar(50),
  PHONE_WORK       varchar(50),
  PASSPORT_NUMBER  varchar(12),
  PASSPORT_GRAND   varchar(300),
  PASSPORT_DATE    date,
  PASSPORT_UNIT    varchar(10),
  INN              varchar(12),
  PENS_ID          varchar(14),
  PHOTO            blob sub_type 0 segment size 16384,
  USER_NAME        varchar(20),
  LOGIN            varchar(20),
  FLUORO           date,
  FLU_PLACE        varchar(100),
  FLU_N            varchar(10),
  ATTDATE          date,
  FLDAYS           computed by (cast(dateadd(1 year to FLUORO) - current_date as smallint)),
  AGE              computed by (datediff(year, BIRTHDAY, current_date)
                      - iif(dateadd(datediff(year, BIRTHDAY, current_date) year to BIRTHDAY) > current_date, 1, 0)),
  constraint PK_PERSON primary key (ID),
  constraint FK_PERSON_SPHERE foreign key (SPHERE) references DIC$SPHERE (SHORT) on update cascade,
  constraint CK_PERSON_READY_CAT check (READY_CAT is null or READY_CAT in ('А', 'Б', 'В', 'Г', 'Д'))
);
create index IX_PERSON_FIO on PERSON (F, I, O);
/* A login names one person: the teachers' condition "(select id from person where
   upper(login)=upper(current_user))=tutor" needs a single row. */
create unique index UQ_PERSON_LOGIN on PERSON computed by (upper(LOGIN));
/* The search box finds people by the beginnings of their names (see STUDENT's search indexes). */
create index IX_PERSON_SEARCH_F on PERSON computed by (replace(upper(F), 'Ё', 'Е'));
create index IX_PERSON_SEARCH_I on PERSON computed by (replace(upper(I), 'Ё', 'Е'));
create index IX_PERSON_SEARCH_O on PERSON computed by (replace(upper(O), 'Ё', 'Е'));

/* ---- Staff schedule --------------------------------------------------------------------- */

/* Kinds of posts; BASE_RATE (the yearly teaching hours of a full rate) is set for
   teaching posts and empty for other staff. */
create table DIC$POST (
  ID         integer not null,
  NAME       varchar(100) not null,
  WAGE       integer,
  BASE_RATE  integer,
  constraint PK_DIC$POST primary key (ID)
);

/* Kinds of employment (0 the main place of work). */
create table DIC$STAFF (
  ID    smallint not null,
  NAME  varchar(50) not null,
  constraint PK_DIC$STAFF primary key (ID)
);

/* Kinds of personnel orders a post goes into (0 none). */
create table DIC$ORDER_TYPE (
  ID    smallint not null,
  NAME  varchar(50) not null,
  constraint PK_DIC$ORDER_TYPE primary key (ID)
);

/* One post held (or vacant) in a unit. A vacant post is held by the placeholder person
   whose surname is "в а к а н т н а я". TOTAL_SALARY = SALARY x RATE + the allowances. */
create table POST (
  ID               integer not null,
  UNIT_ID          integer not null,
  POST             integer not null,
  PERSON_ID        integer,
  STAFF            smallint default 0,
  RATE             double precision,
  SALARY           double precision default 0,
  PER_HOUR         double precision default 0,
  EXTRA_SALARY     double precision default 0,
  EXTRA_US         double precision default 0,
  EXTRA_UZ         double precision default 0,
  EXTRA_POST       double precision default 0,
  EXTRA_MODE       double precision default 0,
  EXTRA_CHAIR      double precision default 0,
  TOTAL_SALARY     computed by (cast(coalesce(SALARY, 0) * coalesce(RATE, 0)
                      + coalesce(EXTRA_SALARY, 0) + coalesce(EXTRA_US, 0) + coalesce(EXTRA_UZ, 0)
                      + coalesce(EXTRA_POST, 0) + coalesce(EXTRA_MODE, 0) + coalesce(EXTRA_CHAIR, 0)
                      as numeric(18, 4))),
  ANNUAL_LEAVE     numeric(5, 2) default 56,
  CONTRACT_ID      integer,
  CONTRACT_DATE    date,
  CONTRACT_BEGIN   date,
  CONTRACT_END     date,
  ORDER_TYPE       smallint default 0,
  HIDE             D_BOOL default 0,
  PRIVATE          D_BOOL default 0,
  BUGET            D_BOOL default 0,
  EXPIRATION_DATE  date,
  ENTER_DATE       date,
  CONCURS_DATE     date,
  constraint PK_POST primary key (ID),
  constraint FK_POST_UNIT foreign key (UNIT_ID) references UNIT (ID) on update cascade,
  constraint FK_POST_POST foreign key (POST) references DIC$POST (ID) on update cascade,
  constraint FK_POST_PERSON foreign key (PERSON_ID) references PERSON (ID) on update cascade,
  constraint FK_POST_STAFF foreign key (STAFF) references DIC$STAFF (ID) on update cascade,
  constraint FK_POST_ORDER_TYPE foreign key (ORDER_TYPE) references DIC$ORDER_TYPE (ID) on update cascade,
  constraint CK_POST_RATE check (RATE is null or RATE >= 0)
);
create index IX_POST_PERSON on POST (PERSON_ID);
create index IX_POST_UNIT on POST (UNIT_ID);

/* ---- Personnel records ------------------------------------------------------------------- */

/* Kinds of post-graduate education (EDUCATION.AFTERVUZ; 0 none). */
create table EDUTYPE (
  ID    smallint not null,
  NAME  varchar(100) not null,
  constraint PK_EDUTYPE primary key (ID)
);

/* Periods of teaching experience. S: the period's length in years (days from START_DATE
   to STOP_DATE, both counted, or to today while the period goes on, over 365.25). */
create table PEDAGOGIC (
  PERSON_ID   integer not null,
  START_DATE  date not null,
  STOP_DATE   date,
  VUZNAME     varchar(100),
  S           computed by (cast(cast(coalesce(STOP_DATE, current_date) - START_DATE + 1 as double precision) / 365.25 as numeric(9, 2))),
  constraint PK_PEDAGOGIC primary key (PERSON_ID, START_DATE),
  constraint FK_PEDAGOGIC_PERSON foreign key (PERSON_ID) references PERSON (ID) on update cascade on delete cascade,
  constraint CK_PEDAGOGIC_STOP check (STOP_DATE is null or STOP_DATE >= START_DATE)
);

/* Periods of work experience; BYSPEC: the work was in the person's speciality.
   S as in PEDAGOGIC. */
create table EXPERIENCE (
  PERSON_ID   integer not null,
  START_DATE  date not null,
  STOP_DATE   date,
  BYSPEC      D_BOOL default 1,
  S           computed by (cast(cast(coalesce(STOP_DATE, current_date) - START_DATE + 1 as double precision) / 365.25 as numeric(9, 2))),
  constraint PK_EXPERIENCE primary key (PERSON_ID, START_DATE),
  constraint FK_EXPERIENCE_PERSON foreign key (PERSON_ID) references PERSON (ID) on update cascade on delete cascade,
  constraint CK_EXPERIENCE_STOP check (STOP_DATE is null or STOP_DATE >= START_DATE)
);

/* Leaves. DAYS: calendar days from START_DATE to STOP_DATE, both counted (NULL while the
   stop date is open). */
create table LO (
  PERSON_ID   integer not null,
  START_DATE  date not null,
  STOP_DATE   date,
  DAYS        computed by (STOP_DATE - START_DATE + 1),
  constraint PK_LO primary key (PERSON_ID, START_DATE),
  constraint FK_LO_PERSON foreign key (PERSON_ID) references PERSON (ID) on update cascade on delete cascade,
  constraint CK_LO_STOP check (STOP_DATE is null or STOP_DATE >= START_DATE)
);

/* ---- Disciplines ------------------------------------------------------------------------- */

/* Cycles of disciplines of a curriculum (ГСЭ, ЕН, ОПД, СД, ФТД ...), ORD the display order.
   CYRCLE_NAME is the column's established name. */
create table DIC$CYCLE_OF_DISCIPLINE (
  CYCLE_CODE   varchar(4) not null,
  CYRCLE_NAME  varchar(100) not null,
  ORD          smallint default 0,
  constraint PK_DIC$CYCLE_OF_DISCIPLINE primary key (CYCLE_CODE)
);

/* Components of a cycle (Ф federal, Р regional, В by the student's choice ...). */
create table DIC$COMPONENT_OF_DISCIPLINE (
  COMPONENT_CODE  varchar(3) not null,
  COMPONENT_NAME  varchar(100) not null,
  ORD             smallint default 0,
  constraint PK_DIC$COMPONENT_OF_DISCIPLINE primary key (COMPONENT_CODE)
);

/* One discipline (or section of a discipline) of a speciality. CODE is formed by the
   database when a new row comes without it: SPEC_ID.CYCLE_CODE.COMPONENT_CODE.NN
   (NN the two-digit DISCIPLINE_CODE), followed by .PARTITION_ID for a section
   (230100.ОПД.Ф.05, 230100.СД.Р.02.1); once formed it stays, since plans, load, sheets
   and the distance-learning site refer to it. LM is the time of the last change.
   D, PART_CODE and B are kept for the curriculum files: D the block of the discipline,
   PART_CODE its code in the plan file, B 1 for the basic part. */
create table DISCIPLINE (
  CODE              varchar(30) not null,
  SPEC_ID           integer not null,
  CYCLE_CODE        varchar(4) not null,
  COMPONENT_CODE    varchar(3) not null,
  DISCIPLINE_CODE   smallint,
  PARTITION_ID      integer default 0,
  NAME              varchar(200) not null,
  GOS_REQUEST       blob sub_type 1 segment size 1024,
  HOURS             smallint,
  SHORT_NAME        varchar(5),
  CURRENT_LECTION   smallint,
  USER_NAME         varchar(100),
  CHAIR             integer,
  ACRONYM           varchar(255),
  TUTOR             integer,
  PRED              varchar(30),
  LM                timestamp default current_timestamp,
  LANG              D_BOOL default 0,
  TARGETS           blob sub_type 1 segment size 1024,
  PLACE             blob sub_type 1 segment size 1024,
  D                 smallint,
  ANNOTATION        blob sub_type 1 segment size 1024,
  PART_CODE         varchar(30),
  B                 smallint,
  constraint PK_DISCIPLINE primary key (CODE),
  constraint FK_DISCIPLINE_CYCLE foreign key (CYCLE_CODE) references DIC$CYCLE_OF_DISCIPLINE (CYCLE_CODE) on update cascade,
  constraint FK_DISCIPLINE_COMPONENT foreign key (COMPONENT_CODE) references DIC$COMPONENT_OF_DISCIPLINE (COMPONENT_CODE) on update cascade,
  constraint FK_DISCIPLINE_CHAIR foreign key (CHAIR) references UNIT (ID) on update cascade on delete set null,
  constraint FK_DISCIPLINE_TUTOR foreign key (TUTOR) references PERSON (ID) on update cascade on delete set null
);
create index IX_DISCIPLINE_SPEC on DISCIPLINE (SPEC_ID, DISCIPLINE_CODE);
create index IX_DISCIPLINE_CHAIR on DISCIPLINE (CHAIR);
create index IX_DISCIPLINE_NAME on DISCIPLINE (NAME);

/* Competences of a speciality (CLASS: ОК, ОПК, ПК ...; listed by CLASS, then ORD). */
create table COMPETENCE (
  SPEC_ID  integer not null,
  CODE     varchar(10) not null,
  TEXT     varchar(2000) not null,
  CLASS    varchar(10),
  ORD      smallint default 0,
  constraint PK_COMPETENCE primary key (SPEC_ID, CODE)
);
create index IX_COMPETENCE_CODE on COMPETENCE (CODE);

/* The competences a discipline forms. */
create table DIS_COMP (
  DIS_CODE         varchar(30) not null,
  COMPETENCE_CODE  varchar(10) not null,
  SPEC_ID          integer default 230100 not null,
  constraint PK_DIS_COMP primary key (DIS_CODE, COMPETENCE_CODE, SPEC_ID),
  constraint FK_DIS_COMP_DISCIPLINE foreign key (DIS_CODE) references DISCIPLINE (CODE) on update cascade on delete cascade,
  constraint FK_DIS_COMP_COMPETENCE foreign key (SPEC_ID, COMPETENCE_CODE) references COMPETENCE (SPEC_ID, CODE) on update cascade
);

/* Classes of goods and materials (equipment) and what a discipline needs for a kind of
   lesson (LF, a DIC$LESSON_FORM id). The columns of DIS_CLASSTMC keep this order: rows
   are inserted with "values(:dis_code,:CLASSTMC_ID,:LF)". */
create table CLASSTMC (
  ID    integer not null,
  NAME  varchar(200) not null,
  constraint PK_CLASSTMC primary key (ID)
);

create table DIS_CLASSTMC (
  DIS_CODE     varchar(30) not null,
  CLASSTMC_ID  integer not null,
  LF           integer not null,
  constraint PK_DIS_CLASSTMC primary key (DIS_CODE, CLASSTMC_ID, LF),
  constraint FK_DIS_CLASSTMC_DISCIPLINE foreign key (DIS_CODE) references DISCIPLINE (CODE) on update cascade on delete cascade,
  constraint FK_DIS_CLASSTMC_CLASS foreign key (CLASSTMC_ID) references CLASSTMC (ID) on update cascade
);

/* ---- Study plans ---------------------------------------------------------------------------- */

/* A study plan of a speciality (SPEC_CODE = DIC$SPEC.SHORT_NAME) and form of study
   (FORM = DIC$FORM.ID) for the groups enrolled in YEAR_. XML: the plan's source file as its
   bytes (UTF-8, UTF-16 or Windows-1251 files alike), kept without any character set conversion. */
create table PLAN_ (
  CODE       varchar(30) not null,
  SPEC_CODE  varchar(3),
  FORM       varchar(3),
  YEAR_      smallint,
  XML        blob sub_type binary segment size 16384,
  constraint PK_PLAN_ primary key (CODE)
);
create index IX_PLAN_SPEC on PLAN_ (SPEC_CODE, FORM, YEAR_);

/* Hours of a plan by discipline, semester S (counted from the start of study: semesters
   2c-1 and 2c belong to course c) and kind of lesson (DIC$LESSON_FORM id). */
create table PDH (
  PLAN_CODE    varchar(30) not null,
  DIS_CODE     varchar(30) not null,
  S            smallint not null,
  LESSON_FORM  integer default 1 not null,
  H            smallint default 0,
  constraint PK_PDH primary key (PLAN_CODE, DIS_CODE, S, LESSON_FORM),
  constraint FK_PDH_PLAN foreign key (PLAN_CODE) references PLAN_ (CODE) on update cascade on delete cascade,
  constraint FK_PDH_DISCIPLINE foreign key (DIS_CODE) references DISCIPLINE (CODE) on update cascade,
  constraint CK_PDH_S check (S between 1 and 12)
);
create index IX_PDH_DIS on PDH (DIS_CODE);

/* The academic calendar of a plan: one character per week of the academic year for each
   course (the letters are listed with the procedure CALC_COURSE). */
create table GUP (
  PLAN_CODE  varchar(30) not null,
  COURSE     smallint not null,
  WEEKS      varchar(52),
  constraint PK_GUP primary key (PLAN_CODE, COURSE),
  constraint FK_GUP_PLAN foreign key (PLAN_CODE) references PLAN_ (CODE) on update cascade on delete cascade
);

/* The hours of PDH laid out one row per plan, discipline and kind of lesson with one
   column per semester; kept by the triggers of PDH. CHOOSED (the discipline is chosen in
   this plan) and SEM (the semesters as an array, filled by curriculum file import) are
   kept across those updates. */
create table PLAN_DIS_HOUR (
  PLAN_CODE    varchar(30) not null,
  DIS          varchar(30) not null,
  LESSON_FORM  integer not null,
  HOURS_COUNT  integer default 0,
  S01 smallint, S02 smallint, S03 smallint, S04 smallint, S05 smallint, S06 smallint,
  S07 smallint, S08 smallint, S09 smallint, S10 smallint, S11 smallint, S12 smallint,
  SEM          smallint [1:12],
  CHOOSED      D_BOOL default 1,
  constraint PK_PLAN_DIS_HOUR primary key (PLAN_CODE, DIS, LESSON_FORM),
  constraint FK_PLAN_DIS_HOUR_PLAN foreign key (PLAN_CODE) references PLAN_ (CODE) on update cascade on delete cascade,
  constraint FK_PLAN_DIS_HOUR_DISCIPLINE foreign key (DIS) references DISCIPLINE (CODE) on update cascade on delete cascade
);
create index IX_PLAN_DIS_HOUR_DIS on PLAN_DIS_HOUR (DIS);

/* ---- Work programmes ---------------------------------------------------------------------- */

/* A work programme: one discipline in one plan. */
create table RPD (
  PLAN_CODE  varchar(30) not null,
  DIS        varchar(30) not null,
  constraint PK_RPD primary key (PLAN_CODE, DIS),
  constraint FK_RPD_PLAN foreign key (PLAN_CODE) references PLAN_ (CODE) on update cascade on delete cascade,
  constraint FK_RPD_DISCIPLINE foreign key (DIS) references DISCIPLINE (CODE) on update cascade on delete cascade
);
create index IX_RPD_DIS on RPD (DIS);

/* Modules (blocks) of a programme. */
create table MODULE (
  PLAN_CODE  varchar(30) not null,
  DIS_CODE   varchar(30) not null,
  N          smallint not null,
  SEMESTER   smallint,
  TITLE      varchar(255),
  constraint PK_MODULE primary key (PLAN_CODE, DIS_CODE, N),
  constraint FK_MODULE_RPD foreign key (PLAN_CODE, DIS_CODE) references RPD (PLAN_CODE, DIS) on update cascade on delete cascade
);

/* Topics of a module. */
create table SUBJECT (
  PLAN_CODE  varchar(30) not null,
  DIS_CODE   varchar(30) not null,
  MODULE_N   smallint not null,
  N          smallint not null,
  WEEK       smallint,
  TITLE      varchar(255),
  constraint PK_SUBJECT primary key (PLAN_CODE, DIS_CODE, MODULE_N, N),
  constraint FK_SUBJECT_MODULE foreign key (PLAN_CODE, DIS_CODE, MODULE_N) references MODULE (PLAN_CODE, DIS_CODE, N)
    on update cascade on delete cascade
);

/* Lessons of a topic: kind LF (DIC$LESSON_FORM id), H hours; PN the number of the
   practical or laboratory work among the programme's works. */
create table LESSON (
  PLAN_CODE    varchar(30) not null,
  DIS_CODE     varchar(30) not null,
  MODULE_N     smallint not null,
  SUBJECT_N    smallint not null,
  N            smallint not null,
  LF           integer default 1 not null,
  TITLE        varchar(250),
  H            smallint default 2,
  SUMMARY      blob sub_type 1 segment size 1024,
  INTERACTIVE  D_BOOL default 0,
  PN           smallint,
  constraint PK_LESSON primary key (PLAN_CODE, DIS_CODE, MODULE_N, SUBJECT_N, N),
  constraint FK_LESSON_SUBJECT foreign key (PLAN_CODE, DIS_CODE, MODULE_N, SUBJECT_N)
    references SUBJECT (PLAN_CODE, DIS_CODE, MODULE_N, N) on update cascade on delete cascade
);

/* The competences a lesson forms. */
create table LESSON_COMP (
  PLAN_CODE        varchar(30) not null,
  DIS_CODE         varchar(30) not null,
  MODULE_N         smallint not null,
  SUBJECT_N        smallint not null,
  LESSON_N         smallint not null,
  COMPETENCE_CODE  varchar(10) not null,
  constraint PK_LESSON_COMP primary key (PLAN_CODE, DIS_CODE, MODULE_N, SUBJECT_N, LESSON_N, COMPETENCE_CODE),
  constraint FK_LESSON_COMP_LESSON foreign key (PLAN_CODE, DIS_CODE, MODULE_N, SUBJECT_N, LESSON_N)
    references LESSON (PLAN_CODE, DIS_CODE, MODULE_N, SUBJECT_N, N) on update cascade on delete cascade
);
create index IX_LESSON_COMP_DIS on LESSON_COMP (DIS_CODE, COMPETENCE_CODE);

/* ---- Teaching load ------------------------------------------------------------------------- */

/* One row of the teaching load of a year, built by UPDATE_LOAD2 from the plans the groups
   study by: a discipline, kind of lesson, audience (a group code, or "code №n" for one
   student's graduation thesis) and semester, with the hours H1 / H2 of the first and
   second half of the year. PERSON_ID (the teacher), TAG (the stream: rows with one TAG are
   taught together), STUDENT_ID and SUBJECT (graduation thesis) are assigned by people and
   survive rebuilds. */
create table LOAD (
  YEAR_        smallint not null,
  DIS_CODE     varchar(30) not null,
  LESSON_FORM  integer not null,
  AUDIENCE     varchar(50) not null,
  S            smallint not null,
  CITY         varchar(2) default ' ',
  COURSE       smallint,
  PLAN_CODE    varchar(30),
  ST_COUNT     smallint,
  H1           numeric(9, 2) default 0 not null,
  H2           numeric(9, 2) default 0 not null,
  CHAIR        integer,
  FO           varchar(3),
  PERSON_ID    integer,
  TAG          smallint,
  STUDENT_ID   integer,
  SUBJECT      blob sub_type 1 segment size 1024,
  constraint PK_LOAD primary key (YEAR_, DIS_CODE, LESSON_FORM, AUDIENCE, S),
  constraint FK_LOAD_DISCIPLINE foreign key (DIS_CODE) references DISCIPLINE (CODE) on update cascade,
  constraint FK_LOAD_PLAN foreign key (PLAN_CODE) references PLAN_ (CODE) on update cascade on delete set null,
  constraint FK_LOAD_CHAIR foreign key (CHAIR) references UNIT (ID) on update cascade on delete set null,
  constraint FK_LOAD_PERSON foreign key (PERSON_ID) references PERSON (ID) on update cascade on delete set null
);
create index IX_LOAD_TAG on LOAD (TAG);
create index IX_LOAD_CHAIR on LOAD (CHAIR, YEAR_);

/* Working table of UPDATE_LOAD2: the load rows a rebuild computes, private to the
   transaction. */
create global temporary table LOAD_NEW (
  YEAR_        smallint not null,
  DIS_CODE     varchar(30) not null,
  LESSON_FORM  integer not null,
  AUDIENCE     varchar(50) not null,
  S            smallint not null,
  CITY         varchar(2),
  COURSE       smallint,
  PLAN_CODE    varchar(30),
  ST_COUNT     smallint,
  H1           numeric(9, 2),
  H2           numeric(9, 2),
  CHAIR        integer,
  FO           varchar(3),
  constraint PK_LOAD_NEW primary key (YEAR_, DIS_CODE, LESSON_FORM, AUDIENCE, S)
) on commit delete rows;

/* Kinds of the departments' other work. */
create table VR (
  ID    integer not null,
  NAME  varchar(100) not null,
  constraint PK_VR primary key (ID)
);

/* A department's other work of a year (methodical, scientific, organisational ...). */
create table PR (
  ID         integer not null,
  UNIT_ID    integer,
  PERSON_ID  integer,
  VR_ID      integer,
  NAME       varchar(250),
  YEAR_      smallint,
  DEAD_LINE  varchar(50),
  COMPLETED  timestamp,
  constraint PK_PR primary key (ID),
  constraint FK_PR_UNIT foreign key (UNIT_ID) references UNIT (ID) on update cascade,
  constraint FK_PR_PERSON foreign key (PERSON_ID) references PERSON (ID) on update cascade,
  constraint FK_PR_VR foreign key (VR_ID) references VR (ID) on update cascade
);
create index IX_PR_UNIT on PR (UNIT_ID, YEAR_);

/* ---- Library ------------------------------------------------------------------------------------ */

/* Approval stamps of editions (грифы). */
create table STAMP (
  ID    smallint not null,
  NAME  varchar(100) not null,
  constraint PK_STAMP primary key (ID)
);

/* Kinds of editions. */
create table BOOK_TYPE (
  ID    smallint not null,
  NAME  varchar(50) not null,
  constraint PK_BOOK_TYPE primary key (ID)
);

/* Kinds of acts: M = 1 registration, -1 write-off. */
create table ACT_TYPE (
  M     smallint not null,
  NAME  varchar(50) not null,
  constraint PK_ACT_TYPE primary key (M)
);

/* Sections of a programme's list of books. */
create table DIC$BOOKCLASS (
  ID    smallint not null,
  NAME  varchar(100) not null,
  constraint PK_DIC$BOOKCLASS primary key (ID)
);

/* One edition. Kept by the database: FULLNAME (the bibliographic description built from
   author, title, city, publisher, year and pages), ITEMS (copies not written off) and
   EDITUSER (the user who last changed the row); values written to them are replaced. */
create table BOOK (
  ID              integer not null,
  NAME            varchar(1000),
  AUTHOR          varchar(200),
  FULLNAME        varchar(2000),
  PUBLISHER       varchar(200),
  CITY            varchar(50),
  PUBLISH_YEAR    smallint,
  PUBLISH_NO      varchar(100),
  PAGE_COUNT      smallint,
  ROME_PAGECOUNT  varchar(50),
  STAMP_ID        smallint,
  UDK             varchar(20),
  BBK             varchar(20),
  AZ              varchar(3),
  ISBN            varchar(13),
  KIND            varchar(30),
  PRICE           double precision,
  EDITOR          varchar(100),
  SERIA           varchar(150),
  EDITUSER        varchar(31),
  URL             varchar(500),
  COVER           varchar(500),
  ITEMS           smallint default 0,
  BOOK_TYPE_ID    smallint default 1,
  BO              blob sub_type 1 segment size 1024,
  EC              D_BOOL default 1,
  constraint PK_BOOK primary key (ID),
  constraint FK_BOOK_STAMP foreign key (STAMP_ID) references STAMP (ID) on update cascade,
  constraint FK_BOOK_TYPE foreign key (BOOK_TYPE_ID) references BOOK_TYPE (ID) on update cascade
);
create index IX_BOOK_NAME on BOOK (NAME);
create index IX_BOOK_ISBN on BOOK (ISBN);

/* Acts registering (M = 1) or writing off (M = -1) copies; Y is the year of DATE_. */
create table BOOK_ACT (
  ID      integer not null,
  N       varchar(30),
  Y       smallint,
  DATE_   date default current_date,
  M       smallint default 1 not null,
  WHENCE  varchar(100),
  constraint PK_BOOK_ACT primary key (ID),
  constraint FK_BOOK_ACT_TYPE foreign key (M) references ACT_TYPE (M) on update cascade
);

/* One physical copy under its inventory number INV (from GEN_BI_ID when not given).
   REG_ACT / LEAVE_ACT: the acts that registered and wrote it off (0 is taken as none). */
create table BI (
  INV        integer not null,
  BOOK_ID    integer not null,
  REG_ACT    integer,
  LEAVE_ACT  integer,
  PLACE      varchar(50),
  constraint PK_BI primary key (INV),
  constraint FK_BI_BOOK foreign key (BOOK_ID) references BOOK (ID) on update cascade,
  constraint FK_BI_REG_ACT foreign key (REG_ACT) references BOOK_ACT (ID) on update cascade,
  constraint FK_BI_LEAVE_ACT foreign key (LEAVE_ACT) references BOOK_ACT (ID) on update cascade
);
create index IX_BI_BOOK on BI (BOOK_ID);

/* The books of a work programme, by section CLASS_ID and order ORD. A link added without a
   plan takes the newest plan that contains the discipline (see the triggers). */
create table DPB (
  DIS_CODE   varchar(30) not null,
  PLAN_CODE  varchar(30) not null,
  BOOK_ID    integer not null,
  CLASS_ID   smallint default 1,
  ORD        smallint default 1,
  constraint PK_DPB primary key (DIS_CODE, PLAN_CODE, BOOK_ID),
  constraint FK_DPB_DISCIPLINE foreign key (DIS_CODE) references DISCIPLINE (CODE) on update cascade on delete cascade,
  constraint FK_DPB_PLAN foreign key (PLAN_CODE) references PLAN_ (CODE) on update cascade on delete cascade,
  constraint FK_DPB_BOOK foreign key (BOOK_ID) references BOOK (ID) on update cascade on delete cascade,
  constraint FK_DPB_CLASS foreign key (CLASS_ID) references DIC$BOOKCLASS (ID) on update cascade
);
create index IX_DPB_BOOK on DPB (BOOK_ID);
