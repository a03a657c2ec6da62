# Toolchain for the 32-bit x86 build: the data file and saves are laid out for 4-byte pointers.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)

# Same results on every machine: SSE2 maths, no fused multiply-add, never fast-math.
# 64-bit file offsets: 32-bit readdir and stat fail with EOVERFLOW on 64-bit inode numbers.
set(_tessery_arch_flags "-m32 -msse2 -mfpmath=sse -ffp-contract=off -D_FILE_OFFSET_BITS=64")
set(CMAKE_C_FLAGS_INIT "${_tessery_arch_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_tessery_arch_flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
