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
WHERE ((select id from person_name where upper(login)=upper(current_user))=tutor)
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
-- @param LF = 1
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
from person_name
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

-- ==== Curricula (TfrmPlan) ================================================================

-- @query plan.DicSpec.select
-- @columns SPEC_NAME, SPEC_ID, PARTITION_ID, SHORT_NAME, UNIT_ID
-- @minrows 5
SELECT ds.spec_name||' ('||ds.short_name||')' spec_name, ds.* FROM DIC$SPEC ds
where  unit_id is not null
and exists (select * from plan_ where plan_.spec_code=ds.short_name)
order by 1
-- @end

-- @query plan.DicForm.select
-- @columns ID, NAME
-- @minrows 2
SELECT * FROM DIC$FORM
-- @end

-- @query plan.Plan.select
-- @param SPEC = 'ИВТ'
-- @param FRM = 'О'
-- @columns CODE, SPEC_CODE, FORM, YEAR_, XML
-- @minrows 4
SELECT
CODE,
SPEC_CODE,
FORM,
YEAR_, XML
FROM
PLAN_
where spec_code=:spec and form=:frm
order by CODE desc
-- @end

-- @query plan.Plan.update
-- @param XML = '<?xml version="1.0" encoding="windows-1251"?><Документ/>'
-- @param OLD_CODE = 'ИВТ-О-2026'
UPDATE PLAN_
SET
XML = :XML
WHERE
CODE = :OLD_CODE
-- @end

-- @query plan.fdsDiscipline.select
-- @param ACRONYM = 'ИВТ'
-- @columns CODE, NAME
-- @minrows 100
SELECT d.CODE, d.NAME|| iif(s.short_name is not null, ' ('|| s.short_name||')', '') as name
FROM
DISCIPLINE d
left join dic$spec s on s.spec_id=d.spec_id
and (s.short_name is null or s.short_name=:acronym )
where DISCIPLINE_CODE>0
order by 2
-- @end

-- @query plan.DicLessonForm.select
-- @columns ID, NAME
-- @minrows 10
SELECT
*
FROM
DIC$LESSON_FORM
-- @end

-- @query plan.fdsGUP.select
-- @param PLAN = 'ИВТ-О-2023'
-- @columns PLAN_CODE, COURSE, WEEKS, T1, T2, T, A, E, U, P, D, G, K, V, N, GROUPS, ST_COUNT
-- @minrows 4
SELECT
gup.PLAN_CODE,
COURSE,
weeks, cc.*,
(select cast(count(*) as integer) from group_plan(plan_.year_) gp
join student_group sg on sg.code=gp.GROUP_CODE
join start_year sy on sy.year_no=sg.start_year and sy.duration=sg.duration and sy.school_year=
gup.course
where gp.plan_code=plan_.code) groups,
(select sum(sg.st_count) from
group_plan(plan_.year_) gp
join student_group sg on sg.code=gp.GROUP_CODE
join start_year sy on sy.year_no=sg.start_year and sy.duration=sg.duration and sy.school_year=
gup.course
where gp.plan_code=plan_.code
) st_count
FROM
GUP
join plan_ on plan_.code=gup.plan_code
left join calc_course(gup.weeks) cc on 1=1
where gup.plan_code=:plan
order by gup.course
-- @end

-- @query plan.fdsGUP.insert
-- @param PLAN_CODE = 'ИВТ-О-2023'
-- @param COURSE = 5
-- @param WEEKS = 'ТТТТТТТТТТТТТТТТТТЭЭЭККТТТТТТТТТТТТТТТТТЭЭЭУУККККККК'
INSERT INTO GUP(PLAN_CODE, COURSE, WEEKS)
VALUES(:PLAN_CODE, :COURSE, :WEEKS)
-- @end

-- @query plan.fdsGUP.update
-- @param PLAN_CODE = 'ИВТ-О-2023'
-- @param COURSE = 2
-- @param WEEKS = 'ТТТТТТТТТТТТТТТТТЭЭЭЭККТТТТТТТТТТТТТТТТТЭЭЭУУККККККК'
-- @param OLD_PLAN_CODE = 'ИВТ-О-2023'
-- @param OLD_COURSE = 2
UPDATE GUP SET
PLAN_CODE = :PLAN_CODE, COURSE = :COURSE, WEEKS = :WEEKS
WHERE
PLAN_CODE = :OLD_PLAN_CODE and COURSE = :OLD_COURSE
-- @end

-- @query plan.fdsGUP.delete
-- @param OLD_PLAN_CODE = 'ИВТ-О-2023'
-- @param OLD_COURSE = 4
DELETE FROM GUP
WHERE
PLAN_CODE = :OLD_PLAN_CODE and COURSE = :OLD_COURSE
-- @end

