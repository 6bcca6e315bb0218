# shellcheck shell=sh
# The one PowerShell and Pester that checks/check-powershell runs, here and
# (--wine) for Windows under Wine: installed once into build/powershell/ of
# the tree at $1 of powershell_paths, and reused after that.
#
# PowerShell comes as the .NET tool, which holds the Linux and the Windows
# program alike; Pester as the NuGet package. Each lies in a folder named by
# its version, so that another version never mixes with one installed
# before, and nothing of either goes outside the build tree (NuGet's download
# cache is the user's, as for any restore). Sourced after
# powershell-versions.sh, which names the versions.

# powershell_paths ROOT: where the install lies in the tree at ROOT, as
# absolute paths: powershell_work, the folder of both; powershell_tool,
# PowerShell's; pester_module, Pester's manifest; powershell_wrapper, the
# script that starts this PowerShell for any other script.
# shellcheck disable=SC2154 # the versions are powershell-versions.sh's
powershell_paths() {
  powershell_work=$1/build/powershell
  powershell_tool=$powershell_work/pwsh-$powershell_version
  pester_module=$powershell_work/pester-$pester_version/pester/$pester_version/tools/Pester.psd1
  powershell_wrapper=$powershell_work/pwsh
}

# install_powershell ROOT: installs what is missing of both into ROOT's
# build tree, and (re)writes the wrapper. Needs the .NET SDK (dotnet) and,
# the first time, the NuGet registry. Exports DOTNET_ROOT and PATH for the
# tool's launcher; a caller that wants its own keeps them in a subshell.
# Returns non-zero after any failure, also where the caller's `set -e` does
# not hold (in a command tested with || or if).
install_powershell() {
  powershell_paths "$1"
  if ! dotnet=$(command -v dotnet); then
    echo "check-powershell: the .NET SDK (dotnet) is needed to install PowerShell" >&2
    return 1
  fi
  # PowerShell as a .NET tool starts from a launcher that finds the runtime
  # by DOTNET_ROOT or in the system's own place, which an SDK in a user's
  # home (as the dotnet-install script lays it) is not, and then runs
  # `dotnet` by name: both are the SDK found here, unless DOTNET_ROOT names
  # one.
  DOTNET_ROOT=${DOTNET_ROOT:-$(dirname "$(readlink -f "$dotnet")")}
  PATH=$DOTNET_ROOT:$PATH
  DOTNET_CLI_TELEMETRY_OPTOUT=1
  DOTNET_NOLOGO=1
  export DOTNET_ROOT PATH DOTNET_CLI_TELEMETRY_OPTOUT DOTNET_NOLOGO
  mkdir -p "$powershell_work" || return 1

  if ! "$powershell_tool/pwsh" -NoLogo -NoProfile -Command 'exit 0' >/dev/null 2>&1; then
    rm -rf "$powershell_tool"
    dotnet tool install --tool-path "$powershell_tool" PowerShell --version "$powershell_version" ||
      return 1
  fi
  # An absolute path, so that it works from any directory, on the .NET the
  # tool was installed with.
  # shellcheck disable=SC2016 # the wrapper's own PATH and arguments
  printf '#!/bin/sh\nDOTNET_ROOT="%s" PATH="%s:$PATH" exec "%s" "$@"\n' "$DOTNET_ROOT" \
    "$DOTNET_ROOT" "$powershell_tool/pwsh" >"$powershell_wrapper.new"
  chmod +x "$powershell_wrapper.new"
  mv "$powershell_wrapper.new" "$powershell_wrapper" || return 1

  # Pester: a project that only downloads the package, restored into a
  # folder of its own.
  if [ ! -f "$pester_module" ]; then
    pester=$powershell_work/pester-$pester_version
    rm -rf "$pester"
    mkdir -p "$pester/restore"
    restore_project "$pester/restore/restore.csproj" Pester "$pester_version"
    dotnet restore "$pester/restore/restore.csproj" --packages "$pester" || return 1
    if [ ! -f "$pester_module" ]; then
      echo "check-powershell: the restore of Pester $pester_version left no $pester_module" >&2
      return 1
    fi
  fi
}

# restore_project FILE NAME VERSION...: a project that builds nothing and
# only downloads the NuGet packages named, each at exactly its version.
restore_project() {
  file=$1
  shift
  {
    printf '<Project Sdk="Microsoft.NET.Sdk">\n  <PropertyGroup>\n'
    printf '    <TargetFramework>net%s.0</TargetFramework>\n' "$(dotnet --version | cut -d. -f1)"
    printf '  </PropertyGroup>\n  <ItemGroup>\n'
    while [ "$#" -ge 2 ]; do
      printf '    <PackageDownload Include="%s" Version="[%s]" />\n' "$1" "$2"
      shift 2
    done
    printf '  </ItemGroup>\n</Project>\n'
  } >"$file"
}
