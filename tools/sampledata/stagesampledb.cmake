# Puts the generated plain database into the stage. The viewer enciphers the
# staged copy at its first start there, and the full-text generator and the
# tests read it with plain SQLite, so a staged copy that is no longer the
# generated file is replaced. An unchanged copy is left alone, and a copy
# keeps the generated file's time stamp, so nothing that depends on it runs again.
#   cmake -DMASTER=<generated 6.bin> -DSTAGED=<stage/data/6.bin> -P stagesampledb.cmake
if(NOT EXISTS "${MASTER}")
  message(FATAL_ERROR "no generated database at ${MASTER}")
endif()

set(replace TRUE)
if(EXISTS "${STAGED}")
  file(SIZE "${MASTER}" master_size)
  file(SIZE "${STAGED}" staged_size)
  if(master_size EQUAL staged_size)
    file(SHA256 "${MASTER}" master_hash)
    file(SHA256 "${STAGED}" staged_hash)
    if(master_hash STREQUAL staged_hash)
      set(replace FALSE)
    endif()
  endif()
endif()

if(replace)
  get_filename_component(staged_dir "${STAGED}" DIRECTORY)
  get_filename_component(staged_name "${STAGED}" NAME)
  get_filename_component(master_name "${MASTER}" NAME)
  if(NOT master_name STREQUAL staged_name)
    message(FATAL_ERROR "the generated and the staged database must share a file name")
  endif()
  file(REMOVE "${STAGED}")
  # file(COPY) keeps the generated file's time stamp.
  file(COPY "${MASTER}" DESTINATION "${staged_dir}")
  message(STATUS "Staged the plain sample database ${STAGED}")
endif()
