/* Seances, their films, their show days and their totals.
   The lists that the windows read whole and filter with a "where" are views, so that the
   filter reaches the indexes instead of running through every seance and sale. Tests on
   REVERSAL_OF stay out of the "where" of per-seance reads: nearly every sale has it NULL,
   and an index walk over those would read them all. */

set term ^ ;

/* The totals of one seance in one pass over its sales. Tickets sold counts the sales (a
   returned sale included, a reversal row not), tickets returned counts the returns, and
   the sums are net: a reversal row takes back the price and discount of its sale. */
create procedure SEANS_TOTALS (SEANS_ID bigint)
returns (TOTAL_TICKETS integer, ANNUL_TICKETS integer, TOTAL_SUM double precision,
  DISCOUNT_SUM double precision, FILM_COUNT integer)
as
begin
  select cast(count(iif(t.REVERSAL_OF is null, 1, null)) as integer),
         cast(count(t.REVERSAL_OF) as integer),
         cast(coalesce(sum(t.PRICE), 0) as double precision),
         cast(coalesce(sum(t.DISCOUNT), 0) as double precision)
    from SELE_TICKETS t where t.SEANS_ID = :SEANS_ID
    into :TOTAL_TICKETS, :ANNUL_TICKETS, :TOTAL_SUM, :DISCOUNT_SUM;
  select cast(count(*) as integer) from NON_STOP_FILMS f where f.SEANS_ID = :SEANS_ID
    into :FILM_COUNT;
  suspend;
end^

set term ; ^

commit;

/* Every seance with its totals (SEANS_TOTALS), by room and start time. */
create view GET_FILMS_ON_ROOM (ROOM_ID, SEANS_ID, FILM_NAME, UD_NUMBER, SEANS_DATE,
  TOTAL_TICKETS, ANNUL_TICKETS, TOTAL_SUM, DISCOUNT_SUM, FILM_COUNT) as
  select s.ROOM_ID, s.SEANS_ID, s.FILM_NAME, s.UD_NUMBER, s.SEANS_DATE,
         a.TOTAL_TICKETS, a.ANNUL_TICKETS, a.TOTAL_SUM, a.DISCOUNT_SUM, a.FILM_COUNT
    from SEANSES s
    left join SEANS_TOTALS(s.SEANS_ID) a on 1 = 1
    order by s.ROOM_ID, s.SEANS_DATE, s.SEANS_ID;

/* One row per room and day that has at least one seance; the day at 00:00. */
create view GET_DATE_LIST (ROOM_ID, PROKAT_DAY) as
  select s.ROOM_ID, cast(cast(s.SEANS_DATE as date) as timestamp)
    from SEANSES s
    group by 1, 2
    order by 1, 2;

/* The films of the non-stop seances, each seance's in their order. */
create view GET_NON_STOP_FILMS (SEANSID, FILMID, FILM_NAME, UDNUMBER, POS) as
  select f.SEANS_ID, f.FILMID, f.FILM_NAME, f.UDNUMBER, f.POS
    from NON_STOP_FILMS f
    order by f.SEANS_ID, f.POS;

commit;

set term ^ ;

/* The items of a list joined by DELIM, numbered from 1. A NULL or empty list has none;
   "#" alone has two empty ones. An empty DELIM leaves the list whole. */
create procedure SPLIT_LIST (LIST varchar(8191), DELIM varchar(10))
returns (POS integer, ITEM varchar(8191))
as
declare variable FROM_POS integer;
declare variable HIT integer;
declare variable DLEN integer;
begin
  if (LIST is null or LIST = '') then exit;
  DLEN = coalesce(char_length(DELIM), 0);
  POS = 0;
  FROM_POS = 1;
  while (1 = 1) do
  begin
    HIT = 0;
    if (DLEN > 0) then HIT = position(DELIM, LIST, FROM_POS);
    POS = POS + 1;
    if (HIT = 0) then
    begin
      ITEM = substring(LIST from FROM_POS);
      suspend;
      leave;
    end
    ITEM = substring(LIST from FROM_POS for HIT - FROM_POS);
    suspend;
    FROM_POS = HIT + DLEN;
  end
end^

/* A new seance. With empty lists an ordinary seance of one film; otherwise a non-stop
   seance whose n-th film is the n-th name of LIST_FILMS with the n-th certificate number
   of LIST_UDS, both split at DELIM. */
create procedure INS_NEW_SEANS (
  ROOMID integer, SEANSDATE timestamp, FILM_NAME varchar(1000), UD_NUMBER varchar(1000),
  LIST_FILMS varchar(8191), LIST_UDS varchar(8191), DELIM varchar(10))
