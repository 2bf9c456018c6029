# Fills the program folder: the database (only when absent) and the folders that the
# program uses but never creates.
file(MAKE_DIRECTORY ${BIN}/WorkDir ${BIN}/Backup)
if(NOT EXISTS ${BIN}/ZORVENA.FDB)
  file(COPY_FILE ${TEMPLATE} ${BIN}/ZORVENA.FDB)
  message(STATUS "Created ${BIN}/ZORVENA.FDB")
endif()
