-- Query texts of the staff windows: personnel, staff posts, disciplines and work
-- programmes, curricula, teaching load, library, personnel records.
-- Each block runs on the demo database inside a transaction that is rolled back.

-- ==== Personnel (TfrmPersonnel) ==========================================================

-- @query personnel.dsPerson.select
-- @columns ID, F, I, O, OK$IN_01, OK$IN_02, BIRTHDAY, BIRTH_PLACE, OK$IN_10, OK$IN_16, OK$IN_17, MIL_STAFF, READY_CAT, COMMISSARIAT, VUS, OK$IN_30, OK$IN_35, SPHERE, OK$IN_36, REG_ZIP, REG_ADRESS, REG_DATE, REEL_ZIP, REEL_ADRESS, PHONE_HOME, PHONE_CELL, PHONE_WORK, PASSPORT_NUMBER, PASSPORT_GRAND, PASSPORT_DATE, PASSPORT_UNIT, INN, PENS_ID, PHOTO, USER_NAME, LOGIN, FLUORO, FLDAYS, FLU_PLACE, FLU_N, ATTDATE, AGE, POST_COUNT
-- @minrows 100
SELECT PERSON.*,
(select cast( count(*) as integer) from post
where post.person_id=person.id) POST_COUNT
FROM PERSON
where /*FILTER*/ 1=1
order by F,I,O
-- @end

-- @query personnel.dsPerson.select.conditions
-- @columns ID, F, I, O, FLDAYS, AGE, POST_COUNT
-- @minrows 1
SELECT PERSON.*,
(select cast( count(*) as integer) from post
where post.person_id=person.id) POST_COUNT
FROM PERSON
where /*FILTER*/ 1=1
and ((select count(*) from post
where post.person_id=person.id)>0)
and (OK$IN_16>0 or OK$IN_17>0)
order by F,I,O
-- @end

-- @query personnel.dsPerson.refresh
-- @param OLD_ID = 5
-- @columns ID, F, I, O, POST_COUNT
-- @minrows 1
SELECT PERSON.*,
(select cast( count(*) as integer) from post
where post.person_id=person.id) POST_COUNT
FROM PERSON
where PERSON.ID = :OLD_ID
-- @end

-- @query personnel.dsPerson.insert
-- @param ID = 900
-- @param F = 'Тестов'
-- @param I = 'Тест'
-- @param O = 'Тестович'
-- @param OK$IN_01 = 1
-- @param OK$IN_02 = 1
-- @param BIRTHDAY = DATE '1980-05-17'
-- @param BIRTH_PLACE = 'г. Калмора'
-- @param OK$IN_10 = 2
-- @param OK$IN_16 = 2
-- @param OK$IN_30 = 7
-- @param OK$IN_35 = 3
-- @param SPHERE = 'техн.'
-- @param OK$IN_36 = 1
-- @param REG_ZIP = 410012
-- @param REG_ADRESS = 'г. Калмора, ул. Ленина, д. 1'
-- @param REG_DATE = DATE '2005-03-01'
-- @param REEL_ZIP = 410012
-- @param REEL_ADRESS = 'г. Калмора, ул. Ленина, д. 1'
-- @param PHONE_HOME = '22-33-44'
-- @param PHONE_CELL = '8-912-345-67-89'
-- @param PHONE_WORK = '55-10-20'
-- @param PASSPORT_NUMBER = '63 05 123456'
-- @param PASSPORT_GRAND = 'ОВД г. Калмора'
-- @param PASSPORT_DATE = DATE '2005-06-01'
-- @param INN = '641234567890'
-- @param PENS_ID = '123-456-789-01'
-- @param PHOTO = NULL
-- @param OK$IN_17 = 10
-- @param MIL_STAFF = 'офицеры'
-- @param READY_CAT = 'А'
-- @param COMMISSARIAT = 'Военный комиссариат г. Калмора'
-- @param VUS = '123456'
-- @param USER_NAME = 'SYSDBA'
-- @param LOGIN = 'testov_tt'
-- @param FLUORO = DATE '2026-03-01'
-- @param PASSPORT_UNIT = '640-001'
-- @param ATTDATE = DATE '2025-06-30'
INSERT INTO PERSON(ID, F, I, O, OK$IN_01, OK$IN_02, BIRTHDAY, BIRTH_PLACE, OK$IN_10, OK$IN_16, OK$IN_30, OK$IN_35, SPHERE, OK$IN_36, REG_ZIP, REG_ADRESS, REG_DATE, REEL_ZIP, REEL_ADRESS, PHONE_HOME, PHONE_CELL, PHONE_WORK, PASSPORT_NUMBER, PASSPORT_GRAND, PASSPORT_DATE, INN, PENS_ID, PHOTO, OK$IN_17, MIL_STAFF, READY_CAT, COMMISSARIAT, VUS, USER_NAME, LOGIN, FLUORO, PASSPORT_UNIT, ATTDATE)
VALUES(:ID, :F, :I, :O, :OK$IN_01, :OK$IN_02, :BIRTHDAY, :BIRTH_PLACE, :OK$IN_10, :OK$IN_16, :OK$IN_30, :OK$IN_35, :SPHERE, :OK$IN_36, :REG_ZIP, :REG_ADRESS, :REG_DATE, :REEL_ZIP, :REEL_ADRESS, :PHONE_HOME, :PHONE_CELL, :PHONE_WORK, :PASSPORT_NUMBER, :PASSPORT_GRAND, :PASSPORT_DATE, :INN, :PENS_ID, :PHOTO, :OK$IN_17, :MIL_STAFF, :READY_CAT, :COMMISSARIAT, :VUS, :USER_NAME, :LOGIN, :FLUORO, :PASSPORT_UNIT, :ATTDATE)
-- @end

