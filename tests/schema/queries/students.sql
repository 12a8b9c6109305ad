-- Query texts of the shell, the framework, reporting, the students' modules, chat and
-- plug-ins, with sample values of the demo database (students 1001.., sheet 1, room 101).
-- Statements the program builds itself carry their sample values inline.

-- ===== Common data module, roles ==========================================================

-- @query dmCommonData.fdsRoleInterface1.select
-- @columns ROLE_NAME, ACTION_TAG, ITEM_TAG
select * from role_interface
where role_name=current_role
or role_name=current_user
-- @end

-- @query dmCommonData.fbGetUserName.select
-- @columns USER
select current_user from rdb$database
-- @end

-- @query dmCommonData.dsOKIN.select
-- @param FASET = 1
-- @columns VAL, NAME
-- @minrows 2
SELECT
    VAL,
    NAME
FROM
    OK$IN 
where FASET=:FASET
order by val
-- @end

-- @query dmCommonData.GetCurrentYear.select
-- @columns CY
-- @minrows 1
select ACADEMIC_YEAR() cy from rdb$database
-- @end

-- @query dmCommonData.pFibErrorHandler1.label
-- @columns DISPLAY_LABEL
-- @minrows 1
select DISPLAY_LABEL from FIB$FIELDS_INFO where FIELD_NAME='BIRTHDAY'
-- @end

-- @query frmMain.pFIBStoredProc1.execute
EXECUTE PROCEDURE NEW_VERSION 
-- @end

-- ===== Pick lists ================================================================================

-- @query kwUtils.GetPicklistFromTable.select
-- @minrows 1
select distinct code from student_group order by 1 ASC
-- @end

-- @query kwUtils.GetDistinctValues.select
-- @minrows 1
select distinct cast(INFO as varchar(1000)) from MOVEMENT where INFO is not null and  1=1 
-- @end

-- ===== Report catalogue ============================================================================

-- @query kwUtils.BuildReportMenu.select
-- @columns IBE$REPORT_ID, IBE$REPORT_PARENT_ID, IBE$REPORT_NAME, IBE$REPORT_SOURCE, IBE$REPORT_RIGHTS, COPIES
select * from ibe$reports r where IBE$REPORT_SOURCE is not null and r.ibe$report_parent_id=1and ((ibe$report_rights is null) or (current_user='SYSDBA')or  (r.ibe$report_rights containing current_role))order by IBE$REPORT_NAME desc
-- @end

-- @query kwUtils.LoadCatalogueReport.select
-- @columns IBE$REPORT_ID, IBE$REPORT_NAME, IBE$REPORT_SOURCE, COPIES
-- @minrows 1
select * from ibe$reports r where r.ibe$report_id=5
-- @end

-- @query kwUtils.SaveCatalogueReport.update
-- @param IBE$REPORT_SOURCE = NULL
-- @param OLD_IBE$REPORT_ID = 5
UPDATE IBE$REPORTS SET  IBE$REPORT_SOURCE = :IBE$REPORT_SOURCE WHERE IBE$REPORT_ID = :OLD_IBE$REPORT_ID
-- @end

-- ===== Student body ===================================================================================

-- @query frmContingent.fdsStGroup.select
-- @columns STREAM_CODE, CODE, FORM, DURATION, SPEC, ST_COUNT
-- @minrows 30
select STREAM_CODE, sg.code, form, duration, sg.spec, st_count from student_group sg
join dic$spec spec on spec.short_name=sg.spec
where 1=1
order by spec, form, duration
-- @end

-- @query frmContingent.fdsStGroup.select.conditions
-- @param FAK = 100
-- @columns STREAM_CODE, CODE, FORM, DURATION, SPEC, ST_COUNT
select STREAM_CODE, sg.code, form, duration, sg.spec, st_count from student_group sg
join dic$spec spec on spec.short_name=sg.spec
where 1=1
and (unit_id=:fak) and ( st_count>0)
order by spec, form, duration
-- @end

-- @query frmContingent.fdsStudent.select
-- @param DATE = DATE '2026-12-12'
-- @columns ID, GROUP_CODE, GROUP_CODE2, F, GIRL_F, I, O, BIRTHDAY, OK$IN_01, OK$IN_02, BIRTH_PLACE, OK$IN_10, OK$IN_16, OK$IN_30, REG_ZIP, REG_ADRESS, REG_DATE, REEL_ZIP, REEL_ADRESS, PHONE_HOME, PHONE_CELL, PASSPORT_NUMBER, PASSPORT_GRAND, PASSPORT_DATE, INN, PENS_ID, DECLARATION_ID, DECLARATION_DATE, PAYCHECK, INFOCHECK, RECORD_BOOK, PHOTO, COMMISSARIAT, PASS, DROP_CANDIDAT, NUM_PRIPISNOGO, DATA_VUDACHIPRIPISN, USER_NAME, PAYINFO, ASPEC_ID, EMAIL, FLUORO, BUGET, QUOTE, FLU_PLACE, FLU_N, CONSENT, FLDAYS, SCORE, BALANS, CODE
-- @minrows 600
SELECT
    student.*,
      (select sum(score) from ege where student_id=student.id) score,
  (select balans from pays2(student.ID,:date)) balans, sg.code
FROM
    STUDENT
join student_group sg on (sg.code=student.group_code or sg.code=student.group_code2 )
join dic$spec ds on ds.short_name=sg.spec
join unit on unit.id=ds.unit_id
where 1=1
order by sg.code, F,I,O

-- @end

-- @query frmContingent.fdsStudent.select.conditions
-- @param DATE = DATE '2026-12-12'
-- @param CODE = 'ИВТ-231'
-- @param FAK = 100
-- @columns ID, F, I, O, SCORE, BALANS, CODE
-- @minrows 10
SELECT
    student.*,
      (select sum(score) from ege where student_id=student.id) score,
  (select balans from pays2(student.ID,:date)) balans, sg.code
FROM
    STUDENT
join student_group sg on (sg.code=student.group_code or sg.code=student.group_code2 )
join dic$spec ds on ds.short_name=sg.spec
join unit on unit.id=ds.unit_id
where 1=1
and (sg.code=:code) and (unit.id=:fak) and (infocheck=1)
order by sg.code, F,I,O

-- @end

-- @query frmContingent.fdsStudent.refresh
-- @param DATE = DATE '2026-12-12'
-- @param OLD_ID = 1255
-- @columns ID, F, I, O, SCORE, BALANS, CODE, FLDAYS
-- @minrows 1
SELECT
    student.*,
      (select sum(score) from ege where student_id=student.id) score,
  (select balans from pays2(student.ID,:date)) balans, sg.code
FROM
    STUDENT
join student_group sg on (sg.code=student.group_code or sg.code=student.group_code2 )
join dic$spec ds on ds.short_name=sg.spec
join unit on unit.id=ds.unit_id
where 1=1
and (STUDENT.ID = :OLD_ID)
order by sg.code, F,I,O
-- @end

-- @query frmContingent.fdsStudent.generator
-- @columns GEN_ID
select gen_id(GEN_PERSON_ID, 1) from rdb$database
-- @end

