/* Foreign keys from the staff tables to the students/service tables: specialities, forms
   of study, kinds of lessons, places of study and students. */

/* All in one transaction (quicker than a commit per statement). */
set autoddl off;


alter table DISCIPLINE add constraint FK_DISCIPLINE_SPEC
  foreign key (SPEC_ID) references DIC$SPEC (SPEC_ID) on update cascade;
alter table COMPETENCE add constraint FK_COMPETENCE_SPEC
  foreign key (SPEC_ID) references DIC$SPEC (SPEC_ID) on update cascade on delete cascade;

alter table PLAN_ add constraint FK_PLAN_SPEC
  foreign key (SPEC_CODE) references DIC$SPEC (SHORT_NAME) on update cascade;
alter table PLAN_ add constraint FK_PLAN_FORM
  foreign key (FORM) references DIC$FORM (ID) on update cascade;

alter table PDH add constraint FK_PDH_LESSON_FORM
  foreign key (LESSON_FORM) references DIC$LESSON_FORM (ID) on update cascade;
alter table PLAN_DIS_HOUR add constraint FK_PLAN_DIS_HOUR_LESSON_FORM
  foreign key (LESSON_FORM) references DIC$LESSON_FORM (ID) on update cascade;
alter table LESSON add constraint FK_LESSON_LF
  foreign key (LF) references DIC$LESSON_FORM (ID) on update cascade;
alter table DIS_CLASSTMC add constraint FK_DIS_CLASSTMC_LF
  foreign key (LF) references DIC$LESSON_FORM (ID) on update cascade;

alter table LOAD add constraint FK_LOAD_LESSON_FORM
  foreign key (LESSON_FORM) references DIC$LESSON_FORM (ID) on update cascade;
alter table LOAD add constraint FK_LOAD_CITY
  foreign key (CITY) references DIC$CITY (CODE) on update cascade;
alter table LOAD add constraint FK_LOAD_FORM
  foreign key (FO) references DIC$FORM (ID) on update cascade;
alter table LOAD add constraint FK_LOAD_STUDENT
  foreign key (STUDENT_ID) references STUDENT (ID) on update cascade on delete set null;

commit;
set autoddl on;
