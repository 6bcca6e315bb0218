# The editor's path is built into each launcher. It has to be an absolute
# Windows path: a relative one would depend on the directory the launcher is
# started in, which is the user's project, not the editor's home.
function(nvim_here_check_editor_path path)
  set(drive_absolute "^[A-Za-z]:[\\/]")
  set(unc_absolute "^[\\/][\\/][^\\/]+[\\/][^\\/]+[\\/]")
  if(NOT (path MATCHES "${drive_absolute}" OR path MATCHES "${unc_absolute}"))
    message(FATAL_ERROR
      "NVIM_HERE_EDITOR must be an absolute Windows path (C:\\..., C:/... or "
      "\\\\server\\share\\...), not '${path}'")
  endif()
  if(path MATCHES "[\\/]$")
    message(FATAL_ERROR "NVIM_HERE_EDITOR must name a file, not a directory: '${path}'")
  endif()
  # Windows file names cannot hold these, so no editor can be found there.
  string(ASCII 1 first_control)
  string(ASCII 31 last_control)
  if(path MATCHES "[\"<>|?*${first_control}-${last_control}]")
    message(FATAL_ERROR
      "NVIM_HERE_EDITOR holds a character that Windows file names cannot hold: '${path}'")
  endif()
endfunction()

# Writes a header that holds `path` as the UTF-16 literal kEditorPath, and
# for C as the wide literal NVIM_HERE_EDITOR_PATH.
function(nvim_here_editor_header path directory)
  nvim_here_check_editor_path("${path}")
  string(REPLACE "\\" "\\\\" NVIM_HERE_EDITOR_LITERAL "${path}")
  file(CONFIGURE OUTPUT "${directory}/editor_path.hpp" CONTENT
"// Generated from NVIM_HERE_EDITOR when the launcher is configured.
#pragma once

#define NVIM_HERE_EDITOR_PATH L\"@NVIM_HERE_EDITOR_LITERAL@\"
#ifdef __cplusplus
inline constexpr char16_t kEditorPath[] = u\"@NVIM_HERE_EDITOR_LITERAL@\";
#endif
" @ONLY)
endfunction()
