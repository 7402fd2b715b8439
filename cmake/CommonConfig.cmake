# One interface target carries every compile setting; every target links it.
add_library(quellix_settings INTERFACE)
target_compile_features(quellix_settings INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
if(MSVC)
  # Sources are UTF-8; the Windows headers give the wide (W) functions and
  # leave out min/max macros and what the program does not use.
  target_compile_options(quellix_settings INTERFACE /utf-8 /W4 /permissive-)
  target_compile_definitions(quellix_settings INTERFACE NOMINMAX UNICODE _UNICODE WIN32_LEAN_AND_MEAN)
  if(QUELLIX_WERROR)
    target_compile_options(quellix_settings INTERFACE /WX)
  endif()
else()
  target_compile_options(quellix_settings INTERFACE
    -Wall -Wextra -Wpedantic -Wold-style-cast -Wshadow -Wnon-virtual-dtor)
  # -Wconversion for everything but the Qt targets (AUTOMOC on): Qt's int and
  # qsizetype APIs would need a cast at nearly every call.
  target_compile_options(quellix_settings INTERFACE
    $<$<NOT:$<BOOL:$<TARGET_PROPERTY:AUTOMOC>>>:-Wconversion>)
  # clang's -Wconversion also covers signedness, which GCC's leaves out for C++;
  # both compilers check the same conversions (the sanitizer and fuzz builds use clang).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(quellix_settings INTERFACE -Wno-sign-conversion)
  endif()
  # GCC 12 reports std::optional members of Qt types as maybe-uninitialized at -O2
  # where they are not; the warning stays on for clang.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(quellix_settings INTERFACE -Wno-maybe-uninitialized)
  endif()
  # In a unity build GCC takes each source for a header of the combined file and
  # reports its anonymous-namespace types used by its own classes.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_UNITY_BUILD)
    target_compile_options(quellix_settings INTERFACE -Wno-subobject-linkage)
  endif()
  if(QUELLIX_WERROR)
    target_compile_options(quellix_settings INTERFACE -Werror)
  endif()
  # MinGW-w64: the wide (W) functions of the Windows headers, no min/max macros.
  if(MINGW)
    target_compile_definitions(quellix_settings INTERFACE UNICODE _UNICODE NOMINMAX)
  endif()
endif()

# Qt targets additionally link this one.
add_library(quellix_qt_settings INTERFACE)
target_link_libraries(quellix_qt_settings INTERFACE quellix_settings)
target_compile_definitions(quellix_qt_settings INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CONTEXTLESS_CONNECT QT_NO_KEYWORDS)

# Sanitizer builds (QUELLIX_SANITIZE): the flags go to every target through
# quellix_settings, for compiling and linking alike. Every finding stops the
# program, so a test that triggers one fails.
if(QUELLIX_SANITIZE STREQUAL "address,undefined")
  target_compile_options(quellix_settings INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(quellix_settings INTERFACE -fsanitize=address,undefined)
elseif(QUELLIX_SANITIZE STREQUAL "thread")
  target_compile_options(quellix_settings INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(quellix_settings INTERFACE -fsanitize=thread)
elseif(NOT QUELLIX_SANITIZE STREQUAL "")
  message(FATAL_ERROR "QUELLIX_SANITIZE must be empty, address,undefined or thread (got \"${QUELLIX_SANITIZE}\")")
endif()

# Fuzz builds (QUELLIX_FUZZ, clang): the core and the fuzz targets get
# libFuzzer's coverage instrumentation (fuzz/CMakeLists.txt); the tests and
# the desktop program of the same build folder stay without it.
