# Runs the Windows build's tests under Wine, in a prefix of the build's own:
# never the user's ~/.wine, and one that a test may freely put files into.
option(NVIM_HERE_WINE_TESTS "Run the Windows build's tests under Wine" ON)
if(NOT NVIM_HERE_WINE_TESTS)
  return()
endif()

# Debian keeps the 64-bit loader off PATH, beside its wineserver.
find_program(NVIM_HERE_WINE NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
find_program(NVIM_HERE_WINE NAMES wine64 wine)
get_filename_component(wine_directory "${NVIM_HERE_WINE}" DIRECTORY)
find_program(NVIM_HERE_WINESERVER NAMES wineserver64 wineserver PATHS "${wine_directory}"
             NO_DEFAULT_PATH)
find_program(NVIM_HERE_WINESERVER NAMES wineserver64 wineserver)
if(NOT NVIM_HERE_WINE OR NOT NVIM_HERE_WINESERVER)
  message(WARNING "Wine (Debian package wine64) not found: the Windows build's tests are off")
  set(NVIM_HERE_WINE_TESTS OFF)
  return()
endif()

set(NVIM_HERE_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
# The editor's path goes into the runner in single quotes.
string(REPLACE "'" "'\\''" NVIM_HERE_EDITOR_QUOTED "${NVIM_HERE_EDITOR}")
configure_file("${PROJECT_SOURCE_DIR}/tools/wine-run.in" "${CMAKE_BINARY_DIR}/wine-run" @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/wine-run")

# Tests that run under Wine need the prefix made and its server running.
add_test(NAME wine_prefix COMMAND "${CMAKE_BINARY_DIR}/wine-run" --boot)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine)
add_test(NAME wine_stop COMMAND "${CMAKE_BINARY_DIR}/wine-run" --stop)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)