-- @query plan.fdsPDH.select
-- @param PLAN = 'ИВТ-О-2023'
-- @columns PLAN_CODE, DIS_CODE, S, LESSON_FORM, H, CYCLE_CODE, DISCIPLINE_CODE, ORD
-- @minrows 100
SELECT
pdh.*, d.CYCLE_CODE, d.discipline_code, c.ord
FROM
PDH
join discipline d on d.code=pdh.dis_code
join dic$cycle_of_discipline c on c.cycle_code=d.cycle_code
where plan_code=:plan
order by ord, dis_code, s, abs(lesson_form)
-- @end

-- @query plan.fdsPDH.insert
-- @param PLAN_CODE = 'ИВТ-О-2023'
-- @param DIS_CODE = '230100.ОПД.Ф.01'
-- @param S = 7
-- @param LESSON_FORM = 5
-- @param H = 6
INSERT INTO PDH(PLAN_CODE, DIS_CODE, S, LESSON_FORM, H)
VALUES(:PLAN_CODE, :DIS_CODE, :S, :LESSON_FORM, :H)
-- @end

-- @query plan.fdsPDH.update
-- @param PLAN_CODE = 'ИВТ-О-2023'
-- @param DIS_CODE = '230100.ГСЭ.Ф.01'
-- @param S = 1
-- @param LESSON_FORM = 3
-- @param H = 36
-- @param OLD_PLAN_CODE = 'ИВТ-О-2023'
-- @param OLD_DIS_CODE = '230100.ГСЭ.Ф.01'
-- @param OLD_S = 1
-- @param OLD_LESSON_FORM = 3
UPDATE PDH SET
PLAN_CODE = :PLAN_CODE, DIS_CODE = :DIS_CODE, S = :S, LESSON_FORM = :LESSON_FORM, H = :H
WHERE
PLAN_CODE = :OLD_PLAN_CODE and DIS_CODE = :OLD_DIS_CODE and S = :OLD_S and LESSON_FORM = :OLD_LESSON_FORM
-- @end

-- @query plan.fdsPDH.delete
-- @param OLD_PLAN_CODE = 'ИВТ-О-2023'
-- @param OLD_DIS_CODE = '230100.ГСЭ.Ф.01'
-- @param OLD_S = 1
-- @param OLD_LESSON_FORM = 3
DELETE FROM PDH
WHERE
PLAN_CODE = :OLD_PLAN_CODE and DIS_CODE = :OLD_DIS_CODE and S = :OLD_S and LESSON_FORM = :OLD_LESSON_FORM
-- @end

-- @query plan.pFIBStoredProc1.execute
-- @param Y = 2026
EXECUTE PROCEDURE UPDATE_LOAD2(:y)
-- @end

-- @query plan.ExportXMLBeforeExecute.select
-- @columns SPEC_ID
-- @minrows 1
select spec_id from dic$spec where short_name='ИВТ'
-- @end

-- ==== Teaching load (TfrmLoad, TfrmTagEditor) ==============================================

-- @query load.fdsLoad.select
-- @param MAS_ID = 101
-- @param Y = 2026
-- @columns DIS_CODE, LESSON_FORM, CITY, COURSE, S, DIS_NAME, LESSON_NAME, CITY_NAME, YEAR_, AUDIENCE, PLAN_CODE, ST_COUNT, H1, H2, CHAIR, FO, PERSON_ID, TAG, STUDENT_ID, SUBJECT, AUD, TAGS, TH1, TH2
-- @minrows 20
select
dis_code,
lesson_form,
city, course, s,
discipline.name dis_name,
dic$lesson_form.name lesson_name,
dic$city.name city_name,
load.*,
st_count,
iif(load.tag is null, null, (select list(audience,'+') from load l2 where l2.tag=load.tag and l2.year_+0=load.year_ and l2.h1+l2.h2>0)) AUD,
iif(load.tag is null, 0, (select cast( count(*) as integer) from load l_c where l_c.tag=load.tag and l_c.year_+0=load.year_ and l_c.h1+l_c.h2>0)) Tags,
iif(load.tag is null, null, (select max(h1) from load l_h1 where l_h1.tag=load.tag and l_h1.year_+0=load.year_ and l_h1.h1+l_h1.h2>0)) TH1,
iif(load.tag is null, null, (select max(h2) from load l_h2 where l_h2.tag=load.tag and l_h2.year_+0=load.year_ and l_h2.h1+l_h2.h2>0)) TH2
from load
join discipline on (load.dis_code = discipline.code)
join dic$lesson_form on (load.lesson_form = dic$lesson_form.id)
join dic$city on (load.city = dic$city.code)
where h1+h2>0
and (load.chair=:MAS_ID) and (YEAR_=:y)
order by discipline.name, load.lesson_form, load.audience
-- @end

