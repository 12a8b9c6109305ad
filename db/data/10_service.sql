/* Reference data of the students/service share: national classifiers (ОКИН), dictionaries,
   kinds of paid services, field labels, report catalogue folders and the role grants of
   the offices' roles.

   Lesson forms (DIC$LESSON_FORM): classes with hours 1 lectures, 2 labs, 3 practice,
   4 seminars, 5 КСР, 0 СРС; assessment (negative): -1 exam, -2 graded credit,
   -3 term paper, -4 term project, -5 test paper, -6 study practice, -7 work practice,
   -8 pass/fail credit (marks -1 passed / 0 failed), -100 state exam,
   -200 graduation thesis. */

/* ---- ОКИН (facets used by the program) ----------------------------------------------- */

/* 01 Пол */
insert into OK$IN (FASET, VAL, NAME) values (1, 1, 'Мужской');
insert into OK$IN (FASET, VAL, NAME) values (1, 2, 'Женский');

/* 02 Гражданство */
insert into OK$IN (FASET, VAL, NAME) values (2, 1, 'Гражданин Российской Федерации');
insert into OK$IN (FASET, VAL, NAME) values (2, 2, 'Гражданин Российской Федерации и иностранного государства (двойное гражданство)');
insert into OK$IN (FASET, VAL, NAME) values (2, 3, 'Иностранный гражданин');
insert into OK$IN (FASET, VAL, NAME) values (2, 4, 'Лицо без гражданства');

/* 04 Знание языков */
insert into OK$IN (FASET, VAL, NAME) values (4, 1, 'Английский');
insert into OK$IN (FASET, VAL, NAME) values (4, 2, 'Немецкий');
insert into OK$IN (FASET, VAL, NAME) values (4, 3, 'Французский');
insert into OK$IN (FASET, VAL, NAME) values (4, 4, 'Испанский');
insert into OK$IN (FASET, VAL, NAME) values (4, 5, 'Итальянский');
insert into OK$IN (FASET, VAL, NAME) values (4, 6, 'Китайский');
insert into OK$IN (FASET, VAL, NAME) values (4, 7, 'Японский');
insert into OK$IN (FASET, VAL, NAME) values (4, 8, 'Арабский');
insert into OK$IN (FASET, VAL, NAME) values (4, 9, 'Турецкий');
insert into OK$IN (FASET, VAL, NAME) values (4, 10, 'Корейский');
insert into OK$IN (FASET, VAL, NAME) values (4, 11, 'Польский');
insert into OK$IN (FASET, VAL, NAME) values (4, 12, 'Чешский');
insert into OK$IN (FASET, VAL, NAME) values (4, 13, 'Финский');
insert into OK$IN (FASET, VAL, NAME) values (4, 14, 'Латинский');
insert into OK$IN (FASET, VAL, NAME) values (4, 15, 'Русский');
insert into OK$IN (FASET, VAL, NAME) values (4, 16, 'Татарский');
insert into OK$IN (FASET, VAL, NAME) values (4, 17, 'Казахский');
insert into OK$IN (FASET, VAL, NAME) values (4, 18, 'Украинский');
insert into OK$IN (FASET, VAL, NAME) values (4, 19, 'Белорусский');

/* 05 Степень знания языков */
insert into OK$IN (FASET, VAL, NAME) values (5, 1, 'Читает и переводит со словарем');
insert into OK$IN (FASET, VAL, NAME) values (5, 2, 'Читает и может объясняться');
insert into OK$IN (FASET, VAL, NAME) values (5, 3, 'Владеет свободно');

/* 10 Состояние в браке */
insert into OK$IN (FASET, VAL, NAME) values (10, 1, 'Никогда не состоял(а) в браке');
insert into OK$IN (FASET, VAL, NAME) values (10, 2, 'Состоит в зарегистрированном браке');
insert into OK$IN (FASET, VAL, NAME) values (10, 3, 'Состоит в незарегистрированном браке');
insert into OK$IN (FASET, VAL, NAME) values (10, 4, 'Вдовец (вдова)');
insert into OK$IN (FASET, VAL, NAME) values (10, 5, 'Разведен(а)');
insert into OK$IN (FASET, VAL, NAME) values (10, 6, 'Разошелся (разошлась)');