-- @query personnel.dsPerson.update
-- @param LOGIN = 'new_login'
-- @param FLUORO = DATE '2026-11-30'
-- @param OLD_ID = 5
UPDATE PERSON SET
LOGIN = :LOGIN,
FLUORO = :FLUORO
WHERE
ID = :OLD_ID
-- @end

-- @query personnel.dsPerson.delete
-- @param OLD_ID = 0
DELETE FROM PERSON
WHERE
ID = :OLD_ID
-- @end

-- @query personnel.Autolist.pickList
-- @columns CAST
-- @minrows 1
select distinct cast(BIRTH_PLACE as varchar(1000)) from PERSON where BIRTH_PLACE is not null and  1=1 
-- @end

-- @query personnel.DBGridEh1ColumnsDICEditButtonDown.pickList
-- @columns CAST
-- @minrows 10
select distinct cast(SHORT as varchar(1000)) from DIC$SPHERE where SHORT is not null and 1=1
-- @end

-- ==== Staff posts (TfrmPosts) ============================================================

-- @query posts.fdsPPSPost.select
-- @columns ID, UNIT_ID, POST, PERSON_ID, STAFF, RATE, PER_HOUR, CONTRACT_ID, CONTRACT_DATE, CONTRACT_BEGIN, CONTRACT_END, SALARY, EXTRA_SALARY, EXTRA_US, EXTRA_POST, EXTRA_MODE, EXTRA_CHAIR, EXTRA_UZ, TOTAL_SALARY, ANNUAL_LEAVE, PRIVATE, PATH, ORDER_TYPE, HIDE, EXPIRATION_DATE, BUGET, ENTER_DATE, CONCURS_DATE
-- @minrows 100
SELECT
post.ID ID,
UNIT_ID,
POST,
PERSON_ID,
STAFF,
RATE,
PER_HOUR,
contract_id, contract_date,
CONTRACT_BEGIN,
CONTRACT_END,
SALARY,
EXTRA_SALARY,
EXTRA_US,
EXTRA_POST,
EXTRA_MODE,
EXTRA_CHAIR,
extra_uz,
TOTAL_SALARY,
annual_leave, post.private,
unit.path, order_type, HIDE, expiration_date, buget, enter_date, concurs_date
FROM
POST
inner join unit on (unit.id=unit_id)
inner join dic$post on (dic$post.id=post)
ORDER BY unit_id, post, -staff, -rate, SALARY desc
-- @end

-- @query posts.fdsPPSPost.select.conditions
-- @param MAS_ID = 101
-- @columns ID, UNIT_ID, POST, PERSON_ID, TOTAL_SALARY, PATH
-- @minrows 3
SELECT
post.ID ID,
UNIT_ID,
POST,
PERSON_ID,
STAFF,
RATE,
PER_HOUR,
contract_id, contract_date,
CONTRACT_BEGIN,
CONTRACT_END,
SALARY,
EXTRA_SALARY,
EXTRA_US,
EXTRA_POST,
EXTRA_MODE,
EXTRA_CHAIR,
extra_uz,
TOTAL_SALARY,
annual_leave, post.private,
unit.path, order_type, HIDE, expiration_date, buget, enter_date, concurs_date
FROM
POST
inner join unit on (unit.id=unit_id)
inner join dic$post on (dic$post.id=post)
WHERE (current_date<contract_end or contract_end is null) and (unit_id=:MAS_ID) and (dic$post.base_rate>0)
ORDER BY unit_id, post, -staff, -rate, SALARY desc
-- @end

-- @query posts.fdsPPSPost.select.employees
-- @columns ID, UNIT_ID, POST, TOTAL_SALARY
-- @minrows 10
SELECT
post.ID ID,
UNIT_ID,
POST,
PERSON_ID,
STAFF,
RATE,
PER_HOUR,
contract_id, contract_date,
CONTRACT_BEGIN,
CONTRACT_END,
SALARY,
EXTRA_SALARY,
EXTRA_US,
EXTRA_POST,
EXTRA_MODE,
EXTRA_CHAIR,
extra_uz,
TOTAL_SALARY,
annual_leave, post.private,
unit.path, order_type, HIDE, expiration_date, buget, enter_date, concurs_date
FROM
POST
inner join unit on (unit.id=unit_id)
inner join dic$post on (dic$post.id=post)
WHERE (current_date<contract_end or contract_end is null) and (dic$post.base_rate is null)
ORDER BY unit_id, post, -staff, -rate, SALARY desc
-- @end

-- @query posts.fdsPPSPost.refresh
-- @param OLD_ID = 3
-- @columns ID, UNIT_ID, POST, TOTAL_SALARY, PATH
-- @minrows 1
SELECT
post.ID ID,
UNIT_ID,
POST,
PERSON_ID,
STAFF,
RATE,
PER_HOUR,
contract_id, contract_date,
CONTRACT_BEGIN,
CONTRACT_END,
SALARY,
EXTRA_SALARY,
EXTRA_US,
EXTRA_POST,
EXTRA_MODE,
EXTRA_CHAIR,
extra_uz,
TOTAL_SALARY,
annual_leave, post.private,
unit.path, order_type, HIDE, expiration_date, buget, enter_date, concurs_date
FROM
POST
inner join unit on (unit.id=unit_id)
inner join dic$post on (dic$post.id=post)
WHERE POST.ID = :OLD_ID
-- @end