-- @query frmContingent.fdsStudent.insert
-- @param ID = 999001
-- @param GROUP_CODE = 'ИВТ-231'
-- @param GROUP_CODE2 = NULL
-- @param F = 'Новиков'
-- @param GIRL_F = NULL
-- @param I = 'Олег'
-- @param O = 'Петрович'
-- @param BIRTHDAY = DATE '2005-04-01'
-- @param OK$IN_01 = 1
-- @param OK$IN_02 = 1
-- @param BIRTH_PLACE = 'г. Калмора'
-- @param OK$IN_10 = 1
-- @param OK$IN_16 = 1
-- @param OK$IN_30 = 3
-- @param REG_ZIP = 163000
-- @param REG_ADRESS = 'г. Калмора, ул. Ленина, д. 1'
-- @param REG_DATE = DATE '2020-01-10'
-- @param REEL_ZIP = NULL
-- @param REEL_ADRESS = NULL
-- @param PHONE_HOME = NULL
-- @param PHONE_CELL = '8-921-000-00-00'
-- @param PASSPORT_NUMBER = '11 22 333444'
-- @param PASSPORT_GRAND = 'УМВД России по Калморской области'
-- @param PASSPORT_DATE = DATE '2019-05-01'
-- @param INN = '290000000000'
-- @param PENS_ID = '000-000-000-00'
-- @param DECLARATION_ID = 1
-- @param DECLARATION_DATE = DATE '2026-07-01'
-- @param PAYCHECK = 0
-- @param INFOCHECK = 1
-- @param RECORD_BOOK = 99001
-- @param PHOTO = NULL
-- @param COMMISSARIAT = NULL
-- @param PASS = NULL
-- @param DROP_CANDIDAT = 0
-- @param NUM_PRIPISNOGO = NULL
-- @param DATA_VUDACHIPRIPISN = NULL
-- @param USER_NAME = NULL
-- @param PAYINFO = NULL
-- @param ASPEC_ID = NULL
-- @param EMAIL = NULL
-- @param FLUORO = DATE '2026-10-01'
-- @param BUGET = 1
-- @param QUOTE = 0
-- @param FLU_PLACE = NULL
-- @param FLU_N = NULL
-- @param CONSENT = 1
INSERT INTO STUDENT(
    ID, GROUP_CODE, GROUP_CODE2, F, GIRL_F, I, O, BIRTHDAY, OK$IN_01, OK$IN_02, BIRTH_PLACE,
    OK$IN_10, OK$IN_16, OK$IN_30, REG_ZIP, REG_ADRESS, REG_DATE, REEL_ZIP, REEL_ADRESS,
    PHONE_HOME, PHONE_CELL, PASSPORT_NUMBER, PASSPORT_GRAND, PASSPORT_DATE, INN, PENS_ID,
    DECLARATION_ID, DECLARATION_DATE, PAYCHECK, INFOCHECK, RECORD_BOOK, PHOTO, COMMISSARIAT,
    PASS, DROP_CANDIDAT, NUM_PRIPISNOGO, DATA_VUDACHIPRIPISN, USER_NAME, PAYINFO, ASPEC_ID,
    EMAIL, FLUORO, BUGET, QUOTE, FLU_PLACE, FLU_N, CONSENT)
VALUES(
    :ID, :GROUP_CODE, :GROUP_CODE2, :F, :GIRL_F, :I, :O, :BIRTHDAY, :OK$IN_01, :OK$IN_02, :BIRTH_PLACE,
    :OK$IN_10, :OK$IN_16, :OK$IN_30, :REG_ZIP, :REG_ADRESS, :REG_DATE, :REEL_ZIP, :REEL_ADRESS,
    :PHONE_HOME, :PHONE_CELL, :PASSPORT_NUMBER, :PASSPORT_GRAND, :PASSPORT_DATE, :INN, :PENS_ID,
    :DECLARATION_ID, :DECLARATION_DATE, :PAYCHECK, :INFOCHECK, :RECORD_BOOK, :PHOTO, :COMMISSARIAT,
    :PASS, :DROP_CANDIDAT, :NUM_PRIPISNOGO, :DATA_VUDACHIPRIPISN, :USER_NAME, :PAYINFO, :ASPEC_ID,
    :EMAIL, :FLUORO, :BUGET, :QUOTE, :FLU_PLACE, :FLU_N, :CONSENT)
-- @end

-- @query frmContingent.fdsStudent.update
-- @param GROUP_CODE = 'ИВТ-231'
-- @param GROUP_CODE2 = NULL
-- @param F = 'Иванов'
-- @param PHONE_CELL = '8-921-111-22-33'
-- @param FLUORO = DATE '2026-11-20'
-- @param USER_NAME = 'st_23005'
-- @param INFOCHECK = 1
-- @param OLD_ID = 1255
UPDATE STUDENT SET
    GROUP_CODE = :GROUP_CODE,
    GROUP_CODE2 = :GROUP_CODE2,
    F = :F,
    PHONE_CELL = :PHONE_CELL,
    FLUORO = :FLUORO,
    USER_NAME = :USER_NAME,
    INFOCHECK = :INFOCHECK
WHERE
    ID = :OLD_ID
-- @end

-- @query frmContingent.fdsStudent.delete
-- @param OLD_ID = 1483
DELETE FROM STUDENT WHERE ID = :OLD_ID
-- @end

-- @query frmContingent.fdsEGE.select
-- @param ID = 1255
-- @columns STUDENT_ID, SUBJECT_ID, SCORE
-- @minrows 1
SELECT
    STUDENT_ID,
    SUBJECT_ID,
    SCORE
FROM
    EGE 
where STUDENT_ID=:ID
-- @end

-- @query frmContingent.fdsEGE.insert
-- @param STUDENT_ID = 1255
-- @param SUBJECT_ID = 3
-- @param SCORE = 70
INSERT INTO EGE(STUDENT_ID, SUBJECT_ID, SCORE) VALUES (:STUDENT_ID, :SUBJECT_ID, :SCORE)
-- @end

-- @query frmContingent.fdsEGE.update
-- @param SCORE = 81
-- @param OLD_STUDENT_ID = 1255
-- @param OLD_SUBJECT_ID = 1
UPDATE EGE SET SCORE = :SCORE WHERE STUDENT_ID = :OLD_STUDENT_ID AND SUBJECT_ID = :OLD_SUBJECT_ID
-- @end

-- @query frmContingent.fdsEGE.delete
-- @param OLD_STUDENT_ID = 1255
-- @param OLD_SUBJECT_ID = 1
DELETE FROM EGE WHERE STUDENT_ID = :OLD_STUDENT_ID AND SUBJECT_ID = :OLD_SUBJECT_ID
-- @end

-- @query frmContingent.fdsSubject.select
-- @columns ID, NAME
-- @minrows 5
SELECT
    ID,
    NAME
FROM
    DIC$SUBJECT
    where exists (select * from spec_ege where spec_ege.subject_id=id)
order by id
-- @end

-- @query frmContingent.fdsAG.select
-- @param ID = 1600
-- @columns STUDENT_ID, GROUP_CODE, N, BUGET, CANCEL, CONSENT, QUOTE
select * from ag where ag.student_id=:id
order by n
-- @end

-- @query frmContingent.fdsAG.update
-- @param N = 2
-- @param OLD_STUDENT_ID = 1600
-- @param OLD_N = 1
-- @param OLD_GROUP_CODE = 'МН-261'
UPDATE AG SET N = :N WHERE STUDENT_ID = :OLD_STUDENT_ID AND N = :OLD_N AND GROUP_CODE = :OLD_GROUP_CODE
-- @end

-- @query frmContingent.pFIBDataSet1.select
-- @param ID = 1255
-- @columns FID, HUMAN_ID, OK$IN_11, F, I, O, BIRTH_YEAR
-- @minrows 1
SELECT
    FID,
    HUMAN_ID,
    OK$IN_11,
    F,
    I,
    O,
    BIRTH_YEAR
    
FROM
    FAMILY 
where HUMAN_ID=:ID
-- @end

-- @query frmContingent.pFIBDataSet1.insert
-- @param HUMAN_ID = 1255
-- @param OK$IN_11 = 7
-- @param F = 'Иванов'
-- @param I = 'Пётр'
-- @param O = 'Сергеевич'
-- @param BIRTH_YEAR = 2012
INSERT INTO FAMILY(HUMAN_ID, OK$IN_11, F, I, O, BIRTH_YEAR) VALUES (:HUMAN_ID, :OK$IN_11, :F, :I, :O, :BIRTH_YEAR)
-- @end

-- @query frmContingent.pFIBDataSet1.update
-- @param BIRTH_YEAR = 1975
-- @param OLD_FID = 1
UPDATE FAMILY SET BIRTH_YEAR = :BIRTH_YEAR WHERE FID = :OLD_FID
-- @end

-- @query frmContingent.pFIBDataSet1.delete
-- @param OLD_FID = 1
DELETE FROM FAMILY WHERE FID = :OLD_FID
-- @end

-- @query frmContingent.pFIBDataSet3.select
-- @param ID = 1255
-- @columns PERSON_ID, VUZ_NAME, DOC_NAME, DOC_SER, DOC_NUMBER, EXIT_YEAR, QUALIFICATION, PROFESSION, L, AFTERVUZ, DOC_DATE, DOC_ORIGINAL
-- @minrows 1
SELECT
    *