/* 11 Степень родства */
insert into OK$IN (FASET, VAL, NAME) values (11, 1, 'Муж');
insert into OK$IN (FASET, VAL, NAME) values (11, 2, 'Жена');
insert into OK$IN (FASET, VAL, NAME) values (11, 3, 'Отец');
insert into OK$IN (FASET, VAL, NAME) values (11, 4, 'Мать');
insert into OK$IN (FASET, VAL, NAME) values (11, 5, 'Сын');
insert into OK$IN (FASET, VAL, NAME) values (11, 6, 'Дочь');
insert into OK$IN (FASET, VAL, NAME) values (11, 7, 'Брат');
insert into OK$IN (FASET, VAL, NAME) values (11, 8, 'Сестра');
insert into OK$IN (FASET, VAL, NAME) values (11, 9, 'Дедушка');
insert into OK$IN (FASET, VAL, NAME) values (11, 10, 'Бабушка');
insert into OK$IN (FASET, VAL, NAME) values (11, 11, 'Внук');
insert into OK$IN (FASET, VAL, NAME) values (11, 12, 'Внучка');
insert into OK$IN (FASET, VAL, NAME) values (11, 13, 'Отчим');
insert into OK$IN (FASET, VAL, NAME) values (11, 14, 'Мачеха');
insert into OK$IN (FASET, VAL, NAME) values (11, 15, 'Опекун (попечитель)');

/* 16 Категория воинского учета */
insert into OK$IN (FASET, VAL, NAME) values (16, 0, 'Не состоит на воинском учете');
insert into OK$IN (FASET, VAL, NAME) values (16, 1, 'Призывник');
insert into OK$IN (FASET, VAL, NAME) values (16, 2, 'Запас 1-го разряда');
insert into OK$IN (FASET, VAL, NAME) values (16, 3, 'Запас 2-го разряда');
insert into OK$IN (FASET, VAL, NAME) values (16, 4, 'Запас 3-го разряда');
insert into OK$IN (FASET, VAL, NAME) values (16, 5, 'Не годен к военной службе');

/* 17 Воинское звание */
insert into OK$IN (FASET, VAL, NAME) values (17, 0, 'Не имеет');
insert into OK$IN (FASET, VAL, NAME) values (17, 1, 'Рядовой');
insert into OK$IN (FASET, VAL, NAME) values (17, 2, 'Ефрейтор');
insert into OK$IN (FASET, VAL, NAME) values (17, 3, 'Младший сержант');
insert into OK$IN (FASET, VAL, NAME) values (17, 4, 'Сержант');
insert into OK$IN (FASET, VAL, NAME) values (17, 5, 'Старший сержант');
insert into OK$IN (FASET, VAL, NAME) values (17, 6, 'Старшина');
insert into OK$IN (FASET, VAL, NAME) values (17, 7, 'Прапорщик');
insert into OK$IN (FASET, VAL, NAME) values (17, 8, 'Старший прапорщик');
insert into OK$IN (FASET, VAL, NAME) values (17, 9, 'Младший лейтенант');
insert into OK$IN (FASET, VAL, NAME) values (17, 10, 'Лейтенант');
insert into OK$IN (FASET, VAL, NAME) values (17, 11, 'Старший лейтенант');
insert into OK$IN (FASET, VAL, NAME) values (17, 12, 'Капитан');
insert into OK$IN (FASET, VAL, NAME) values (17, 13, 'Майор');
insert into OK$IN (FASET, VAL, NAME) values (17, 14, 'Подполковник');
insert into OK$IN (FASET, VAL, NAME) values (17, 15, 'Полковник');

/* 30 Образование */
insert into OK$IN (FASET, VAL, NAME) values (30, 1, 'Начальное общее образование');
insert into OK$IN (FASET, VAL, NAME) values (30, 2, 'Основное общее образование');
insert into OK$IN (FASET, VAL, NAME) values (30, 3, 'Среднее (полное) общее образование');
insert into OK$IN (FASET, VAL, NAME) values (30, 4, 'Начальное профессиональное образование');
insert into OK$IN (FASET, VAL, NAME) values (30, 5, 'Среднее профессиональное образование');
insert into OK$IN (FASET, VAL, NAME) values (30, 6, 'Неполное высшее профессиональное образование');
insert into OK$IN (FASET, VAL, NAME) values (30, 7, 'Высшее профессиональное образование');
insert into OK$IN (FASET, VAL, NAME) values (30, 8, 'Послевузовское профессиональное образование');