-- @query posts.fdsPPSPost.insert
-- @param ID = 9000
-- @param UNIT_ID = 101
-- @param POST = 4
-- @param PERSON_ID = 5
-- @param STAFF = 1
-- @param RATE = 0.25
-- @param PER_HOUR = 0
-- @param CONTRACT_ID = 77
-- @param CONTRACT_DATE = DATE '2026-08-25'
-- @param CONTRACT_BEGIN = DATE '2026-09-01'
-- @param CONTRACT_END = DATE '2027-08-31'
-- @param SALARY = 42000
-- @param EXTRA_SALARY = 0
-- @param EXTRA_US = 3000
-- @param EXTRA_POST = 0
-- @param EXTRA_MODE = 0
-- @param EXTRA_CHAIR = 0
-- @param EXTRA_UZ = 2000
-- @param ANNUAL_LEAVE = 56
-- @param PRIVATE = 0
-- @param ORDER_TYPE = 1
-- @param HIDE = 0
-- @param EXPIRATION_DATE = NULL
-- @param BUGET = 1
-- @param ENTER_DATE = DATE '2026-09-01'
-- @param CONCURS_DATE = NULL
INSERT INTO POST(ID, UNIT_ID, POST, PERSON_ID, STAFF, RATE, PER_HOUR, CONTRACT_ID, CONTRACT_DATE, CONTRACT_BEGIN, CONTRACT_END, SALARY, EXTRA_SALARY, EXTRA_US, EXTRA_POST, EXTRA_MODE, EXTRA_CHAIR, EXTRA_UZ, ANNUAL_LEAVE, PRIVATE, ORDER_TYPE, HIDE, EXPIRATION_DATE, BUGET, ENTER_DATE, CONCURS_DATE)
VALUES(:ID, :UNIT_ID, :POST, :PERSON_ID, :STAFF, :RATE, :PER_HOUR, :CONTRACT_ID, :CONTRACT_DATE, :CONTRACT_BEGIN, :CONTRACT_END, :SALARY, :EXTRA_SALARY, :EXTRA_US, :EXTRA_POST, :EXTRA_MODE, :EXTRA_CHAIR, :EXTRA_UZ, :ANNUAL_LEAVE, :PRIVATE, :ORDER_TYPE, :HIDE, :EXPIRATION_DATE, :BUGET, :ENTER_DATE, :CONCURS_DATE)
-- @end

-- @query posts.fdsPPSPost.update
-- @param ID = 3
-- @param UNIT_ID = 101
-- @param POST = 4
-- @param PERSON_ID = 5
-- @param STAFF = 0
-- @param RATE = 1
-- @param PER_HOUR = 0
-- @param CONTRACT_ID = 1003
-- @param CONTRACT_DATE = DATE '2024-08-25'
-- @param CONTRACT_BEGIN = DATE '2024-09-01'
-- @param CONTRACT_END = DATE '2029-08-31'
-- @param SALARY = 42000
-- @param EXTRA_SALARY = 0
-- @param EXTRA_US = 3000
-- @param EXTRA_POST = 1500
-- @param EXTRA_MODE = 0
-- @param EXTRA_CHAIR = 0
-- @param EXTRA_UZ = 2000
-- @param ANNUAL_LEAVE = 56
-- @param PRIVATE = 0
-- @param ORDER_TYPE = 2
-- @param HIDE = 0
-- @param EXPIRATION_DATE = NULL
-- @param BUGET = 1
-- @param ENTER_DATE = DATE '2024-09-01'
-- @param CONCURS_DATE = DATE '2024-08-10'
-- @param OLD_ID = 3
UPDATE POST SET
ID = :ID, UNIT_ID = :UNIT_ID, POST = :POST, PERSON_ID = :PERSON_ID, STAFF = :STAFF, RATE = :RATE, PER_HOUR = :PER_HOUR, CONTRACT_ID = :CONTRACT_ID, CONTRACT_DATE = :CONTRACT_DATE, CONTRACT_BEGIN = :CONTRACT_BEGIN, CONTRACT_END = :CONTRACT_END, SALARY = :SALARY, EXTRA_SALARY = :EXTRA_SALARY, EXTRA_US = :EXTRA_US, EXTRA_POST = :EXTRA_POST, EXTRA_MODE = :EXTRA_MODE, EXTRA_CHAIR = :EXTRA_CHAIR, EXTRA_UZ = :EXTRA_UZ, ANNUAL_LEAVE = :ANNUAL_LEAVE, PRIVATE = :PRIVATE, ORDER_TYPE = :ORDER_TYPE, HIDE = :HIDE, EXPIRATION_DATE = :EXPIRATION_DATE, BUGET = :BUGET, ENTER_DATE = :ENTER_DATE, CONCURS_DATE = :CONCURS_DATE
WHERE
ID = :OLD_ID
-- @end

-- @query posts.fdsPPSPost.delete
-- @param OLD_ID = 3
DELETE FROM POST
WHERE
ID = :OLD_ID
-- @end

-- @query posts.fdsUnitTree.select
-- @columns ID, NAME, PARENT_ID, PRIVATE
-- @minrows 20
SELECT
id, name, parent_id, private
FROM
UNIT
WHERE (private=0)
order by parent_id, id
-- @end

-- @query posts.fdsUnitTree.insert
-- @param ID = 107
-- @param NAME = 'Кафедра программной инженерии'
-- @param PARENT_ID = 100
-- @param PRIVATE = 0
INSERT INTO UNIT(ID, NAME, PARENT_ID, PRIVATE)
VALUES(:ID, :NAME, :PARENT_ID, :PRIVATE)
-- @end

-- @query posts.fdsUnitTree.update
-- @param ID = 105
-- @param NAME = 'Кафедра общей физики'
-- @param PARENT_ID = 100
-- @param PRIVATE = 0
-- @param OLD_ID = 105
UPDATE UNIT SET
ID = :ID, NAME = :NAME, PARENT_ID = :PARENT_ID, PRIVATE = :PRIVATE
WHERE
ID = :OLD_ID
-- @end

-- @query posts.fdsUnitTree.delete
-- @param OLD_ID = 106
DELETE FROM UNIT
WHERE
ID = :OLD_ID
-- @end