returns (SEANS_ID bigint)
as
declare variable N_FILMS integer;
declare variable N_UDS integer;
declare variable POS integer;
declare variable NAME varchar(8191);
declare variable UD varchar(8191);
begin
  if (not exists (select 1 from ROOMS where ROOMID = :ROOMID)) then
    exception ZV_ERROR 'Кинозал не найден';
  if (SEANSDATE is null) then
    exception ZV_ERROR 'Не задана дата сеанса';
  if (char_length(FILM_NAME) > 500) then
    exception ZV_ERROR 'Название фильма не может быть длиннее 500 символов';
  if (char_length(UD_NUMBER) > 100) then
    exception ZV_ERROR 'Номер прокатного удостоверения не может быть длиннее 100 символов';

  /* One film whose certificate was left empty comes as an empty certificate list. */
  LIST_UDS = coalesce(LIST_UDS, '');
  select count(*) from SPLIT_LIST(:LIST_FILMS, :DELIM) into :N_FILMS;
  if (LIST_UDS = '') then
    N_UDS = iif(N_FILMS > 0, 1, 0);
  else
    select count(*) from SPLIT_LIST(:LIST_UDS, :DELIM) into :N_UDS;
  if (N_FILMS <> N_UDS) then
    exception ZV_ERROR 'Число фильмов сеанса не совпадает с числом прокатных удостоверений';

  insert into SEANSES (ROOM_ID, SEANS_DATE, FILM_NAME, UD_NUMBER)
    values (:ROOMID, :SEANSDATE, coalesce(:FILM_NAME, ''), coalesce(:UD_NUMBER, ''))
    returning SEANS_ID into :SEANS_ID;

  for select POS, ITEM from SPLIT_LIST(:LIST_FILMS, :DELIM) into :POS, :NAME do
  begin
    UD = '';
    if (LIST_UDS <> '') then
      select ITEM from SPLIT_LIST(:LIST_UDS, :DELIM) where POS = :POS into :UD;
    if (char_length(NAME) > 500) then
      exception ZV_ERROR 'Название фильма не может быть длиннее 500 символов';
    if (char_length(UD) > 100) then
      exception ZV_ERROR 'Номер прокатного удостоверения не может быть длиннее 100 символов';
    insert into NON_STOP_FILMS (SEANS_ID, POS, FILM_NAME, UDNUMBER)
      values (:SEANS_ID, :POS, :NAME, :UD);
  end
end^

/* The seances of a holding, a cinema, a room, or a room between two moments (both
   included). The deepest level given decides; HOLDING_ID -1 stands for no holding.
   By start time. */
create procedure SEANSES_IN_SCOPE (
  HOLDING_ID integer, ORG_ID integer, ROOM_ID integer, DATE_FROM timestamp,
  DATE_TO timestamp)
returns (SEANS_ID bigint, SEANS_ROOM integer, SEANS_DATE timestamp,
  FILM_NAME varchar(500), UD_NUMBER varchar(100))
as
begin
  DATE_FROM = coalesce(DATE_FROM, timestamp '0001-01-01 00:00:00');
  DATE_TO = coalesce(DATE_TO, timestamp '9999-12-31 23:59:59.9999');
  if (ROOM_ID is not null) then
    for select s.SEANS_ID, s.ROOM_ID, s.SEANS_DATE, s.FILM_NAME, s.UD_NUMBER
          from SEANSES s
          where s.ROOM_ID = :ROOM_ID and s.SEANS_DATE between :DATE_FROM and :DATE_TO
          order by s.SEANS_DATE, s.SEANS_ID
          into :SEANS_ID, :SEANS_ROOM, :SEANS_DATE, :FILM_NAME, :UD_NUMBER
    do suspend;
  else if (ORG_ID is not null) then
    for select s.SEANS_ID, s.ROOM_ID, s.SEANS_DATE, s.FILM_NAME, s.UD_NUMBER
          from ROOMS r join SEANSES s on s.ROOM_ID = r.ROOMID
          where r.ORG_ID = :ORG_ID and s.SEANS_DATE between :DATE_FROM and :DATE_TO
          order by s.SEANS_DATE, s.SEANS_ID
          into :SEANS_ID, :SEANS_ROOM, :SEANS_DATE, :FILM_NAME, :UD_NUMBER
    do suspend;
  else if (HOLDING_ID is not null and HOLDING_ID <> -1) then
    for select s.SEANS_ID, s.ROOM_ID, s.SEANS_DATE, s.FILM_NAME, s.UD_NUMBER
          from ORG o join ROOMS r on r.ORG_ID = o.ORGID
                     join SEANSES s on s.ROOM_ID = r.ROOMID
          where o.PARENT_ORG = :HOLDING_ID and s.SEANS_DATE between :DATE_FROM and :DATE_TO
          order by s.SEANS_DATE, s.SEANS_ID
          into :SEANS_ID, :SEANS_ROOM, :SEANS_DATE, :FILM_NAME, :UD_NUMBER
    do suspend;
end^

/* The seance list of the XML window: called with 1, 2, 3 or 5 arguments. */
create procedure GET_ALL_SEANSES (
  HOLDING_ID integer, ORG_ID integer = null, ROOM_ID integer = null,
  DATE_FROM timestamp = null, DATE_TO timestamp = null)
returns (
  SEANS_ID bigint, FILM_NAME varchar(500), UD_NUMBER varchar(100), SEANS_DATE timestamp,
  TICKETS_TOTAL integer, TICKETS_ANNUL integer, TICKETS_SUM double precision,
  DISCOUNT_SUM double precision, FILM_COUNT integer)
as
begin
  for select SEANS_ID, SEANS_DATE, FILM_NAME, UD_NUMBER
        from SEANSES_IN_SCOPE(:HOLDING_ID, :ORG_ID, :ROOM_ID, :DATE_FROM, :DATE_TO)
        into :SEANS_ID, :SEANS_DATE, :FILM_NAME, :UD_NUMBER
  do
  begin
    select TOTAL_TICKETS, ANNUL_TICKETS, TOTAL_SUM, DISCOUNT_SUM, FILM_COUNT
      from SEANS_TOTALS(:SEANS_ID)
      into :TICKETS_TOTAL, :TICKETS_ANNUL, :TICKETS_SUM, :DISCOUNT_SUM, :FILM_COUNT;
    suspend;
  end
end^

set term ; ^

commit;
