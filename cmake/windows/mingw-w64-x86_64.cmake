# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers (the posix
# thread model, for std::thread). The libraries the core needs come from the
# prefix of scripts/build-windows-deps, named by QUELLIX_WINDOWS_DEPS; programs
# are linked statically, so that they need no DLL of the compiler or of those
# libraries. Programs built here run under wine for the tests and the test
# discovery.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(QUELLIX_WINDOWS_DEPS "" CACHE PATH "Prefix of the Windows libraries built by scripts/build-windows-deps")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUELLIX_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(QUELLIX_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${QUELLIX_WINDOWS_DEPS}")
  # pkg-config looks only into the prefix, never at the build machine's own .pc files.
  set(ENV{PKG_CONFIG_LIBDIR} "${QUELLIX_WINDOWS_DEPS}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives before import libraries (zlib of the cross toolchain has both).
set(CMAKE_FIND_LIBRARY_SUFFIXES .a .dll.a .lib)
set(ZLIB_USE_STATIC_LIBS ON)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
find_program(QUELLIX_WINE wine)
if(QUELLIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${QUELLIX_WINE}")
endif()