-- @query posts.dsFIOList.select
-- @columns ID, CONCATENATION
-- @minrows 100
SELECT
ID,
F||' '||substr(I,1,1)||'.'|| substr(O,1,1)||'.'
FROM
PERSON
order by f,i,o
-- @end

-- @query posts.fdsUnitList.select
-- @columns ID, NAME, PARENT_ID, PRIVATE
-- @minrows 20
SELECT
id, name, parent_id, private
FROM
UNIT
order by parent_id, id
-- @end

-- @query posts.dsPostList.select
-- @columns ID, NAME, WAGE
-- @minrows 10
SELECT
ID,
NAME, WAGE
FROM
DIC$POST
order by name
-- @end

-- @query posts.fdOrderType.select
-- @columns ID, NAME
-- @minrows 2
SELECT
ID,
NAME
FROM
DIC$ORDER_TYPE
-- @end

-- @query posts.fdsStaf.select
-- @columns ID, NAME
-- @minrows 2
select * from dic$staff
-- @end

-- ==== Disciplines and work programmes (TfrmDiscipline, TfrmRPD) ==========================

-- @query discipline.fdsDiscipline.select
-- @columns CODE, SPEC_ID, CYCLE_CODE, COMPONENT_CODE, DISCIPLINE_CODE, PARTITION_ID, NAME, GOS_REQUEST, HOURS, SHORT_NAME, CURRENT_LECTION, USER_NAME, CHAIR, ACRONYM, TUTOR, PRED, LM, LANG, TARGETS, PLACE, D, ANNOTATION, PART_CODE, B, PLANS
-- @minrows 100
SELECT d.*,
(select list(pdh.plan_code,', ') from plan_dis_hour pdh where pdh.dis=d.code) plans
FROM discipline d
join DIC$CYCLE_OF_DISCIPLINE cycle on (cycle.cycle_code=d.cycle_code)
left join DIC$COMPONENT_OF_DISCIPLINE comp on (comp.component_code=d.component_code)
order by d.spec_id, cycle.ord, comp.ord, d.discipline_code, d.partition_id
-- @end

-- @query discipline.fdsDiscipline.select.PREP$
-- @columns CODE, NAME, TUTOR, PLANS
SELECT d.*,
(select list(pdh.plan_code,', ') from plan_dis_hour pdh where pdh.dis=d.code) plans
FROM discipline d
join DIC$CYCLE_OF_DISCIPLINE cycle on (cycle.cycle_code=d.cycle_code)
left join DIC$COMPONENT_OF_DISCIPLINE comp on (comp.component_code=d.component_code)
WHERE ((select id from person where upper(login)=upper(current_user))=tutor)
order by d.spec_id, cycle.ord, comp.ord, d.discipline_code, d.partition_id
-- @end

-- @query discipline.fdsDiscipline.select.KAFEDRA$
-- @fault takes characters 5-6 of the user name while department IDs have three digits (the load window takes 5-7), and a name whose 5th-6th characters are not digits ("SYSDBA") fails conversion
-- @columns CODE, NAME, CHAIR, PLANS
SELECT d.*,
(select list(pdh.plan_code,', ') from plan_dis_hour pdh where pdh.dis=d.code) plans
FROM discipline d
join DIC$CYCLE_OF_DISCIPLINE cycle on (cycle.cycle_code=d.cycle_code)
left join DIC$COMPONENT_OF_DISCIPLINE comp on (comp.component_code=d.component_code)
WHERE (chair=substring(user from 5 for 2))
order by d.spec_id, cycle.ord, comp.ord, d.discipline_code, d.partition_id
-- @end

-- @query discipline.fdsDiscipline.refresh
-- @param OLD_CODE = '230100.ОПД.Ф.01'
-- @columns CODE, NAME, PLANS
-- @minrows 1
SELECT d.*,
(select list(pdh.plan_code,', ') from plan_dis_hour pdh where pdh.dis=d.code) plans
FROM discipline d
join DIC$CYCLE_OF_DISCIPLINE cycle on (cycle.cycle_code=d.cycle_code)
left join DIC$COMPONENT_OF_DISCIPLINE comp on (comp.component_code=d.component_code)
WHERE d.CODE = :OLD_CODE
-- @end

-- @query discipline.fdsDiscipline.insert
-- @param CODE = NULL
-- @param SPEC_ID = 230100
-- @param CYCLE_CODE = 'СД'
-- @param COMPONENT_CODE = 'В'
-- @param DISCIPLINE_CODE = 9
-- @param PARTITION_ID = 0
-- @param NAME = 'Машинное обучение'
-- @param GOS_REQUEST = NULL
-- @param HOURS = 144
-- @param SHORT_NAME = 'МО'
-- @param CURRENT_LECTION = NULL
-- @param USER_NAME = NULL
-- @param CHAIR = 101
-- @param ACRONYM = 'ml-2026'
-- @param TUTOR = 5
-- @param PRED = NULL
-- @param LM = NULL
-- @param LANG = 0
-- @param TARGETS = 'Цели'
-- @param PLACE = 'Место'
-- @param D = NULL
-- @param ANNOTATION = 'Аннотация'
-- @param PART_CODE = NULL
-- @param B = NULL
INSERT INTO DISCIPLINE(CODE, SPEC_ID, CYCLE_CODE, COMPONENT_CODE, DISCIPLINE_CODE, PARTITION_ID, NAME, GOS_REQUEST, HOURS, SHORT_NAME, CURRENT_LECTION, USER_NAME, CHAIR, ACRONYM, TUTOR, PRED, LM, LANG, TARGETS, PLACE, D, ANNOTATION, PART_CODE, B)
VALUES(:CODE, :SPEC_ID, :CYCLE_CODE, :COMPONENT_CODE, :DISCIPLINE_CODE, :PARTITION_ID, :NAME, :GOS_REQUEST, :HOURS, :SHORT_NAME, :CURRENT_LECTION, :USER_NAME, :CHAIR, :ACRONYM, :TUTOR, :PRED, :LM, :LANG, :TARGETS, :PLACE, :D, :ANNOTATION, :PART_CODE, :B)
-- @end

