# The launcher itself, and the test programs that run under Wine.

# Size matters for a program that runs before every editor start: unused
# sections go, and the C++ runtime is linked in so that nothing but the
# system's own DLLs is needed.
add_compile_options(-ffunction-sections -fdata-sections)
add_link_options(-static -Wl,--gc-sections)

add_library(nvim_here_win32 STATIC src/win32.cpp)
target_link_libraries(nvim_here_win32 PUBLIC nvim_here_rules)

# One launcher for `editor`, the path it starts.
function(nvim_here_launcher target editor)
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/generated/${target}")
  nvim_here_editor_header("${editor}" "${generated}")
  add_executable(${target} "${PROJECT_SOURCE_DIR}/src/main.cpp")
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}")
  target_include_directories(${target} PRIVATE "${generated}")
  target_link_libraries(${target} PRIVATE nvim_here_win32)
endfunction()

nvim_here_launcher(nvim-here "${NVIM_HERE_EDITOR}")
install(TARGETS nvim-here RUNTIME DESTINATION bin)
