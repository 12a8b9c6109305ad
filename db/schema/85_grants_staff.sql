/* Rights on the staff objects. The roles are created in 80_roles.sql.
     every office   reads units, disciplines and the dictionaries
     RECTOR         everything (personnel, staff schedule, curricula, load, library)
     MEDIC          reads people and keeps their fluorography
     SECRETARY, OK_STUDENT   read people, plans, load and library (marks sheets, teachers)
     KAFEDRA        departments: disciplines and work programmes, plans and calendars,
                    teachers, streams and theses of the load, the department's other work,
                    rebuilding the load
     PREP           teachers: their disciplines' work programmes, competences and books
   The database's own code (procedures, triggers, views) gets the rights it needs at the
   end. */

/* All in one transaction (quicker than a commit per statement). */
set autoddl off;


/* ---- What every office reads ------------------------------------------------------------- */

grant select on UNIT to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on DIC$SPHERE to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on DIC$POST to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on DIC$STAFF to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on DIC$ORDER_TYPE to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on EDUTYPE to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on DIC$CYCLE_OF_DISCIPLINE to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on DIC$COMPONENT_OF_DISCIPLINE to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on DISCIPLINE to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on CLASSTMC to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on VR to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on STAMP to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on BOOK_TYPE to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on ACT_TYPE to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on DIC$BOOKCLASS to RECTOR, MEDIC, SECRETARY, KASSA, OK_STUDENT, KAFEDRA, PREP;
grant select on PERSON to RECTOR, MEDIC, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on POST to RECTOR, MEDIC, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on PEDAGOGIC to RECTOR, MEDIC, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on EXPERIENCE to RECTOR, MEDIC, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on LO to RECTOR, MEDIC, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on PPS to RECTOR, MEDIC, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on COMPETENCE to RECTOR, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on DIS_COMP to RECTOR, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on DIS_CLASSTMC to RECTOR, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on PLAN_ to RECTOR, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on PDH to RECTOR, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on GUP to RECTOR, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on PLAN_DIS_HOUR to RECTOR, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on RPD to RECTOR, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on MODULE to RECTOR, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on SUBJECT to RECTOR, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on LESSON to RECTOR, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on LESSON_COMP to RECTOR, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on LOAD to RECTOR, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on PR to RECTOR, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on BOOK to RECTOR, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on BOOK_ACT to RECTOR, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on BI to RECTOR, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on DPB to RECTOR, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on PPSDIS to RECTOR, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant select on APLAN to RECTOR, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant execute on procedure GROUP_PLAN to RECTOR, MEDIC, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant execute on procedure CALC_COURSE to RECTOR, MEDIC, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant execute on procedure GET_HDIS to RECTOR, MEDIC, SECRETARY, OK_STUDENT, KAFEDRA, PREP;
grant execute on procedure GET_PDIS to RECTOR, MEDIC, SECRETARY, OK_STUDENT, KAFEDRA, PREP;

/* ---- RECTOR: everything ------------------------------------------------------------------- */

grant all on UNIT to RECTOR;
grant all on DIC$SPHERE to RECTOR;
grant all on DIC$POST to RECTOR;
grant all on DIC$STAFF to RECTOR;
grant all on DIC$ORDER_TYPE to RECTOR;
grant all on EDUTYPE to RECTOR;
grant all on DIC$CYCLE_OF_DISCIPLINE to RECTOR;
grant all on DIC$COMPONENT_OF_DISCIPLINE to RECTOR;
grant all on DISCIPLINE to RECTOR;
grant all on CLASSTMC to RECTOR;
grant all on VR to RECTOR;
grant all on STAMP to RECTOR;
grant all on BOOK_TYPE to RECTOR;
grant all on ACT_TYPE to RECTOR;
grant all on DIC$BOOKCLASS to RECTOR;
grant all on PERSON to RECTOR;
grant all on POST to RECTOR;
grant all on PEDAGOGIC to RECTOR;
grant all on EXPERIENCE to RECTOR;
grant all on LO to RECTOR;
grant all on COMPETENCE to RECTOR;
grant all on DIS_COMP to RECTOR;
grant all on DIS_CLASSTMC to RECTOR;
grant all on PLAN_ to RECTOR;
grant all on PDH to RECTOR;
grant all on GUP to RECTOR;
grant all on PLAN_DIS_HOUR to RECTOR;
grant all on RPD to RECTOR;
grant all on MODULE to RECTOR;
grant all on SUBJECT to RECTOR;
grant all on LESSON to RECTOR;
grant all on LESSON_COMP to RECTOR;
grant all on LOAD to RECTOR;
grant all on PR to RECTOR;
grant all on BOOK to RECTOR;
grant all on BOOK_ACT to RECTOR;
grant all on BI to RECTOR;
grant all on DPB to RECTOR;
grant execute on procedure UPDATE_LOAD2 to RECTOR;
grant usage on sequence GEN_POST_REC_NO to RECTOR;
grant usage on sequence GEN_PR_ID to RECTOR;
grant usage on sequence GEN_BOOK_ID to RECTOR;
grant usage on sequence GEN_BOOK_ACT_ID to RECTOR;
grant usage on sequence GEN_BI_ID to RECTOR;
grant usage on sequence GEN_PERSON_ID to RECTOR;
grant usage on sequence GEN_TAG to RECTOR;