FROM
    EDUCATION
where PERSON_ID=:ID
order by exit_year desc

-- @end

-- @query frmContingent.pFIBDataSet3.insert
-- @param PERSON_ID = 1255
-- @param VUZ_NAME = 'Калморский колледж связи'
-- @param DOC_NAME = 'Диплом о среднем профессиональном образовании'
-- @param DOC_SER = '11'
-- @param DOC_NUMBER = 123456
-- @param EXIT_YEAR = 2022
-- @param QUALIFICATION = 'Техник'
-- @param PROFESSION = 'Сети связи'
-- @param AFTERVUZ = 0
-- @param DOC_DATE = DATE '2022-06-30'
-- @param DOC_ORIGINAL = 0
INSERT INTO EDUCATION(PERSON_ID, VUZ_NAME, DOC_NAME, DOC_SER, DOC_NUMBER, EXIT_YEAR, QUALIFICATION, PROFESSION, AFTERVUZ, DOC_DATE, DOC_ORIGINAL)
VALUES (:PERSON_ID, :VUZ_NAME, :DOC_NAME, :DOC_SER, :DOC_NUMBER, :EXIT_YEAR, :QUALIFICATION, :PROFESSION, :AFTERVUZ, :DOC_DATE, :DOC_ORIGINAL)
-- @end

-- @query frmContingent.pFIBDataSet3.update
-- @param DOC_ORIGINAL = 1
-- @param OLD_PERSON_ID = 1255
-- @param OLD_VUZ_NAME = 'x'
UPDATE EDUCATION SET DOC_ORIGINAL = :DOC_ORIGINAL WHERE PERSON_ID = :OLD_PERSON_ID AND VUZ_NAME = :OLD_VUZ_NAME
-- @end

-- @query frmContingent.pFIBDataSet3.delete
-- @param OLD_PERSON_ID = 1255
-- @param OLD_VUZ_NAME = 'x'
DELETE FROM EDUCATION WHERE PERSON_ID = :OLD_PERSON_ID AND VUZ_NAME = :OLD_VUZ_NAME
-- @end

-- @query frmContingent.pFIBDataSet2.select
-- @param ID = 1255
-- @columns PERSON_ID, OK$IN_04, OK$IN_05, ACTUAL
-- @minrows 1
SELECT
    *
FROM
    OKIN_04 
where PERSON_ID=:ID
order by 3 desc, 2
-- @end

-- @query frmContingent.pFIBDataSet2.insert
-- @param PERSON_ID = 1255
-- @param OK$IN_04 = 6
-- @param OK$IN_05 = 1
-- @param ACTUAL = 1
INSERT INTO OKIN_04(PERSON_ID, OK$IN_04, OK$IN_05, ACTUAL) VALUES (:PERSON_ID, :OK$IN_04, :OK$IN_05, :ACTUAL)
-- @end

-- @query frmContingent.pFIBDataSet2.update
-- @param ACTUAL = 0
-- @param OLD_PERSON_ID = 1255
-- @param OLD_OK$IN_04 = 1
-- @param OLD_OK$IN_05 = 1
UPDATE OKIN_04 SET ACTUAL = :ACTUAL WHERE PERSON_ID = :OLD_PERSON_ID AND OK$IN_04 = :OLD_OK$IN_04 AND OK$IN_05 = :OLD_OK$IN_05
-- @end

-- @query frmContingent.pFIBDataSet2.delete
-- @param OLD_PERSON_ID = 1255
-- @param OLD_OK$IN_04 = 1
-- @param OLD_OK$IN_05 = 1
DELETE FROM OKIN_04 WHERE PERSON_ID = :OLD_PERSON_ID AND OK$IN_04 = :OLD_OK$IN_04 AND OK$IN_05 = :OLD_OK$IN_05
-- @end

-- @query frmContingent.fdsMilBill.select
-- @param ID = 1255
-- @columns ID, STUDENT_ID, DATE_
-- @minrows 1
SELECT
    *
FROM
    milbill
where STUDENT_ID=:ID
order by id

-- @end

-- @query frmContingent.fdsMilBill.generator
-- @columns GEN_ID
select gen_id(GEN_MILBILL_ID, 1) from rdb$database
-- @end

-- @query frmContingent.fdsMilBill.insert
-- @param ID = 999001
-- @param STUDENT_ID = 1255
-- @param DATE_ = DATE '2026-12-12'
INSERT INTO MILBILL(ID, STUDENT_ID, DATE_) VALUES (:ID, :STUDENT_ID, :DATE_)
-- @end

-- @query frmContingent.fdsMilBill.update
-- @param DATE_ = DATE '2026-12-11'
-- @param OLD_ID = 1
-- @param OLD_DATE_ = DATE '2026-10-01'
UPDATE MILBILL SET DATE_ = :DATE_ WHERE ID = :OLD_ID AND DATE_ = :OLD_DATE_
-- @end

-- @query frmContingent.fdsMilBill.delete
-- @param OLD_ID = 1
-- @param OLD_DATE_ = DATE '2026-10-01'
DELETE FROM MILBILL WHERE ID = :OLD_ID AND DATE_ = :OLD_DATE_
-- @end

-- ===== Network accounts ==================================================================================

-- @query frmContingent.aGetAccounts.aduser
update or insert into aduser(login) values ('st_23001')
-- @end

-- ===== Study groups ======================================================================================

-- @query frmGroup.dsGroup.select
-- @columns STREAM_CODE, CODE, SPEC, FORM, START_YEAR, NO, CITY, MAX_COUNT, DURATION, OFFSET, ST_COUNT, START_DATE, STOP_DATE, SDO, KONTRACT
-- @minrows 30
SELECT sg.*, 
sfp.pay kontract
 FROM STUDENT_GROUP sg
left join start_year sy on (sy.year_no=sg.start_year and sy.duration=sg.duration)
left join spec_form_pay sfp on (sfp.spec=sg.spec and sfp.form=sg.form and sfp.shool_year=sy.school_year
and sfp.duration=sg.duration and sfp.city=sg.city)
order by code
-- @end

-- @query frmGroup.dsGroup.select.conditions
-- @columns CODE, ST_COUNT, KONTRACT
-- @minrows 30
SELECT sg.*, 
sfp.pay kontract
 FROM STUDENT_GROUP sg
left join start_year sy on (sy.year_no=sg.start_year and sy.duration=sg.duration)
left join spec_form_pay sfp on (sfp.spec=sg.spec and sfp.form=sg.form and sfp.shool_year=sy.school_year
and sfp.duration=sg.duration and sfp.city=sg.city)
where (st_count>0)
order by code
-- @end

-- @query frmGroup.dsGroup.refresh
-- @param OLD_CODE = 'ИВТ-231'
-- @columns CODE, KONTRACT, ST_COUNT
-- @minrows 1
SELECT sg.*, 
sfp.pay kontract
 FROM STUDENT_GROUP sg
left join start_year sy on (sy.year_no=sg.start_year and sy.duration=sg.duration)
left join spec_form_pay sfp on (sfp.spec=sg.spec and sfp.form=sg.form and sfp.shool_year=sy.school_year
and sfp.duration=sg.duration and sfp.city=sg.city)
where (SG.CODE = :OLD_CODE)
order by code
-- @end

-- @query frmGroup.dsGroup.insert
-- @param STREAM_CODE = NULL
-- @param CODE = 'ИВТ-263'
-- @param SPEC = 'ИВТ'
-- @param FORM = 'О'
-- @param START_YEAR = 2026
-- @param NO = 3
-- @param CITY = ' '
-- @param MAX_COUNT = 25
-- @param DURATION = '_'
-- @param OFFSET = 0
-- @param ST_COUNT = 0
-- @param START_DATE = DATE '2026-09-01'
-- @param STOP_DATE = DATE '2030-06-30'
-- @param SDO = 0
INSERT INTO STUDENT_GROUP(STREAM_CODE, CODE, SPEC, FORM, START_YEAR, "NO", CITY, MAX_COUNT, DURATION, "OFFSET", ST_COUNT, START_DATE, STOP_DATE, SDO)
VALUES (:STREAM_CODE, :CODE, :SPEC, :FORM, :START_YEAR, :NO, :CITY, :MAX_COUNT, :DURATION, :OFFSET, :ST_COUNT, :START_DATE, :STOP_DATE, :SDO)
-- @end

