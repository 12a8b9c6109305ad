/* Roles of the offices and their rights on the students/service objects (the staff's
   objects are granted in 85_grants_staff.sql).
     RECTOR      the administration: everything
     SECRETARY   registrar's and dean's office: students, groups, applicants, orders, sheets
     OK_STUDENT  students' personnel desk (military registration): students and their records
     KASSA       accounts office and cashier: payment accounts, the dormitory
     MEDIC       medical office: fluorography of students
     KAFEDRA     departments: marks sheets and marks
     PREP        teachers: marks */

create role RECTOR;
create role MEDIC;
create role SECRETARY;
create role KASSA;
create role OK_STUDENT;
create role KAFEDRA;
create role PREP;

/* ---- What every office reads ----------------------------------------------------------- */

grant select on ROLE_INTERFACE to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on IBE$REPORTS to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on FIB$FIELDS_INFO to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on OK$IN to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on DIC$SPEC to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on DIC$FORM to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on DIC$DURATION to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on DIC$CITY to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on DIC$SUBJECT to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on DIC$MOVEMENT to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on DIC$SERVICE to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on DIC$LESSON_FORM to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on DIC$MARK to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on PAYKIND to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on INTERFACE to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on USERLIST to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select, insert on CHAT to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on STUDENT_GROUP to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on START_YEAR to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on SPEC_FORM_PAY to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on SPEC_EGE to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on STUDENT to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on EGE to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on AG to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on FAMILY to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on EDUCATION to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on OKIN_04 to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on MILBILL to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on ORDER_ to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on MOVEMENT to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on SHEET to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on SM to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on FLAT to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on TENANT to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on ADUSER to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant usage on sequence C_Y to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant execute on procedure PAYS2 to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant execute on procedure FLAT_DAYS to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant execute on procedure SUM_BILL to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant execute on procedure DATE_RU to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;

/* ---- RECTOR: everything ------------------------------------------------------------------ */

grant all on ROLE_INTERFACE to RECTOR;
grant all on IBE$REPORTS to RECTOR;
grant all on FIB$FIELDS_INFO to RECTOR;
grant all on OK$IN to RECTOR;
grant all on DIC$SPEC to RECTOR;
grant all on DIC$FORM to RECTOR;
grant all on DIC$DURATION to RECTOR;
grant all on DIC$CITY to RECTOR;
grant all on DIC$SUBJECT to RECTOR;
grant all on DIC$MOVEMENT to RECTOR;
grant all on DIC$SERVICE to RECTOR;
grant all on DIC$LESSON_FORM to RECTOR;
grant all on DIC$MARK to RECTOR;
grant all on PAYKIND to RECTOR;
grant all on INTERFACE to RECTOR;
grant all on CHAT to RECTOR;
grant all on ADUSER to RECTOR;
grant all on STUDENT_GROUP to RECTOR;
grant all on START_YEAR to RECTOR;
grant all on SPEC_FORM_PAY to RECTOR;
grant all on SPEC_EGE to RECTOR;
grant all on STUDENT to RECTOR;
grant all on EGE to RECTOR;
grant all on AG to RECTOR;
grant all on FAMILY to RECTOR;
grant all on EDUCATION to RECTOR;
grant all on OKIN_04 to RECTOR;
grant all on MILBILL to RECTOR;
grant all on ORDER_ to RECTOR;
grant all on MOVEMENT to RECTOR;
grant all on PAY to RECTOR;
grant all on FLAT to RECTOR;
grant all on TENANT to RECTOR;
grant all on FLAT_BILL to RECTOR;
grant all on SHEET to RECTOR;
grant all on SM to RECTOR;
grant execute on procedure NEW_VERSION to RECTOR;
grant usage on sequence GEN_PERSON_ID to RECTOR;
grant usage on sequence GEN_FAMILY_ID to RECTOR;
grant usage on sequence GEN_MILBILL_ID to RECTOR;
grant usage on sequence GEN__ID to RECTOR;
grant usage on sequence GEN_TAG to RECTOR;
grant usage on sequence GEN_SHEET_ID to RECTOR;

/* ---- SECRETARY ------------------------------------------------------------------------------ */