/* ---- MEDIC --------------------------------------------------------------------------------- */

grant update (FLUORO, FLU_PLACE, FLU_N) on PERSON to MEDIC;

/* ---- KAFEDRA ------------------------------------------------------------------------------- */

grant update (PERSON_ID, TAG, STUDENT_ID, SUBJECT) on LOAD to KAFEDRA;
grant insert, update, delete on PR to KAFEDRA;
grant usage on sequence GEN_PR_ID to KAFEDRA;
grant usage on sequence GEN_TAG to KAFEDRA;
grant update on DISCIPLINE to KAFEDRA;
grant update (XML) on PLAN_ to KAFEDRA;
grant insert, update, delete on PDH to KAFEDRA;
grant insert, update, delete on GUP to KAFEDRA;
grant execute on procedure UPDATE_LOAD2 to KAFEDRA;

/* ---- KAFEDRA and PREP: work programmes ----------------------------------------------------- */

grant update on DISCIPLINE to PREP;
grant insert, update, delete on DIS_COMP to KAFEDRA, PREP;
grant insert, update, delete on DIS_CLASSTMC to KAFEDRA, PREP;
grant insert, update, delete on RPD to KAFEDRA, PREP;
grant insert, update, delete on MODULE to KAFEDRA, PREP;
grant insert, update, delete on SUBJECT to KAFEDRA, PREP;
grant insert, update, delete on LESSON to KAFEDRA, PREP;
grant insert, update, delete on LESSON_COMP to KAFEDRA, PREP;
grant insert, update, delete on DPB to KAFEDRA, PREP;

/* ---- Rights of the database's own code ---------------------------------------------------- */

grant usage on sequence GEN_PERSON_ID to trigger PERSON_BI;
grant usage on sequence GEN_POST_REC_NO to trigger POST_BI;
grant usage on sequence GEN_PR_ID to trigger PR_BI;
grant usage on sequence GEN_BOOK_ACT_ID to trigger BOOK_ACT_BIU;
grant usage on sequence GEN_BOOK_ID to trigger BOOK_BIU;
grant select on BI to trigger BOOK_BIU;
grant usage on sequence GEN_BI_ID to trigger BI_BIU;
grant select, update on BOOK to trigger BI_AIUD;
grant select on BI to trigger BI_AIUD;
grant select, update on UNIT to trigger UNIT_BIU;
grant select, update on UNIT to trigger UNIT_AU;
grant select on DISCIPLINE to trigger DIS_COMP_BIU;
grant execute on procedure PLAN_DIS_HOUR_REFRESH to trigger PDH_AIUD;
grant select on PDH to procedure PLAN_DIS_HOUR_REFRESH;
grant select, insert, update, delete on PLAN_DIS_HOUR to procedure PLAN_DIS_HOUR_REFRESH;
grant select on PLAN_DIS_HOUR to trigger DPB_BI;
grant select on PLAN_ to trigger DPB_BI;
grant select on STUDENT_GROUP to procedure GROUP_PLAN;
grant select on DIC$DURATION to procedure GROUP_PLAN;
grant select on PLAN_ to procedure GROUP_PLAN;
grant select on GUP to procedure GROUP_PLAN;
grant select on PDH to procedure GROUP_PLAN;
grant select on LESSON to procedure GET_HDIS;
grant select on PDH to procedure GET_PDIS;
grant execute on procedure GROUP_PLAN to procedure UPDATE_LOAD2;
grant select on STUDENT_GROUP to procedure UPDATE_LOAD2;
grant select on PDH to procedure UPDATE_LOAD2;
grant select on DISCIPLINE to procedure UPDATE_LOAD2;
grant select, insert, update, delete on LOAD to procedure UPDATE_LOAD2;
grant select, insert, update, delete on LOAD_NEW to procedure UPDATE_LOAD2;
grant select on PERSON to view PPS;
grant select on POST to view PPS;
grant select on DIC$POST to view PPS;
grant select on DISCIPLINE to view PPSDIS;
grant select on LOAD to view PPSDIS;
grant select on PPS to view PPSDIS;
grant usage on sequence C_Y to view PPSDIS;
grant select on PLAN_ to view APLAN;
grant execute on procedure GROUP_PLAN to view APLAN;
grant usage on sequence C_Y to view APLAN;

commit;
set autoddl on;