-- @query frmGroup.dsGroup.update
-- @param NO = 2
-- @param OFFSET = 1
-- @param MAX_COUNT = 30
-- @param OLD_CODE = 'ИВТ-231'
UPDATE STUDENT_GROUP SET "NO" = :NO, "OFFSET" = :OFFSET, MAX_COUNT = :MAX_COUNT WHERE CODE = :OLD_CODE
-- @end

-- @query frmGroup.dsGroup.delete
-- @param OLD_CODE = 'ИВТ-263'
DELETE FROM STUDENT_GROUP WHERE CODE = :OLD_CODE
-- @end

-- @query frmGroup.SpecName.lookup
-- @columns SHORT_NAME, SPEC_NAME
-- @minrows 8
select short_name, spec_name from dic$spec
where short_name is not null
order by short_name||'*'
-- @end

-- @query frmGroup.FormStr.lookup
-- @columns ID, NAME
-- @minrows 3
select * from dic$form
order by 1
-- @end

-- @query frmGroup.DurationName.lookup
-- @columns CODE, NAME
-- @minrows 1
SELECT
    CODE,
    NAME
FROM
    DIC$DURATION 
order by ord
-- @end

-- @query frmGroup.SityStr.lookup
-- @columns CODE, NAME
-- @minrows 1
select * from dic$city  order by 1
-- @end

-- @query frmGroup.fdsContract.select
-- @columns SPEC, FORM, PAY, SHOOL_YEAR, DURATION, CITY
-- @minrows 8
SELECT
    SPEC,
    FORM,
    PAY,
    SHOOL_YEAR,
    DURATION,
    CITY
FROM
    SPEC_FORM_PAY
    order by spec, form, shool_year
-- @end

-- @query frmGroup.fdsContract.insert
-- @param SPEC = 'ИВТ'
-- @param FORM = 'О'
-- @param SHOOL_YEAR = 1
-- @param DURATION = 'У'
-- @param CITY = '_'
-- @param PAY = 150000.50
INSERT INTO SPEC_FORM_PAY(SPEC, FORM, SHOOL_YEAR, DURATION, CITY, PAY) VALUES (:SPEC, :FORM, :SHOOL_YEAR, :DURATION, :CITY, :PAY)
-- @end

-- @query frmGroup.fdsContract.update
-- @param PAY = 170000
-- @param OLD_SPEC = 'ИВТ'
-- @param OLD_FORM = 'О'
-- @param OLD_SHOOL_YEAR = 1
-- @param OLD_DURATION = '_'
-- @param OLD_CITY = ' '
UPDATE SPEC_FORM_PAY SET PAY = :PAY WHERE SPEC = :OLD_SPEC AND FORM = :OLD_FORM AND SHOOL_YEAR = :OLD_SHOOL_YEAR AND DURATION = :OLD_DURATION AND CITY = :OLD_CITY
-- @end

-- @query frmGroup.fdsContract.delete
-- @param OLD_SPEC = 'ИВТ'
-- @param OLD_FORM = 'О'
-- @param OLD_SHOOL_YEAR = 1
-- @param OLD_DURATION = '_'
-- @param OLD_CITY = ' '
DELETE FROM SPEC_FORM_PAY WHERE SPEC = :OLD_SPEC AND FORM = :OLD_FORM AND SHOOL_YEAR = :OLD_SHOOL_YEAR AND DURATION = :OLD_DURATION AND CITY = :OLD_CITY
-- @end

-- ===== Applicants ========================================================================================

-- @query frmAbiturient.fdsStudent.select
-- @param DATE = DATE '2026-12-12'
-- @columns ID, GROUP_CODE, F, I, O, INFOCHECK, CONSENT, FLDAYS, SCORE, BALANS, CODE
-- @minrows 600
SELECT
    student.*,
      (select sum(score) from ege where student_id=student.id) score,
  (select balans from pays2(ID,:date)) balans, sg.code
FROM
    STUDENT
join student_group sg on (sg.code=student.group_code or sg.code=student.group_code2 )

where 1=1
order by sg.code, F,I,O
-- @end

-- @query frmAbiturient.fdsStudent.select.conditions
-- @param DATE = DATE '2026-12-12'
-- @columns ID, GROUP_CODE, F, I, O, INFOCHECK, CONSENT, SCORE, BALANS, CODE
-- @minrows 100
SELECT
    student.*,
      (select sum(score) from ege where student_id=student.id) score,
  (select balans from pays2(ID,:date)) balans, sg.code
FROM
    STUDENT
join student_group sg on (sg.code=student.group_code or sg.code=student.group_code2 )

where 1=1
and (start_year=ACADEMIC_YEAR()) and (infocheck=1)
order by sg.code, F,I,O
-- @end

-- @query frmAbiturient.fdsStGroup.select.conditions
-- @columns STREAM_CODE, CODE, FORM, DURATION, SPEC, ST_COUNT
-- @minrows 8
select STREAM_CODE, sg.code, form, duration, sg.spec, st_count from student_group sg
join dic$spec spec on spec.short_name=sg.spec
where 1=1
and (sg.start_year=ACADEMIC_YEAR()) and (st_count>0)
order by spec, form, duration
-- @end

-- @query frmAbiturient.fdsStGroup.update
-- @param STREAM_CODE = 'x'
-- @param CODE = 'ИВТ-261'
-- @param FORM = 'О'
-- @param DURATION = '_'
-- @param SPEC = 'ИВТ'
-- @param ST_COUNT = 99
-- @param OLD_CODE = 'ИВТ-261'
UPDATE STUDENT_GROUP SET STREAM_CODE = :STREAM_CODE, CODE = :CODE, FORM = :FORM, DURATION = :DURATION, SPEC = :SPEC, ST_COUNT = :ST_COUNT WHERE CODE = :OLD_CODE
-- @end

-- @query frmAbiturient.fdsEGE.select
-- @param ID = 1600
-- @columns STUDENT_ID, SUBJECT_ID, SCORE, STAMP, INSIDE
-- @minrows 1
SELECT
    *
FROM
    EGE
where STUDENT_ID=:ID
order by SUBJECT_ID
-- @end

-- @query frmAbiturient.fdsEGE.insert
-- @param STUDENT_ID = 1600
-- @param SUBJECT_ID = 11
-- @param SCORE = 64
-- @param STAMP = DATE '2026-06-20'
-- @param INSIDE = 1
INSERT INTO EGE(STUDENT_ID, SUBJECT_ID, SCORE, STAMP, INSIDE) VALUES (:STUDENT_ID, :SUBJECT_ID, :SCORE, :STAMP, :INSIDE)
-- @end

-- @query frmAbiturient.fdsEGE.update
-- @param SCORE = 90
-- @param STAMP = DATE '2026-06-21'
-- @param INSIDE = 0
-- @param OLD_STUDENT_ID = 1600
-- @param OLD_SUBJECT_ID = 1
UPDATE EGE SET SCORE = :SCORE, STAMP = :STAMP, INSIDE = :INSIDE WHERE STUDENT_ID = :OLD_STUDENT_ID AND SUBJECT_ID = :OLD_SUBJECT_ID
-- @end

-- @query frmAbiturient.fdsAG.insert
-- @param STUDENT_ID = 1600
-- @param GROUP_CODE = 'ЮРз-261'
-- @param N = 3
-- @param BUGET = 1
-- @param CANCEL = 0
-- @param CONSENT = 0
-- @param QUOTE = 2
INSERT INTO AG(STUDENT_ID, GROUP_CODE, N, BUGET, CANCEL, CONSENT, QUOTE) VALUES (:STUDENT_ID, :GROUP_CODE, :N, :BUGET, :CANCEL, :CONSENT, :QUOTE)
-- @end