-- @query discipline.fdsDiscipline.update
-- @param CODE = '230100.ОПД.Ф.01'
-- @param SPEC_ID = 230100
-- @param CYCLE_CODE = 'ОПД'
-- @param COMPONENT_CODE = 'Ф'
-- @param DISCIPLINE_CODE = 1
-- @param PARTITION_ID = 0
-- @param NAME = 'Программирование на языке C++'
-- @param GOS_REQUEST = NULL
-- @param HOURS = 216
-- @param SHORT_NAME = NULL
-- @param CURRENT_LECTION = NULL
-- @param USER_NAME = NULL
-- @param CHAIR = 101
-- @param ACRONYM = 'ivt-prog'
-- @param TUTOR = 5
-- @param PRED = NULL
-- @param LM = NULL
-- @param LANG = 0
-- @param TARGETS = NULL
-- @param PLACE = NULL
-- @param D = NULL
-- @param ANNOTATION = NULL
-- @param PART_CODE = NULL
-- @param B = NULL
-- @param OLD_CODE = '230100.ОПД.Ф.01'
UPDATE DISCIPLINE SET
CODE = :CODE, SPEC_ID = :SPEC_ID, CYCLE_CODE = :CYCLE_CODE, COMPONENT_CODE = :COMPONENT_CODE, DISCIPLINE_CODE = :DISCIPLINE_CODE, PARTITION_ID = :PARTITION_ID, NAME = :NAME, GOS_REQUEST = :GOS_REQUEST, HOURS = :HOURS, SHORT_NAME = :SHORT_NAME, CURRENT_LECTION = :CURRENT_LECTION, USER_NAME = :USER_NAME, CHAIR = :CHAIR, ACRONYM = :ACRONYM, TUTOR = :TUTOR, PRED = :PRED, LM = :LM, LANG = :LANG, TARGETS = :TARGETS, PLACE = :PLACE, D = :D, ANNOTATION = :ANNOTATION, PART_CODE = :PART_CODE, B = :B
WHERE
CODE = :OLD_CODE
-- @end

-- @query discipline.fdsDiscipline.delete
-- @param OLD_CODE = 'нет такой'
DELETE FROM DISCIPLINE
WHERE
CODE = :OLD_CODE
-- @end

-- @query discipline.fdsCompet.select
-- @param CODE = '230100.ОПД.Ф.01'
-- @columns DIS_CODE, COMPETENCE_CODE, SPEC_ID, LCOUNT
-- @minrows 1
select dis_comp.*,
(select cast( count(*) as integer) from
lesson_comp lc
where lc.dis_code=dis_comp.dis_code and lc.competence_code=dis_comp.competence_code ) lcount
from dis_comp
where dis_code=:code
-- @end

-- @query discipline.fdsCompet.insert
-- @param DIS_CODE = '230100.ОПД.Ф.01'
-- @param COMPETENCE_CODE = 'ПК-5'
-- @param SPEC_ID = 230100
INSERT INTO DIS_COMP(DIS_CODE, COMPETENCE_CODE, SPEC_ID)
VALUES(:DIS_CODE, :COMPETENCE_CODE, :SPEC_ID)
-- @end

-- @query discipline.fdsCompet.update
-- @param DIS_CODE = '230100.ОПД.Ф.01'
-- @param COMPETENCE_CODE = 'ОК-6'
-- @param SPEC_ID = 230100
-- @param OLD_DIS_CODE = '230100.ОПД.Ф.01'
-- @param OLD_COMPETENCE_CODE = 'ОК-1'
-- @param OLD_SPEC_ID = 230100
UPDATE DIS_COMP SET
DIS_CODE = :DIS_CODE, COMPETENCE_CODE = :COMPETENCE_CODE, SPEC_ID = :SPEC_ID
WHERE
DIS_CODE = :OLD_DIS_CODE and COMPETENCE_CODE = :OLD_COMPETENCE_CODE and SPEC_ID = :OLD_SPEC_ID
-- @end

-- @query discipline.fdsCompet.delete
-- @param OLD_DIS_CODE = '230100.ОПД.Ф.01'
-- @param OLD_COMPETENCE_CODE = 'ОК-1'
-- @param OLD_SPEC_ID = 230100
DELETE FROM DIS_COMP
WHERE
DIS_CODE = :OLD_DIS_CODE and COMPETENCE_CODE = :OLD_COMPETENCE_CODE and SPEC_ID = :OLD_SPEC_ID
-- @end

-- @query discipline.fdsRPD.select
-- @param CODE = '230100.ОПД.Ф.01'
-- @columns PLAN_CODE, DIS, H1, H2, H3, H4, H5, H0, H, H11, H21, H31, H41, H51, H01, H6
-- @minrows 2
select * from rpd
left join get_hdis(plan_code, dis, null, null) on 1=1
left join get_pdis(plan_code, dis) on 1=1
where dis=:code
order by plan_code
-- @end

-- @query discipline.fdsRPD.insert
-- @param PLAN_CODE = 'ИВТ-О-2025'
-- @param DIS = '230100.ОПД.Ф.01'
INSERT INTO RPD(PLAN_CODE, DIS)
VALUES(:PLAN_CODE, :DIS)
-- @end

