# The launcher itself, and the test programs that run under Wine.

# Size matters for a program that runs before every editor start: unused
# sections go, and the C++ runtime is linked in so that nothing but the
# system's own DLLs is needed.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-ffunction-sections;-fdata-sections>")
add_link_options(-static -Wl,--gc-sections
  # No link time in the file: the same commit builds the same bytes.
  -Wl,--no-insert-timestamp)

# Version information and the application manifest.
enable_language(RC)
set(NVIM_HERE_MANIFEST "${CMAKE_BINARY_DIR}/generated/nvim-here.manifest")
configure_file("${PROJECT_SOURCE_DIR}/src/nvim-here.manifest" "${NVIM_HERE_MANIFEST}" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/src/nvim-here.rc.in" "${CMAKE_BINARY_DIR}/generated/nvim-here.rc"
               @ONLY)

add_library(nvim_here_win32 STATIC src/win32.cpp)
target_link_libraries(nvim_here_win32 PUBLIC nvim_here_rules)

# The launcher's code runs without exceptions or RTTI; src/runtime.cpp
# stands in for the runtime's throwing paths (see there).
set(NVIM_HERE_LAUNCHER_CODE_OPTIONS -fno-exceptions -fno-rtti)
target_compile_options(nvim_here_rules PRIVATE ${NVIM_HERE_LAUNCHER_CODE_OPTIONS})
target_compile_options(nvim_here_win32 PRIVATE ${NVIM_HERE_LAUNCHER_CODE_OPTIONS})

# One launcher for `editor`, the path it starts.
function(nvim_here_launcher target editor)
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/generated/${target}")
  nvim_here_editor_header("${editor}" "${generated}")
  add_executable(${target} "${PROJECT_SOURCE_DIR}/src/main.cpp"
                           "${PROJECT_SOURCE_DIR}/src/runtime.cpp"
                           "${CMAKE_BINARY_DIR}/generated/nvim-here.rc")
  target_compile_options(${target} PRIVATE ${NVIM_HERE_LAUNCHER_CODE_OPTIONS})
  target_link_options(${target} PRIVATE "-Wl,-Map,$<TARGET_FILE_DIR:${target}>/${target}.map")
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}")
  target_include_directories(${target} PRIVATE "${generated}")
  target_link_libraries(${target} PRIVATE nvim_here_win32)
endfunction()

nvim_here_launcher(nvim-here "${NVIM_HERE_EDITOR}")
install(TARGETS nvim-here RUNTIME DESTINATION bin)
