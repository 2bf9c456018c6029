/* Tables, sequences and constraints.
   Identifiers of seances and sales are BIGINT, all others INTEGER.
   Text is VARCHAR in UTF8 (CHAR would come back padded).
   Money is NUMERIC(15,2): a return negates it exactly and the sums are exact.
   1 January 1899 00:00 is the empty date: a document not yet packed, sent or answered. */

/* Every refusal of the database carries its own Russian text in this exception. */
create exception ZV_ERROR 'Ошибка в данных';

create sequence GEN_ORG;
create sequence GEN_ROOMS;
create sequence GEN_SEANSES;
create sequence GEN_NON_STOP_FILMS;
create sequence GEN_SELE_TICKETS;
create sequence GEN_XML_FILES;
create sequence GEN_XML_RESULTS;
create sequence GEN_SECTIONS;
create sequence GEN_TICKETTYPES;

/* Holdings (ORG_TYPE 'h') and cinemas (any other type). A cinema belongs to at most one
   holding; PARENT_ORG is NULL for none and the procedures show that as -1.
   Deleting a holding deletes its cinemas, and everything below them. */
create table ORG (
  ORGID       integer not null,
  OGRN        varchar(15) default '' not null,
  ORG_NAME    varchar(500) default '' not null,
  ADDRESS     varchar(500) default '' not null,
  EMAIL       varchar(30) default '' not null,
  COD_ORG     integer default 0 not null,
  PSW         varchar(8) default '' not null,
  ORG_TYPE    varchar(1) default 'k' not null,
  PARENT_ORG  integer,
  constraint PK_ORG primary key (ORGID),
  constraint FK_ORG_PARENT foreign key (PARENT_ORG) references ORG (ORGID)
    on delete cascade,
  constraint CHK_ORG_NOT_OWN_PARENT check (PARENT_ORG is null or PARENT_ORG <> ORGID)
);

create table ROOMS (
  ROOMID      integer not null,
  ORG_ID      integer not null,
  ROOM_NAME   varchar(100) default '' not null,
  LINEX       integer not null,
  LINEY       integer not null,
  constraint PK_ROOMS primary key (ROOMID),
  constraint FK_ROOMS_ORG foreign key (ORG_ID) references ORG (ORGID) on delete cascade,
  constraint CHK_ROOMS_SIZE check (LINEX > 0 and LINEY > 0)
);

/* A seance: an ordinary one shows one film (FILM_NAME, UD_NUMBER); a non-stop one carries
   its title in FILM_NAME and its films in NON_STOP_FILMS. */
create table SEANSES (
  SEANS_ID    bigint not null,
  ROOM_ID     integer not null,
  SEANS_DATE  timestamp not null,
  FILM_NAME   varchar(500) default '' not null,
  UD_NUMBER   varchar(100) default '' not null,
  constraint PK_SEANSES primary key (SEANS_ID),
  constraint FK_SEANSES_ROOM foreign key (ROOM_ID) references ROOMS (ROOMID)
    on delete cascade
);
create index IX_SEANSES_ROOM_DATE on SEANSES (ROOM_ID, SEANS_DATE);

/* The films of a non-stop seance; POS keeps their order. */
create table NON_STOP_FILMS (
  FILMID      integer not null,
  SEANS_ID    bigint not null,
  POS         integer not null,
  FILM_NAME   varchar(500) default '' not null,
  UDNUMBER    varchar(100) default '' not null,
  constraint PK_NON_STOP_FILMS primary key (FILMID),
  constraint FK_NON_STOP_FILMS_SEANS foreign key (SEANS_ID) references SEANSES (SEANS_ID)
    on delete cascade,
  constraint UQ_NON_STOP_FILMS_POS unique (SEANS_ID, POS)
);

/* Hall sections and ticket types: a sale keeps its section and type, so a section or a
   type that sales still use cannot be deleted. */
create table SECTIONS (
  SECTION_ID   integer not null,
  SECTION_NAME varchar(100) default '' not null,
  constraint PK_SECTIONS primary key (SECTION_ID)
);

create table TICKETTYPES (
  TYPEID      integer not null,
  TYPENAME    varchar(100) default '' not null,
  PRICE       numeric(15,2) default 0 not null,
  DISCOUNT    numeric(15,2) default 0 not null,
  constraint PK_TICKETTYPES primary key (TYPEID)
);