-- @query discipline.fdsRPD.update
-- @param PLAN_CODE = 'ИВТ-О-2024'
-- @param DIS = '230100.ОПД.Ф.01'
-- @param OLD_PLAN_CODE = 'ИВТ-О-2023'
-- @param OLD_DIS = '230100.ОПД.Ф.01'
UPDATE RPD SET
PLAN_CODE = :PLAN_CODE, DIS = :DIS
WHERE
PLAN_CODE = :OLD_PLAN_CODE and DIS = :OLD_DIS
-- @end

-- @query discipline.fdsRPD.delete
-- @param OLD_PLAN_CODE = 'ИВТ-О-2023'
-- @param OLD_DIS = '230100.ОПД.Ф.01'
DELETE FROM RPD
WHERE
PLAN_CODE = :OLD_PLAN_CODE and DIS = :OLD_DIS
-- @end

-- @query discipline.fdsModule.select
-- @param DIS = '230100.ОПД.Ф.01'
-- @param PLAN_CODE = 'ИВТ-О-2023'
-- @columns PLAN_CODE, DIS_CODE, N, SEMESTER, TITLE, H1, H2, H3, H4, H5, H0, H
-- @minrows 2
select * from module
left join get_hdis(module.plan_code,module.dis_code, module.n, null) on 1=1
where dis_code=:dis and plan_code=:plan_code
order by n
-- @end

-- @query discipline.fdsModule.insert
-- @param PLAN_CODE = 'ИВТ-О-2023'
-- @param DIS_CODE = '230100.ОПД.Ф.01'
-- @param N = 3
-- @param SEMESTER = 4
-- @param TITLE = 'Модуль 3'
INSERT INTO MODULE(PLAN_CODE, DIS_CODE, N, SEMESTER, TITLE)
VALUES(:PLAN_CODE, :DIS_CODE, :N, :SEMESTER, :TITLE)
-- @end

-- @query discipline.fdsModule.update
-- @param PLAN_CODE = 'ИВТ-О-2023'
-- @param DIS_CODE = '230100.ОПД.Ф.01'
-- @param N = 2
-- @param SEMESTER = 4
-- @param TITLE = 'Модуль 2. Основы'
-- @param OLD_PLAN_CODE = 'ИВТ-О-2023'
-- @param OLD_DIS_CODE = '230100.ОПД.Ф.01'
-- @param OLD_N = 2
UPDATE MODULE SET
PLAN_CODE = :PLAN_CODE, DIS_CODE = :DIS_CODE, N = :N, SEMESTER = :SEMESTER, TITLE = :TITLE
WHERE
PLAN_CODE = :OLD_PLAN_CODE and DIS_CODE = :OLD_DIS_CODE and N = :OLD_N
-- @end

-- @query discipline.fdsModule.delete
-- @param OLD_PLAN_CODE = 'ИВТ-О-2023'
-- @param OLD_DIS_CODE = '230100.ОПД.Ф.01'
-- @param OLD_N = 2
DELETE FROM MODULE
WHERE
PLAN_CODE = :OLD_PLAN_CODE and DIS_CODE = :OLD_DIS_CODE and N = :OLD_N
-- @end

-- @query discipline.fdsSubject.select
-- @param DIS_CODE = '230100.ОПД.Ф.01'
-- @param PLAN_CODE = 'ИВТ-О-2023'
-- @param MAS_N = 1
-- @columns PLAN_CODE, DIS_CODE, MODULE_N, N, WEEK, TITLE, H1, H2, H3, H4, H5, H0, H
-- @minrows 3
select * from subject
left join get_hdis(plan_code, dis_code, module_n, n) on 1=1
where dis_code=:dis_code
and plan_code=:plan_code
and module_n=:MAS_N
order by n
-- @end

-- @query discipline.fdsSubject.insert
-- @param PLAN_CODE = 'ИВТ-О-2023'
-- @param DIS_CODE = '230100.ОПД.Ф.01'
-- @param MODULE_N = 1
-- @param N = 4
-- @param WEEK = 9
-- @param TITLE = 'Тема 1.4'
INSERT INTO SUBJECT(PLAN_CODE, DIS_CODE, MODULE_N, N, WEEK, TITLE)
VALUES(:PLAN_CODE, :DIS_CODE, :MODULE_N, :N, :WEEK, :TITLE)
-- @end

-- @query discipline.fdsSubject.update
-- @param PLAN_CODE = 'ИВТ-О-2023'
-- @param DIS_CODE = '230100.ОПД.Ф.01'
-- @param MODULE_N = 1
-- @param N = 3
-- @param WEEK = 7
-- @param TITLE = 'Тема 1.3'
-- @param OLD_PLAN_CODE = 'ИВТ-О-2023'
-- @param OLD_DIS_CODE = '230100.ОПД.Ф.01'
-- @param OLD_MODULE_N = 1
-- @param OLD_N = 3
UPDATE SUBJECT SET
PLAN_CODE = :PLAN_CODE, DIS_CODE = :DIS_CODE, MODULE_N = :MODULE_N, N = :N, WEEK = :WEEK, TITLE = :TITLE
WHERE
PLAN_CODE = :OLD_PLAN_CODE and DIS_CODE = :OLD_DIS_CODE and MODULE_N = :OLD_MODULE_N and N = :OLD_N
-- @end

-- @query discipline.fdsSubject.delete
-- @param OLD_PLAN_CODE = 'ИВТ-О-2023'
-- @param OLD_DIS_CODE = '230100.ОПД.Ф.01'
-- @param OLD_MODULE_N = 1
-- @param OLD_N = 3
DELETE FROM SUBJECT
WHERE
PLAN_CODE = :OLD_PLAN_CODE and DIS_CODE = :OLD_DIS_CODE and MODULE_N = :OLD_MODULE_N and N = :OLD_N
-- @end

