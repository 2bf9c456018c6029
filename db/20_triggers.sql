/* Keys from the sequences, and the rules that hold whoever writes the rows. */

set term ^ ;

create trigger ORG_BI for ORG active before insert position 0 as
begin
  if (new.ORGID is null) then new.ORGID = next value for GEN_ORG;
end^

/* A cinema may belong to a holding; a holding belongs to nothing. */
create trigger ORG_BIU_PARENT for ORG active before insert or update position 1 as
declare variable PARENT_TYPE varchar(1);
begin
  if (new.PARENT_ORG is not null) then
  begin
    if (new.ORG_TYPE = 'h') then
      exception ZV_ERROR 'Киносеть нельзя включить в другую киносеть';
    PARENT_TYPE = null;
    select ORG_TYPE from ORG where ORGID = new.PARENT_ORG into :PARENT_TYPE;
    if (PARENT_TYPE is null) then
      exception ZV_ERROR 'Киносеть не найдена';
    if (PARENT_TYPE <> 'h') then
      exception ZV_ERROR 'Кинотеатр можно включить только в киносеть';
  end
  if (updating and new.ORG_TYPE = 'h' and old.ORG_TYPE <> 'h') then
    if (exists (select 1 from ROOMS where ORG_ID = new.ORGID)) then
      exception ZV_ERROR 'У киносети не может быть кинозалов';
  if (updating and new.ORG_TYPE <> 'h' and old.ORG_TYPE = 'h') then
    if (exists (select 1 from ORG where PARENT_ORG = new.ORGID)) then
      exception ZV_ERROR 'В кинотеатр нельзя включить другие кинотеатры';
end^

create trigger ROOMS_BI for ROOMS active before insert position 0 as
begin
  if (new.ROOMID is null) then new.ROOMID = next value for GEN_ROOMS;
end^

/* Rooms belong to cinemas, never to a holding. */
create trigger ROOMS_BIU_ORG for ROOMS active before insert or update position 1 as
declare variable OTYPE varchar(1);
begin
  OTYPE = null;
  select ORG_TYPE from ORG where ORGID = new.ORG_ID into :OTYPE;
  if (OTYPE is null) then
    exception ZV_ERROR 'Кинотеатр не найден';
  if (OTYPE = 'h') then
    exception ZV_ERROR 'Кинозал можно добавить только в кинотеатр, не в киносеть';
end^

create trigger SEANSES_BI for SEANSES active before insert position 0 as
begin
  if (new.SEANS_ID is null) then new.SEANS_ID = next value for GEN_SEANSES;
end^

create trigger NON_STOP_FILMS_BI for NON_STOP_FILMS active before insert position 0 as
begin
  if (new.FILMID is null) then new.FILMID = next value for GEN_NON_STOP_FILMS;
end^

create trigger SECTIONS_BI for SECTIONS active before insert position 0 as
begin
  if (new.SECTION_ID is null) then new.SECTION_ID = next value for GEN_SECTIONS;
end^

create trigger TICKETTYPES_BI for TICKETTYPES active before insert position 0 as
begin
  if (new.TYPEID is null) then new.TYPEID = next value for GEN_TICKETTYPES;
end^

create trigger XML_FILES_BI for XML_FILES active before insert position 0 as
begin
  if (new.SEND_ID is null) then new.SEND_ID = next value for GEN_XML_FILES;
end^

create trigger XML_RESULTS_BI for XML_RESULTS active before insert position 0 as
begin
  if (new.RESULT_ID is null) then new.RESULT_ID = next value for GEN_XML_RESULTS;
end^

create trigger SELE_TICKETS_BI for SELE_TICKETS active before insert position 0 as
begin
  if (new.SALE_ID is null) then new.SALE_ID = next value for GEN_SELE_TICKETS;
end^

/* Correcting the film list moves its last correction date on to the newest date a film
   was corrected; removing films leaves it. */
create trigger FILMS_AIU_LIST for FILMS active after insert or update position 0 as
begin
  if (new.KORR_DATE is not null) then
    update FILMS_LIST l set l.LAST_KORR_DATE = new.KORR_DATE
      where l.ID = 1 and (l.LAST_KORR_DATE is null or l.LAST_KORR_DATE < new.KORR_DATE);
end^

/* Deleting the reversal row of a return (possible only while no document holds it)
   cancels the return: the sale counts as sold again. */
create trigger SELE_TICKETS_AD_REVERSAL for SELE_TICKETS active after delete position 0 as
begin
  if (old.REVERSAL_OF is not null) then
    update SELE_TICKETS set RETURNED = 0
      where SALE_ID = old.REVERSAL_OF and RETURNED = 1;
end^

set term ; ^

commit;
