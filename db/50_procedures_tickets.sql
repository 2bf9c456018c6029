/* Ticket sales: the two lists of a seance's sales, sale, change and return. */

/* The order in which a seance's sales are listed, and the document reports them. */
create index IX_SELE_TICKETS_ORDER
  on SELE_TICKETS (SEANS_ID, PLACEX, PLACEY, SALE_DATE, SALE_ID);

/* The sales of the seances, by seance, row, place, time of sale and identifier; read with
   a filter on SEANSID. All of them: returned sales and the reversal rows of returns too.
   SENDID is the document that holds the sale (NULL for none). */
create view GET_ALL_TICKET_ON_SEANS (SEANSID, SALEID, PLACEX, PLACEY, TYPEID, TYPENAME,
  PRICE, DISCOUNT, SALEDATE, BLANK_SERIA, BLANK_NUMBER, INCLTOXML, SECTION_ID,
  SECTION_NAME, RETURNED, REVERSAL_OF, SENDID) as
  select t.SEANS_ID, t.SALE_ID, t.PLACEX, t.PLACEY, t.TICKET_TYPE, ty.TYPENAME,
         cast(t.PRICE as double precision), cast(t.DISCOUNT as double precision),
         t.SALE_DATE, t.BLANK_SERIA, t.BLANK_NUMBER, cast(t.INCL_TO_XML as integer),
         t.SECTION_ID, sc.SECTION_NAME, cast(t.RETURNED as integer), t.REVERSAL_OF, t.SEND_ID
    from SELE_TICKETS t
    left join TICKETTYPES ty on ty.TYPEID = t.TICKET_TYPE
    left join SECTIONS sc on sc.SECTION_ID = t.SECTION_ID
    order by t.SEANS_ID, t.PLACEX, t.PLACEY, t.SALE_DATE, t.SALE_ID;

/* The sales that stand: neither returned sales nor the reversal rows of returns. */
create view GET_TICKET_ON_SEANS (SEANSID, SALEID, PLACEX, PLACEY, TYPEID, TYPENAME,
  PRICE, DISCOUNT, SALEDATE, BLANK_SERIA, BLANK_NUMBER, INCLTOXML, SECTION_ID,
  SECTION_NAME) as
  select t.SEANS_ID, t.SALE_ID, t.PLACEX, t.PLACEY, t.TICKET_TYPE, ty.TYPENAME,
         cast(t.PRICE as double precision), cast(t.DISCOUNT as double precision),
         t.SALE_DATE, t.BLANK_SERIA, t.BLANK_NUMBER, cast(t.INCL_TO_XML as integer),
         t.SECTION_ID, sc.SECTION_NAME
    from SELE_TICKETS t
    left join TICKETTYPES ty on ty.TYPEID = t.TICKET_TYPE
    left join SECTIONS sc on sc.SECTION_ID = t.SECTION_ID
    where t.RETURNED = 0 and coalesce(t.REVERSAL_OF, 0) = 0
    order by t.SEANS_ID, t.PLACEX, t.PLACEY, t.SALE_DATE, t.SALE_ID;

commit;

set term ^ ;

create procedure CHECK_TICKET (
  PLACEX integer, PLACEY integer, TICKET_TYPE integer, SECTION_ID integer,
  SEANS_ID bigint, SALE_DATE timestamp, SERIA varchar(1000), NUMBER varchar(1000))
as
begin
  if (PLACEX is null) then exception ZV_ERROR 'Не задан ряд';
  if (PLACEY is null) then exception ZV_ERROR 'Не задано место';
  if (SALE_DATE is null) then exception ZV_ERROR 'Не задана дата продажи';
  if (not exists (select 1 from SEANSES where SEANS_ID = :SEANS_ID)) then
    exception ZV_ERROR 'Сеанс не найден';
  if (not exists (select 1 from TICKETTYPES where TYPEID = :TICKET_TYPE)) then
    exception ZV_ERROR 'Тип билета не найден';
  if (not exists (select 1 from SECTIONS where SECTION_ID = :SECTION_ID)) then
    exception ZV_ERROR 'Секция не найдена';
  if (char_length(SERIA) > 50) then
    exception ZV_ERROR 'Серия бланка не может быть длиннее 50 символов';
  if (char_length(NUMBER) > 20) then
    exception ZV_ERROR 'Номер бланка не может быть длиннее 20 символов';
end^

/* A new sale, in no document yet. */
create procedure INS_NEW_TICKET (
  PLACEX integer, PLACEY integer, PRICE double precision, TICKET_TYPE integer,
  DISCOUNT double precision, SALE_DATE timestamp, SEANS_ID bigint, SECTION_ID integer,
  SERIA varchar(1000), NUMBER varchar(1000))
returns (SALE_ID bigint)
as
begin
  execute procedure CHECK_TICKET (:PLACEX, :PLACEY, :TICKET_TYPE, :SECTION_ID, :SEANS_ID,
    :SALE_DATE, :SERIA, :NUMBER);
  insert into SELE_TICKETS (SEANS_ID, PLACEX, PLACEY, TICKET_TYPE, SECTION_ID, PRICE,
      DISCOUNT, SALE_DATE, BLANK_SERIA, BLANK_NUMBER, INCL_TO_XML)
    values (:SEANS_ID, :PLACEX, :PLACEY, :TICKET_TYPE, :SECTION_ID, coalesce(:PRICE, 0),
      coalesce(:DISCOUNT, 0), :SALE_DATE, coalesce(:SERIA, ''), coalesce(:NUMBER, ''), 0)
    returning SALE_ID into :SALE_ID;
end^

/* Replaces the values of a sale. The ticket grid saves every stored row, so values equal
   to the stored ones are accepted whatever the sale's state; a change is refused for a
   sale in a sent document, a returned sale and the reversal row of a return. */