/* 35 Ученая степень */
insert into OK$IN (FASET, VAL, NAME) values (35, 0, 'Не имеет');
insert into OK$IN (FASET, VAL, NAME) values (35, 1, 'Кандидат наук');
insert into OK$IN (FASET, VAL, NAME) values (35, 2, 'Доктор наук');
insert into OK$IN (FASET, VAL, NAME) values (35, 3, 'Кандидат технических наук');
insert into OK$IN (FASET, VAL, NAME) values (35, 4, 'Доктор технических наук');
insert into OK$IN (FASET, VAL, NAME) values (35, 5, 'Кандидат физико-математических наук');
insert into OK$IN (FASET, VAL, NAME) values (35, 6, 'Доктор физико-математических наук');
insert into OK$IN (FASET, VAL, NAME) values (35, 7, 'Кандидат экономических наук');
insert into OK$IN (FASET, VAL, NAME) values (35, 8, 'Доктор экономических наук');
insert into OK$IN (FASET, VAL, NAME) values (35, 9, 'Кандидат педагогических наук');
insert into OK$IN (FASET, VAL, NAME) values (35, 10, 'Доктор педагогических наук');
insert into OK$IN (FASET, VAL, NAME) values (35, 11, 'Кандидат юридических наук');
insert into OK$IN (FASET, VAL, NAME) values (35, 12, 'Доктор юридических наук');
insert into OK$IN (FASET, VAL, NAME) values (35, 13, 'Кандидат филологических наук');
insert into OK$IN (FASET, VAL, NAME) values (35, 14, 'Кандидат исторических наук');

/* 36 Ученое звание */
insert into OK$IN (FASET, VAL, NAME) values (36, 0, 'Не имеет');
insert into OK$IN (FASET, VAL, NAME) values (36, 1, 'Доцент');
insert into OK$IN (FASET, VAL, NAME) values (36, 2, 'Профессор');
insert into OK$IN (FASET, VAL, NAME) values (36, 3, 'Старший научный сотрудник');
insert into OK$IN (FASET, VAL, NAME) values (36, 4, 'Член-корреспондент РАН');
insert into OK$IN (FASET, VAL, NAME) values (36, 5, 'Академик РАН');

/* ---- Dictionaries --------------------------------------------------------------------------- */

insert into DIC$FORM (ID, NAME) values ('О', 'Очная');
insert into DIC$FORM (ID, NAME) values ('З', 'Заочная');
insert into DIC$FORM (ID, NAME) values ('ОЗ', 'Очно-заочная');

insert into DIC$DURATION (CODE, NAME, ORD, YEARS) values ('_', 'Нормативный срок (4 года)', 1, 4);
insert into DIC$DURATION (CODE, NAME, ORD, YEARS) values ('У', 'Ускоренное обучение (3 года)', 2, 3);
insert into DIC$DURATION (CODE, NAME, ORD, YEARS) values ('С', 'Специалитет (5 лет)', 3, 5);
insert into DIC$DURATION (CODE, NAME, ORD, YEARS) values ('М', 'Магистратура (2 года)', 4, 2);

insert into DIC$CITY (CODE, NAME) values (' ', 'Головной вуз');
insert into DIC$CITY (CODE, NAME) values ('_', 'Без уточнения');
insert into DIC$CITY (CODE, NAME) values ('Ф', 'Филиал');
insert into DIC$CITY (CODE, NAME) values ('В', 'Вечернее время');
insert into DIC$CITY (CODE, NAME) values ('Д', 'Дистанционно');

