/* Rows a new database starts with. */

/* The section of a ticket sold without one; the documents leave its name out. */
insert into SECTIONS (SECTION_NAME) values ('нет');

commit;
