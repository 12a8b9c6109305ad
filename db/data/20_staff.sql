/* Reference data of the staff side: dictionaries of posts, kinds of employment and
   orders, branches of science, post-graduate education, cycles and components of
   disciplines, equipment classes, kinds of other work, the library's stamps, kinds of
   editions and acts, sections of book lists, and the field labels of the staff tables. */

/* Branches of science of academic degrees (PERSON.SPHERE). */
insert into DIC$SPHERE (SHORT, NAME) values ('физ.-мат.', 'Физико-математические науки');
insert into DIC$SPHERE (SHORT, NAME) values ('хим.', 'Химические науки');
insert into DIC$SPHERE (SHORT, NAME) values ('биол.', 'Биологические науки');
insert into DIC$SPHERE (SHORT, NAME) values ('техн.', 'Технические науки');
insert into DIC$SPHERE (SHORT, NAME) values ('ист.', 'Исторические науки');
insert into DIC$SPHERE (SHORT, NAME) values ('экон.', 'Экономические науки');
insert into DIC$SPHERE (SHORT, NAME) values ('филос.', 'Философские науки');
insert into DIC$SPHERE (SHORT, NAME) values ('филол.', 'Филологические науки');
insert into DIC$SPHERE (SHORT, NAME) values ('юрид.', 'Юридические науки');
insert into DIC$SPHERE (SHORT, NAME) values ('пед.', 'Педагогические науки');
insert into DIC$SPHERE (SHORT, NAME) values ('психол.', 'Психологические науки');
insert into DIC$SPHERE (SHORT, NAME) values ('социол.', 'Социологические науки');
insert into DIC$SPHERE (SHORT, NAME) values ('полит.', 'Политические науки');
insert into DIC$SPHERE (SHORT, NAME) values ('культ.', 'Культурология');

/* Posts: teaching posts carry BASE_RATE, the yearly teaching hours of a full rate. */
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (1, 'Ассистент', 28000, 900);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (2, 'Преподаватель', 30000, 900);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (3, 'Старший преподаватель', 34000, 850);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (4, 'Доцент', 42000, 800);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (5, 'Профессор', 52000, 750);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (6, 'Заведующий кафедрой', 58000, 700);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (7, 'Декан факультета', 62000, 400);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (20, 'Ректор', 120000, null);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (21, 'Проректор', 95000, null);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (22, 'Главный бухгалтер', 70000, null);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (23, 'Бухгалтер', 38000, null);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (24, 'Кассир', 30000, null);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (25, 'Начальник отдела кадров', 55000, null);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (26, 'Специалист по кадрам', 36000, null);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (27, 'Методист', 32000, null);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (28, 'Специалист по учебно-методической работе', 33000, null);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (29, 'Секретарь', 28000, null);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (30, 'Заведующий библиотекой', 45000, null);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (31, 'Библиотекарь', 29000, null);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (32, 'Инженер', 36000, null);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (33, 'Программист', 45000, null);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (34, 'Лаборант', 26000, null);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (35, 'Врач', 48000, null);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (36, 'Медицинская сестра', 32000, null);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (37, 'Заведующий общежитием', 38000, null);
insert into DIC$POST (ID, NAME, WAGE, BASE_RATE) values (38, 'Юрисконсульт', 44000, null);

/* Kinds of employment (POST.STAFF). */
insert into DIC$STAFF (ID, NAME) values (0, 'Штатный');
insert into DIC$STAFF (ID, NAME) values (1, 'Внутренний совместитель');
insert into DIC$STAFF (ID, NAME) values (2, 'Внешний совместитель');
insert into DIC$STAFF (ID, NAME) values (3, 'Почасовая оплата');

