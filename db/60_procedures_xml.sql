/* Stored XML documents: forming, listing, packing, sending and the server's results.
   A document not yet sent carries the empty date, 1 January 1899 00:00, as its send date. */

/* The room name and the cinema's code and OGRN of every seance; read with a filter on
   SEANSID. */
create view GET_ROOM_COD_OGRN (SEANSID, ROOMNAME, COD, OGRN) as
  select s.SEANS_ID, r.ROOM_NAME, o.COD_ORG, o.OGRN
    from SEANSES s
    join ROOMS r on r.ROOMID = s.ROOM_ID
    join ORG o on o.ORGID = r.ORG_ID
    order by s.SEANS_ID;

/* The stored bytes of every document; read with a filter on SEND_ID. */
create view GET_XML (SEND_ID, XMLNAME, XMLBLOB, SEANS_ID) as
  select x.SEND_ID, x.XMLNAME, x.XML, x.SEANS_ID
    from XML_FILES x
    order by x.SEND_ID;

commit;

set term ^ ;

/* Stores a new document of a seance and puts into it every sale of the seance that is in
   no document yet (reversal rows of returns included): those sales move to state 1. */
create procedure INS_NEW_XML (SEANSID bigint, XML_DATE timestamp, XMLNAME varchar(1000),
  XML blob sub_type 0)
returns (SENDID integer)
as
begin
  if (not exists (select 1 from SEANSES where SEANS_ID = :SEANSID)) then
    exception ZV_ERROR 'Сеанс не найден';
  if (XML_DATE is null) then
    exception ZV_ERROR 'Не задана дата создания XML-файла';
  if (coalesce(XMLNAME, '') = '') then
    exception ZV_ERROR 'Не задано имя XML-файла';
  if (char_length(XMLNAME) > 100) then
    exception ZV_ERROR 'Имя XML-файла не может быть длиннее 100 символов';
  if (exists (select 1 from XML_FILES where XMLNAME = :XMLNAME)) then
    exception ZV_ERROR 'XML-файл с именем ' || XMLNAME || ' уже сохранен';

  insert into XML_FILES (SEANS_ID, XML_DATE, XMLNAME, XML)
    values (:SEANSID, :XML_DATE, :XMLNAME, :XML)
    returning SEND_ID into :SENDID;
  update SELE_TICKETS set INCL_TO_XML = 1, SEND_ID = :SENDID
    where SEANS_ID = :SEANSID and INCL_TO_XML = 0;
end^

/* The documents of the seances of a scope (see SEANSES_IN_SCOPE), in the order they were
   formed. KIND: 0 all, 1 sent, 2 not sent. */
create procedure XML_IN_SCOPE (
  KIND integer, HOLDING_ID integer, ORG_ID integer, ROOM_ID integer, DATE_FROM timestamp,
  DATE_TO timestamp)
returns (
  SEND_ID integer, XMLNAME varchar(100), XML_DATE timestamp, ZIPNAME varchar(100),
  ZIP_DATE timestamp, SEND_DATE timestamp, RESULT_DATE timestamp, SEANS_ID bigint,
  ERR_COUNT integer)
as
begin
  for select x.SEND_ID, x.XMLNAME, x.XML_DATE, x.ZIPNAME, x.ZIP_DATE, x.SEND_DATE,
             x.RESULT_DATE, x.SEANS_ID, x.ERR_COUNT
        from SEANSES_IN_SCOPE(:HOLDING_ID, :ORG_ID, :ROOM_ID, :DATE_FROM, :DATE_TO) s
        join XML_FILES x on x.SEANS_ID = s.SEANS_ID
        where :KIND = 0
           or (:KIND = 1 and x.SEND_DATE <> timestamp '1899-01-01 00:00:00')
           or (:KIND = 2 and x.SEND_DATE = timestamp '1899-01-01 00:00:00')
        order by x.XML_DATE, x.SEND_ID
        into :SEND_ID, :XMLNAME, :XML_DATE, :ZIPNAME, :ZIP_DATE, :SEND_DATE,
             :RESULT_DATE, :SEANS_ID, :ERR_COUNT
  do suspend;
end^

/* The document lists of the XML window: called with 1, 2, 3 or 5 arguments. */
create procedure GET_ALL_XML (
  HOLDING_ID integer, ORG_ID integer = null, ROOM_ID integer = null,
  DATE_FROM timestamp = null, DATE_TO timestamp = null)
returns (
  SEND_ID integer, XMLNAME varchar(100), XML_DATE timestamp, ZIPNAME varchar(100),
  ZIP_DATE timestamp, SEND_DATE timestamp, RESULT_DATE timestamp, SEANS_ID bigint,
  ERR_COUNT integer)
as
begin
  for select SEND_ID, XMLNAME, XML_DATE, ZIPNAME, ZIP_DATE, SEND_DATE, RESULT_DATE,
             SEANS_ID, ERR_COUNT
        from XML_IN_SCOPE(0, :HOLDING_ID, :ORG_ID, :ROOM_ID, :DATE_FROM, :DATE_TO)
        into :SEND_ID, :XMLNAME, :XML_DATE, :ZIPNAME, :ZIP_DATE, :SEND_DATE, :RESULT_DATE,
             :SEANS_ID, :ERR_COUNT
  do suspend;
end^

create procedure GET_SEND_XML (
  HOLDING_ID integer, ORG_ID integer = null, ROOM_ID integer = null,
  DATE_FROM timestamp = null, DATE_TO timestamp = null)