insert into DIC$SPEC (SPEC_ID, SPEC_NAME, SHORT_NAME, OKSO, QUALIFICATION) values (230100, 'Информатика и вычислительная техника', 'ИВТ', '09.03.01', 'Бакалавр');
insert into DIC$SPEC (SPEC_ID, SPEC_NAME, SHORT_NAME, OKSO, QUALIFICATION) values (230400, 'Информационные системы и технологии', 'ИСТ', '09.03.02', 'Бакалавр');
insert into DIC$SPEC (SPEC_ID, SPEC_NAME, SHORT_NAME, OKSO, QUALIFICATION) values (230700, 'Прикладная информатика', 'ПИ', '09.03.03', 'Бакалавр');
insert into DIC$SPEC (SPEC_ID, SPEC_NAME, SHORT_NAME, OKSO, QUALIFICATION) values (80100, 'Экономика', 'ЭК', '38.03.01', 'Бакалавр');
insert into DIC$SPEC (SPEC_ID, SPEC_NAME, SHORT_NAME, OKSO, QUALIFICATION) values (80200, 'Менеджмент', 'МН', '38.03.02', 'Бакалавр');
insert into DIC$SPEC (SPEC_ID, SPEC_NAME, SHORT_NAME, OKSO, QUALIFICATION) values (30900, 'Юриспруденция', 'ЮР', '40.03.01', 'Бакалавр');
insert into DIC$SPEC (SPEC_ID, SPEC_NAME, SHORT_NAME, OKSO, QUALIFICATION) values (50100, 'Педагогическое образование', 'ПО', '44.03.01', 'Бакалавр');
insert into DIC$SPEC (SPEC_ID, SPEC_NAME, SHORT_NAME, OKSO, QUALIFICATION) values (270800, 'Строительство', 'СТР', '08.03.01', 'Бакалавр');

insert into DIC$SUBJECT (ID, NAME) values (1, 'Русский язык');
insert into DIC$SUBJECT (ID, NAME) values (2, 'Математика (профильный уровень)');
insert into DIC$SUBJECT (ID, NAME) values (3, 'Физика');
insert into DIC$SUBJECT (ID, NAME) values (4, 'Химия');
insert into DIC$SUBJECT (ID, NAME) values (5, 'Информатика и ИКТ');
insert into DIC$SUBJECT (ID, NAME) values (6, 'Биология');
insert into DIC$SUBJECT (ID, NAME) values (7, 'История');
insert into DIC$SUBJECT (ID, NAME) values (8, 'География');
insert into DIC$SUBJECT (ID, NAME) values (9, 'Иностранный язык');
insert into DIC$SUBJECT (ID, NAME) values (10, 'Обществознание');
insert into DIC$SUBJECT (ID, NAME) values (11, 'Литература');

insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('ИВТ', 1, 40);
insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('ИВТ', 2, 39);
insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('ИВТ', 5, 44);
insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('ИСТ', 1, 40);
insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('ИСТ', 2, 39);
insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('ИСТ', 5, 44);
insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('ПИ', 1, 40);
insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('ПИ', 2, 39);
insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('ПИ', 5, 44);
insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('ЭК', 1, 40);
insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('ЭК', 2, 39);
insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('ЭК', 10, 45);
insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('МН', 1, 40);
insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('МН', 2, 39);
insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('МН', 10, 45);
insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('ЮР', 1, 40);
insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('ЮР', 7, 35);
insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('ЮР', 10, 45);
insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('ПО', 1, 40);
insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('ПО', 10, 45);
insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('ПО', 7, 35);
insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('СТР', 1, 40);
insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('СТР', 2, 39);
insert into SPEC_EGE (SPEC, SUBJECT_ID, MIN_SCORE) values ('СТР', 3, 39);

insert into DIC$MOVEMENT (ID, NAME) values (1, 'Зачисление');
insert into DIC$MOVEMENT (ID, NAME) values (2, 'Перевод на следующий курс');
insert into DIC$MOVEMENT (ID, NAME) values (3, 'Перевод в другую группу');
insert into DIC$MOVEMENT (ID, NAME) values (4, 'Академический отпуск');
insert into DIC$MOVEMENT (ID, NAME) values (5, 'Восстановление');
insert into DIC$MOVEMENT (ID, NAME) values (6, 'Отчисление');
insert into DIC$MOVEMENT (ID, NAME) values (7, 'Выпуск');
insert into DIC$MOVEMENT (ID, NAME) values (8, 'Смена фамилии');
insert into DIC$MOVEMENT (ID, NAME) values (9, 'Перевод на бюджетное место');
insert into DIC$MOVEMENT (ID, NAME) values (10, 'Назначение стипендии');