/* Kinds of personnel orders (POST.ORDER_TYPE). */
insert into DIC$ORDER_TYPE (ID, NAME) values (0, 'Не включать');
insert into DIC$ORDER_TYPE (ID, NAME) values (1, 'Прием на работу');
insert into DIC$ORDER_TYPE (ID, NAME) values (2, 'Продление трудового договора');
insert into DIC$ORDER_TYPE (ID, NAME) values (3, 'Перевод на другую должность');
insert into DIC$ORDER_TYPE (ID, NAME) values (4, 'Изменение ставки');
insert into DIC$ORDER_TYPE (ID, NAME) values (5, 'Увольнение');

/* Kinds of post-graduate education (EDUCATION.AFTERVUZ). */
insert into EDUTYPE (ID, NAME) values (0, 'Нет');
insert into EDUTYPE (ID, NAME) values (1, 'Аспирантура');
insert into EDUTYPE (ID, NAME) values (2, 'Докторантура');
insert into EDUTYPE (ID, NAME) values (3, 'Адъюнктура');
insert into EDUTYPE (ID, NAME) values (4, 'Ординатура');
insert into EDUTYPE (ID, NAME) values (5, 'Интернатура');
insert into EDUTYPE (ID, NAME) values (6, 'Профессиональная переподготовка');

/* Cycles of disciplines and their display order. */
insert into DIC$CYCLE_OF_DISCIPLINE (CYCLE_CODE, CYRCLE_NAME, ORD) values ('ГСЭ', 'Общие гуманитарные и социально-экономические дисциплины', 1);
insert into DIC$CYCLE_OF_DISCIPLINE (CYCLE_CODE, CYRCLE_NAME, ORD) values ('ЕН', 'Общие математические и естественнонаучные дисциплины', 2);
insert into DIC$CYCLE_OF_DISCIPLINE (CYCLE_CODE, CYRCLE_NAME, ORD) values ('ОПД', 'Общепрофессиональные дисциплины', 3);
insert into DIC$CYCLE_OF_DISCIPLINE (CYCLE_CODE, CYRCLE_NAME, ORD) values ('СД', 'Специальные дисциплины', 4);
insert into DIC$CYCLE_OF_DISCIPLINE (CYCLE_CODE, CYRCLE_NAME, ORD) values ('ДС', 'Дисциплины специализации', 5);
insert into DIC$CYCLE_OF_DISCIPLINE (CYCLE_CODE, CYRCLE_NAME, ORD) values ('ФТД', 'Факультативы', 6);
insert into DIC$CYCLE_OF_DISCIPLINE (CYCLE_CODE, CYRCLE_NAME, ORD) values ('ПР', 'Практики', 7);
insert into DIC$CYCLE_OF_DISCIPLINE (CYCLE_CODE, CYRCLE_NAME, ORD) values ('ИГА', 'Итоговая государственная аттестация', 8);

/* Components of a cycle. */
insert into DIC$COMPONENT_OF_DISCIPLINE (COMPONENT_CODE, COMPONENT_NAME, ORD) values ('Ф', 'Федеральный компонент', 1);
insert into DIC$COMPONENT_OF_DISCIPLINE (COMPONENT_CODE, COMPONENT_NAME, ORD) values ('Р', 'Национально-региональный (вузовский) компонент', 2);
insert into DIC$COMPONENT_OF_DISCIPLINE (COMPONENT_CODE, COMPONENT_NAME, ORD) values ('В', 'Дисциплины по выбору студента', 3);

/* Classes of goods and materials (equipment of lessons). */
insert into CLASSTMC (ID, NAME) values (1, 'Мультимедийный проектор с экраном');
insert into CLASSTMC (ID, NAME) values (2, 'Персональные компьютеры с выходом в Интернет');
insert into CLASSTMC (ID, NAME) values (3, 'Интерактивная доска');
insert into CLASSTMC (ID, NAME) values (4, 'Лабораторные стенды');
insert into CLASSTMC (ID, NAME) values (5, 'Лицензионное программное обеспечение');
insert into CLASSTMC (ID, NAME) values (6, 'Измерительные приборы');
insert into CLASSTMC (ID, NAME) values (7, 'Учебная мебель');