returns (
  SEND_ID integer, XMLNAME varchar(100), XML_DATE timestamp, ZIPNAME varchar(100),
  ZIP_DATE timestamp, SEND_DATE timestamp, RESULT_DATE timestamp, SEANS_ID bigint,
  ERR_COUNT integer)
as
begin
  for select SEND_ID, XMLNAME, XML_DATE, ZIPNAME, ZIP_DATE, SEND_DATE, RESULT_DATE,
             SEANS_ID, ERR_COUNT
        from XML_IN_SCOPE(1, :HOLDING_ID, :ORG_ID, :ROOM_ID, :DATE_FROM, :DATE_TO)
        into :SEND_ID, :XMLNAME, :XML_DATE, :ZIPNAME, :ZIP_DATE, :SEND_DATE, :RESULT_DATE,
             :SEANS_ID, :ERR_COUNT
  do suspend;
end^

create procedure GET_NOT_SEND_XML (
  HOLDING_ID integer, ORG_ID integer = null, ROOM_ID integer = null,
  DATE_FROM timestamp = null, DATE_TO timestamp = null)
returns (
  SEND_ID integer, XMLNAME varchar(100), XML_DATE timestamp, ZIPNAME varchar(100),
  ZIP_DATE timestamp, SEND_DATE timestamp, RESULT_DATE timestamp, SEANS_ID bigint,
  ERR_COUNT integer)
as
begin
  for select SEND_ID, XMLNAME, XML_DATE, ZIPNAME, ZIP_DATE, SEND_DATE, RESULT_DATE,
             SEANS_ID, ERR_COUNT
        from XML_IN_SCOPE(2, :HOLDING_ID, :ORG_ID, :ROOM_ID, :DATE_FROM, :DATE_TO)
        into :SEND_ID, :XMLNAME, :XML_DATE, :ZIPNAME, :ZIP_DATE, :SEND_DATE, :RESULT_DATE,
             :SEANS_ID, :ERR_COUNT
  do suspend;
end^

/* Deletes a document that was never sent, with its results; its sales go back to state 0
   and so into the next document of their seance. A sent document stays. A document that
   is already gone is not an error: no list returns it either way. */
create procedure DEL_NOT_SEND_XML (SEND_ID integer, SEANS_ID bigint)
as
declare variable O_SEND_DATE timestamp;
begin
  O_SEND_DATE = null;
  select x.SEND_DATE from XML_FILES x where x.SEND_ID = :SEND_ID into :O_SEND_DATE;
  if (O_SEND_DATE is null) then exit;
  if (O_SEND_DATE <> timestamp '1899-01-01 00:00:00') then
    exception ZV_ERROR 'XML-файл уже отправлен, удалить его нельзя';
  update SELE_TICKETS t set t.INCL_TO_XML = 0, t.SEND_ID = null
    where t.SEND_ID = :SEND_ID and t.INCL_TO_XML = 1;
  delete from XML_FILES x where x.SEND_ID = :SEND_ID;
end^

/* Records the archive that carried a document. */
create procedure SET_ZIPNAME_ZIPDATE (SEND_ID integer, ZIPNAME varchar(1000),
  ZIP_DATE timestamp)
as
begin
  if (char_length(ZIPNAME) > 100) then
    exception ZV_ERROR 'Имя ZIP-файла не может быть длиннее 100 символов';
  update XML_FILES x set x.ZIPNAME = coalesce(:ZIPNAME, ''),
      x.ZIP_DATE = coalesce(:ZIP_DATE, timestamp '1899-01-01 00:00:00')
    where x.SEND_ID = :SEND_ID;
  if (row_count = 0) then
    exception ZV_ERROR 'XML-файл не найден';
end^

/* Records the send of the document of that name: send time, reply time, error count. Its
   sales are reported from then on and locked (state 2). */
create procedure SET_SENDDATE (SEND_DATE timestamp, RECIVE_DATE timestamp,
  FILENAME varchar(1000), SEANS_ID bigint, ERR_COUNT integer)
as
declare variable ID integer;
begin
  if (SEND_DATE is null or SEND_DATE = timestamp '1899-01-01 00:00:00') then
    exception ZV_ERROR 'Не задана дата отправки';
  ID = null;
  select x.SEND_ID from XML_FILES x
    where x.XMLNAME = :FILENAME and (:SEANS_ID is null or x.SEANS_ID = :SEANS_ID)
    into :ID;
  if (ID is null) then
    exception ZV_ERROR 'XML-файл ' || coalesce(FILENAME, '') || ' не найден';
  update XML_FILES x set x.SEND_DATE = :SEND_DATE,
      x.RESULT_DATE = coalesce(:RECIVE_DATE, timestamp '1899-01-01 00:00:00'),
      x.ERR_COUNT = coalesce(:ERR_COUNT, 0)
    where x.SEND_ID = :ID;
  update SELE_TICKETS t set t.INCL_TO_XML = 2
    where t.SEND_ID = :ID and t.INCL_TO_XML < 2;
end^

/* Stores one error that the collection server reported for a document. */
create procedure INS_NEW_RESULT (CODE integer, MSG varchar(8191), XMLNAME varchar(1000),
  SEND_ID integer)
as
begin
  if (not exists (select 1 from XML_FILES x where x.SEND_ID = :SEND_ID)) then
    exception ZV_ERROR 'XML-файл не найден';
  if (char_length(XMLNAME) > 100) then
    exception ZV_ERROR 'Имя XML-файла не может быть длиннее 100 символов';
  insert into XML_RESULTS (SEND_ID, XMLNAME, CODE, MSG)
    values (:SEND_ID, coalesce(:XMLNAME, ''), :CODE, :MSG);
end^

set term ; ^

commit;
