# The fewest cases of this suite that must pass in one run, by where it
# runs; run.ps1 fails a run short of any. All counts every case, any other
# name the cases tagged so. On Windows, and for PowerShell for Windows under
# Wine, the package's cases on Pester's TestRegistry run; elsewhere there is
# no registry, and they are skipped. Raise a count with the cases that make
# it; lower it only with the cases that went.
@{
  Windows = @{ All = 269; TestRegistry = 39 }
  Elsewhere = @{ All = 230 }
}
