# Writes OUT, the header naming the commit the tree in SOURCE_DIR stands at ("-modified" after it
# when tracked files differ from it). Run at every build; the header is rewritten only when its
# text changes, so only its one user recompiles.
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse HEAD OUTPUT_VARIABLE _commit
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  set(_commit "")
else()
  execute_process(COMMAND git -C "${SOURCE_DIR}" diff --quiet HEAD -- OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE _dirty)
  if(NOT _dirty EQUAL 0)
    string(APPEND _commit "-modified")
  endif()
endif()
set(_text "// Written by the build: the commit this program was built from.\n#define TESSERY_BUILD_COMMIT \"${_commit}\"\n")
set(_old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" _old)
endif()
if(NOT _old STREQUAL _text)
  file(WRITE "${OUT}" "${_text}")
endif()
