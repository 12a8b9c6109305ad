/* Views of the students/service share. */

/* USERLIST: the users who can be addressed in the chat: "*" (everybody) first, then the
   users connected now, from the sessions kept by the connect and disconnect triggers (the
   monitoring tables would show an ordinary user only himself). */
create view USERLIST (USER_NAME) as
  select cast('*' as varchar(31)) from rdb$database
  union
  select distinct s.user_name
  from user_session s;
