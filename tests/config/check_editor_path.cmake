# cmake -DEDITOR=<path> -P check_editor_path.cmake: fails as configuring
# would for an unusable NVIM_HERE_EDITOR.
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/EditorPath.cmake")
nvim_here_check_editor_path("${EDITOR}")
