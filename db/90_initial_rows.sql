/* Rows a new database starts with. */

/* The section of a ticket sold without one; the documents leave its name out. */
insert into SECTIONS (SECTION_NAME) values ('нет');

/* The film list, never corrected yet. */
insert into FILMS_LIST (ID, LAST_KORR_DATE) values (1, null);

commit;
