# The launcher itself, and the test programs that run under Wine.

# Test programs link their runtimes in, so that they need nothing but the
# system's own DLLs; nothing of the link time goes into a file, so that the
# same commit builds the same bytes.
add_link_options(-static -Wl,--gc-sections -Wl,--no-insert-timestamp)

# Version information and the application manifest.
# The manifest goes in as it is written, so the copy built in loses the
# layout between its elements and the comments, which only people read.
set(NVIM_HERE_MANIFEST "${CMAKE_BINARY_DIR}/generated/nvim-here.manifest")
configure_file("${PROJECT_SOURCE_DIR}/src/resources/nvim-here.manifest" "${NVIM_HERE_MANIFEST}.in" @ONLY)
file(READ "${NVIM_HERE_MANIFEST}.in" manifest)
string(REGEX REPLACE "<!--[^>]*-->" "" manifest "${manifest}")
string(REGEX REPLACE ">[ \t\r\n]+<" "><" manifest "${manifest}")
string(STRIP "${manifest}" manifest)
file(CONFIGURE OUTPUT "${NVIM_HERE_MANIFEST}" CONTENT "${manifest}")
configure_file("${PROJECT_SOURCE_DIR}/src/resources/nvim-here.rc.in" "${CMAKE_BINARY_DIR}/generated/nvim-here.rc"
               @ONLY)

# The launcher's code runs without exceptions or RTTI (src/runtime stands in
# for the runtime's throwing paths), is optimised for size, and has each
# function and datum in a section of its own, so that the linker drops what
# is never used.
set(NVIM_HERE_LAUNCHER_CODE_OPTIONS $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions;-fno-rtti>
    $<$<COMPILE_LANGUAGE:C,CXX>:-Oz;-ffunction-sections;-fdata-sections;-fno-ident>)
# Most of it is also optimised across files when linked, which inlines what
# is called once. Not the byte functions and their C names: the compiler
# makes its calls to memcpy, __main and the like after that optimisation,
# and they must then still be there, as compiled.
set(NVIM_HERE_LAUNCHER_LTO $<$<COMPILE_LANGUAGE:C,CXX>:-flto>)
# The byte functions and their C names are leaves that keep nothing on the
# stack, which is what Windows takes a function without unwind information
# to be; so they go without it.
set(NVIM_HERE_LEAF_OPTIONS -fno-asynchronous-unwind-tables -fno-unwind-tables)

foreach(library nvim_here_rules nvim_here_runtime nvim_here_win32 nvim_here_start)
  target_compile_options(${library} PRIVATE ${NVIM_HERE_LAUNCHER_CODE_OPTIONS}
                                            ${NVIM_HERE_LAUNCHER_LTO})
endforeach()
foreach(library nvim_here_byte_memory nvim_here_c_names)
  target_compile_options(${library} PRIVATE ${NVIM_HERE_LAUNCHER_CODE_OPTIONS}
                                            ${NVIM_HERE_LEAF_OPTIONS})
endforeach()

find_program(NVIM_HERE_NM NAMES x86_64-w64-mingw32-nm REQUIRED)

# One launcher for `editor`, the path it starts. It stands on KERNEL32
# alone: no C runtime, its own entry (src/runtime), and from the compiler's
# libraries only the stack probe (libgcc).
function(nvim_here_launcher target editor)
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/generated/${target}")
  nvim_here_editor_header("${editor}" "${generated}")
  add_executable(${target} "${PROJECT_SOURCE_DIR}/src/main.cpp"
                           "${CMAKE_BINARY_DIR}/generated/nvim-here.rc")
  target_compile_options(${target} PRIVATE ${NVIM_HERE_LAUNCHER_CODE_OPTIONS}
                                           ${NVIM_HERE_LAUNCHER_LTO})
  # Source properties hold in the directory that sets them, and launchers are
  # made in more than one: each sets its own.
  set_source_files_properties("${CMAKE_BINARY_DIR}/generated/nvim-here.rc"
                              PROPERTIES OBJECT_DEPENDS "${NVIM_HERE_MANIFEST}")
  # The code is compiled again when linked: with the same options, and with
  # the build machine's directories kept out again.
  target_link_options(${target} PRIVATE -flto -Oz
                      "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build"
                      -nostdlib -Wl,--entry=process_entry
                      -Wl,--subsystem,console
                      # Windows 8 and later: Windows 7 cannot name console
                      # handles in a handle list, so it refuses the file with
                      # its own message rather than failing every start.
                      -Wl,--major-subsystem-version,6,--minor-subsystem-version,2
                      -Wl,--dynamicbase,--high-entropy-va,--nxcompat
                      # Nothing would apply pseudo-relocations: an imported
                      # datum must fail the link, not the run.
                      -Wl,--disable-auto-import,--disable-runtime-pseudo-reloc
                      "-Wl,-Map,$<TARGET_FILE_DIR:${target}>/${target}.map")
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}")
  target_include_directories(${target} PRIVATE "${generated}")
  target_link_libraries(${target} PRIVATE nvim_here_start nvim_here_c_names nvim_here_win32
                                          nvim_here_runtime nvim_here_rules nvim_here_byte_memory
                                          kernel32 gcc)
  # Nothing runs before main, so nothing may need to: the build fails on a
  # static constructor.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND sh "${PROJECT_SOURCE_DIR}/cmake/no-static-constructors.sh" "${NVIM_HERE_NM}"
            "$<TARGET_FILE:${target}>"
    VERBATIM)
endfunction()

nvim_here_launcher(nvim-here "${NVIM_HERE_EDITOR}")

# The Chocolatey package's files, with what the configuration knows filled
# in; scripts/release adds the shipped file's hash and the release notes.
string(REPLACE "&" "&amp;" NVIM_HERE_EDITOR_XML "${NVIM_HERE_EDITOR}")
string(REPLACE "'" "''" NVIM_HERE_EDITOR_POWERSHELL "${NVIM_HERE_EDITOR}")
foreach(file nvim-here.nuspec tools/chocolateyInstall.ps1 tools/VERIFICATION.txt)
  configure_file("${PROJECT_SOURCE_DIR}/packaging/chocolatey/${file}.in"
                 "${CMAKE_BINARY_DIR}/chocolatey/${file}" @ONLY)
endforeach()
# The release installs what it ships, as scripts/release made it: stripped,
# and signed when it was given a certificate.
option(NVIM_HERE_INSTALL_SHIPPED "Install the executable that scripts/release made" OFF)
if(NVIM_HERE_INSTALL_SHIPPED)
  install(PROGRAMS "${PROJECT_BINARY_DIR}/dist/nvim-here-${PROJECT_VERSION}/nvim-here.exe"
          DESTINATION bin)
else()
  install(TARGETS nvim-here RUNTIME DESTINATION bin)
endif()
