/* Views of the students/service share. */

/* USERLIST: the users who can be addressed in the chat: "*" (everybody) first, then the
   user names of the user attachments connected now (system attachments left out).
   Firebird 3 shows other users' attachments in MON$ATTACHMENTS only to SYSDBA, the
   database owner and RDB$ADMIN; other users see their own name besides "*". */
create view USERLIST (USER_NAME) as
  select cast('*' as varchar(31)) from rdb$database
  union
  select distinct cast(trim(a.mon$user) as varchar(31))
  from mon$attachments a
  where a.mon$system_flag = 0 and a.mon$user is not null;