-- @query frmAbiturient.fdsAG.update
-- @param GROUP_CODE = 'МН-261'
-- @param N = 1
-- @param BUGET = 0
-- @param CANCEL = 1
-- @param CONSENT = 0
-- @param QUOTE = 0
-- @param OLD_STUDENT_ID = 1600
-- @param OLD_GROUP_CODE = 'МН-261'
UPDATE AG SET GROUP_CODE = :GROUP_CODE, N = :N, BUGET = :BUGET, CANCEL = :CANCEL, CONSENT = :CONSENT, QUOTE = :QUOTE WHERE STUDENT_ID = :OLD_STUDENT_ID AND GROUP_CODE = :OLD_GROUP_CODE
-- @end

-- @query frmAbiturient.fdsAG.delete
-- @param OLD_STUDENT_ID = 1600
-- @param OLD_GROUP_CODE = 'МН-261'
DELETE FROM AG WHERE STUDENT_ID = :OLD_STUDENT_ID AND GROUP_CODE = :OLD_GROUP_CODE
-- @end

-- ===== Orders =============================================================================================

-- @query frmOrder.fdsOrder.select
-- @columns ID, YEAR_, UNIT_ID, DATE_, TITLE
-- @minrows 1
SELECT
    *
from order_
order by unit_id,  date_, id
-- @end

-- @query frmOrder.fdsOrder.insert
-- @param ID = '77-с'
-- @param YEAR_ = NULL
-- @param UNIT_ID = 100
-- @param DATE_ = DATE '2026-12-01'
-- @param TITLE = 'О переводе'
INSERT INTO ORDER_(ID, YEAR_, UNIT_ID, DATE_, TITLE) VALUES (:ID, :YEAR_, :UNIT_ID, :DATE_, :TITLE)
-- @end

-- @query frmOrder.fdsOrder.update
-- @param TITLE = 'О зачислении'
-- @param OLD_ID = '12-с'
-- @param OLD_YEAR_ = 2026
-- @param OLD_UNIT_ID = 100
UPDATE ORDER_ SET TITLE = :TITLE WHERE ID = :OLD_ID AND YEAR_ = :OLD_YEAR_ AND UNIT_ID = :OLD_UNIT_ID
-- @end

-- @query frmOrder.fdsOrder.delete
-- @param OLD_ID = '12-с'
-- @param OLD_YEAR_ = 2026
-- @param OLD_UNIT_ID = 100
DELETE FROM ORDER_ WHERE ID = :OLD_ID AND YEAR_ = :OLD_YEAR_ AND UNIT_ID = :OLD_UNIT_ID
-- @end

-- @query frmOrder.Fak.lookup
-- @columns ID, PARENT_ID, ACRONYM, NAME, PATH
-- @minrows 1
SELECT
    ID,
    PARENT_ID,
    ACRONYM,
    NAME,
    PATH
FROM
    UNIT 
where ACRONYM is not null
-- @end

-- @query frmOrder.fdsMovement.select
-- @param ID = '12-с'
-- @param MAS_UNIT_ID = 100
-- @param MAS_YEAR_ = 2026
-- @columns ORDER_ID, UNIT_ID, STUDENT_ID, TYPE_, INFO, ORDER_YEAR
-- @minrows 10
SELECT
    ORDER_id,
    UNIT_ID,
    STUDENT_ID,
    TYPE_,
    INFO, order_year
FROM
    MOVEMENT 
where order_id=:id
and unit_id=:MAS_UNIT_ID
and order_year=:MAS_YEAR_
-- @end

-- @query frmOrder.fdsMovement.insert
-- @param ORDER_ID = '41-с'
-- @param UNIT_ID = 100
-- @param STUDENT_ID = 1255
-- @param TYPE_ = 4
-- @param ORDER_YEAR = 2026
-- @param INFO = 'по болезни'
INSERT INTO MOVEMENT(ORDER_ID, UNIT_ID, STUDENT_ID, TYPE_, ORDER_YEAR, INFO) VALUES (:ORDER_ID, :UNIT_ID, :STUDENT_ID, :TYPE_, :ORDER_YEAR, :INFO)
-- @end

-- @query frmOrder.fdsMovement.update
-- @param INFO = 'с 01.09.2026'
-- @param OLD_ORDER_ID = '12-с'
-- @param OLD_UNIT_ID = 100
-- @param OLD_STUDENT_ID = 1255
-- @param OLD_TYPE_ = 1
-- @param OLD_ORDER_YEAR = 2023
UPDATE MOVEMENT SET INFO = :INFO WHERE ORDER_ID = :OLD_ORDER_ID AND UNIT_ID = :OLD_UNIT_ID AND STUDENT_ID = :OLD_STUDENT_ID AND TYPE_ = :OLD_TYPE_ AND ORDER_YEAR = :OLD_ORDER_YEAR
-- @end

-- @query frmOrder.fdsMovement.delete
-- @param OLD_ORDER_ID = '12-с'
-- @param OLD_UNIT_ID = 100
-- @param OLD_STUDENT_ID = 1255
-- @param OLD_TYPE_ = 1
-- @param OLD_ORDER_YEAR = 2023
DELETE FROM MOVEMENT WHERE ORDER_ID = :OLD_ORDER_ID AND UNIT_ID = :OLD_UNIT_ID AND STUDENT_ID = :OLD_STUDENT_ID AND TYPE_ = :OLD_TYPE_ AND ORDER_YEAR = :OLD_ORDER_YEAR
-- @end

-- @query frmOrder.FIO.lookup
-- @columns ID, FIO
-- @minrows 600
SELECT id,
    f||' '||i||' '||o FIO
FROM
    student
order by f,i,o
-- @end

-- @query frmOrder.MovStr.lookup
-- @columns ID, NAME
-- @minrows 5
SELECT
    ID,
    NAME
FROM
    DIC$MOVEMENT 
-- @end

-- @query dOrder.pFIBDataSet1.select
-- @columns UNIT_ID, ACRONYM, ID, YEAR_, DATE_, TITLE
-- @minrows 1
SELECT
    UNIT_id,
    unit.acronym,
    order_.ID,
    YEAR_,
    DATE_,
    TITLE
FROM
    ORDER_ 
join unit on (unit.id=unit_id)
    order by unit_id, year_ desc, id desc
-- @end

-- ===== Tuition payments ===================================================================================

-- @query frmDept.dsGroup.select
-- @columns CODE
-- @minrows 30
SELECT
    CODE
FROM
    STUDENT_GROUP 
where (st_count>0)
order by 1
-- @end

-- @query frmDept.fdsDepts.select
-- @param CONTROL_DATE = DATE '2026-12-12'
-- @columns ID, GROUP_CODE, GROUP_CODE2, F, GIRL_F, PAYINFO, I, DROP_CANDIDAT, O, BIRTHDAY, OK$IN_01, PAYCHECK, INFOCHECK, BUGET, BALANS, STATE
-- @minrows 600
SELECT
    ID,
    GROUP_CODE,GROUP_CODE2,
    F, girl_f, payinfo, 
    I, DROP_CANDIDAT,
    O, birthday, ok$in_01, paycheck, infocheck, buget,
    (select balans from pays2(ID,:control_date)) balans,
    (select state from pays2(ID,:control_date)) state
FROM
    STUDENT 
order by f,i,o
-- @end

-- @query frmDept.fdsDepts.select.conditions
-- @param CONTROL_DATE = DATE '2026-12-12'
-- @param CODE = 'ИВТ-231'
-- @columns ID, F, I, O, BALANS, STATE
-- @minrows 10
SELECT
    ID,
    GROUP_CODE,GROUP_CODE2,
    F, girl_f, payinfo, 
    I, DROP_CANDIDAT,
    O, birthday, ok$in_01, paycheck, infocheck, buget,
    (select balans from pays2(ID,:control_date)) balans,
    (select state from pays2(ID,:control_date)) state
FROM
    STUDENT 
where (group_code=:code or group_code2=:code) and (INFOCHECK=1)
order by f,i,o
-- @end

-- @query frmDept.fdsDepts.refresh
-- @param CONTROL_DATE = DATE '2026-12-12'
-- @param OLD_ID = 1255
-- @columns ID, BALANS, STATE
-- @minrows 1
SELECT
    ID,
    GROUP_CODE,GROUP_CODE2,
    F, girl_f, payinfo, 
    I, DROP_CANDIDAT,
    O, birthday, ok$in_01, paycheck, infocheck, buget,
    (select balans from pays2(ID,:control_date)) balans,
    (select state from pays2(ID,:control_date)) state