insert into DIC$SERVICE (ID, NAME) values (1, 'Электроснабжение');
insert into DIC$SERVICE (ID, NAME) values (2, 'Холодное водоснабжение');
insert into DIC$SERVICE (ID, NAME) values (3, 'Горячее водоснабжение');
insert into DIC$SERVICE (ID, NAME) values (4, 'Отопление');
insert into DIC$SERVICE (ID, NAME) values (5, 'Вывоз твердых коммунальных отходов');

insert into DIC$LESSON_FORM (ID, NAME, SHORT) values (1, 'Лекции', 'лек');
insert into DIC$LESSON_FORM (ID, NAME, SHORT) values (2, 'Лабораторные работы', 'лаб');
insert into DIC$LESSON_FORM (ID, NAME, SHORT) values (3, 'Практические занятия', 'пр');
insert into DIC$LESSON_FORM (ID, NAME, SHORT) values (4, 'Семинары', 'сем');
insert into DIC$LESSON_FORM (ID, NAME, SHORT) values (5, 'Контролируемая самостоятельная работа (КСР)', 'КСР');
insert into DIC$LESSON_FORM (ID, NAME, SHORT) values (0, 'Самостоятельная работа (СРС)', 'СРС');
insert into DIC$LESSON_FORM (ID, NAME, SHORT) values (-1, 'Экзамен', 'экз');
insert into DIC$LESSON_FORM (ID, NAME, SHORT) values (-2, 'Дифференцированный зачет', 'дифз');
insert into DIC$LESSON_FORM (ID, NAME, SHORT) values (-3, 'Курсовая работа', 'КР');
insert into DIC$LESSON_FORM (ID, NAME, SHORT) values (-4, 'Курсовой проект', 'КП');
insert into DIC$LESSON_FORM (ID, NAME, SHORT) values (-5, 'Контрольная работа', 'контр');
insert into DIC$LESSON_FORM (ID, NAME, SHORT) values (-6, 'Учебная практика', 'уч.пр');
insert into DIC$LESSON_FORM (ID, NAME, SHORT) values (-7, 'Производственная практика', 'пр.пр');
insert into DIC$LESSON_FORM (ID, NAME, SHORT) values (-8, 'Зачет', 'зач');
insert into DIC$LESSON_FORM (ID, NAME, SHORT) values (-100, 'Государственный экзамен', 'ГЭ');
insert into DIC$LESSON_FORM (ID, NAME, SHORT) values (-200, 'Выпускная квалификационная работа', 'ВКР');

insert into DIC$MARK (ID, NAME) values (-1, 'зачтено');
insert into DIC$MARK (ID, NAME) values (0, 'не зачтено');
insert into DIC$MARK (ID, NAME) values (2, 'неудовлетворительно');
insert into DIC$MARK (ID, NAME) values (3, 'удовлетворительно');
insert into DIC$MARK (ID, NAME) values (4, 'хорошо');
insert into DIC$MARK (ID, NAME) values (5, 'отлично');

insert into PAYKIND (ID, NAME) values (1, 'Обучение');
insert into PAYKIND (ID, NAME) values (2, 'Проживание в общежитии');
insert into PAYKIND (ID, NAME) values (3, 'Пени');
insert into PAYKIND (ID, NAME) values (4, 'Дополнительные образовательные услуги');

/* ---- Field labels ------------------------------------------------------------------------ */

insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'ID', '№');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'F', 'Фамилия');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'I', 'Имя');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'O', 'Отчество');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'GIRL_F', 'Фамилия прежняя');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'GROUP_CODE', 'Группа');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'OK$IN_01', 'Личные данные|Пол');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'OK$IN_02', 'Личные данные|Гражданство');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'BIRTHDAY', 'Рождение|дата');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'BIRTH_PLACE', 'Рождение|место');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'OK$IN_10', 'Состояние в браке');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'OK$IN_16', 'Воинский учет|Категория');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'COMMISSARIAT', 'Воинский учет|Военный комиссариат');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'OK$IN_30', 'Образование');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'REG_ZIP', 'Адрес регистрации|индекс');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'REG_ADRESS', 'Адрес регистрации|адрес');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'REG_DATE', 'Адрес регистрации|дата');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'REEL_ZIP', 'Адрес проживания|индекс');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'REEL_ADRESS', 'Адрес проживания|адрес');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'PHONE_HOME', 'Телефоны|домашний');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'PHONE_CELL', 'Телефоны|мобильный');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'PASSPORT_NUMBER', 'Паспорт|серия, номер');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'PASSPORT_GRAND', 'Паспорт|кем выдан');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'PASSPORT_DATE', 'Паспорт|дата');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'INN', 'Номер|ИНН');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'PENS_ID', 'Номер|пенсионный');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'RECORD_BOOK', 'Номер|Зачетной книжки');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'DECLARATION_ID', 'Заявление|Номер');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'DECLARATION_DATE', 'Заявление|Дата');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'PHOTO', 'Фотография');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'PAYCHECK', 'Проверено|платежи');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'INFOCHECK', 'Проверено|данные');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'DROP_CANDIDAT', 'На отчисление');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'BUGET', 'Бюджет');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'FLUORO', 'Флюорография|дата');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'FLU_N', 'Флюорография|номер');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'FLU_PLACE', 'Флюорография|место');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'FLDAYS', 'Флюорография|дней до следующей');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'USER_NAME', 'Пользователь|Логин');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT', 'PAYINFO', 'Особые отметки');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('FAMILY', 'OK$IN_11', 'Степень родства');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('FAMILY', 'F', 'Фамилия');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('FAMILY', 'I', 'Имя');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('FAMILY', 'O', 'Отчество');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('FAMILY', 'BIRTH_YEAR', 'Год рождения');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('FAMILY', 'WORK_PLACE', 'Место работы');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('FAMILY', 'POST', 'Должность');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('FAMILY', 'PAYER', 'Плательщик');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('EDUCATION', 'VUZ_NAME', 'Учебное заведение');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('EDUCATION', 'DOC_NAME', 'Документ об образовании|Название');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('EDUCATION', 'DOC_SER', 'Документ об образовании|Серия');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('EDUCATION', 'DOC_NUMBER', 'Документ об образовании|Номер');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('EDUCATION', 'DOC_DATE', 'Документ об образовании|Дата');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('EDUCATION', 'DOC_ORIGINAL', 'Документ об образовании|Оригинал');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('EDUCATION', 'EXIT_YEAR', 'Год окончания');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('EDUCATION', 'QUALIFICATION', 'Образование|Квалификация');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('EDUCATION', 'PROFESSION', 'Образование|Специальность');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('EDUCATION', 'AFTERVUZ', 'Образование|Послевузовское');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('EDUCATION', 'L', 'Образование|уровень');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('OKIN_04', 'OK$IN_04', 'Иностранный язык');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('OKIN_04', 'OK$IN_05', 'Уровень знания');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('OKIN_04', 'ACTUAL', 'Изучается');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('EGE', 'SCORE', 'Балл');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('EGE', 'STAMP', 'Дата');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('EGE', 'INSIDE', 'Внутреннее');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PAY', 'PAY_DATE', 'Дата и время');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PAY', 'AMOUNT', 'Сумма');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PAY', 'TO_DATE', 'Счет(платеж)|Срок');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PAY', 'DOC', 'Документ');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PAY', 'HANDED', 'Документ|на руках');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PAY', 'OPERATOR', 'Оператор');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PAY', 'INSERT_STAMP', 'Добавлено');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT_GROUP', 'CODE', 'Группа');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT_GROUP', 'STREAM_CODE', 'Поток');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT_GROUP', 'SPEC', 'Специальность');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT_GROUP', 'FORM', 'Форма');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT_GROUP', 'START_YEAR', 'Год набора');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT_GROUP', 'NO', 'Номер');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('STUDENT_GROUP', 'ST_COUNT', 'Кол-во студентов');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('TENANT', 'ENTER', 'Вселился');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('TENANT', 'MOVE', 'Выселился');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('TENANT', 'COST', 'В месяц');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('SM', 'MARK', 'Оценка');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('SM', 'METODIST', 'Методист');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('SM', 'STAMP', 'Внесено');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('SM', 'SUBJECT', 'Тема');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('SM', 'RID', '№ в СДО');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('CHAT', 'STAMP', 'Дата, время');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('CHAT', 'SENDER', 'Отправитель');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('CHAT', 'MSG', 'Сообщение');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('CHAT', 'SOURCER', 'Получатель');

