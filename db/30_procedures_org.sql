/* Holdings, cinemas and rooms.
   Lists come in the order the rows were created (identifier order), which is also where
   the windows append a new node; the holding chooser is alphabetical. */

set term ^ ;

/* The organisation columns as the windows read them: PARENT_ORG -1 for none, CHILD the
   number of the node's children (a holding's cinemas, a cinema's rooms). */
create procedure ORG_ROW (ORGID integer)
returns (
  ORG_ID integer, OGRN varchar(15), ORG_NAME varchar(500), ADDRESS varchar(500),
  EMAIL varchar(30), COD_ORG integer, PSW varchar(8), ORG_TYPE varchar(1),
  PARENT_ORG integer, CHILD integer)
as
begin
  for select o.ORGID, o.OGRN, o.ORG_NAME, o.ADDRESS, o.EMAIL, o.COD_ORG, o.PSW, o.ORG_TYPE,
             coalesce(o.PARENT_ORG, -1)
        from ORG o where o.ORGID = :ORGID
        into :ORG_ID, :OGRN, :ORG_NAME, :ADDRESS, :EMAIL, :COD_ORG, :PSW, :ORG_TYPE,
             :PARENT_ORG
  do
  begin
    if (ORG_TYPE = 'h') then
      select count(*) from ORG where PARENT_ORG = :ORG_ID into :CHILD;
    else
      select count(*) from ROOMS where ORG_ID = :ORG_ID into :CHILD;
    suspend;
  end
end^

/* The tree's root: every holding and every cinema that belongs to no holding. */
create procedure GET_ORG_LIST
returns (
  ORG_ID integer, OGRN varchar(15), ORG_NAME varchar(500), ADDRESS varchar(500),
  EMAIL varchar(30), COD_ORG integer, PSW varchar(8), ORG_TYPE varchar(1),
  PARENT_ORG integer, CHILD integer)
as
declare variable ID integer;
begin
  for select ORGID from ORG where PARENT_ORG is null order by ORGID into :ID do
  begin
    select ORG_ID, OGRN, ORG_NAME, ADDRESS, EMAIL, COD_ORG, PSW, ORG_TYPE, PARENT_ORG, CHILD
      from ORG_ROW(:ID)
      into :ORG_ID, :OGRN, :ORG_NAME, :ADDRESS, :EMAIL, :COD_ORG, :PSW, :ORG_TYPE,
           :PARENT_ORG, :CHILD;
    suspend;
  end
end^

/* The cinemas of one holding. */
create procedure GET_ORGS_ON_HOLDING (HOLDING_ID integer)
returns (
  ORG_ID integer, OGRN varchar(15), ORG_NAME varchar(500), ADDRESS varchar(500),
  EMAIL varchar(30), COD_ORG integer, PSW varchar(8), ORG_TYPE varchar(1),
  PARENT_ORG integer, CHILD integer)
as
declare variable ID integer;
begin
  for select ORGID from ORG where PARENT_ORG = :HOLDING_ID order by ORGID into :ID do
  begin
    select ORG_ID, OGRN, ORG_NAME, ADDRESS, EMAIL, COD_ORG, PSW, ORG_TYPE, PARENT_ORG, CHILD
      from ORG_ROW(:ID)
      into :ORG_ID, :OGRN, :ORG_NAME, :ADDRESS, :EMAIL, :COD_ORG, :PSW, :ORG_TYPE,
           :PARENT_ORG, :CHILD;
    suspend;
  end
end^

create procedure GET_HOLDING_LIST
returns (ORG_ID integer, ORG_NAME varchar(500))
as
begin
  for select ORGID, ORG_NAME from ORG where ORG_TYPE = 'h' order by ORG_NAME, ORGID
      into :ORG_ID, :ORG_NAME
  do suspend;
end^

/* Checks the texts of an organisation against the column lengths. */
create procedure CHECK_ORG_TEXTS (
  OGRN varchar(1000), ORG_NAME varchar(1000), ADDRESS varchar(1000),
  EMAIL varchar(1000), PSW varchar(1000))
as
begin
  if (char_length(OGRN) > 15) then
    exception ZV_ERROR 'ОГРН не может быть длиннее 15 символов';
  if (char_length(ORG_NAME) > 500) then
    exception ZV_ERROR 'Наименование не может быть длиннее 500 символов';
  if (char_length(ADDRESS) > 500) then
    exception ZV_ERROR 'Адрес не может быть длиннее 500 символов';
  if (char_length(EMAIL) > 30) then
    exception ZV_ERROR 'Адрес электронной почты (логин) не может быть длиннее 30 символов';
  if (char_length(PSW) > 8) then
    exception ZV_ERROR 'Пароль не может быть длиннее 8 символов';
end^

create procedure INS_NEW_ORG (
  OGRN varchar(1000), ORG_NAME varchar(1000), ADDRESS varchar(1000),
  EMAIL varchar(1000), COD_ORG integer, PSW varchar(1000), ORG_TYPE varchar(10),
  PARENT_ORG integer)