FROM
    STUDENT 
where (STUDENT.ID = :OLD_ID)
order by f,i,o
-- @end

-- @query frmDept.fdsDepts.insert
-- @param ID = 999002
-- @param GROUP_CODE = 'ЭК-241'
-- @param GROUP_CODE2 = NULL
-- @param F = 'Орлова'
-- @param GIRL_F = NULL
-- @param PAYINFO = 'рассрочка'
-- @param I = 'Анна'
-- @param DROP_CANDIDAT = 0
-- @param O = 'Игоревна'
-- @param BIRTHDAY = DATE '2006-02-02'
-- @param OK$IN_01 = 2
-- @param PAYCHECK = 0
-- @param INFOCHECK = 1
-- @param BUGET = 0
INSERT INTO STUDENT(ID, GROUP_CODE, GROUP_CODE2, F, GIRL_F, PAYINFO, I, DROP_CANDIDAT, O, BIRTHDAY, OK$IN_01, PAYCHECK, INFOCHECK, BUGET)
VALUES (:ID, :GROUP_CODE, :GROUP_CODE2, :F, :GIRL_F, :PAYINFO, :I, :DROP_CANDIDAT, :O, :BIRTHDAY, :OK$IN_01, :PAYCHECK, :INFOCHECK, :BUGET)
-- @end

-- @query frmDept.fdsDepts.update
-- @param PAYINFO = 'рассрочка'
-- @param PAYCHECK = 1
-- @param OLD_ID = 1255
UPDATE STUDENT SET PAYINFO = :PAYINFO, PAYCHECK = :PAYCHECK WHERE ID = :OLD_ID
-- @end

-- @query frmDept.dsPays.select
-- @param MAS_ID = 1255
-- @columns STUDENT_ID, PAY_DATE, AMOUNT, DOC, OPERATOR, HANDED, INSERT_STAMP, COMPUTER, TO_DATE, KIND_ID
-- @minrows 1
select * from pay
where student_id=:MAS_ID
order by pay_date

-- @end

-- @query frmDept.dsPays.insert
-- @param STUDENT_ID = 1255
-- @param PAY_DATE = TIMESTAMP '2026-12-12 00:00:00'
-- @param AMOUNT = 15000.5
-- @param DOC = 'Оплата наличными'
-- @param OPERATOR = NULL
-- @param HANDED = 0
-- @param INSERT_STAMP = NULL
-- @param COMPUTER = 'KASSA-02'
-- @param TO_DATE = NULL
-- @param KIND_ID = 1
INSERT INTO PAY(STUDENT_ID, PAY_DATE, AMOUNT, DOC, OPERATOR, HANDED, INSERT_STAMP, COMPUTER, TO_DATE, KIND_ID)
VALUES (:STUDENT_ID, :PAY_DATE, :AMOUNT, :DOC, :OPERATOR, :HANDED, :INSERT_STAMP, :COMPUTER, :TO_DATE, :KIND_ID)
-- @end

-- @query frmDept.dsPays.update
-- @param HANDED = 1
-- @param OLD_STUDENT_ID = 1255
-- @param OLD_PAY_DATE = TIMESTAMP '2026-09-05 10:00:00'
UPDATE PAY SET HANDED = :HANDED WHERE STUDENT_ID = :OLD_STUDENT_ID AND PAY_DATE = :OLD_PAY_DATE
-- @end

-- @query frmDept.dsPays.delete
-- @param OLD_STUDENT_ID = 1255
-- @param OLD_PAY_DATE = TIMESTAMP '2026-09-05 10:00:00'
DELETE FROM PAY WHERE STUDENT_ID = :OLD_STUDENT_ID AND PAY_DATE = :OLD_PAY_DATE
-- @end

-- @query frmDept.KindName.lookup
-- @columns ID, NAME
-- @minrows 2
select * from paykind
-- @end

-- @query frmDept.fdsMovement.select
-- @param ID = 1255
-- @columns ORDER_ID, UNIT_ID, ORDER_YEAR, STUDENT_ID, TYPE_, INFO, DATE_
-- @minrows 1
SELECT
    MOVEMENT.*, o.date_
FROM
    MOVEMENT 
    join order_ o on o.id=MOVEMENT.order_id 
and o.unit_id=MOVEMENT.unit_id 
and o.year_=MOVEMENT.order_year
where STUDENT_ID=:id 
order by o.date_
-- @end

-- @query frmDept.FakName.lookup
-- @columns ID, ACRONYM
-- @minrows 1
SELECT
    ID,
    ACRONYM
FROM
    UNIT 
where ACRONYM is not null
-- @end

-- ===== Payment documents ==================================================================================

-- @query frmDept.fqPayCalc.select
-- @param ST_ID = 1255
-- @columns PAY
-- @minrows 1
SELECT sfp.pay from
student
join student_group sg on (sg.code=group_code)
join start_year sy on (sy.year_no=sg.start_year and sy.duration=sg.duration)
join spec_form_pay sfp on (sfp.spec=sg.spec and sfp.form=sg.form
and sfp.duration=sg.duration and sfp.city=sg.city and sfp.shool_year=sy.school_year)
where id=:st_id
-- @end

-- @query frmDept.GetCY.select
-- @columns CY
-- @minrows 1
SELECT ACADEMIC_YEAR() cy from rdb$database
-- @end

-- @query frmPlato.qFindStudent.select
-- @param FIO = 'ИВАНОВ ИВАН ИВАНОВИЧ'
-- @param ID = 1255
-- @columns ID, F, I, O
-- @minrows 1
select id, f, i,o from student where upper(f||' '||i||' '||coalesce(o,o,''))=:fio or id=:id
-- @end

-- @query frmPlato.qPay.execute
-- @param STUDENT_ID = 1255
-- @param PAY_DATE = TIMESTAMP '2026-12-05 10:15:30'
-- @param AMOUNT = 1500
-- @param DOC = '05-12-2026;10-15-30;;;;1255;ИВАНОВ ИВАН;1500,00'
update or insert into pay(STUDENT_ID, pay_date, amount, doc)
values (:STUDENT_ID, :pay_date, :amount, :doc)
-- @end

-- ===== Dormitory ===========================================================================================

-- @query frmFlat.fdsFlat.select
-- @param Y = 2026
-- @param M = 10
-- @columns ID, LS, ADDRESS, S, DAYS
-- @minrows 20
SELECT
    flat.*, s,
    (select sum(DAYS) from flat_days(flat.id,:y,:m)) days
FROM
    FLAT
left join sum_bill(:y,:m,flat.ls) on 1=1
    order by id

-- @end

-- @query frmFlat.fdsFlat.refresh
-- @param Y = 2026
-- @param M = 10
-- @param OLD_ID = 101
-- @columns ID, LS, ADDRESS, S, DAYS
-- @minrows 1
SELECT
    flat.*, s,
    (select sum(DAYS) from flat_days(flat.id,:y,:m)) days
FROM
    FLAT
left join sum_bill(:y,:m,flat.ls) on 1=1
where (FLAT.ID = :OLD_ID)
    order by id
-- @end

-- @query frmFlat.fdsFlat.insert
-- @param ID = 901
-- @param LS = 7400901
-- @param ADDRESS = 'г. Калмора, ул. Студенческая, д. 7, комн. 1'
INSERT INTO FLAT(ID, LS, ADDRESS) VALUES (:ID, :LS, :ADDRESS)
-- @end

-- @query frmFlat.fdsFlat.update
-- @param ADDRESS = 'г. Калмора, ул. Студенческая, д. 5, комн. 101а'
-- @param OLD_ID = 101
UPDATE FLAT SET ADDRESS = :ADDRESS WHERE ID = :OLD_ID
-- @end

-- @query frmFlat.fdsFlat.delete
-- @param OLD_ID = 901
DELETE FROM FLAT WHERE ID = :OLD_ID
-- @end

-- @query frmFlat.fdsFlatTenant.select
-- @param Y = 2026
-- @param M = 10
-- @param MAS_ID = 101
-- @columns FLAT_ID, STUDENT_ID, ENTER, MOVE, COST, DAYS
-- @minrows 1
SELECT
    FLAT_ID,
    TENANT.STUDENT_ID,
    TENANT.ENTER,
    TENANT.MOVE,
    TENANT.COST, fd.days