/* ---- Report catalogue folders ------------------------------------------------------------- */

insert into IBE$REPORTS (IBE$REPORT_ID, IBE$REPORT_PARENT_ID, IBE$REPORT_NAME) values (1, null, 'Группа');
insert into IBE$REPORTS (IBE$REPORT_ID, IBE$REPORT_PARENT_ID, IBE$REPORT_NAME) values (5, null, 'Общие отчеты');
insert into IBE$REPORTS (IBE$REPORT_ID, IBE$REPORT_PARENT_ID, IBE$REPORT_NAME) values (7, null, 'Оплата');
insert into IBE$REPORTS (IBE$REPORT_ID, IBE$REPORT_PARENT_ID, IBE$REPORT_NAME) values (13, null, 'Документы');
insert into IBE$REPORTS (IBE$REPORT_ID, IBE$REPORT_PARENT_ID, IBE$REPORT_NAME) values (14, null, 'Персональные');
insert into IBE$REPORTS (IBE$REPORT_ID, IBE$REPORT_PARENT_ID, IBE$REPORT_NAME) values (15, null, 'Штат');
insert into IBE$REPORTS (IBE$REPORT_ID, IBE$REPORT_PARENT_ID, IBE$REPORT_NAME) values (26, null, 'Студент');
insert into IBE$REPORTS (IBE$REPORT_ID, IBE$REPORT_PARENT_ID, IBE$REPORT_NAME) values (28, null, 'Учебный план');
insert into IBE$REPORTS (IBE$REPORT_ID, IBE$REPORT_PARENT_ID, IBE$REPORT_NAME) values (33, null, 'Кафедра');
insert into IBE$REPORTS (IBE$REPORT_ID, IBE$REPORT_PARENT_ID, IBE$REPORT_NAME) values (504, null, 'Касса');
insert into IBE$REPORTS (IBE$REPORT_ID, IBE$REPORT_PARENT_ID, IBE$REPORT_NAME) values (512, null, 'Книга');
insert into IBE$REPORTS (IBE$REPORT_ID, IBE$REPORT_PARENT_ID, IBE$REPORT_NAME) values (590, null, 'Акт');
insert into IBE$REPORTS (IBE$REPORT_ID, IBE$REPORT_PARENT_ID, IBE$REPORT_NAME) values (12346, null, 'Рабочая программа');
/* New catalogue rows are numbered above the fixed ids. */
alter sequence GEN_IBE$REPORTS_ID restart with 100000;

/* ---- Role grants of the offices ----------------------------------------------------------------
   ACTION_TAG: module number (1 personnel, 2 posts, 3 payments, 4 disciplines, 5 curricula,
   6 students, 8 groups, 10 orders, 11 load, 12 applicants, 13 timetable, 14 dormitory,
   15 work programmes, 17 library); ITEM_TAG: a command of that module (student and
   applicant windows: 1..10, 12 column groups, 41 certificate, 42 and 43 network accounts). */

/* TMP$GRANT_ITEMS grants a module and a comma-separated list of its commands; it is
   dropped again below. */
set term ^ ;
create procedure TMP$GRANT_ITEMS (ROLE_NAME varchar(31), ACTION_TAG integer, ITEMS varchar(200))
as
declare variable rest varchar(200);
declare variable p integer;
begin
  insert into role_interface (role_name, action_tag, item_tag) values (:role_name, :action_tag, null);
  rest = trim(items);
  while (rest <> '') do
  begin
    p = position(',' in rest);
    if (p = 0) then p = char_length(rest) + 1;
    insert into role_interface (role_name, action_tag, item_tag)
      values (:role_name, :action_tag, cast(trim(substring(:rest from 1 for :p - 1)) as integer));
    rest = trim(substring(rest from p + 1));
  end
end^
set term ; ^