returns (ORGID integer)
as
begin
  execute procedure CHECK_ORG_TEXTS (:OGRN, :ORG_NAME, :ADDRESS, :EMAIL, :PSW);
  ORG_TYPE = coalesce(ORG_TYPE, '');
  if (char_length(ORG_TYPE) > 1) then
    exception ZV_ERROR 'Тип организации - один символ: h для киносети, k для кинотеатра';
  if (PARENT_ORG = -1) then PARENT_ORG = null;
  insert into ORG (OGRN, ORG_NAME, ADDRESS, EMAIL, COD_ORG, PSW, ORG_TYPE, PARENT_ORG)
    values (coalesce(:OGRN, ''), coalesce(:ORG_NAME, ''), coalesce(:ADDRESS, ''),
            coalesce(:EMAIL, ''), coalesce(:COD_ORG, 0), coalesce(:PSW, ''), :ORG_TYPE,
            :PARENT_ORG)
    returning ORGID into :ORGID;
end^

/* Replaces the six values of an organisation; its type and holding stay. */
create procedure UPDATE_ORG (
  ORGID integer, OGRN varchar(1000), ORG_NAME varchar(1000), ADDRESS varchar(1000),
  EMAIL varchar(1000), COD_ORG integer, PSW varchar(1000))
as
begin
  execute procedure CHECK_ORG_TEXTS (:OGRN, :ORG_NAME, :ADDRESS, :EMAIL, :PSW);
  update ORG set
      OGRN = coalesce(:OGRN, ''), ORG_NAME = coalesce(:ORG_NAME, ''),
      ADDRESS = coalesce(:ADDRESS, ''), EMAIL = coalesce(:EMAIL, ''),
      COD_ORG = coalesce(:COD_ORG, 0), PSW = coalesce(:PSW, '')
    where ORGID = :ORGID;
  if (row_count = 0) then
    exception ZV_ERROR 'Организация не найдена';
end^

create procedure ADD_TO_HOLDING (ORGID integer, PARENTID integer)
as
declare variable OTYPE varchar(1);
begin
  OTYPE = null;
  select ORG_TYPE from ORG where ORGID = :ORGID into :OTYPE;
  if (OTYPE is null) then
    exception ZV_ERROR 'Кинотеатр не найден';
  if (OTYPE = 'h') then
    exception ZV_ERROR 'Киносеть нельзя включить в другую киносеть';
  update ORG set PARENT_ORG = :PARENTID where ORGID = :ORGID;
end^

create procedure EXCLUDE_FROM_HOLDING (ORGID integer)
as
begin
  update ORG set PARENT_ORG = null where ORGID = :ORGID;
  if (row_count = 0) then
    exception ZV_ERROR 'Организация не найдена';
end^

create procedure CHECK_ROOM (ROOM_NAME varchar(1000), LINEX integer, LINEY integer)
as
begin
  if (char_length(ROOM_NAME) > 100) then
    exception ZV_ERROR 'Название зала не может быть длиннее 100 символов';
  if (LINEX is null or LINEX <= 0) then
    exception ZV_ERROR 'Количество рядов в зале не может быть нулевым!';
  if (LINEY is null or LINEY <= 0) then
    exception ZV_ERROR 'Количество мест в ряду не может быть нулевым!';
end^

create procedure INS_NEW_ROOM (ORG_ID integer, ROOM_NAME varchar(1000), LINEX integer,
  LINEY integer)
returns (ROOM_ID integer)
as
begin
  execute procedure CHECK_ROOM (:ROOM_NAME, :LINEX, :LINEY);
  insert into ROOMS (ORG_ID, ROOM_NAME, LINEX, LINEY)
    values (:ORG_ID, coalesce(:ROOM_NAME, ''), :LINEX, :LINEY)
    returning ROOMID into :ROOM_ID;
end^

create procedure UPDATE_ROOM (ROOM_ID integer, ROOM_NAME varchar(1000), LINEX integer,
  LINEY integer, ORG_ID integer)
as
begin
  execute procedure CHECK_ROOM (:ROOM_NAME, :LINEX, :LINEY);
  update ROOMS set ROOM_NAME = coalesce(:ROOM_NAME, ''), LINEX = :LINEX, LINEY = :LINEY,
      ORG_ID = coalesce(:ORG_ID, ORG_ID)
    where ROOMID = :ROOM_ID;
  if (row_count = 0) then
    exception ZV_ERROR 'Кинозал не найден';
end^

set term ; ^

commit;

/* Rooms: PLACES is rows times places per row; SEANSES the number of the room's seances.
   Read with a filter on ORG_ID: a view lets the filter reach the index. */
create view GET_ROOMS_ON_ORG (ORG_ID, ROOM_ID, ROOM_NAME, LINEX, LINEY, PLACES, SEANSES) as
  select r.ORG_ID, r.ROOMID, r.ROOM_NAME, r.LINEX, r.LINEY, cast(r.LINEX * r.LINEY as integer),
         cast((select count(*) from SEANSES s where s.ROOM_ID = r.ROOMID) as integer)
    from ROOMS r
    order by r.ORG_ID, r.ROOMID;

commit;