grant insert, update, delete on STUDENT_GROUP to SECRETARY;
grant insert, update, delete on SPEC_FORM_PAY to SECRETARY;
grant insert, update, delete on START_YEAR to SECRETARY;
grant insert, update, delete on STUDENT to SECRETARY;
grant insert, update, delete on EGE to SECRETARY;
grant insert, update, delete on AG to SECRETARY;
grant insert, update, delete on FAMILY to SECRETARY;
grant insert, update, delete on EDUCATION to SECRETARY;
grant insert, update, delete on OKIN_04 to SECRETARY;
grant insert, update, delete on MILBILL to SECRETARY;
grant insert, update, delete on ORDER_ to SECRETARY;
grant insert, update, delete on MOVEMENT to SECRETARY;
grant update on SHEET to SECRETARY;
grant update on SM to SECRETARY;
grant select on PAY to SECRETARY;
grant insert, update on ADUSER to SECRETARY;
grant usage on sequence GEN_PERSON_ID to SECRETARY;
grant usage on sequence GEN_FAMILY_ID to SECRETARY;
grant usage on sequence GEN_MILBILL_ID to SECRETARY;

/* ---- OK_STUDENT ----------------------------------------------------------------------------- */

grant insert, update on STUDENT to OK_STUDENT;
grant insert, update, delete on EGE to OK_STUDENT;
grant insert, update, delete on AG to OK_STUDENT;
grant insert, update, delete on FAMILY to OK_STUDENT;
grant insert, update, delete on EDUCATION to OK_STUDENT;
grant insert, update, delete on OKIN_04 to OK_STUDENT;
grant insert, update, delete on MILBILL to OK_STUDENT;
grant insert, update, delete on ORDER_ to OK_STUDENT;
grant insert, update, delete on MOVEMENT to OK_STUDENT;
grant insert, update on ADUSER to OK_STUDENT;
grant usage on sequence GEN_PERSON_ID to OK_STUDENT;
grant usage on sequence GEN_FAMILY_ID to OK_STUDENT;
grant usage on sequence GEN_MILBILL_ID to OK_STUDENT;

/* ---- KASSA ------------------------------------------------------------------------------------- */

grant select, insert, update, delete on PAY to KASSA;
grant update (PAYINFO, PAYCHECK, DROP_CANDIDAT) on STUDENT to KASSA;
grant insert, update, delete on FLAT to KASSA;
grant insert, update, delete on TENANT to KASSA;
grant select, insert, update, delete on FLAT_BILL to KASSA;

/* ---- MEDIC -------------------------------------------------------------------------------------- */

grant update (FLUORO, FLU_N, FLU_PLACE) on STUDENT to MEDIC;

/* ---- KAFEDRA, PREP --------------------------------------------------------------------------- */

grant update on SHEET to KAFEDRA;
grant update on SM to KAFEDRA;
grant update on SM to PREP;

/* ---- Rights of the database's own code ------------------------------------------------------- */

grant select on PAY to procedure PAYS2;
grant select on STUDENT to procedure PAYS2;
grant usage on sequence C_Y to procedure PAYS2;
grant select on TENANT to procedure FLAT_DAYS;
grant select on FLAT_BILL to procedure SUM_BILL;

grant usage on sequence GEN_ROLE_INTERFACE_ID to trigger ROLE_INTERFACE_BI;
grant usage on sequence GEN_IBE$REPORTS_ID to trigger IBE$REPORTS_BI;
grant usage on sequence GEN_FAMILY_ID to trigger FAMILY_BI;
grant usage on sequence GEN_MILBILL_ID to trigger MILBILL_BI;
grant usage on sequence GEN_SHEET_ID to trigger SHEET_BI;
grant usage on sequence GEN_PERSON_ID to trigger STUDENT_BI;
grant usage on sequence GEN_CHAT_ID to trigger CHAT_BI;
grant select, insert, update, delete on USER_SESSION to trigger LOGIN_OUT_CONNECT;
grant select, delete on USER_SESSION to trigger LOGIN_OUT_DISCONNECT;
grant select on USER_SESSION to view USERLIST;
grant select on STUDENT to trigger STUDENT_GROUP_BIU;
grant update on STUDENT_GROUP to trigger STUDENT_AIUD;
grant delete on FAMILY to trigger STUDENT_AD;
grant delete on EDUCATION to trigger STUDENT_AD;
grant delete on OKIN_04 to trigger STUDENT_AD;