-- @query load.fdsLoad.update
-- @param PERSON_ID = 5
-- @param TAG = 7
-- @param STUDENT_ID = NULL
-- @param OLD_DIS_CODE = '230100.ОПД.Ф.01'
-- @param OLD_LESSON_FORM = 1
-- @param OLD_S = 3
-- @param OLD_YEAR_ = 2026
-- @param OLD_AUDIENCE = 'ИВТ-251'
-- @param SUBJECT = NULL
UPDATE LOAD
SET
PERSON_ID = :PERSON_ID,
TAG = :TAG,
STUDENT_ID = :STUDENT_ID,
SUBJECT = :SUBJECT
WHERE
DIS_CODE = :OLD_DIS_CODE
and LESSON_FORM = :OLD_LESSON_FORM
and S = :OLD_S
and YEAR_ = :OLD_YEAR_
and AUDIENCE = :OLD_AUDIENCE
-- @end

-- @query load.fdsKafList.select
-- @param KAF_ID = 105
-- @columns NAME, ID, PARENT_ID
-- @minrows 1
select name, id, PARENT_ID from unit
where exists (select * from discipline d where d.chair=unit.id)
and (id=:kaf_id or PARENT_ID=:kaf_id)
order by id
-- @end

-- @query load.fdsPR.select
-- @param ID = 101
-- @param Y = 2026
-- @columns ID, UNIT_ID, PERSON_ID, VR_ID, NAME, YEAR_, DEAD_LINE, COMPLETED
-- @minrows 1
select * from pr
where unit_id=:id
and year_=:y
order by vr_id, id
-- @end

-- @query load.fdsPR.insert
-- @param ID = 9000
-- @param UNIT_ID = 101
-- @param PERSON_ID = 5
-- @param VR_ID = 1
-- @param NAME = 'Подготовка методических указаний'
-- @param YEAR_ = 2026
-- @param DEAD_LINE = 'до 30.06.2027'
-- @param COMPLETED = NULL
INSERT INTO PR(ID, UNIT_ID, PERSON_ID, VR_ID, NAME, YEAR_, DEAD_LINE, COMPLETED)
VALUES(:ID, :UNIT_ID, :PERSON_ID, :VR_ID, :NAME, :YEAR_, :DEAD_LINE, :COMPLETED)
-- @end

-- @query load.fdsPR.update
-- @param ID = 1
-- @param UNIT_ID = 101
-- @param PERSON_ID = 5
-- @param VR_ID = 1
-- @param NAME = 'Подготовка учебного пособия'
-- @param YEAR_ = 2026
-- @param DEAD_LINE = 'до 31.12.2026'
-- @param COMPLETED = TIMESTAMP '2026-12-01 10:00:00'
-- @param OLD_ID = 1
UPDATE PR SET
ID = :ID, UNIT_ID = :UNIT_ID, PERSON_ID = :PERSON_ID, VR_ID = :VR_ID, NAME = :NAME, YEAR_ = :YEAR_, DEAD_LINE = :DEAD_LINE, COMPLETED = :COMPLETED
WHERE
ID = :OLD_ID
-- @end

-- @query load.fdsPR.delete
-- @param OLD_ID = 1
DELETE FROM PR
WHERE
ID = :OLD_ID
-- @end

-- @query load.fdsFIOList.select
-- @columns ID, FIO
-- @minrows 50
select * from pps
-- @end

-- @query load.fdsVRList.select
-- @columns ID, NAME
-- @minrows 3
select * from vr
-- @end

-- @query load.fdsStudentsList1.select
-- @param Y = 2026
-- @columns ID, GROUP_CODE, FIO
-- @minrows 50
select id, s.group_code, f||' '||substr(i,1,1)||'. '||substr(o,1,1)||'.' FIO
from student s
join student_group sg on sg.code=s.group_code or (sg.code=s.group_code2)
join group_plan(:y) gp on gp.group_code=sg.code and gp.years=gp.school_year
order by f,i,o
-- @end

-- @query tageditor.select
-- @param MAS_YEAR_ = 2026
-- @param MAS_LESSON_FORM = 1
-- @param MAS_DIS_CODE = '230100.ГСЭ.Ф.01'
-- @param MAS_FO = 'О'
-- @param MAS_AUDIENCE = 'ИВТ-251'
-- @param MAS_TAG = 0
-- @columns YEAR_, DIS_CODE, LESSON_FORM, AUDIENCE, S, TAG, H1, H2
select
year_, dis_code, lesson_form, audience,s, tag,
h1, h2
from load
where
year_=:MAS_year_
and lesson_form=:MAS_lesson_form
and dis_code=:MAS_dis_code
and fo=:MAS_fo
and AUDIENCE<>:MAS_AUDIENCE
and
((tag is null) or (tag<>:MAS_tag))
and (h1>0)
-- @end