/* One stored XML document of a seance. The document is kept as the bytes it was written
   in. The archive, send and result dates stay the empty date until set. */
create table XML_FILES (
  SEND_ID     integer not null,
  SEANS_ID    bigint not null,
  XML_DATE    timestamp not null,
  XMLNAME     varchar(100) not null,
  XML         blob sub_type 0,
  ZIPNAME     varchar(100) default '' not null,
  ZIP_DATE    timestamp default '1899-01-01 00:00:00' not null,
  SEND_DATE   timestamp default '1899-01-01 00:00:00' not null,
  RESULT_DATE timestamp default '1899-01-01 00:00:00' not null,
  ERR_COUNT   integer default 0 not null,
  constraint PK_XML_FILES primary key (SEND_ID),
  constraint FK_XML_FILES_SEANS foreign key (SEANS_ID) references SEANSES (SEANS_ID)
    on delete cascade,
  constraint UQ_XML_FILES_XMLNAME unique (XMLNAME)
);

/* The errors the collection server reported for a document. */
create table XML_RESULTS (
  RESULT_ID   integer not null,
  SEND_ID     integer not null,
  XMLNAME     varchar(100) default '' not null,
  CODE        integer,
  MSG         blob sub_type text,
  STORED_AT   timestamp default current_timestamp not null,
  constraint PK_XML_RESULTS primary key (RESULT_ID),
  constraint FK_XML_RESULTS_FILE foreign key (SEND_ID) references XML_FILES (SEND_ID)
    on delete cascade
);

/* Ticket sales.
   INCL_TO_XML: 0 in no stored document, 1 in a stored document not yet sent (editable),
   2 in a sent document (locked). SEND_ID is the document that holds the sale.
   A return marks the sale RETURNED = 1 and adds a reversal row (REVERSAL_OF = the sale)
   with the price and discount negated, so that the next document reports the return and
   the sums stay right whether or not the sale was reported already. */
create table SELE_TICKETS (
  SALE_ID      bigint not null,
  SEANS_ID     bigint not null,
  PLACEX       integer not null,
  PLACEY       integer not null,
  TICKET_TYPE  integer not null,
  SECTION_ID   integer not null,
  PRICE        numeric(15,2) default 0 not null,
  DISCOUNT     numeric(15,2) default 0 not null,
  SALE_DATE    timestamp not null,
  BLANK_SERIA  varchar(50) default '' not null,
  BLANK_NUMBER varchar(20) default '' not null,
  INCL_TO_XML  smallint default 0 not null,
  SEND_ID      integer,
  RETURNED     smallint default 0 not null,
  REVERSAL_OF  bigint,
  constraint PK_SELE_TICKETS primary key (SALE_ID),
  constraint FK_SELE_TICKETS_SEANS foreign key (SEANS_ID) references SEANSES (SEANS_ID)
    on delete cascade,
  constraint FK_SELE_TICKETS_TYPE foreign key (TICKET_TYPE) references TICKETTYPES (TYPEID),
  constraint FK_SELE_TICKETS_SECTION foreign key (SECTION_ID) references SECTIONS (SECTION_ID),
  constraint FK_SELE_TICKETS_FILE foreign key (SEND_ID) references XML_FILES (SEND_ID)
    on delete set null,
  constraint FK_SELE_TICKETS_REVERSAL foreign key (REVERSAL_OF) references SELE_TICKETS (SALE_ID)
    on delete cascade,
  constraint CHK_SELE_TICKETS_STATE check (INCL_TO_XML >= 0),
  constraint CHK_SELE_TICKETS_RETURNED check (RETURNED in (0, 1))
);

/* The film directory, filled from outside the system. */
create table FILMS (
  EXT_ID      bigint not null,
  FILM_NAME   varchar(512) default '' not null,
  UD_NUMBER   varchar(20) default '' not null,
  KORR_DATE   timestamp,
  constraint PK_FILMS primary key (EXT_ID)
);
create descending index IX_FILMS_KORR_DATE on FILMS (KORR_DATE);

/* The film list's last correction date, kept apart from its rows so that an emptied list
   still has one. A single row, kept by the triggers of FILMS. */
create table FILMS_LIST (
  ID              integer default 1 not null,
  LAST_KORR_DATE  timestamp,
  constraint PK_FILMS_LIST primary key (ID),
  constraint CHK_FILMS_LIST_ONE_ROW check (ID = 1)
);

commit;
