# Writes OUT, the header naming the commit the tree in SOURCE_DIR stands at ("-modified" after it
# when what the build reads differs from it: a tracked file changed, or a file git does not track
# and does not ignore, such as a new source file). Run at every build; the header is rewritten only
# when its text changes, so only its one user recompiles.
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse HEAD OUTPUT_VARIABLE _commit
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  set(_commit "")
else()
  # What the build reads: the top-level lists and presets and the folders of code, data and tools.
  # Ignored files (build folders, fetched sources) are not listed; --no-optional-locks keeps the
  # look from taking the index's lock while the developer works in the tree.
  execute_process(COMMAND git --no-optional-locks -C "${SOURCE_DIR}" status --porcelain --untracked-files=normal --
      CMakeLists.txt CMakePresets.json cmake Game libs tools
    OUTPUT_VARIABLE _changes ERROR_QUIET RESULT_VARIABLE _status_rc)
  if(NOT _status_rc EQUAL 0 OR NOT _changes STREQUAL "")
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