-- @query tageditor.newTag
-- @columns GEN_ID
select gen_id(GEN_TAG, 1) from rdb$database
-- @end

-- ==== Library (TfrmBiblio) =================================================================

-- @query biblio.fdsBook.select
-- @columns ID, NAME, AUTHOR, FULLNAME, PUBLISHER, CITY, PUBLISH_YEAR, PUBLISH_NO, PAGE_COUNT, ROME_PAGECOUNT, STAMP_ID, UDK, BBK, AZ, ISBN, KIND, PRICE, EDITOR, SERIA, EDITUSER, URL, COVER, ITEMS, BOOK_TYPE_ID, BO, EC, DIS
-- @minrows 100
select book.*,
(select cast(count(*) as integer) from dpb where dpb.book_id=book.id) dis
from book
order by name
-- @end

-- @query biblio.fdsBook.select.conditions
-- @columns ID, NAME, ITEMS, DIS
select book.*,
(select cast(count(*) as integer) from dpb where dpb.book_id=book.id) dis
from book
WHERE (items>0) and (EDITUSER=current_user)
order by name
-- @end

-- @query biblio.fdsBook.insert
-- @param ID = 9000
-- @param UDK = '004.43'
-- @param BBK = '32.973'
-- @param AZ = 'С12'
-- @param ISBN = '9785446100001'
-- @param NAME = 'Язык программирования C++'
-- @param AUTHOR = 'Страуструп Б.'
-- @param KIND = 'учебная'
-- @param CITY = 'Москва'
-- @param PUBLISHER = 'Бином'
-- @param PUBLISH_YEAR = 2019
-- @param PAGE_COUNT = 1136
-- @param ITEMS = 0
-- @param PRICE = 2450.5
-- @param EDITOR = NULL
-- @param SERIA = NULL
-- @param FULLNAME = NULL
-- @param STAMP_ID = 5
-- @param EDITUSER = NULL
-- @param URL = NULL
-- @param COVER = NULL
-- @param PUBLISH_NO = '2-е изд.'
-- @param BOOK_TYPE_ID = 1
-- @param BO = NULL
INSERT INTO BOOK(ID, UDK, BBK, AZ, ISBN, NAME, AUTHOR, KIND, CITY, PUBLISHER, PUBLISH_YEAR, PAGE_COUNT, ITEMS, PRICE, EDITOR, SERIA, FULLNAME, STAMP_ID, EDITUSER, URL, COVER, PUBLISH_NO, BOOK_TYPE_ID, BO)
VALUES(:ID, :UDK, :BBK, :AZ, :ISBN, :NAME, :AUTHOR, :KIND, :CITY, :PUBLISHER, :PUBLISH_YEAR, :PAGE_COUNT, :ITEMS, :PRICE, :EDITOR, :SERIA, :FULLNAME, :STAMP_ID, :EDITUSER, :URL, :COVER, :PUBLISH_NO, :BOOK_TYPE_ID, :BO)
-- @end

-- @query biblio.fdsBook.update
-- @param ID = 1
-- @param UDK = '004.43'
-- @param BBK = '32.973'
-- @param AZ = 'С12'
-- @param ISBN = '9785446100001'
-- @param NAME = 'Иностранный язык: учебник'
-- @param AUTHOR = 'Петров П. П.'
-- @param KIND = 'учебная'
-- @param CITY = 'Москва'
-- @param PUBLISHER = 'Юрайт'
-- @param PUBLISH_YEAR = 2022
-- @param PAGE_COUNT = 320
-- @param ITEMS = 99
-- @param PRICE = 990
-- @param EDITOR = 'Иванова А. А.'
-- @param SERIA = 'Высшее образование'
-- @param FULLNAME = 'x'
-- @param STAMP_ID = 1
-- @param EDITUSER = NULL
-- @param URL = NULL
-- @param COVER = NULL
-- @param PUBLISH_NO = NULL
-- @param BOOK_TYPE_ID = 1
-- @param BO = NULL
-- @param OLD_ID = 1
UPDATE BOOK SET
ID = :ID, UDK = :UDK, BBK = :BBK, AZ = :AZ, ISBN = :ISBN, NAME = :NAME, AUTHOR = :AUTHOR, KIND = :KIND, CITY = :CITY, PUBLISHER = :PUBLISHER, PUBLISH_YEAR = :PUBLISH_YEAR, PAGE_COUNT = :PAGE_COUNT, ITEMS = :ITEMS, PRICE = :PRICE, EDITOR = :EDITOR, SERIA = :SERIA, FULLNAME = :FULLNAME, STAMP_ID = :STAMP_ID, EDITUSER = :EDITUSER, URL = :URL, COVER = :COVER, PUBLISH_NO = :PUBLISH_NO, BOOK_TYPE_ID = :BOOK_TYPE_ID, BO = :BO
WHERE
ID = :OLD_ID
-- @end

