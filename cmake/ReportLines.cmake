# The first lines of the launcher's reports that the checks outside C++ read
# (tests/support/report_lines.cpp says which): report-lines.txt at the top of
# the build tree, written by a program of the build machine's own, compiled
# from the launcher's rule code. A Windows build compiles that program with
# the build machine's compiler, so that no Wine runs while it builds, and
# writes a copy with Windows' line ends for the test bundle
# (NVIM_HERE_REPORT_LINES_CRLF), where the Windows job reads it.
set(report_lines_sources "${PROJECT_SOURCE_DIR}/tests/support/report_lines.cpp"
    "${PROJECT_SOURCE_DIR}/src/rules/failure.cpp" "${PROJECT_SOURCE_DIR}/src/rules/text.cpp")
set(NVIM_HERE_REPORT_LINES "${PROJECT_BINARY_DIR}/report-lines.txt")
if(CMAKE_CROSSCOMPILING)
  find_program(NVIM_HERE_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
  set(report_lines_program "${PROJECT_BINARY_DIR}/host/report-lines")
  add_custom_command(OUTPUT "${report_lines_program}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/host"
    COMMAND "${NVIM_HERE_HOST_CXX}" -std=c++20 -O1 "-I${PROJECT_SOURCE_DIR}/src"
            ${report_lines_sources} -o "${report_lines_program}"
    DEPENDS ${report_lines_sources} "${PROJECT_SOURCE_DIR}/src/rules/failure.hpp"
            "${PROJECT_SOURCE_DIR}/src/rules/text.hpp"
            "${PROJECT_SOURCE_DIR}/src/rules/function_ref.hpp"
    COMMENT "Building the build machine's report-lines" VERBATIM)
  set(NVIM_HERE_REPORT_LINES_CRLF "${PROJECT_BINARY_DIR}/texts/report-lines.txt")
  add_custom_command(OUTPUT "${NVIM_HERE_REPORT_LINES}" "${NVIM_HERE_REPORT_LINES_CRLF}"
    COMMAND "${report_lines_program}" "${NVIM_HERE_EDITOR}" "${NVIM_HERE_REPORT_LINES}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/texts"
    COMMAND "${report_lines_program}" "${NVIM_HERE_EDITOR}" "${NVIM_HERE_REPORT_LINES_CRLF}" crlf
    DEPENDS "${report_lines_program}" VERBATIM)
  add_custom_target(report-lines ALL DEPENDS "${NVIM_HERE_REPORT_LINES}"
                                             "${NVIM_HERE_REPORT_LINES_CRLF}")
else()
  add_executable(report-lines "${PROJECT_SOURCE_DIR}/tests/support/report_lines.cpp")
  target_link_libraries(report-lines PRIVATE nvim_here_rules)
  add_custom_command(OUTPUT "${NVIM_HERE_REPORT_LINES}"
    COMMAND report-lines "${NVIM_HERE_EDITOR}" "${NVIM_HERE_REPORT_LINES}"
    DEPENDS report-lines VERBATIM)
  add_custom_target(report-lines-txt ALL DEPENDS "${NVIM_HERE_REPORT_LINES}")
endif()
