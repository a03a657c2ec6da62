# Writes OUT, the header naming the commit the tree in SOURCE_DIR stands at ("-modified" after it
# when what the build reads differs from it: a tracked file changed, or a file git does not track
# and does not ignore, such as a new source file). A tree that is no git work tree of its own (an
# unpacked archive, even one unpacked inside another repository) names itself "no-git-history", as
# does one whose repository git refuses to read ("dubious ownership": a clone owned by another user,
# such as a mounted one); one built where git is missing, "no-git-installed": none can say which
# commit it holds, and the build says which it is. Run at every build; the header is rewritten only
# when its text changes, so only its one user recompiles.
set(_commit "")
set(_why "")
execute_process(COMMAND git --version RESULT_VARIABLE _git_rc OUTPUT_QUIET ERROR_QUIET)
if(NOT _git_rc EQUAL 0)
  set(_commit "no-git-installed")
  set(_why "git is not installed, so the commit of ${SOURCE_DIR} cannot be read (tools/setup.sh installs it)")
else()
  execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --show-toplevel OUTPUT_VARIABLE _top
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_VARIABLE _top_error RESULT_VARIABLE _top_rc)
  file(REAL_PATH "${SOURCE_DIR}" _source)
  if(_top_rc EQUAL 0)
    file(REAL_PATH "${_top}" _top)
  endif()
  if(NOT _top_rc EQUAL 0 AND _top_error MATCHES "dubious ownership in repository at '([^']*)'")
    # git reads no repository owned by another user unless told it is safe.
    set(_commit "no-git-history")
    set(_why "git refuses to read the repository at ${CMAKE_MATCH_1} (\"dubious ownership\": another user \
owns it), so the commit of ${SOURCE_DIR} cannot be read; \
'git config --global --add safe.directory ${CMAKE_MATCH_1}' lets git read it")
  elseif(NOT _top_rc EQUAL 0 OR NOT _top STREQUAL _source)
    set(_commit "no-git-history")
    set(_why "${SOURCE_DIR} has no git history of its own (an unpacked archive?)")
  else()
    execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse HEAD OUTPUT_VARIABLE _commit
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      # A repository without a commit yet.
      set(_commit "no-git-history")
      set(_why "${SOURCE_DIR} is a git repository without a commit")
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
  endif()
endif()
set(_text "// Written by the build: the commit this program was built from.\n#define TESSERY_BUILD_COMMIT \"${_commit}\"\n")
set(_old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" _old)
endif()
if(NOT _old STREQUAL _text)
  if(_why)
    message(NOTICE "build: ${_why}: this program names its commit \"${_commit}\"")
  endif()
  file(WRITE "${OUT}" "${_text}")
endif()