-- @query biblio.fdsBook.delete
-- @param OLD_ID = 0
DELETE FROM BOOK
WHERE
ID = :OLD_ID
-- @end

-- @query biblio.fdsBI.select
-- @param MAS_ID = 1
-- @columns INV, BOOK_ID, REG_ACT, LEAVE_ACT, PLACE
-- @minrows 2
select * from bi where bi.book_id=:MAS_ID
order by inv
-- @end

-- @query biblio.fdsBI.insert
-- @param INV = 99999
-- @param BOOK_ID = 1
-- @param REG_ACT = 4
-- @param LEAVE_ACT = NULL
INSERT INTO BI(INV, BOOK_ID, REG_ACT, LEAVE_ACT)
VALUES(:INV, :BOOK_ID, :REG_ACT, :LEAVE_ACT)
-- @end

-- @query biblio.fdsBI.update
-- @param INV = 1
-- @param BOOK_ID = 1
-- @param REG_ACT = 1
-- @param LEAVE_ACT = 5
-- @param OLD_INV = 1
UPDATE BI SET
INV = :INV, BOOK_ID = :BOOK_ID, REG_ACT = :REG_ACT, LEAVE_ACT = :LEAVE_ACT
WHERE
INV = :OLD_INV
-- @end

-- @query biblio.fdsDPB.select
-- @param ID = 1
-- @columns DIS_CODE, PLAN_CODE, BOOK_ID, CLASS_ID, ORD
-- @minrows 1
select * from dpb
where dpb.book_id=:id
-- @end

-- @query biblio.fdsDPB.insert
-- @param DIS_CODE = '230100.ОПД.Ф.03'
-- @param BOOK_ID = 1
INSERT INTO DPB(DIS_CODE, BOOK_ID)
VALUES(:DIS_CODE, :BOOK_ID)
-- @end

-- @query biblio.fdsDPB.update
-- @param DIS_CODE = '230100.ОПД.Ф.02'
-- @param BOOK_ID = 1
-- @param OLD_DIS_CODE = '230100.ГСЭ.Ф.01'
-- @param OLD_PLAN_CODE = 'ИВТ-О-2026'
-- @param OLD_BOOK_ID = 1
UPDATE DPB SET
DIS_CODE = :DIS_CODE, BOOK_ID = :BOOK_ID
WHERE
DIS_CODE = :OLD_DIS_CODE and PLAN_CODE = :OLD_PLAN_CODE and BOOK_ID = :OLD_BOOK_ID
-- @end

-- @query biblio.fdsDPB.delete
-- @param OLD_DIS_CODE = '230100.ГСЭ.Ф.01'
-- @param OLD_PLAN_CODE = 'ИВТ-О-2026'
-- @param OLD_BOOK_ID = 1
DELETE FROM DPB
WHERE
DIS_CODE = :OLD_DIS_CODE and PLAN_CODE = :OLD_PLAN_CODE and BOOK_ID = :OLD_BOOK_ID
-- @end

-- @query biblio.fdsACT.select
-- @columns ID, N, Y, DATE_, M, WHENCE
-- @minrows 5
select * from book_act
order by date_ desc, n desc
-- @end

-- @query biblio.fdsACT.insert
-- @param ID = 900
-- @param N = '6'
-- @param Y = 2026
-- @param DATE_ = DATE '2026-12-01'
-- @param M = 1
-- @param WHENCE = 'Поставка'
INSERT INTO BOOK_ACT(ID, N, Y, DATE_, M, WHENCE)
VALUES(:ID, :N, :Y, :DATE_, :M, :WHENCE)
-- @end

-- @query biblio.fdsACT.update
-- @param N = '1а'
-- @param Y = 2023
-- @param DATE_ = DATE '2023-09-16'
-- @param M = 1
-- @param WHENCE = 'Поставка'
-- @param OLD_ID = 1
UPDATE BOOK_ACT SET
N = :N, Y = :Y, DATE_ = :DATE_, M = :M, WHENCE = :WHENCE
WHERE
ID = :OLD_ID
-- @end

-- @query biblio.fdsBIall.select
-- @columns INV, NAME, BOOK_ID, PLACE
-- @minrows 300
select bi.inv, name, book_id, place from bi
join book on book.id=book_id
order by inv
-- @end

-- @query biblio.fdsBIall.insert
-- @param INV = 99998
-- @param BOOK_ID = 2
-- @param PLACE = 'ОБФ'
INSERT INTO BI(INV, BOOK_ID, PLACE)
VALUES(:INV, :BOOK_ID, :PLACE)
-- @end

