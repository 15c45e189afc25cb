# The staging step of the sample database: a staged copy that the viewer
# enciphered, or an older plain one, is replaced by the generated file; an
# unchanged copy is left alone.
#   cmake -DSCRIPT=<stagesampledb.cmake> -DWORK=<scratch folder> -P test_stagesampledb.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/generated" "${WORK}/stage/data")
set(master "${WORK}/generated/6.bin")
set(staged "${WORK}/stage/data/6.bin")

# Runs the step; `wrote` tells whether it put the file into the stage.
function(stage wrote)
  execute_process(COMMAND ${CMAKE_COMMAND} -DMASTER=${master} -DSTAGED=${staged} -P ${SCRIPT}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "staging failed: ${rc}")
  endif()
  string(FIND "${out}" "Staged the plain sample database" at)
  if(at LESS 0)
    set(${wrote} FALSE PARENT_SCOPE)
  else()
    set(${wrote} TRUE PARENT_SCOPE)
  endif()
endfunction()

function(expect_staged_is_master what)
  file(SHA256 "${master}" a)
  file(SHA256 "${staged}" b)
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "${what}: the staged file is not the generated one")
  endif()
endfunction()

file(WRITE "${master}" "SQLite format 3\ngenerated pages")

stage(wrote)
expect_staged_is_master("missing copy")
if(NOT wrote)
  message(FATAL_ERROR "a missing copy was not written")
endif()

# Left alone, so nothing that depends on it runs again.
stage(wrote)
if(wrote)
  message(FATAL_ERROR "an unchanged copy was written again")
endif()

# What the viewer's first start leaves: other first bytes, a newer time.
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
file(WRITE "${staged}" "noise noise noise noise noise!!")
stage(wrote)
expect_staged_is_master("enciphered copy")

# A plain file of an older generation, of the same size: only the content differs.
file(WRITE "${staged}" "SQLite format 3\nolder pages!!!!")
stage(wrote)
expect_staged_is_master("older plain copy")
