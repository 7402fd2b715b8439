# gumbo-parser as one static library for the Windows build (its own build is
# autotools): installs gumbo.h, tag_enum.h and gumbo.pc.
cmake_minimum_required(VERSION 3.25)
project(gumbo VERSION 0.10.1 LANGUAGES C)
file(GLOB sources src/*.c)
add_library(gumbo STATIC ${sources})
target_include_directories(gumbo PRIVATE src)
install(TARGETS gumbo ARCHIVE DESTINATION lib)
install(FILES src/gumbo.h src/tag_enum.h DESTINATION include)
file(WRITE "${CMAKE_BINARY_DIR}/gumbo.pc"
  "prefix=${CMAKE_INSTALL_PREFIX}\nName: Gumbo\nDescription: A fully-compliant HTML5 parser.\nVersion: 0.10.1\n"
  "Libs: -L\${prefix}/lib -lgumbo\nCflags: -I\${prefix}/include\n")
install(FILES "${CMAKE_BINARY_DIR}/gumbo.pc" DESTINATION lib/pkgconfig)
