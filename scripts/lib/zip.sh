# shellcheck shell=sh
# What the release's zip holds in its one folder, nvim-here-VERSION/, said
# once for the release that packs it and the checks that read it back: the
# launcher, the licence and the text for users, which go on the PATH; the
# scripts in setup\ that put the folder there and take it off; SHA256SUMS
# of all of them. CMake's component zip (packaging/zip) installs the same.
#   . "$root/scripts/lib/zip.sh"; zip_contents

# zip_contents: the folder's files, named from it, in byte order.
zip_contents() {
  printf '%s\n' LICENSE README.txt SHA256SUMS nvim-here.exe setup/add-to-path.cmd \
    setup/nvim-here-path.ps1 setup/remove-from-path.cmd setup/zip-path.ps1
}
