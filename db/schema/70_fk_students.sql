/* Foreign keys from the students/service tables to the staff's tables. */

alter table DIC$SPEC add constraint FK_DIC$SPEC_UNIT
  foreign key (UNIT_ID) references UNIT (ID) on update cascade on delete set null;

alter table ORDER_ add constraint FK_ORDER__UNIT
  foreign key (UNIT_ID) references UNIT (ID) on update cascade;

alter table SHEET add constraint FK_SHEET_DISCIPLINE
  foreign key (DIS_CODE) references DISCIPLINE (CODE) on update cascade;

alter table SHEET add constraint FK_SHEET_PERSON
  foreign key (PERSON_ID) references PERSON (ID) on update cascade on delete set null;

alter table SM add constraint FK_SM_PERSON
  foreign key (PERSON_ID) references PERSON (ID) on update cascade on delete set null;