-- @query discipline.fdsLesson.select
-- @param MAS_DIS_CODE = '230100.ОПД.Ф.01'
-- @param MAS_PLAN_CODE = 'ИВТ-О-2023'
-- @param MAS_N = 1
-- @param MAS_MODULE_N = 1
-- @columns PLAN_CODE, DIS_CODE, MODULE_N, SUBJECT_N, N, LF, TITLE, H, SUMMARY, INTERACTIVE, PN, ID, NAME
-- @minrows 3
select * from lesson
join dic$lesson_form lf on lf.id=lesson.lf
where dis_code=:mas_dis_code
and plan_code=:MAS_plan_code
and subject_n=:mas_n
and module_n=:mas_module_n
order by n
-- @end

-- @query discipline.fdsLesson.insert
-- @param PLAN_CODE = 'ИВТ-О-2023'
-- @param DIS_CODE = '230100.ОПД.Ф.01'
-- @param MODULE_N = 1
-- @param SUBJECT_N = 1
-- @param N = 4
-- @param LF = 2
-- @param TITLE = 'Лабораторная работа 1'
-- @param H = 4
-- @param SUMMARY = 'Содержание'
-- @param INTERACTIVE = 1
-- @param PN = 1
INSERT INTO LESSON(PLAN_CODE, DIS_CODE, MODULE_N, SUBJECT_N, N, LF, TITLE, H, SUMMARY, INTERACTIVE, PN)
VALUES(:PLAN_CODE, :DIS_CODE, :MODULE_N, :SUBJECT_N, :N, :LF, :TITLE, :H, :SUMMARY, :INTERACTIVE, :PN)
-- @end

-- @query discipline.fdsLesson.update
-- @param PLAN_CODE = 'ИВТ-О-2023'
-- @param DIS_CODE = '230100.ОПД.Ф.01'
-- @param MODULE_N = 1
-- @param SUBJECT_N = 1
-- @param N = 1
-- @param LF = 1
-- @param TITLE = 'Вводная лекция'
-- @param H = 2
-- @param SUMMARY = NULL
-- @param INTERACTIVE = 0
-- @param PN = NULL
-- @param OLD_PLAN_CODE = 'ИВТ-О-2023'
-- @param OLD_DIS_CODE = '230100.ОПД.Ф.01'
-- @param OLD_MODULE_N = 1
-- @param OLD_SUBJECT_N = 1
-- @param OLD_N = 1
UPDATE LESSON SET
PLAN_CODE = :PLAN_CODE, DIS_CODE = :DIS_CODE, MODULE_N = :MODULE_N, SUBJECT_N = :SUBJECT_N, N = :N, LF = :LF, TITLE = :TITLE, H = :H, SUMMARY = :SUMMARY, INTERACTIVE = :INTERACTIVE, PN = :PN
WHERE
PLAN_CODE = :OLD_PLAN_CODE and DIS_CODE = :OLD_DIS_CODE and MODULE_N = :OLD_MODULE_N and SUBJECT_N = :OLD_SUBJECT_N and N = :OLD_N
-- @end

-- @query discipline.fdsLesson.delete
-- @param OLD_PLAN_CODE = 'ИВТ-О-2023'
-- @param OLD_DIS_CODE = '230100.ОПД.Ф.01'
-- @param OLD_MODULE_N = 1
-- @param OLD_SUBJECT_N = 1
-- @param OLD_N = 1
DELETE FROM LESSON
WHERE
PLAN_CODE = :OLD_PLAN_CODE and DIS_CODE = :OLD_DIS_CODE and MODULE_N = :OLD_MODULE_N and SUBJECT_N = :OLD_SUBJECT_N and N = :OLD_N
-- @end

-- @query discipline.fdsLessonComp.select
-- @param MAS_DIS_CODE = '230100.ОПД.Ф.01'
-- @param PLAN_CODE = 'ИВТ-О-2023'
-- @param SUBJECT_N = 1
-- @param MAS_MODULE_N = 1
-- @param N = 1
-- @columns PLAN_CODE, DIS_CODE, MODULE_N, SUBJECT_N, LESSON_N, COMPETENCE_CODE
-- @minrows 1
select * from lesson_comp
where
dis_code=:mas_dis_code
and plan_code=:plan_code
and subject_n=:subject_n
and module_n=:mas_module_n and lesson_n=:n
order by competence_code
-- @end

-- @query discipline.fdsLessonComp.insert
-- @param PLAN_CODE = 'ИВТ-О-2023'
-- @param DIS_CODE = '230100.ОПД.Ф.01'
-- @param MODULE_N = 1
-- @param SUBJECT_N = 1
-- @param LESSON_N = 1
-- @param COMPETENCE_CODE = 'ПК-4'
INSERT INTO LESSON_COMP(PLAN_CODE, DIS_CODE, MODULE_N, SUBJECT_N, LESSON_N, COMPETENCE_CODE)
VALUES(:PLAN_CODE, :DIS_CODE, :MODULE_N, :SUBJECT_N, :LESSON_N, :COMPETENCE_CODE)
-- @end

-- @query discipline.fdsLessonComp.delete
-- @param OLD_PLAN_CODE = 'ИВТ-О-2023'
-- @param OLD_DIS_CODE = '230100.ОПД.Ф.01'
-- @param OLD_MODULE_N = 1
-- @param OLD_SUBJECT_N = 1
-- @param OLD_LESSON_N = 1
-- @param OLD_COMPETENCE_CODE = 'ПК-4'
DELETE FROM LESSON_COMP
WHERE
PLAN_CODE = :OLD_PLAN_CODE and DIS_CODE = :OLD_DIS_CODE and MODULE_N = :OLD_MODULE_N and SUBJECT_N = :OLD_SUBJECT_N and LESSON_N = :OLD_LESSON_N and COMPETENCE_CODE = :OLD_COMPETENCE_CODE
-- @end

