# The resource tests' .rc files, compiled into platform_win_tests. Two files, so that the test
# program also shows how the resources of several files in one binary merge.
gx_resources(platform_win_tests
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/rc/resources_test.rc
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/rc/languages_test.rc
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/rc/merge_test.rc
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/rc/windows_test.rc
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/rc/version_test.rc
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/rc/icons_test.rc)