create procedure UPDATE_TICKET (
  SALE_ID bigint, PLACEX integer, PLACEY integer, PRICE double precision,
  TICKET_TYPE integer, DISCOUNT double precision, SALE_DATE timestamp, SEANS_ID bigint,
  SERIA varchar(1000), NUMBER varchar(1000), SECTION_ID integer)
as
declare variable O_SEANS bigint;
declare variable O_PLACEX integer;
declare variable O_PLACEY integer;
declare variable O_TYPE integer;
declare variable O_SECTION integer;
declare variable O_PRICE numeric(15,2);
declare variable O_DISCOUNT numeric(15,2);
declare variable O_DATE timestamp;
declare variable O_SERIA varchar(50);
declare variable O_NUMBER varchar(20);
declare variable O_STATE integer;
declare variable O_RETURNED integer;
declare variable O_REVERSAL bigint;
declare variable FOUND integer = 0;
begin
  select 1, SEANS_ID, PLACEX, PLACEY, TICKET_TYPE, SECTION_ID, PRICE, DISCOUNT, SALE_DATE,
         BLANK_SERIA, BLANK_NUMBER, INCL_TO_XML, RETURNED, REVERSAL_OF
    from SELE_TICKETS where SALE_ID = :SALE_ID
    into :FOUND, :O_SEANS, :O_PLACEX, :O_PLACEY, :O_TYPE, :O_SECTION, :O_PRICE,
         :O_DISCOUNT, :O_DATE, :O_SERIA, :O_NUMBER, :O_STATE, :O_RETURNED, :O_REVERSAL;
  if (FOUND = 0) then
    exception ZV_ERROR 'Продажа билета не найдена (код ' || coalesce(cast(SALE_ID as varchar(20)), 'null') || ')';

  SERIA = coalesce(SERIA, '');
  NUMBER = coalesce(NUMBER, '');
  if (SEANS_ID is not distinct from O_SEANS
      and PLACEX is not distinct from O_PLACEX
      and PLACEY is not distinct from O_PLACEY
      and TICKET_TYPE is not distinct from O_TYPE
      and SECTION_ID is not distinct from O_SECTION
      and cast(coalesce(PRICE, 0) as numeric(15,2)) = O_PRICE
      and cast(coalesce(DISCOUNT, 0) as numeric(15,2)) = O_DISCOUNT
      and SERIA = O_SERIA and NUMBER = O_NUMBER
      and SALE_DATE is not null
      and abs(datediff(millisecond from O_DATE to SALE_DATE)) <= 1) then
    exit;

  if (O_STATE >= 2) then
    exception ZV_ERROR 'Билет включен в отправленный XML-файл, изменить его нельзя';
  if (O_REVERSAL is not null) then
    exception ZV_ERROR 'Запись о возврате билета изменить нельзя';
  if (O_RETURNED = 1) then
    exception ZV_ERROR 'Возвращенный билет изменить нельзя';

  execute procedure CHECK_TICKET (:PLACEX, :PLACEY, :TICKET_TYPE, :SECTION_ID, :SEANS_ID,
    :SALE_DATE, :SERIA, :NUMBER);
  update SELE_TICKETS set
      SEANS_ID = :SEANS_ID, PLACEX = :PLACEX, PLACEY = :PLACEY, TICKET_TYPE = :TICKET_TYPE,
      SECTION_ID = :SECTION_ID, PRICE = coalesce(:PRICE, 0),
      DISCOUNT = coalesce(:DISCOUNT, 0), SALE_DATE = :SALE_DATE, BLANK_SERIA = :SERIA,
      BLANK_NUMBER = :NUMBER
    where SALE_ID = :SALE_ID;
end^

/* Returns a sale: marks it returned and adds its reversal row (same seance, place, type,
   section and form; price and discount negated; the moment of the return as its date), in
   no document yet, so that the next document of the seance reports the return. */
create procedure TICKET_RESET (SALE_ID bigint)
as
declare variable FOUND integer = 0;
declare variable O_STATE integer;
declare variable O_RETURNED integer;
declare variable O_REVERSAL bigint;
begin
  select 1, INCL_TO_XML, RETURNED, REVERSAL_OF
    from SELE_TICKETS where SALE_ID = :SALE_ID
    into :FOUND, :O_STATE, :O_RETURNED, :O_REVERSAL;
  if (FOUND = 0) then
    exception ZV_ERROR 'Продажа билета не найдена (код ' || coalesce(cast(SALE_ID as varchar(20)), 'null') || ')';
  if (O_REVERSAL is not null) then
    exception ZV_ERROR 'Это запись о возврате билета, вернуть ее нельзя';
  if (O_RETURNED = 1) then
    exception ZV_ERROR 'Билет уже возвращен';
  if (O_STATE >= 2) then
    exception ZV_ERROR 'Билет включен в отправленный XML-файл, вернуть его нельзя';

  update SELE_TICKETS set RETURNED = 1 where SALE_ID = :SALE_ID;
  insert into SELE_TICKETS (SEANS_ID, PLACEX, PLACEY, TICKET_TYPE, SECTION_ID, PRICE,
      DISCOUNT, SALE_DATE, BLANK_SERIA, BLANK_NUMBER, INCL_TO_XML, RETURNED, REVERSAL_OF)
    select SEANS_ID, PLACEX, PLACEY, TICKET_TYPE, SECTION_ID, -PRICE, -DISCOUNT,
           current_timestamp, BLANK_SERIA, BLANK_NUMBER, 0, 0, SALE_ID
      from SELE_TICKETS where SALE_ID = :SALE_ID;
end^

set term ; ^

commit;