-- @query biblio.fdsBIall.update
-- @param BOOK_ID = 2
-- @param PLACE = 'ЧЗ'
-- @param OLD_INV = 3
UPDATE BI SET
BOOK_ID = :BOOK_ID, PLACE = :PLACE
WHERE
INV = :OLD_INV
-- @end

-- @query biblio.fdsStampList.select
-- @columns ID, NAME
-- @minrows 3
select * from stamp
-- @end

-- @query biblio.fdsType.select
-- @columns ID, NAME
-- @minrows 3
select * from BOOK_TYPE
-- @end

-- @query biblio.pFIBDataSet2.select
-- @columns M, NAME
-- @minrows 2
select * from act_type
-- @end

-- @query biblio.fdsClassList.select
-- @columns ID, NAME
-- @minrows 3
select * from dic$bookclass
-- @end

-- @query biblio.fdsActReg.select
-- @columns ID, NAME
-- @minrows 4
select id, n||' от '||(SELECT * FROM DATE_RU(date_)) name
from book_act
where m=1
order by date_ desc, n desc
-- @end

-- @query biblio.fdsLeaveAct.select
-- @columns ID, NAME
-- @minrows 1
select id, n||' от '||(SELECT * FROM DATE_RU(date_)) name
from book_act
where m=-1
order by date_ desc, n desc
-- @end

-- @query biblio.fdsDisList.select
-- @columns CODE, NAME
-- @minrows 50
select distinct d.code, d.name ||' ('||d.code||')' name from discipline d
join plan_dis_hour pdh on pdh.dis=d.code
join aplan on aplan.code=pdh.plan_code
order by d.name
-- @end

-- @query biblio.Action1Execute.insert
insert into bi(book_id, reg_act) select 12, 4 from book rows 3
-- @end

-- @query biblio.Action1Execute.insert.noCopyYet
insert into bi(book_id, reg_act) select 12, 0 from book rows 3
-- @end

-- @query biblio.aBookRenumberExecute.update
update DPB set BOOK_ID = 40  where BOOK_ID = 12
-- @end

-- @query biblio.assignAct.update
update bi set reg_act=4 where inv between 10 and 20
-- @end

-- ==== Personnel records (pages of TfrmPersonnel) ===========================================

-- @query personnel.fdsFamily.select
-- @param ID = 5
-- @columns FID, HUMAN_ID, OK$IN_11, BIRTH_YEAR, F, I, O, WORK_PLACE, POST, PAYER
SELECT
*
FROM
FAMILY
where HUMAN_ID=:ID
-- @end

-- @query personnel.fdsFamily.insert
-- @param FID = 90000
-- @param HUMAN_ID = 5
-- @param OK$IN_11 = 5
-- @param BIRTH_YEAR = 2010
-- @param F = 'Петров'
-- @param I = 'Иван'
-- @param O = 'Петрович'
-- @param WORK_PLACE = 'МБОУ СОШ № 3'
-- @param POST = 'учащийся'
-- @param PAYER = 0
INSERT INTO FAMILY(FID, HUMAN_ID, OK$IN_11, BIRTH_YEAR, F, I, O, WORK_PLACE, POST, PAYER)
VALUES(:FID, :HUMAN_ID, :OK$IN_11, :BIRTH_YEAR, :F, :I, :O, :WORK_PLACE, :POST, :PAYER)
-- @end

-- @query personnel.fdsFamily.update
-- @param WORK_PLACE = 'ООО «Стройком»'
-- @param OLD_FID = 1
UPDATE FAMILY SET
WORK_PLACE = :WORK_PLACE
WHERE
FID = :OLD_FID
-- @end

-- @query personnel.fdsFamily.delete
-- @param OLD_FID = 1
DELETE FROM FAMILY
WHERE
FID = :OLD_FID
-- @end

-- @query personnel.pFIBDataSet2.select
-- @param ID = 5
-- @columns PERSON_ID, OK$IN_04, OK$IN_05
-- @minrows 1
SELECT
*
FROM
OKIN_04
where PERSON_ID=:ID
order by 3 desc, 2
-- @end

-- @query personnel.pFIBDataSet2.insert
-- @param PERSON_ID = 5
-- @param OK$IN_04 = 6
-- @param OK$IN_05 = 1
INSERT INTO OKIN_04(PERSON_ID, OK$IN_04, OK$IN_05)
VALUES(:PERSON_ID, :OK$IN_04, :OK$IN_05)
-- @end

