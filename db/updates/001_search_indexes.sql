/* The indexes of the search box on the names of students and staff (db/schema has them for a
   new database). Each is created only when the database does not have it yet, so the update can
   run again. */
set term ^ ;
execute block as
  declare variable name varchar(31);
  declare variable ddl varchar(300);
begin
  for select n, d from (
        select 'IX_STUDENT_SEARCH_F' n, 'create index IX_STUDENT_SEARCH_F on STUDENT computed by (replace(upper(F), ''Ё'', ''Е''))' d from rdb$database
        union all select 'IX_STUDENT_SEARCH_I', 'create index IX_STUDENT_SEARCH_I on STUDENT computed by (replace(upper(I), ''Ё'', ''Е''))' from rdb$database
        union all select 'IX_STUDENT_SEARCH_O', 'create index IX_STUDENT_SEARCH_O on STUDENT computed by (replace(upper(O), ''Ё'', ''Е''))' from rdb$database
        union all select 'IX_STUDENT_SEARCH_LOGIN', 'create index IX_STUDENT_SEARCH_LOGIN on STUDENT computed by (replace(upper(USER_NAME), ''Ё'', ''Е''))' from rdb$database
        union all select 'IX_PERSON_SEARCH_F', 'create index IX_PERSON_SEARCH_F on PERSON computed by (replace(upper(F), ''Ё'', ''Е''))' from rdb$database
        union all select 'IX_PERSON_SEARCH_I', 'create index IX_PERSON_SEARCH_I on PERSON computed by (replace(upper(I), ''Ё'', ''Е''))' from rdb$database
        union all select 'IX_PERSON_SEARCH_O', 'create index IX_PERSON_SEARCH_O on PERSON computed by (replace(upper(O), ''Ё'', ''Е''))' from rdb$database)
      into :name, :ddl do
    if (not exists (select 1 from rdb$indices where rdb$index_name = :name)) then
      execute statement ddl with autonomous transaction;
end^
set term ; ^
