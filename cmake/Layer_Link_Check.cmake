# Link checks of layer libraries: for each library a program <library>_Link_Check that links the
# whole library (every object of it, called or not) and, as usual, what it links; built with
# everything else. A function declared in a layer and defined only in a higher one is then an
# undefined reference.
function(tessery_add_layer_link_checks)
  set(_main "${CMAKE_CURRENT_BINARY_DIR}/Layer_Link_Check_Main.cpp")
  file(CONFIGURE OUTPUT "${_main}" CONTENT "// Only linked, never run.\nint main() { return 0; }\n")
  foreach(_library IN LISTS ARGN)
    add_executable(${_library}_Link_Check "${_main}")
    target_link_libraries(${_library}_Link_Check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${_library}>")
  endforeach()
endfunction()