-- @query personnel.pFIBDataSet2.update
-- @param PERSON_ID = 5
-- @param OK$IN_04 = 6
-- @param OK$IN_05 = 2
-- @param OLD_PERSON_ID = 5
-- @param OLD_OK$IN_04 = 1
-- @param OLD_OK$IN_05 = 1
UPDATE OKIN_04 SET
PERSON_ID = :PERSON_ID, OK$IN_04 = :OK$IN_04, OK$IN_05 = :OK$IN_05
WHERE
PERSON_ID = :OLD_PERSON_ID and OK$IN_04 = :OLD_OK$IN_04 and OK$IN_05 = :OLD_OK$IN_05
-- @end

-- @query personnel.pFIBDataSet2.delete
-- @param OLD_PERSON_ID = 5
-- @param OLD_OK$IN_04 = 1
-- @param OLD_OK$IN_05 = 1
DELETE FROM OKIN_04
WHERE
PERSON_ID = :OLD_PERSON_ID and OK$IN_04 = :OLD_OK$IN_04 and OK$IN_05 = :OLD_OK$IN_05
-- @end

-- @query personnel.fdsEducation.select
-- @param ID = 5
-- @columns PERSON_ID, VUZ_NAME, DOC_NAME, DOC_SER, DOC_NUMBER, EXIT_YEAR, QUALIFICATION, PROFESSION, L, AFTERVUZ, DOC_DATE, DOC_ORIGINAL
-- @minrows 1
SELECT
*
FROM
EDUCATION
where PERSON_ID=:ID
order by exit_year desc
-- @end

-- @query personnel.fdsEducation.insert
-- @param PERSON_ID = 5
-- @param VUZ_NAME = 'Калморский государственный университет'
-- @param DOC_NAME = 'Удостоверение о повышении квалификации'
-- @param DOC_SER = 'ПК'
-- @param DOC_NUMBER = 123456
-- @param EXIT_YEAR = 2025
-- @param QUALIFICATION = NULL
-- @param PROFESSION = 'Цифровые технологии в образовании'
-- @param AFTERVUZ = 6
-- @param DOC_DATE = DATE '2025-06-20'
INSERT INTO EDUCATION(PERSON_ID, VUZ_NAME, DOC_NAME, DOC_SER, DOC_NUMBER, EXIT_YEAR, QUALIFICATION, PROFESSION, AFTERVUZ, DOC_DATE)
VALUES(:PERSON_ID, :VUZ_NAME, :DOC_NAME, :DOC_SER, :DOC_NUMBER, :EXIT_YEAR, :QUALIFICATION, :PROFESSION, :AFTERVUZ, :DOC_DATE)
-- @end

-- @query personnel.fdsEducation.update
-- @param PERSON_ID = 5
-- @param VUZ_NAME = 'Калморский государственный университет'
-- @param DOC_NAME = 'Диплом'
-- @param DOC_SER = 'ДВС'
-- @param DOC_NUMBER = 111111
-- @param EXIT_YEAR = 1990
-- @param QUALIFICATION = 'Инженер'
-- @param PROFESSION = 'Вычислительные машины'
-- @param AFTERVUZ = 0
-- @param DOC_DATE = DATE '1990-06-30'
-- @param OLD_PERSON_ID = 5
-- @param OLD_VUZ_NAME = 'Калморский государственный университет'
-- @param OLD_EXIT_YEAR = 1990
UPDATE EDUCATION SET
PERSON_ID = :PERSON_ID, VUZ_NAME = :VUZ_NAME, DOC_NAME = :DOC_NAME, DOC_SER = :DOC_SER, DOC_NUMBER = :DOC_NUMBER, EXIT_YEAR = :EXIT_YEAR, QUALIFICATION = :QUALIFICATION, PROFESSION = :PROFESSION, AFTERVUZ = :AFTERVUZ, DOC_DATE = :DOC_DATE
WHERE
PERSON_ID = :OLD_PERSON_ID and VUZ_NAME = :OLD_VUZ_NAME and EXIT_YEAR = :OLD_EXIT_YEAR
-- @end

-- @query personnel.fdsEducation.delete
-- @param OLD_PERSON_ID = 5
-- @param OLD_VUZ_NAME = 'Калморский государственный университет'
-- @param OLD_EXIT_YEAR = 1990
DELETE FROM EDUCATION
WHERE
PERSON_ID = :OLD_PERSON_ID and VUZ_NAME = :OLD_VUZ_NAME and EXIT_YEAR = :OLD_EXIT_YEAR
-- @end

-- @query personnel.fdsPedagogic.select
-- @param ID = 5
-- @columns PERSON_ID, START_DATE, STOP_DATE, VUZNAME, S
-- @minrows 1
SELECT
*
FROM
PEDAGOGIC
where person_id=:id
order by 2,3
-- @end