FROM
    TENANT
left join flat_days(tenant.flat_id,:y,:m) fd on  fd.student_id=tenant.student_id
    where TENANT.flat_id=:MAS_ID
    and fd.days>0

-- @end

-- @query frmFlat.fdsFlatTenant.insert
-- @param FLAT_ID = 101
-- @param STUDENT_ID = 1255
-- @param ENTER = DATE '2026-12-01'
-- @param MOVE = NULL
-- @param COST = 1000
INSERT INTO TENANT(FLAT_ID, STUDENT_ID, ENTER, MOVE, COST) VALUES (:FLAT_ID, :STUDENT_ID, :ENTER, :MOVE, :COST)
-- @end

-- @query frmFlat.fdsFlatTenant.update
-- @param MOVE = DATE '2026-12-31'
-- @param OLD_FLAT_ID = 101
-- @param OLD_STUDENT_ID = 1255
-- @param OLD_ENTER = DATE '2025-08-28'
UPDATE TENANT SET MOVE = :MOVE WHERE FLAT_ID = :OLD_FLAT_ID AND STUDENT_ID = :OLD_STUDENT_ID AND ENTER = :OLD_ENTER
-- @end

-- @query frmFlat.fdsFlatTenant.delete
-- @param OLD_FLAT_ID = 101
-- @param OLD_STUDENT_ID = 1255
-- @param OLD_ENTER = DATE '2025-08-28'
DELETE FROM TENANT WHERE FLAT_ID = :OLD_FLAT_ID AND STUDENT_ID = :OLD_STUDENT_ID AND ENTER = :OLD_ENTER
-- @end

-- @query frmFlat.fdsStudentList.select
-- @columns ID, CONCATENATION
-- @minrows 600
select id, F||' '||substring(I from 1 for 1)||'.'||substring(O from 1 for 1)||'.' from student
order by F||I||O
-- @end

-- @query frmFlat.fdsBill.select
-- @columns CODE, Y, M, LS, S, ST
-- @minrows 100
SELECT
    CODE,
    Y,
    M,
    LS,
    S,
    ST
FROM
    FLAT_BILL
    order by y desc, m desc
-- @end

-- @query frmFlat.fdsFlatBill.select
-- @param MAS_LS = 7400101
-- @columns CODE, Y, M, LS, S, ST
-- @minrows 10
SELECT
    CODE,
    Y,
    M,
    LS,
    S,
    ST
FROM
    FLAT_BILL
    where ls=:MAS_LS
    order by y desc, m desc
-- @end

-- @query frmFlat.fdsBill.insert
-- @param CODE = 'нет кода'
-- @param Y = 2026
-- @param M = 12
-- @param LS = 7400101
-- @param S = NULL
-- @param ST = NULL
INSERT INTO FLAT_BILL(CODE, Y, M, LS, S, ST) VALUES (:CODE, :Y, :M, :LS, :S, :ST)
-- @end

-- @query frmFlat.fdsBill.update
-- @param S = 1234.56
-- @param ST = 1
-- @param OLD_CODE = 'x'
UPDATE FLAT_BILL SET S = :S, ST = :ST WHERE CODE = :OLD_CODE
-- @end

-- @query frmFlat.fdsBill.delete
-- @param OLD_CODE = 'x'
DELETE FROM FLAT_BILL WHERE CODE = :OLD_CODE
-- @end

-- @query frmFlat.AgencyName.lookup
-- @columns ID, NAME
-- @minrows 3
SELECT
    ID,
    NAME
FROM
    DIC$SERVICE 
-- @end

-- @query frmFlat.fdsTenant.select
-- @param Y = 2026
-- @param M = 10
-- @columns Y_, M_, DAYS, FLAT_ID, STUDENT_ID, ENTER, MOVE, COST, S, SUM
-- @minrows 20
SELECT
    fd.y_, fd.m_, fd.days,
    FLAT_ID,
    TENANT.STUDENT_ID,
    TENANT.ENTER,
    TENANT.MOVE,
    TENANT.COST, s,
    (select sum(s2.days) from flat_days(tenant.flat_id,:y,:m) s2)
FROM
    TENANT
join flat on flat.id=tenant.flat_id
left join sum_bill(:y,:m, flat.ls) s on 1=1
left join flat_days(tenant.flat_id,:y,:m) fd on fd.student_id=tenant.student_id
order by 1 desc, 2 desc

-- @end

-- @query frmFlat.fdsTenant.select.conditions
-- @param Y = 2026
-- @param M = 10
-- @columns Y_, M_, DAYS, FLAT_ID, STUDENT_ID, S, SUM
-- @minrows 20
SELECT
    fd.y_, fd.m_, fd.days,
    FLAT_ID,
    TENANT.STUDENT_ID,
    TENANT.ENTER,
    TENANT.MOVE,
    TENANT.COST, s,
    (select sum(s2.days) from flat_days(tenant.flat_id,:y,:m) s2)
FROM
    TENANT
join flat on flat.id=tenant.flat_id
left join sum_bill(:y,:m, flat.ls) s on 1=1
left join flat_days(tenant.flat_id,:y,:m) fd on fd.student_id=tenant.student_id
where ( TENANT.MOVE is null)
order by 1 desc, 2 desc
-- @end

-- @query frmFlat.ВыставитьСчет.execute
insert into pay (STUDENT_ID, PAY_DATE, AMOUNT, DOC, kind_id)  values (1255, dateadd(month, 1, cast('01.'||11||'.'||2026 as date)), -3250.00, 'За проживание 11.2026',2)
-- @end

-- ===== Marks sheets ==========================================================================================

-- @query frmContingent.fdsSheet.select
-- @columns ID, YEAR_, DIS_CODE, LESSON_FORM, AUDIENCE, S, PERSON_ID, DATE_, NAME, PREP, CODE
-- @minrows 1
select sheet.*,
lf.name, d.name, f||' '||substr(i,1,1)||'.'||substr(o,1,1)||'.'  prep, sheet.person_id
 ,d.code
  from sheet
join dic$lesson_form lf on lf.id=sheet.lesson_form
join discipline d on d.code=sheet.dis_code
join person_name p on p.id=sheet.person_id
order by sheet.year_ desc, sheet.s desc, sheet.lesson_form desc
-- @end

-- @query frmContingent.fdsSheet.select.conditions
-- @param CODE = 'ИВТ-231'
-- @columns ID, YEAR_, NAME, PREP, CODE
-- @minrows 1
select sheet.*,
lf.name, d.name, f||' '||substr(i,1,1)||'.'||substr(o,1,1)||'.'  prep, sheet.person_id
 ,d.code
  from sheet
join dic$lesson_form lf on lf.id=sheet.lesson_form
join discipline d on d.code=sheet.dis_code
join person_name p on p.id=sheet.person_id
where (year_=ACADEMIC_YEAR()) and (audience = :code or audience starting with :code||'/'
or audience starting with :code||'*' or (sheet.audience like :code||' №%'))
order by sheet.year_ desc, sheet.s desc, sheet.lesson_form desc
-- @end

-- @query frmContingent.fdsSheet.select.faculty
-- @param FAK = 100
-- @columns ID
select sheet.*,
lf.name, d.name, f||' '||substr(i,1,1)||'.'||substr(o,1,1)||'.'  prep, sheet.person_id
 ,d.code
  from sheet
join dic$lesson_form lf on lf.id=sheet.lesson_form
join discipline d on d.code=sheet.dis_code
join person_name p on p.id=sheet.person_id
where (unit.id=:fak)
order by sheet.year_ desc, sheet.s desc, sheet.lesson_form desc
-- @fault the condition "$Факультет" names UNIT, which the sheets query does not join
-- @end

-- @query frmContingent.fdsSheet.refresh
-- @param OLD_ID = 1
-- @columns ID, NAME, PREP, CODE
-- @minrows 1
select sheet.*,
lf.name, d.name, f||' '||substr(i,1,1)||'.'||substr(o,1,1)||'.'  prep, sheet.person_id
 ,d.code
  from sheet
