/* Reference directories: sections, ticket types, films. */

set term ^ ;

create procedure INS_NEW_SECTION (SECTION_NAME varchar(1000))
returns (SECTION_ID integer)
as
begin
  if (char_length(SECTION_NAME) > 100) then
    exception ZV_ERROR 'Название секции не может быть длиннее 100 символов';
  insert into SECTIONS (SECTION_NAME) values (coalesce(:SECTION_NAME, ''))
    returning SECTION_ID into :SECTION_ID;
end^

create procedure UPDATE_SECTION (SECTION_NAME varchar(1000), SECTION_ID integer)
as
begin
  if (char_length(SECTION_NAME) > 100) then
    exception ZV_ERROR 'Название секции не может быть длиннее 100 символов';
  update SECTIONS s set s.SECTION_NAME = coalesce(:SECTION_NAME, '')
    where s.SECTION_ID = :SECTION_ID;
  if (row_count = 0) then
    exception ZV_ERROR 'Секция не найдена';
end^

create procedure CHECK_TYPE (TYPENAME varchar(1000), PRICE double precision,
  DISCOUNT double precision)
as
begin
  if (char_length(TYPENAME) > 100) then
    exception ZV_ERROR 'Название типа билета не может быть длиннее 100 символов';
  if (abs(coalesce(PRICE, 0)) >= 1e13 or abs(coalesce(DISCOUNT, 0)) >= 1e13) then
    exception ZV_ERROR 'Слишком большая цена или скидка';
end^

create procedure INS_NEW_TYPE (TYPENAME varchar(1000), PRICE double precision,
  DISCOUNT double precision)
returns (TYPE_ID integer)
as
begin
  execute procedure CHECK_TYPE (:TYPENAME, :PRICE, :DISCOUNT);
  insert into TICKETTYPES (TYPENAME, PRICE, DISCOUNT)
    values (coalesce(:TYPENAME, ''), coalesce(:PRICE, 0), coalesce(:DISCOUNT, 0))
    returning TYPEID into :TYPE_ID;
end^

create procedure UPDATE_TYPE (TYPEID integer, TYPENAME varchar(1000),
  PRICE double precision, DISCOUNT double precision)
as
begin
  execute procedure CHECK_TYPE (:TYPENAME, :PRICE, :DISCOUNT);
  update TICKETTYPES t set t.TYPENAME = coalesce(:TYPENAME, ''),
      t.PRICE = coalesce(:PRICE, 0), t.DISCOUNT = coalesce(:DISCOUNT, 0)
    where t.TYPEID = :TYPEID;
  if (row_count = 0) then
    exception ZV_ERROR 'Тип билета не найден';
end^

/* The date of the last correction of the film list: one row, NULL while the list was
   never corrected; an emptied list keeps its date. */
create procedure GET_LAST_KORREK_DATE
returns (KORR_DATE timestamp)
as
begin
  select l.LAST_KORR_DATE from FILMS_LIST l where l.ID = 1 into :KORR_DATE;
  suspend;
end^

set term ; ^

commit;
