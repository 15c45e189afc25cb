# ZVNU, the updater program: the window and the entry point. They need
# QtWidgets, so they are kept out of the library the rest of updater/ makes.
get_target_property(zvnu_lib_sources zvn_updater SOURCES)
list(FILTER zvnu_lib_sources EXCLUDE REGEX "/updater/app/(main|updatewindow)\\.")
set_target_properties(zvn_updater PROPERTIES SOURCES "${zvnu_lib_sources}")

add_library(zvnu_window STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/app/updatewindow.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/app/updatewindow.h
  ${CMAKE_CURRENT_SOURCE_DIR}/app/updatewindow.ui
  ${CMAKE_SOURCE_DIR}/resources/zvnu.qrc)
target_include_directories(zvnu_window PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(zvnu_window PUBLIC zvn_updater zvn_client Qt5::Widgets PRIVATE zvn_platform)

add_executable(ZVNU ${CMAKE_CURRENT_SOURCE_DIR}/app/main.cpp)
target_link_libraries(ZVNU PRIVATE zvnu_window zvn_platform)
zvn_stage_program(ZVNU)
