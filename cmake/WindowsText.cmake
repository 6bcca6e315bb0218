# Texts that Windows programs read (cmd.exe, PowerShell, Notepad) go out with
# Windows' own line ends.
#   nvim_here_windows_text(SOURCE DESTINATION [CONFIGURE])
# CONFIGURE fills in @NAME@ as configure_file does; without it the text is
# copied as it stands, line ends apart.
function(nvim_here_windows_text source destination)
  cmake_parse_arguments(PARSE_ARGV 2 arg "CONFIGURE" "" "")
  if(arg_CONFIGURE)
    configure_file("${source}" "${destination}" @ONLY NEWLINE_STYLE CRLF)
    return()
  endif()
  # The copy makes the project configure again when the source changes.
  get_filename_component(name "${destination}" NAME)
  string(MD5 place "${destination}")
  set(copy "${CMAKE_CURRENT_BINARY_DIR}/as-written/${place}/${name}")
  configure_file("${source}" "${copy}" COPYONLY)
  file(READ "${copy}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  set(old "")
  if(EXISTS "${destination}")
    file(READ "${destination}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${destination}" "${text}")
  endif()
endfunction()