/* Kinds of the departments' other work. */
insert into VR (ID, NAME) values (1, 'Учебно-методическая работа');
insert into VR (ID, NAME) values (2, 'Научно-исследовательская работа');
insert into VR (ID, NAME) values (3, 'Организационно-методическая работа');
insert into VR (ID, NAME) values (4, 'Воспитательная работа');
insert into VR (ID, NAME) values (5, 'Профориентационная работа');
insert into VR (ID, NAME) values (6, 'Повышение квалификации');

/* Library: approval stamps, kinds of editions, kinds of acts, sections of book lists. */
insert into STAMP (ID, NAME) values (1, 'Рекомендовано Минобрнауки России');
insert into STAMP (ID, NAME) values (2, 'Допущено Минобрнауки России');
insert into STAMP (ID, NAME) values (3, 'Рекомендовано УМО');
insert into STAMP (ID, NAME) values (4, 'Рекомендовано научно-методическим советом');
insert into STAMP (ID, NAME) values (5, 'Без грифа');

insert into BOOK_TYPE (ID, NAME) values (1, 'Учебник');
insert into BOOK_TYPE (ID, NAME) values (2, 'Учебное пособие');
insert into BOOK_TYPE (ID, NAME) values (3, 'Монография');
insert into BOOK_TYPE (ID, NAME) values (4, 'Справочник');
insert into BOOK_TYPE (ID, NAME) values (5, 'Практикум');
insert into BOOK_TYPE (ID, NAME) values (6, 'Методические указания');
insert into BOOK_TYPE (ID, NAME) values (7, 'Периодическое издание');
insert into BOOK_TYPE (ID, NAME) values (8, 'Электронный ресурс');

insert into ACT_TYPE (M, NAME) values (1, 'Регистрация');
insert into ACT_TYPE (M, NAME) values (-1, 'Списание');

insert into DIC$BOOKCLASS (ID, NAME) values (1, 'Основная литература');
insert into DIC$BOOKCLASS (ID, NAME) values (2, 'Дополнительная литература');
insert into DIC$BOOKCLASS (ID, NAME) values (3, 'Периодические издания');
insert into DIC$BOOKCLASS (ID, NAME) values (4, 'Ресурсы информационно-телекоммуникационной сети Интернет');

/* ---- Field labels of the staff tables ---------------------------------------------------- */

insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'ID', '№');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'F', 'Личные данные|Фамилия');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'I', 'Личные данные|Имя');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'O', 'Личные данные|Отчество');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'OK$IN_01', 'Личные данные|Пол');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'OK$IN_02', 'Личные данные|Гражданство');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'BIRTHDAY', 'Рождение|дата');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'BIRTH_PLACE', 'Рождение|место');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'OK$IN_10', 'Состояние в браке');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'OK$IN_16', 'Воинский учет|Категория');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'OK$IN_17', 'Воинский учет|Воинское звание');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'MIL_STAFF', 'Воинский учет|Состав');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'READY_CAT', 'Воинский учет|Категория годности');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'COMMISSARIAT', 'Воинский учет|Военный комиссариат');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'VUS', 'Воинский учет|ВУС');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'OK$IN_30', 'Образование');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'OK$IN_35', 'Ученые|степень');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'SPHERE', 'Ученые|отрасль');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'OK$IN_36', 'Ученые|звание');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'REG_ZIP', 'Адрес регистрации|индекс');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'REG_ADRESS', 'Адрес регистрации|адрес');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'REG_DATE', 'Адрес регистрации|дата');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'REEL_ZIP', 'Адрес проживания|индекс');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'REEL_ADRESS', 'Адрес проживания|адрес');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'PHONE_HOME', 'Телефоны|домашний');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'PHONE_CELL', 'Телефоны|мобильный');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'PHONE_WORK', 'Телефоны|рабочий');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'PASSPORT_NUMBER', 'Паспорт|серия, номер');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'PASSPORT_GRAND', 'Паспорт|кем выдан');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'PASSPORT_DATE', 'Паспорт|дата');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'PASSPORT_UNIT', 'Паспорт|код подразделения');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'INN', 'Номер|ИНН');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'PENS_ID', 'Номер|пенсионный');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'PHOTO', 'Фотография');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'LOGIN', 'Учетная запись|Логин');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'FLUORO', 'Флюорограмма|дата');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'FLDAYS', 'Флюорограмма|осталось дней');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'FLU_PLACE', 'Флюорограмма|место');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'FLU_N', 'Флюорограмма|номер');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'ATTDATE', 'Дата аттестации');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PERSON', 'AGE', 'Возраст');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'ID', 'Код строки');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'UNIT_ID', 'Подразделение');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'POST', 'Должность');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'PERSON_ID', 'Фамилия И.О.');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'STAFF', 'Штатный');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'RATE', 'Оплата|ставка');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'SALARY', 'Оплата|оклад');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'PER_HOUR', 'Оплата|почасовая');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'EXTRA_SALARY', 'Оплата|надбавки|за почетное звание');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'EXTRA_US', 'Оплата|надбавки|за уч. степень');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'EXTRA_UZ', 'Оплата|надбавки|за уч. звание');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'EXTRA_POST', 'Оплата|надбавки|за должность');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'EXTRA_MODE', 'Оплата|надбавки|за активную работу');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'EXTRA_CHAIR', 'Оплата|надбавки|за зав. кафедрой');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'TOTAL_SALARY', 'Оплата|всего');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'ANNUAL_LEAVE', 'Отпуск');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'CONTRACT_ID', 'Контракт|номер');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'CONTRACT_DATE', 'Контракт|дата');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'CONTRACT_BEGIN', 'Контракт|начало');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'CONTRACT_END', 'Контракт|окончание');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'ORDER_TYPE', 'В приказ');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'HIDE', 'Не показывать');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'PRIVATE', 'Приватно');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'BUGET', 'Бюджет');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'ENTER_DATE', 'Дата поступления');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('POST', 'CONCURS_DATE', 'Дата конкурса');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PR', 'ID', '№');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PR', 'UNIT_ID', 'Подразделение');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PR', 'PERSON_ID', 'Исполнитель');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PR', 'VR_ID', 'Вид работ');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PR', 'NAME', 'Содержание работы');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PR', 'YEAR_', 'Учебный год');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PR', 'DEAD_LINE', 'Срок выполнения');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PR', 'COMPLETED', 'Выполнено');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PEDAGOGIC', 'START_DATE', 'Начало');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PEDAGOGIC', 'STOP_DATE', 'Окончание');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PEDAGOGIC', 'S', 'Педстаж');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PEDAGOGIC', 'VUZNAME', 'ВУЗ');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('EXPERIENCE', 'START_DATE', 'Начало');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('EXPERIENCE', 'STOP_DATE', 'Окончание');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('EXPERIENCE', 'S', 'Стаж');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('EXPERIENCE', 'BYSPEC', 'По специальности');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('LO', 'START_DATE', 'Начало');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('LO', 'STOP_DATE', 'Окончание');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('LO', 'DAYS', 'Дней');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('DISCIPLINE', 'CODE', 'Коды дисциплины|Код полный');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('DISCIPLINE', 'SPEC_ID', 'Специальность');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('DISCIPLINE', 'CYCLE_CODE', 'Коды дисциплины|цикл');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('DISCIPLINE', 'COMPONENT_CODE', 'Коды дисциплины|компонент');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('DISCIPLINE', 'DISCIPLINE_CODE', 'Номер|дисциплины');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('DISCIPLINE', 'PARTITION_ID', 'Номер|раздела');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('DISCIPLINE', 'NAME', 'Название');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('DISCIPLINE', 'GOS_REQUEST', 'Требования ГОС');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('DISCIPLINE', 'HOURS', 'Часов');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('DISCIPLINE', 'SHORT_NAME', 'Акроним');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('DISCIPLINE', 'CHAIR', 'Подразделение');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('DISCIPLINE', 'ACRONYM', 'СДО|Краткое название');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('DISCIPLINE', 'TUTOR', 'СДО|Тьютор');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('DISCIPLINE', 'LM', 'Изменено');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('DISCIPLINE', 'LANG', 'Языковая');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('DISCIPLINE', 'TARGETS', 'Цели освоения дисциплины');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('DISCIPLINE', 'PLACE', 'Место дисциплины в структуре ООП');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('DISCIPLINE', 'ANNOTATION', 'Аннотация рабочей программы');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('DISCIPLINE', 'PLANS', 'Планы');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('MODULE', 'N', '№');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('MODULE', 'SEMESTER', 'Семестр');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('MODULE', 'TITLE', 'Название модуля (блока)');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('SUBJECT', 'N', '№');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('SUBJECT', 'WEEK', 'Неделя');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('SUBJECT', 'TITLE', 'Тема');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('LESSON', 'N', '№');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('LESSON', 'LF', 'Вид занятия');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('LESSON', 'TITLE', 'Занятие');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('LESSON', 'H', 'Часов');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('LESSON', 'SUMMARY', 'Краткое содержание');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('LESSON', 'INTERACTIVE', 'Интерактивное');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('LESSON_COMP', 'COMPETENCE_CODE', 'Формируемая компетенция');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('DPB', 'BOOK_ID', 'Описание');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('DPB', 'CLASS_ID', 'Раздел');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('DPB', 'ORD', '№');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'ID', '№');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'NAME', 'Название');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'AUTHOR', 'Автор');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'FULLNAME', 'Описание');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'PUBLISHER', 'Издание|Издательство');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'CITY', 'Издание|Город');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'PUBLISH_YEAR', 'Издание|Год');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'PUBLISH_NO', 'Издание|Номер, вид');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'PAGE_COUNT', 'Кол-во страниц');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'ROME_PAGECOUNT', 'Кол-во страниц|римские');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'STAMP_ID', 'Гриф');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'UDK', 'Классификаторы|УДК');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'BBK', 'Классификаторы|ББК');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'AZ', 'Классификаторы|Авторский знак');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'ISBN', 'Классификаторы|ISBN');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'KIND', 'Вид');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'PRICE', 'Цена');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'EDITOR', 'Редактор');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'SERIA', 'Серия');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'EDITUSER', 'Изменено');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'URL', 'Ссылка в Интернет');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'COVER', 'Обложка');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'ITEMS', 'Кол-во экземпляров');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'BOOK_TYPE_ID', 'Тип');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'BO', 'Библиографическое описание');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK', 'EC', 'Электронная версия');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BI', 'INV', 'Инв. №');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BI', 'REG_ACT', 'Акт|регистрации');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BI', 'LEAVE_ACT', 'Акт|списания');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BI', 'PLACE', 'Место хранения');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK_ACT', 'N', '№');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK_ACT', 'DATE_', 'Дата');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK_ACT', 'M', 'Тип');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('BOOK_ACT', 'WHENCE', 'Откуда/куда');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('LOAD', 'AUDIENCE', 'Проводится|С кем');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('LOAD', 'S', 'Проводится|семестр №');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('LOAD', 'ST_COUNT', 'Проводится|Студентов');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('LOAD', 'PLAN_CODE', 'Уч. план');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('LOAD', 'TAG', 'Поток|№');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('LOAD', 'SUBJECT', 'ВКР|Тема');
insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) values ('PLAN_DIS_HOUR', 'CHOOSED', 'Выбрана');
