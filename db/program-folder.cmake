# Fills the program folder: the database (only when absent) and the folders that the
# program uses but never creates.
file(MAKE_DIRECTORY ${BIN}/WorkDir ${BIN}/Backup)
if(NOT EXISTS ${BIN}/ZORVENA.FDB)
  file(COPY_FILE ${TEMPLATE} ${BIN}/ZORVENA.FDB)
  message(STATUS "Created ${BIN}/ZORVENA.FDB")
endif()

# The set-up writes the database account into the settings file beside the program.
set(_ini ${BIN}/DocForge.ini)
set(_text "")
if(EXISTS ${_ini})
  file(READ ${_ini} _text)
endif()
if(NOT _text MATCHES "\\[Database\\]")
  file(APPEND ${_ini} "[Database]\nUser=sysdba\nPassword=plumbcorn\n")
endif()