join dic$lesson_form lf on lf.id=sheet.lesson_form
join discipline d on d.code=sheet.dis_code
join person_name p on p.id=sheet.person_id
where (SHEET.ID = :OLD_ID)
order by sheet.year_ desc, sheet.s desc, sheet.lesson_form desc
-- @end

-- @query frmContingent.fdsSheet.update
-- @param YEAR_ = 2024
-- @param DIS_CODE = NULL
-- @param LESSON_FORM = -1
-- @param AUDIENCE = 'ИВТ-231'
-- @param S = 3
-- @param PERSON_ID = NULL
-- @param DATE_ = DATE '2026-12-12'
-- @param OLD_ID = 1
UPDATE SHEET SET YEAR_ = :YEAR_, DIS_CODE = coalesce(:DIS_CODE, DIS_CODE), LESSON_FORM = :LESSON_FORM, AUDIENCE = :AUDIENCE, S = :S, PERSON_ID = coalesce(:PERSON_ID, PERSON_ID), DATE_ = :DATE_ WHERE ID = :OLD_ID
-- @end

-- @query frmContingent.fdsSheet.audience
-- @columns AUDIENCE
-- @minrows 1
select audience from sheet where id=1
-- @end

-- @query frmContingent.fdsSM.select
-- @param MAS_ID = 1
-- @columns FIO, SHEET_ID, STUDENT_ID, MARK, DATE_, METODIST, STAMP, SUBJECT, PERSON_ID, RID
-- @minrows 1
select  f||' '||substr(i,1,1)||'.'||substr(o,1,1)||'.'  fio, sm.* from sm
join student s on s.id=sm.student_id
where sm.sheet_id=:MAS_ID
order by 1
-- @end

-- @query frmContingent.fdsSM.refresh
-- @param MAS_ID = 1
-- @param OLD_SHEET_ID = 1
-- @param OLD_STUDENT_ID = 1001
-- @columns FIO, SHEET_ID, STUDENT_ID, MARK
-- @minrows 1
select  f||' '||substr(i,1,1)||'.'||substr(o,1,1)||'.'  fio, sm.* from sm
join student s on s.id=sm.student_id
where sm.sheet_id=:MAS_ID
and (SM.SHEET_ID = :OLD_SHEET_ID) and (SM.STUDENT_ID = :OLD_STUDENT_ID)
order by 1
-- @end

-- @query frmContingent.fdsSM.update
-- @param MARK = 5
-- @param DATE_ = DATE '2026-12-12'
-- @param METODIST = NULL
-- @param STAMP = NULL
-- @param SUBJECT = 'Реляционная алгебра'
-- @param PERSON_ID = NULL
-- @param RID = 12345
-- @param OLD_SHEET_ID = 1
-- @param OLD_STUDENT_ID = 1001
UPDATE SM SET MARK = :MARK, DATE_ = :DATE_, METODIST = :METODIST, STAMP = :STAMP, SUBJECT = :SUBJECT, PERSON_ID = :PERSON_ID, RID = :RID
WHERE SHEET_ID = :OLD_SHEET_ID AND STUDENT_ID = :OLD_STUDENT_ID
-- @end

-- @query frmContingent.fdsMark.select
-- @columns ID, NAME
-- @minrows 6
select * from dic$mark
order by id||'!'
-- @end

-- @query frmContingent.fdsPrep.select
-- @columns ID, FIO
-- @minrows 1
select p.id, f||' '||substr(i,1,1)||'.'||substr(o,1,1)||'.' fio  from person_name p
where p.staff = 1
order by 2
-- @end

-- @query frmContingent.fdsStudentSM.select
-- @param ID = 1001
-- @columns KURS, S, LESSON, DIS_NAME, DATE_, PERSON_ID, SHEET_ID, STUDENT_ID, MARK
-- @minrows 1
select (SHEET.S + 1) / 2 KURS, SHEET.S, DIC$LESSON_FORM.NAME LESSON, DISCIPLINE.NAME DIS_NAME, SM.DATE_,
sm.person_id, sm.sheet_id, sm.student_id,sm.mark

from SM
join STUDENT on (SM.STUDENT_ID = STUDENT.ID)
join SHEET on (SM.SHEET_ID = SHEET.ID)
join DISCIPLINE on (SHEET.DIS_CODE = DISCIPLINE.CODE)
join PERSON_NAME PERSON on (SM.PERSON_ID = PERSON.ID)
join DIC$LESSON_FORM on (SHEET.LESSON_FORM = DIC$LESSON_FORM.ID)
where STUDENT.ID = :ID
order by KURS desc, S desc, DIC$LESSON_FORM.ID, DIS_NAME   
-- @end

-- @query frmContingent.fdsStudentSM.select.conditions
-- @param ID = 1001
-- @columns KURS, S, LESSON, DIS_NAME, MARK
select (SHEET.S + 1) / 2 KURS, SHEET.S, DIC$LESSON_FORM.NAME LESSON, DISCIPLINE.NAME DIS_NAME, SM.DATE_,
sm.person_id, sm.sheet_id, sm.student_id,sm.mark

from SM
join STUDENT on (SM.STUDENT_ID = STUDENT.ID)
join SHEET on (SM.SHEET_ID = SHEET.ID)
join DISCIPLINE on (SHEET.DIS_CODE = DISCIPLINE.CODE)
join PERSON_NAME PERSON on (SM.PERSON_ID = PERSON.ID)
join DIC$LESSON_FORM on (SHEET.LESSON_FORM = DIC$LESSON_FORM.ID)
where STUDENT.ID = :ID
and (mark is null) and (sheet.year_=ACADEMIC_YEAR())
order by KURS desc, S desc, DIC$LESSON_FORM.ID, DIS_NAME   
-- @end

-- @query frmContingent.fdsStudentSM.update
-- @param DATE_ = DATE '2026-12-12'
-- @param PERSON_ID = NULL
-- @param SHEET_ID = 1
-- @param STUDENT_ID = 1001
-- @param MARK = 4
-- @param OLD_SHEET_ID = 1
-- @param OLD_STUDENT_ID = 1001
UPDATE SM SET DATE_ = :DATE_, PERSON_ID = :PERSON_ID, SHEET_ID = :SHEET_ID, STUDENT_ID = :STUDENT_ID, MARK = :MARK
WHERE SHEET_ID = :OLD_SHEET_ID AND STUDENT_ID = :OLD_STUDENT_ID
-- @end

-- ===== Database procedures ====================================================================================

-- @query db.PAYS2.select
-- @param STUDENT_ID = 1255
-- @param D = DATE '2026-12-12'
-- @columns BALANS, STATE
-- @minrows 1
select * from pays2(:student_id, :d)
-- @end

-- @query db.FLAT_DAYS.select
-- @columns STUDENT_ID, DAYS, Y_, M_
-- @minrows 1
select * from flat_days(101, 2026, 10)
-- @end

-- @query db.SUM_BILL.select
-- @columns S
-- @minrows 1
select * from sum_bill(2026, 10, 7400101)
-- @end

-- @query db.DATE_RU.select
-- @columns RU
-- @minrows 1
select * from date_ru(date '2021-09-05')
-- @end

-- ===== Chat ===================================================================================================

-- @query frmChat.fdsChat.select
-- @columns ID, STAMP, SENDER, MSG, SOURCER
select * from chat_inbox
where 1=1
order by stamp desc
-- @end

-- @query frmChat.fdsChat.select.conditions
-- @columns STAMP, SENDER, MSG, SOURCER
select * from chat_inbox
where 1=1
and (stamp>=current_date) and (sourcer in (current_user, current_role) or sourcer is null
or sender=current_user
)
order by stamp desc
-- @end

-- @query frmChat.fdsConnectedUser.select
-- @columns USER_NAME
-- @minrows 2
select user_name from userlist
-- @end

-- @query frmChat.Edit1.insert.all
insert into chat(msg) values ('Всем добрый день')
-- @end

-- @query frmChat.Edit1.insert.addressee
insert into chat(msg, sourcer) values ('Зайдите в деканат','KASSA')
-- @end

-- ===== Plug-ins =================================================================================================

-- @query kwPluginManager1.LoadPlugins.select
-- @columns NAME
select name from interface
-- @end
