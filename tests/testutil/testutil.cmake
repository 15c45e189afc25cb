# Helpers shared by the test programs. Included from the top folder so the library
# exists before any folder adds a test; zvn_add_test links it into every test.
add_library(zvn_testutil STATIC
  ${CMAKE_SOURCE_DIR}/tests/testutil/uicloser.cpp ${CMAKE_SOURCE_DIR}/tests/testutil/uicloser.h)
target_include_directories(zvn_testutil PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(zvn_testutil PUBLIC Qt5::Core Qt5::Gui Qt5::Widgets)