-- @query personnel.fdsPedagogic.insert
-- @param PERSON_ID = 5
-- @param START_DATE = DATE '1985-09-01'
-- @param STOP_DATE = DATE '1986-08-31'
-- @param VUZNAME = 'Калморский государственный университет'
INSERT INTO PEDAGOGIC(PERSON_ID, START_DATE, STOP_DATE, VUZNAME)
VALUES(:PERSON_ID, :START_DATE, :STOP_DATE, :VUZNAME)
-- @end

-- @query personnel.fdsPedagogic.update
-- @param PERSON_ID = 5
-- @param START_DATE = DATE '2019-09-01'
-- @param STOP_DATE = NULL
-- @param VUZNAME = 'Калморский государственный университет'
-- @param OLD_PERSON_ID = 5
-- @param OLD_START_DATE = DATE '2019-09-01'
UPDATE PEDAGOGIC SET
PERSON_ID = :PERSON_ID, START_DATE = :START_DATE, STOP_DATE = :STOP_DATE, VUZNAME = :VUZNAME
WHERE
PERSON_ID = :OLD_PERSON_ID and START_DATE = :OLD_START_DATE
-- @end

-- @query personnel.fdsPedagogic.delete
-- @param OLD_PERSON_ID = 5
-- @param OLD_START_DATE = DATE '2019-09-01'
DELETE FROM PEDAGOGIC
WHERE
PERSON_ID = :OLD_PERSON_ID and START_DATE = :OLD_START_DATE
-- @end

-- @query personnel.fdsExperience.select
-- @param ID = 5
-- @columns PERSON_ID, START_DATE, STOP_DATE, S, BYSPEC
-- @minrows 1
SELECT
PERSON_ID,
START_DATE,
STOP_DATE, s, byspec
FROM
experience
where person_id=:id
order by 2,3
-- @end

-- @query personnel.fdsExperience.insert
-- @param PERSON_ID = 5
-- @param START_DATE = DATE '1985-09-01'
-- @param STOP_DATE = DATE '1986-08-31'
-- @param BYSPEC = 0
INSERT INTO EXPERIENCE(PERSON_ID, START_DATE, STOP_DATE, BYSPEC)
VALUES(:PERSON_ID, :START_DATE, :STOP_DATE, :BYSPEC)
-- @end

-- @query personnel.fdsExperience.update
-- @param STOP_DATE = DATE '2026-08-31'
-- @param BYSPEC = 1
-- @param OLD_PERSON_ID = 5
-- @param OLD_START_DATE = DATE '2019-09-01'
UPDATE EXPERIENCE SET
STOP_DATE = :STOP_DATE, BYSPEC = :BYSPEC
WHERE
PERSON_ID = :OLD_PERSON_ID and START_DATE = :OLD_START_DATE
-- @end

-- @query personnel.fdsExperience.delete
-- @param OLD_PERSON_ID = 5
-- @param OLD_START_DATE = DATE '2019-09-01'
DELETE FROM EXPERIENCE
WHERE
PERSON_ID = :OLD_PERSON_ID and START_DATE = :OLD_START_DATE
-- @end

-- @query personnel.fdsLO.select
-- @param ID = 5
-- @columns PERSON_ID, START_DATE, STOP_DATE, DAYS
-- @minrows 2
SELECT
*
FROM
lo
where person_id=:id
order by start_date desc
-- @end

-- @query personnel.fdsLO.insert
-- @param PERSON_ID = 5
-- @param START_DATE = DATE '2026-12-20'
-- @param STOP_DATE = DATE '2026-12-30'
INSERT INTO LO(PERSON_ID, START_DATE, STOP_DATE)
VALUES(:PERSON_ID, :START_DATE, :STOP_DATE)
-- @end

-- @query personnel.fdsLO.update
-- @param STOP_DATE = DATE '2026-08-31'
-- @param OLD_PERSON_ID = 5
-- @param OLD_START_DATE = DATE '2026-07-01'
UPDATE LO SET
STOP_DATE = :STOP_DATE
WHERE
PERSON_ID = :OLD_PERSON_ID and START_DATE = :OLD_START_DATE
-- @end

-- @query personnel.fdsLO.delete
-- @param OLD_PERSON_ID = 5
-- @param OLD_START_DATE = DATE '2026-07-01'
DELETE FROM LO
WHERE
PERSON_ID = :OLD_PERSON_ID and START_DATE = :OLD_START_DATE
-- @end

-- @query personnel.fdsEduType.select
-- @columns ID, NAME
-- @minrows 3
SELECT
EDU.ID,
EDU.NAME
FROM
EDUTYPE EDU
-- @end

-- @query personnel.fdsLevel.select
-- @columns FASET, VAL, NAME
-- @minrows 5
select * from ok$in where faset=30
order by val
-- @end
