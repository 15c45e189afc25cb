# Helpers shared by the test programs, and their one main. Included from the top
# folder so the library exists before any folder adds a test; zvn_add_test links
# it into every test.
add_library(zvn_testutil STATIC
  ${CMAKE_SOURCE_DIR}/tests/testutil/uicloser.cpp ${CMAKE_SOURCE_DIR}/tests/testutil/uicloser.h
  ${CMAKE_SOURCE_DIR}/tests/testutil/testmain.cpp ${CMAKE_SOURCE_DIR}/tests/testutil/bounded.h
  ${CMAKE_SOURCE_DIR}/tests/testutil/testdata.cpp ${CMAKE_SOURCE_DIR}/tests/testutil/testdata.h
  ${CMAKE_SOURCE_DIR}/tests/testutil/widgetapp.cpp ${CMAKE_SOURCE_DIR}/tests/testutil/widgetapp.h
  ${CMAKE_SOURCE_DIR}/tests/testutil/controllersegment.cpp ${CMAKE_SOURCE_DIR}/tests/testutil/controllersegment.h)
target_include_directories(zvn_testutil PUBLIC ${CMAKE_SOURCE_DIR})
# zvn_storage (the programs' SQL driver) is defined later; the name resolves at generation.
target_link_libraries(zvn_testutil PUBLIC Qt5::Core Qt5::Widgets Qt5::Sql GTest::gtest PRIVATE zvn_storage zvn_platform)
# Tests scale their waits for whole programs in the sanitizer build (bounded.h).
if(ZVN_SANITIZE)
  target_compile_definitions(zvn_testutil PUBLIC ZVN_SANITIZED)
endif()
