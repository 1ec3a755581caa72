# Imported targets for the system libraries, one name per need.
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0 gio-2.0 gio-unix-2.0)
pkg_check_modules(GTK4 IMPORTED_TARGET gtk4)
pkg_check_modules(CAIRO IMPORTED_TARGET cairo cairo-pdf cairo-svg cairo-png)
pkg_check_modules(PANGO IMPORTED_TARGET pango pangocairo pangoft2 harfbuzz fontconfig freetype2)
pkg_check_modules(PIXBUF IMPORTED_TARGET gdk-pixbuf-2.0)
pkg_check_modules(WEBP IMPORTED_TARGET libwebp libwebpdemux)
pkg_check_modules(GEOM IMPORTED_TARGET 2geom)
find_package(ZLIB REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)
find_package(Threads REQUIRED)

# A unit-test executable for one module: vexa_test(NAME SOURCES... LIBS ...).
function(vexa_test name)
  # TIMEOUT (seconds, optional): a bound for each test case, for tests whose
  # failure could be a hang.
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set(T_PROPERTIES ENVIRONMENT "VEXA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(T_TIMEOUT)
    list(APPEND T_PROPERTIES TIMEOUT ${T_TIMEOUT})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${T_PROPERTIES})
endfunction()

# The script engine of edit_design.
pkg_check_modules(JSC IMPORTED_TARGET javascriptcoregtk-6.0)