execute procedure TMP$GRANT_ITEMS ('RECTOR', 1, '');
execute procedure TMP$GRANT_ITEMS ('RECTOR', 2, '');
execute procedure TMP$GRANT_ITEMS ('RECTOR', 3, '1,2,3,4');
execute procedure TMP$GRANT_ITEMS ('RECTOR', 4, '');
execute procedure TMP$GRANT_ITEMS ('RECTOR', 5, '');
execute procedure TMP$GRANT_ITEMS ('RECTOR', 6, '1,2,3,4,5,6,7,8,9,10,12,41,42,43');
execute procedure TMP$GRANT_ITEMS ('RECTOR', 8, '');
execute procedure TMP$GRANT_ITEMS ('RECTOR', 10, '');
execute procedure TMP$GRANT_ITEMS ('RECTOR', 11, '');
execute procedure TMP$GRANT_ITEMS ('RECTOR', 12, '1,2,3,4,5,6,7,8,9,10,12,41,42,43');
execute procedure TMP$GRANT_ITEMS ('RECTOR', 13, '');
execute procedure TMP$GRANT_ITEMS ('RECTOR', 14, '');
execute procedure TMP$GRANT_ITEMS ('RECTOR', 15, '');
execute procedure TMP$GRANT_ITEMS ('RECTOR', 17, '');
execute procedure TMP$GRANT_ITEMS ('SECRETARY', 3, '1,2,3,4');
execute procedure TMP$GRANT_ITEMS ('SECRETARY', 6, '1,2,3,4,5,6,7,8,9,10,12,41,42,43');
execute procedure TMP$GRANT_ITEMS ('SECRETARY', 8, '');
execute procedure TMP$GRANT_ITEMS ('SECRETARY', 10, '');
execute procedure TMP$GRANT_ITEMS ('SECRETARY', 12, '1,2,3,4,5,6,7,8,9,10,12,41,42,43');
execute procedure TMP$GRANT_ITEMS ('OK_STUDENT', 6, '1,2,3,4,5,6,7,8,9,41');
execute procedure TMP$GRANT_ITEMS ('OK_STUDENT', 10, '');
execute procedure TMP$GRANT_ITEMS ('OK_STUDENT', 12, '1,2,3,4,5,6,7,8,9,41');
execute procedure TMP$GRANT_ITEMS ('KASSA', 3, '1,2,3,4');
execute procedure TMP$GRANT_ITEMS ('KASSA', 6, '1,10');
execute procedure TMP$GRANT_ITEMS ('KASSA', 14, '');
execute procedure TMP$GRANT_ITEMS ('MEDIC', 1, '');
execute procedure TMP$GRANT_ITEMS ('MEDIC', 6, '1,9');
execute procedure TMP$GRANT_ITEMS ('KAFEDRA', 4, '');
execute procedure TMP$GRANT_ITEMS ('KAFEDRA', 5, '');
execute procedure TMP$GRANT_ITEMS ('KAFEDRA', 6, '1');
execute procedure TMP$GRANT_ITEMS ('KAFEDRA', 11, '');
execute procedure TMP$GRANT_ITEMS ('KAFEDRA', 15, '');
execute procedure TMP$GRANT_ITEMS ('PREP', 4, '');
execute procedure TMP$GRANT_ITEMS ('PREP', 6, '1');
execute procedure TMP$GRANT_ITEMS ('PREP', 11, '');
execute procedure TMP$GRANT_ITEMS ('PREP', 15, '');
execute procedure TMP$GRANT_ITEMS ('KADRY', 1, '');
execute procedure TMP$GRANT_ITEMS ('KADRY', 2, '');
execute procedure TMP$GRANT_ITEMS ('UMU', 4, '');
execute procedure TMP$GRANT_ITEMS ('UMU', 5, '');
execute procedure TMP$GRANT_ITEMS ('UMU', 11, '');
execute procedure TMP$GRANT_ITEMS ('UMU', 15, '');
execute procedure TMP$GRANT_ITEMS ('BIBLIO', 17, '');
execute procedure TMP$GRANT_ITEMS ('PRIEM', 8, '');
execute procedure TMP$GRANT_ITEMS ('PRIEM', 12, '1,2,3,4,5,6,7,8,9,10,12,41,42,43');

drop procedure TMP$GRANT_ITEMS;

/* ---- The current academic year ----------------------------------------------------------------
   A new database starts in the academic year of the day it is created (one that begins on
   1 September); the institution advances C_Y when a new academic year begins. */
set term ^ ;
execute block as
declare variable y integer;
begin
  y = extract(year from current_date) - iif(extract(month from current_date) < 9, 1, 0);
  y = gen_id(C_Y, y - gen_id(C_Y, 0));
end^
set term ; ^