-- @query discipline.fdsDPB.select
-- @param MAS_DIS = '230100.ОПД.Ф.01'
-- @param MAS_PLAN_CODE = 'ИВТ-О-2026'
-- @columns DIS_CODE, PLAN_CODE, BOOK_ID, CLASS_ID, ORD, ITEMS, EC
-- @minrows 1
select dpb.*, book.items,ec from dpb
join book on book.id=dpb.book_id
where dis_code=:mas_dis and
plan_code=:mas_plan_code
order by class_id, ord
-- @end

-- @query discipline.fdsDPB.insert
-- @param DIS_CODE = '230100.ОПД.Ф.01'
-- @param PLAN_CODE = 'ИВТ-О-2024'
-- @param BOOK_ID = 1
-- @param CLASS_ID = 2
-- @param ORD = 3
INSERT INTO DPB(DIS_CODE, PLAN_CODE, BOOK_ID, CLASS_ID, ORD)
VALUES(:DIS_CODE, :PLAN_CODE, :BOOK_ID, :CLASS_ID, :ORD)
-- @end

-- @query discipline.pFIBDataSet1.select
-- @param CODE = '230100.ГСЭ.Ф.01'
-- @columns DIS_CODE, CLASSTMC_ID, LF
-- @minrows 1
select * from dis_classtmc
where dis_classtmc.dis_code=:code
-- @end

-- @query discipline.pFIBDataSet1.insert
-- @param DIS_CODE = '230100.ОПД.Ф.01'
-- @param CLASSTMC_ID = 5
-- @param LF = 2
insert into dis_classtmc
values(:dis_code,:CLASSTMC_ID,:LF)
-- @end

-- @query discipline.fdsSpecList.select
-- @columns SPEC_ID, SPEC_NAME
-- @minrows 5
select spec_id, spec_name||' ('||spec_id||')' spec_name from dic$spec
-- @end

-- @query discipline.DicCycleOfDiscipline.select
-- @columns CYCLE_CODE, CYRCLE_NAME
-- @minrows 5
SELECT
CYCLE_CODE,
CYCLE_CODE||'. '||CYRCLE_NAME CYRCLE_NAME
FROM
DIC$CYCLE_OF_DISCIPLINE
-- @end

-- @query discipline.DicComponentOfDiscipline.select
-- @columns COMPONENT_CODE, COMPONENT_NAME
-- @minrows 3
SELECT
COMPONENT_CODE,
COMPONENT_CODE||'. '||COMPONENT_NAME COMPONENT_NAME
FROM
DIC$COMPONENT_OF_DISCIPLINE
-- @end

-- @query discipline.fdsTutorlist.select
-- @columns ID, FIO
-- @minrows 100
select id, f||' '||substr(i,1,1)||'.'||substr(o,1,1)||'.' FIO
from person
-- @end

-- @query discipline.fdsCairList.select
-- @columns ID, NAME
-- @minrows 10
select id, name from unit
where name like '%афедра%'
order by name||''
-- @end

-- @query discipline.fdsCompList.select
-- @param MAS_SPEC_ID = 230100
-- @columns NAME, CODE, TEXT
-- @minrows 10
select code||' - '||text name,code, text
from COMPETENCE
where spec_id=:MAS_SPEC_ID
order by class, ord
-- @end

-- @query discipline.fdsLessonCompList.select
-- @param CODE = '230100.ОПД.Ф.01'
-- @columns NAME, CODE, TEXT
-- @minrows 1
select code||' - '||text name,code, text
from COMPETENCE
join  dis_comp on dis_comp.competence_code=competence.code
and dis_comp.dis_code=:code
order by class, ord
-- @end

-- @query discipline.fdsLFlist.select
-- @columns ID, NAME
-- @minrows 10
select id, name from  dic$lesson_form
order by id
-- @end

-- @query discipline.fdsClassList.select
-- @columns ID, NAME
-- @minrows 3
select * from dic$bookclass
-- @end

-- @query discipline.fdsBookList.select
-- @columns ID, FULLNAME
-- @minrows 50
select id , fullname from book
order by 2
-- @end

-- @query discipline.fdsTMCClassList.select
-- @columns ID, NAME
-- @minrows 5
select * from CLASSTMC
order by 2
-- @end

-- @query rpd.fdsRPD.select
-- @columns PERSON_ID, FIO, CODE, NAME
-- @minrows 50
select * from ppsdis
-- @end

-- @query rpd.fdsCompet.select
-- @param CODE = '230100.ОПД.Ф.01'
-- @columns DIS_CODE, COMPETENCE_CODE, SPEC_ID
-- @minrows 1
select * from dis_comp
where dis_code=:code
-- @end

-- @query rpd.fdsCompet.insert
-- @param DIS_CODE = '230100.ОПД.Ф.01'
-- @param COMPETENCE_CODE = 'ПК-5'
-- @param SPEC_ID = NULL
INSERT INTO DIS_COMP(DIS_CODE, COMPETENCE_CODE, SPEC_ID)
VALUES(:DIS_CODE, :COMPETENCE_CODE, :SPEC_ID)
-- @end

-- @query rpd.fdsCompet.update
-- @param DIS_CODE = '230100.ОПД.Ф.01'
-- @param COMPETENCE_CODE = 'ОК-6'
-- @param SPEC_ID = 230100
-- @param OLD_DIS_CODE = '230100.ОПД.Ф.01'
-- @param OLD_COMPETENCE_CODE = 'ОК-1'
UPDATE DIS_COMP SET
DIS_CODE = :DIS_CODE, COMPETENCE_CODE = :COMPETENCE_CODE, SPEC_ID = :SPEC_ID
WHERE
DIS_CODE = :OLD_DIS_CODE and COMPETENCE_CODE = :OLD_COMPETENCE_CODE
-- @end
