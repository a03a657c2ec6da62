# ENet, built from Debian's source (tools/setup.sh fetches it into .deps/enet) with our patch: a copy
# of the source is patched in the build folder, so the fetched tree stays as Debian ships it. Static,
# so the program's transport is the one built here, whatever the machine's libenet is.
set(TESSERY_ENET_DIR "${CMAKE_SOURCE_DIR}/.deps/enet" CACHE PATH "ENet source tree (Debian's enet source package)")
set(_enet_patch "${CMAKE_CURRENT_LIST_DIR}/ENet_Send_Hook.patch")
if(NOT EXISTS "${TESSERY_ENET_DIR}/include/enet/enet.h")
  message(FATAL_ERROR
    "ENet source not found in ${TESSERY_ENET_DIR}. Run tools/setup.sh in the source tree "
    "(it fetches Debian's enet source into .deps/enet), or set TESSERY_ENET_DIR.")
endif()

set(_enet_files callbacks.c compress.c host.c list.c packet.c peer.c protocol.c unix.c)
set(_enet_src "${CMAKE_BINARY_DIR}/enet-src")
# Patched again whenever the source or the patch changes.
file(SHA256 "${_enet_patch}" _enet_patch_hash)
file(SHA256 "${TESSERY_ENET_DIR}/include/enet/enet.h" _enet_header_hash)
set(_enet_stamp "${_enet_patch_hash} ${_enet_header_hash}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_enet_patch}" "${TESSERY_ENET_DIR}/include/enet/enet.h")
if(NOT EXISTS "${_enet_src}/.patched" OR NOT _enet_stamp STREQUAL TESSERY_ENET_PATCHED)
  file(REMOVE_RECURSE "${_enet_src}")
  file(MAKE_DIRECTORY "${_enet_src}")
  file(COPY "${TESSERY_ENET_DIR}/include" DESTINATION "${_enet_src}")
  foreach(_file IN LISTS _enet_files)
    file(COPY "${TESSERY_ENET_DIR}/${_file}" DESTINATION "${_enet_src}")
  endforeach()
  find_program(TESSERY_PATCH patch REQUIRED)
  # Exactly or not at all: a context line that moved means the source is not the one the patch was
  # made for, and patch's default fuzz would still apply it and say so only in passing.
  execute_process(COMMAND "${TESSERY_PATCH}" -p1 --forward --batch --fuzz=0 -i "${_enet_patch}"
    WORKING_DIRECTORY "${_enet_src}" RESULT_VARIABLE _enet_patched OUTPUT_VARIABLE _enet_out ERROR_VARIABLE _enet_out)
  if(NOT _enet_patched EQUAL 0)
    message(FATAL_ERROR "ENet: ${_enet_patch} does not apply to ${TESSERY_ENET_DIR}:\n${_enet_out}")
  endif()
  file(WRITE "${_enet_src}/.patched" "${_enet_stamp}\n")
  set(TESSERY_ENET_PATCHED "${_enet_stamp}" CACHE INTERNAL "")
endif()

list(TRANSFORM _enet_files PREPEND "${_enet_src}/")
add_library(enet STATIC ${_enet_files})
target_include_directories(enet SYSTEM PUBLIC "${_enet_src}/include")
# What ENet's own configure step finds on every Linux we build for (glibc).
target_compile_definitions(enet PRIVATE HAS_FCNTL=1 HAS_POLL=1 HAS_GETADDRINFO=1 HAS_GETNAMEINFO=1
  HAS_GETHOSTBYNAME_R=1 HAS_GETHOSTBYADDR_R=1 HAS_INET_PTON=1 HAS_INET_NTOP=1 HAS_MSGHDR_FLAGS=1 HAS_SOCKLEN_T=1)
# ENet's own code is not held to the project's warning settings.
target_compile_options(enet PRIVATE -w)
