/* Procedures of the students/service share: the payment account (PAYS2), the dormitory
   (FLAT_DAYS, SUM_BILL), dates in words (DATE_RU) and the new-version notice (NEW_VERSION). */

set term ^ ;

/* PAYS2(STUDENT_ID, CONTROL_DATE) -> BALANS, STATE
   The payment account of a student at a date (one row).
   Inputs:  STUDENT_ID, the student's ID; CONTROL_DATE, the date of the balance (NULL means
            today). An entry counts up to a date when its PAY_DATE falls on that day or before.
   Outputs: BALANS, the sum of the student's AMOUNT over the entries up to CONTROL_DATE
            (NULL when there are none);
            STATE, the state of the account:
              6  a budget student (BUGET = 1) without entries up to the date;
              4  no entries up to the date;
              5  debt and no charge issued this academic year ("долг, квитанция не выписана");
              1  debt: the payments up to the date do not cover the charges due by then,
                 a charge (AMOUNT < 0) being due on TO_DATE, or on PAY_DATE when TO_DATE is
                 empty;
              2  a contract student (BUGET = 0) with no charge dated in the current academic
                 year, that is on or after 1 September of the year C_Y ("квитанция не
                 выписана");
              3  BALANS > 0 (overpaid);
              0  otherwise (in order). */
create procedure PAYS2 (STUDENT_ID integer, CONTROL_DATE date)
returns (BALANS numeric(15, 2), STATE smallint)
as
declare variable entries integer;
declare variable total double precision;
declare variable due double precision;
declare variable paid double precision;
declare variable buget smallint;
declare variable year_start date;
declare variable debt smallint;
declare variable not_invoiced smallint;
begin
  if (control_date is null) then
    control_date = current_date;

  select count(*), sum(p.amount),
         sum(iif(p.amount > 0, p.amount, 0))
  from pay p
  where p.student_id = :student_id and p.pay_date < dateadd(1 day to :control_date)
  into :entries, :total, :paid;

  select -sum(p.amount)
  from pay p
  where p.student_id = :student_id and p.amount < 0
    and coalesce(p.to_date, cast(p.pay_date as date)) <= :control_date
  into :due;

  select s.buget from student s where s.id = :student_id into :buget;

  balans = total;
  debt = iif(coalesce(paid, 0) + 0.005 < coalesce(due, 0), 1, 0);

  not_invoiced = 0;
  if (buget is distinct from 1) then
  begin
    year_start = cast(gen_id(c_y, 0) || '-09-01' as date);
    if (not exists (select * from pay p
                    where p.student_id = :student_id and p.amount < 0
                      and p.pay_date >= :year_start)) then
      not_invoiced = 1;
  end

  if (entries = 0 and buget = 1) then state = 6;
  else if (entries = 0) then state = 4;
  else if (debt = 1 and not_invoiced = 1) then state = 5;
  else if (debt = 1) then state = 1;
  else if (not_invoiced = 1) then state = 2;
  else if (balans > 0) then state = 3;
  else state = 0;
  suspend;
end^

/* FLAT_DAYS(FLAT_ID, Y, M) -> STUDENT_ID, DAYS, Y_, M_, ENTER_
   The days each tenant of a room lived in it in a month.
   Inputs:  FLAT_ID, the room; Y and M, the year and the month.
   Outputs: one row per tenant of the room who lived in it during the month: STUDENT_ID, the
            tenant; DAYS, the days of the month inside the tenant's stays [ENTER, MOVE], both
            ends counted, MOVE empty meaning still living, added up over the stays (a tenant who
            moved out and back in within the month has one row); Y_ and M_, the month itself;
            ENTER_, the ENTER of the tenant's last stay in the month (the TENANT row that carries
            the month). */
create procedure FLAT_DAYS (FLAT_ID integer, Y smallint, M smallint)
returns (STUDENT_ID integer, DAYS integer, Y_ smallint, M_ smallint, ENTER_ date)
as
declare variable first_day date;
declare variable last_day date;
begin
  if (flat_id is null or y is null or m is null or m < 1 or m > 12) then
    exit;
  first_day = cast(y || '-' || m || '-1' as date);
  last_day = dateadd(-1 day to dateadd(1 month to first_day));
  y_ = y;
  m_ = m;
  for select t.student_id,
             sum(datediff(day from maxvalue(t.enter, :first_day)
                              to minvalue(coalesce(t.move, :last_day), :last_day)) + 1),
             max(t.enter)
      from tenant t
      where t.flat_id = :flat_id and t.enter <= :last_day
        and (t.move is null or t.move >= :first_day)
      group by t.student_id
      order by min(t.enter), t.student_id
      into :student_id, :days, :enter_
  do
    suspend;
end^

/* SUM_BILL(Y, M, LS) -> S
   The utility bills of one account for a month.
   Inputs:  Y and M, the year and the month; LS, the account number of a room.
   Outputs: one row: S, the sum of FLAT_BILL.S of that account and month (0 without bills). */
create procedure SUM_BILL (Y smallint, M smallint, LS integer)
returns (S numeric(15, 2))
as
begin
  select coalesce(sum(b.s), 0) from flat_bill b
  where b.y = :y and b.m = :m and b.ls = :ls
  into :s;
  suspend;
end^

/* DATE_RU(D) -> RU
   A date in Russian words.
   Input:  D, a date.
   Output: one row: RU, the day without a leading zero, the month name in the genitive
           case, the year and "г." ("5 сентября 2021 г."); NULL when D is NULL. */
create procedure DATE_RU (D date)
returns (RU varchar(30))
as
begin
  if (d is null) then
    ru = null;
  else
    ru = extract(day from d) || ' ' ||
         decode(extract(month from d),
                1, 'января', 2, 'февраля', 3, 'марта', 4, 'апреля', 5, 'мая', 6, 'июня',
                7, 'июля', 8, 'августа', 9, 'сентября', 10, 'октября', 11, 'ноября',
                12, 'декабря') ||
         ' ' || extract(year from d) || ' г.';
  suspend;
end^

/* NEW_VERSION
   Announces a new version of the program: posts the event "new_version" to every
   connected copy (delivered when the caller's transaction commits). No inputs or outputs. */
create procedure NEW_VERSION
as
begin
  post_event 'new_version';
end^

set term ; ^
