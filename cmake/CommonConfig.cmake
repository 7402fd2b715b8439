# One interface target carries every compile setting; every target links it.
add_library(quellix_settings INTERFACE)
target_compile_features(quellix_settings INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(quellix_settings INTERFACE -Wall -Wextra)
if(QUELLIX_WERROR)
  target_compile_options(quellix_settings INTERFACE -Werror)
endif()

# Qt targets additionally link this one.
add_library(quellix_qt_settings INTERFACE)
target_link_libraries(quellix_qt_settings INTERFACE quellix_settings)
target_compile_definitions(quellix_qt_settings INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CONTEXTLESS_CONNECT QT_NO_KEYWORDS)
