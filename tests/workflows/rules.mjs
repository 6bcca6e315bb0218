// What actionlint does not check: that every step which runs the tests can
// fail its job, and that the jobs which must run them are there. actionlint
// accepts `continue-on-error: true` on a test step and `scripts/test || true`
// alike; both turn a failing run green.

// The launcher started by its name: a command of its own, after `&`, or at
// the start of a quoted command line given to another shell.
const LAUNCHER_BY_NAME = /(^\s*|[&'"{;(]\s*)nvim-here(\.exe)?(?![\w.\\/-])/m;

// A step runs the tests when its script starts one of these: the whole
// suite, one of its checks, the bundle on Windows, the PowerShell tests, the
// package's install and uninstall (README.md's own lines among them), the
// other ways' blocks of README.md, winget's validation, or (in a Windows
// shell) the launcher itself.
const TEST_COMMANDS = [
  /(^|[\s;&|(])(\.\/)?scripts\/(test|release|check-[\w-]+)(?![\w-])/,
  /(^|[\s;&|(])(\.\/)?\.ci\/run(?![\w-])/,
  /run-tests\.cmd/i,
  /(^|[\s;&|(])choco(\.exe)?\s+(install|uninstall)\b/i,
  /(^|[\s;&|(])Invoke-ReadmeCommand\b/i,
  /(^|[\s;&|(])Invoke-ReadmeLines\b/i,
  /(^|[\s;&|(])winget(\.exe)?\s+validate\b/i,
  /tests\/powershell\/run\.ps1/i,
];
const windowsShell = (shell) => /^(pwsh|powershell|cmd)$/.test(shell);
const testLine = (line, shell) =>
  (TEST_COMMANDS.some((pattern) => pattern.test(line)) || (windowsShell(shell) && LAUNCHER_BY_NAME.test(line))) &&
  !/^\s*(#|rem\b|::)/i.test(line);

// The shells GitHub runs with a template that stops on a failure or passes
// the script's own status on; a template of one's own ("bash {0}") may not.
const KNOWN_SHELLS = new Set(["bash", "sh", "pwsh", "powershell", "cmd"]);

// Every `run:` step with what decides how it ends.
export function runSteps(workflow) {
  const steps = [];
  for (const [jobId, job] of Object.entries(workflow.jobs ?? {})) {
    const windows = matrixValues(job, job["runs-on"]).every((value) => /windows/i.test(value));
    (job.steps ?? []).forEach((step, index) => {
      if (typeof step.run !== "string") return;
      const shell =
        step.shell ?? job.defaults?.run?.shell ?? workflow.defaults?.run?.shell ?? (windows ? "pwsh" : "bash");
      const where = `job ${jobId}, step ${step.name ?? step.uses ?? index + 1}`;
      const tests = step.run.split("\n").some((line) => testLine(line, String(shell).trim()));
      steps.push({ jobId, job, step, index, shell, where, tests });
    });
  }
  return steps;
}

// The values a job key can take: itself, or each of its matrix's values
// where it is `${{ matrix.NAME }}`.
export function matrixValues(job, value) {
  if (Array.isArray(value)) return value.map(String);
  const text = typeof value === "object" && value !== null ? String(value.image ?? "") : String(value ?? "");
  const expression = /^\$\{\{\s*matrix\.([\w-]+)\s*\}\}$/.exec(text.trim());
  if (!expression) return [text];
  const matrix = job.strategy?.matrix ?? {};
  const values = [...(Array.isArray(matrix[expression[1]]) ? matrix[expression[1]] : [])];
  for (const extra of matrix.include ?? []) {
    if (extra[expression[1]] !== undefined) values.push(extra[expression[1]]);
  }
  return values.map(String);
}

const notFalse = (value) => value !== undefined && value !== false && value !== "false";

// The script's lines, with backslash continuations joined.
function logicalLines(script) {
  return script.replace(/\\\n/g, " ").split("\n");
}

const lastStatement = (lines) =>
  [...lines].reverse().find((line) => line.trim() !== "" && !/^\s*(#|rem\b|::)/i.test(line)) ?? "";

// Findings for one workflow, each a sentence that says where and what.
export function workflowFindings(workflow) {
  const findings = [];
  for (const [jobId, job] of Object.entries(workflow.jobs ?? {})) {
    if (notFalse(job["continue-on-error"])) {
      findings.push(`job ${jobId}: continue-on-error lets the job fail and the run pass`);
    }
    for (const [index, step] of (job.steps ?? []).entries()) {
      if (notFalse(step["continue-on-error"])) {
        findings.push(
          `job ${jobId}, step ${step.name ?? step.uses ?? index + 1}: continue-on-error turns its failure into a pass`,
        );
      }
    }
  }
  for (const run of runSteps(workflow)) {
    const { step, job, shell, where } = run;
    const lines = logicalLines(step.run);
    const shellName = String(shell).trim();
    const sh = /^(bash|sh)\b/.test(shellName) || !KNOWN_SHELLS.has(shellName);
    // Swallowed failures, in any step: a check that cannot fail is no check.
    for (const line of lines) {
      if (sh && /\|\|\s*(true|:|exit\s+0)\b|;\s*(true|:)\s*$|^\s*set\s+\+e\b|^\s*set\s+.*\+o\s+errexit/.test(line)) {
        findings.push(`${where}: "${line.trim()}" swallows a failure`);
      }
      if (/^(cmd)$/.test(shellName) && /\|\|\s*(exit\s+\/b\s+0|ver\s*>\s*nul|cd\s*\.)/i.test(line)) {
        findings.push(`${where}: "${line.trim()}" swallows a failure`);
      }
      if (/^(pwsh|powershell)$/.test(shellName) && /\bcatch\s*\{\s*\}/i.test(line)) {
        findings.push(`${where}: "${line.trim()}" swallows a failure`);
      }
    }
    if (!run.tests) continue;

    if (step.if !== undefined) {
      findings.push(`${where}: a test step with "if: ${step.if}" may be skipped, or run where its failure counts for nothing`);
    }
    if (job.if !== undefined) {
      findings.push(`job ${run.jobId}: a job that runs tests with "if: ${job.if}" may be skipped`);
    }
    if (!KNOWN_SHELLS.has(shellName)) {
      findings.push(`${where}: the shell "${shellName}" may not stop on a failing test`);
    }
    const tests = lines.filter((line) => testLine(line, shellName));
    if (sh || !KNOWN_SHELLS.has(shellName)) {
      // Under `bash -e` a command fails the step only where it stands alone:
      // in a pipe, an && or || list, a condition, the background or a
      // subshell that goes on, its status is lost.
      for (const line of tests) {
        if (!/^\s*([A-Za-z_][A-Za-z0-9_]*=\S*\s+)*[^\s|&;()<>!]+(\s+[^|&;()<>`]*)?$/.test(line) || /^\s*(if|while|until|!)\s/.test(line)) {
          findings.push(`${where}: "${line.trim()}" can fail without failing the step; run it as a command of its own`);
        }
      }
    } else if (shellName === "cmd") {
      // cmd ends a step with the status of its last command only.
      for (const line of tests) {
        if (/[&|]/.test(line.replace(/"[^"]*"/g, ""))) {
          findings.push(`${where}: "${line.trim()}" is chained; its status can be lost`);
        }
      }
      if (!testLine(lastStatement(lines), shellName)) {
        findings.push(`${where}: cmd ends the step with its last command's status, and that is not the test`);
      }
    } else {
      // PowerShell goes on after a native program fails; GitHub then ends
      // the step with the status of the last native program. A test's
      // status is read on the line after it, and a step that reads statuses
      // ends with the one it means.
      lines.forEach((line, i) => {
        if (!testLine(line, shellName)) return;
        const rest = lines.slice(i + 1).filter((next) => next.trim() !== "" && !/^\s*#/.test(next));
        if (/\$LASTEXITCODE|\$\?/i.test(line) || rest.length === 0) return;
        if (!/\$LASTEXITCODE|\$\?/i.test(rest[0])) {
          findings.push(`${where}: nothing reads the status of "${line.trim()}" before the next command`);
        }
      });
    }
  }
  for (const run of runSteps(workflow)) {
    const shellName = String(run.shell).trim();
    if (!/^(pwsh|powershell)$/.test(shellName) || !/\$LASTEXITCODE/i.test(run.step.run)) continue;
    const last = lastStatement(logicalLines(run.step.run));
    if (!/^\s*(exit\b|\$global:LASTEXITCODE\s*=)/i.test(last)) {
      findings.push(
        `${run.where}: it reads native statuses, so it ends with "exit" or "$global:LASTEXITCODE = ...", not "${last.trim()}"`,
      );
    }
  }
  return findings;
}

// The Windows job's judges (the Get-...Problem functions of
// tests/windows/*.ps1) return what is wrong and throw nothing; a step
// that names one must fail on its answer. In PowerShell, the answer kept
// and thrown on the next line:
//
//   $problems = @(Get-...Problem ...)
//   if ($problems.Count -ne 0) { throw ($problems -join [Environment]::NewLine) }
//
// in cmd, which goes on after a failed command, through judge.ps1 (which
// ends 1 on a problem) with the step ended there:
//
//   pwsh -NoProfile -NonInteractive -File tests/windows/judge.ps1 Get-...Problem || exit /b 1
//
// JUDGES lists the judges there are; a name that is none of them is a
// finding too.
const JUDGE = /\bGet-\w+Problem\b/gi;
const JUDGE_RUNNER = /\bjudge\.ps1\b/i;
export function judgeFindings(workflow, judges) {
  const findings = [];
  const known = new Set(judges.map((name) => name.toLowerCase()));
  for (const run of runSteps(workflow)) {
    const shellName = String(run.shell).trim();
    const lines = logicalLines(run.step.run);
    lines.forEach((line, i) => {
      if (/^\s*(#|rem\b|::)/i.test(line)) return;
      const named = [...line.matchAll(JUDGE)].map((match) => match[0]);
      if (named.length === 0 && !JUDGE_RUNNER.test(line)) return;
      for (const name of named) {
        if (!known.has(name.toLowerCase())) findings.push(`${run.where}: ${name} is no judge of tests/windows`);
      }
      let fails = false;
      if (/^(pwsh|powershell)$/.test(shellName)) {
        const kept = /^\s*\$(\w+)\s*=\s*@\(\s*Get-\w+Problem\b.*\)\s*$/i.exec(line);
        const next = lines.slice(i + 1).find((after) => after.trim() !== "" && !/^\s*#/.test(after)) ?? "";
        const thrown = kept && new RegExp(`^\\s*if\\s*\\(\\s*\\$${kept[1]}\\.Count\\s+-(ne|gt)\\s+0\\s*\\)\\s*\\{\\s*throw\\b.*\\}\\s*$`, "i");
        fails = named.length === 1 && !JUDGE_RUNNER.test(line) && Boolean(thrown?.test(next));
      } else if (shellName === "cmd") {
        fails =
          named.length === 1 &&
          /^\s*(pwsh|powershell)(\.exe)?(\s+-\w+)*\s+-File\s+tests[\\/]windows[\\/]judge\.ps1\s+Get-\w+Problem\s*\|\|\s*exit\s+(\/b\s+)?1\s*$/i.test(line);
      }
      if (!fails) {
        findings.push(
          `${run.where}: "${line.trim()}" names a judge, and the step does not fail on its answer ` +
            (shellName === "cmd"
              ? "(in cmd: pwsh -File tests/windows/judge.ps1 NAME || exit /b 1)"
              : "(keep it, $problems = @(NAME ...), and on the next line: if ($problems.Count -ne 0) { throw ... })"),
        );
      }
    });
  }
  return findings;
}

// The jobs each workflow must keep: a step removed or moved would otherwise
// take its tests away without a trace. A need names a command that some
// step of a matching job runs, and where it says so the variables that step
// sets; or, with `each`, a command that every step running `each` also
// runs; or a reusable workflow that a job calls.
const SCRIPTS_TEST = /(^|\s)(scripts\/test|\.ci\/run)(\s|$)/;
const WINDOWS_WORKFLOW = "./.github/workflows/windows.yml";
export const REQUIRED = {
  "ci.yml": [
    { what: "scripts/test in debian:12, varying all the reproducibility check varies", container: "debian:12", command: SCRIPTS_TEST, env: { NVIM_HERE_REPRO_REQUIRE_ALL: "1" } },
    { what: "scripts/test in debian:13", container: "debian:13", command: SCRIPTS_TEST },
    { what: "the Windows jobs (windows.yml)", calls: WINDOWS_WORKFLOW },
  ],
  "windows.yml": ["windows-2022", "windows-2025", "windows-11-arm"].flatMap((os) => [
    { what: `run-tests.cmd on ${os}`, runsOn: os, command: /run-tests\.cmd/ },
    { what: `the Pester tests under Windows PowerShell 5.1 on ${os}`, runsOn: os, command: /^\s*powershell(\.exe)?\s.*tests\/powershell\/run\.ps1/m },
    { what: `the Pester tests under PowerShell 7 on ${os}`, runsOn: os, command: /^\s*pwsh(\.exe)?\s.*tests\/powershell\/run\.ps1/m },
    { what: `README.md's install line for Neovim from elsewhere on ${os}`, runsOn: os, command: /Select-ReadmeCommand\b.*\binstall\s+nvim-here\s*\)?\s*$[\s\S]*Invoke-ReadmeCommand/m },
    { what: `README.md's install line with Chocolatey's Neovim on ${os}`, runsOn: os, command: /Select-ReadmeCommand\b.*\binstall\s+'neovim nvim-here'[\s\S]*Invoke-ReadmeCommand/ },
    { what: `README.md's uninstall line on ${os}`, runsOn: os, command: /Select-ReadmeCommand\b.*\buninstall\s+nvim-here\b[\s\S]*Invoke-ReadmeCommand/ },
    { what: `the PATH judged after each install and uninstall on ${os}`, runsOn: os, each: /\bInvoke-ReadmeCommand\s+\$/, command: /\bInvoke-ReadmeCommand\s+\$[\s\S]*\bGet-PathChangeProblem\s+\(Read-SavedPathEntry\)\s+\(Get-PathState\)/ },
    { what: `the install's warning of a missing editor judged on ${os}`, runsOn: os, command: /Get-EditorWarningProblem\b.*-Wanted\s+\$true/ },
    { what: `the install with the editor there judged for no warning on ${os}`, runsOn: os, command: /Get-EditorWarningProblem\b.*-Wanted\s+\$false/ },
    { what: `what a new shell finds by name judged on ${os}`, runsOn: os, command: /Get-CommandLookupProblem\b/ },
    { what: `the package's no-editor run's status and first line on ${os}`, runsOn: os, command: /"\$Bin\\nvim-here\.exe"[\s\S]*Get-NoEditorProblem\b/ },
    { what: `the run with Neovim's :qa judged (exit code 0) on ${os}`, runsOn: os, command: /Get-EditorExitProblem\s+-ExitCode\s+0\b/ },
    { what: `the run with Neovim's :cq judged (exit code 1) on ${os}`, runsOn: os, command: /Get-EditorExitProblem\s+-ExitCode\s+1\b/ },
    { what: `run-tests.cmd after the judge of Git's tools on the PATH on ${os}`, runsOn: os, command: /judge\.ps1\s+Get-GitToolsProblem\b[\s\S]*run-tests\.cmd/ },
    { what: `nvim-here started by name on ${os}`, runsOn: os, command: LAUNCHER_BY_NAME },
    { what: `winget validate on the release's manifests on ${os}`, runsOn: os, command: /^\s*winget\s+validate\s+--manifest\s/m },
    { what: `README.md's Scoop install lines on ${os}`, runsOn: os, command: /Select-ReadmeBlock\b[^\n]*'scoop install'[\s\S]*\bInvoke-ReadmeLines\s+\$lines\b/ },
    { what: `README.md's Scoop uninstall line on ${os}`, runsOn: os, command: /'\^scoop uninstall '[^\n]*\)\s*$[\s\S]*\bInvoke-ReadmeLines\b/m },
    { what: `README.md's zip block on ${os}`, runsOn: os, command: /Select-ReadmeBlock\b[^\n]*'add-to-path\.cmd'[\s\S]*\bInvoke-ReadmeLines\b/ },
    { what: `README.md's zip block for the way back on ${os}`, runsOn: os, command: /Invoke-ReadmeLines\s+@\(Select-ReadmeBlock\b[^\n]*'remove-from-path\.cmd'/ },
    { what: `the user's PATH judged after each of README.md's Scoop and zip blocks on ${os}`, runsOn: os, each: /\bInvoke-ReadmeLines\b/, command: /\bInvoke-ReadmeLines\b[\s\S]*\bGet-UserPathChangeProblem\s+\(Read-SavedPathEntry\)\s+\(Get-PathState\)/ },
    { what: `nvim-here by name from Scoop's folder judged on ${os}`, runsOn: os, command: /Invoke-LauncherByName\b[\s\S]*Get-CommandLookupProblem\s+\$run\.Found\s+"\$env:NVIM_HERE_SCOOP_FOLDER\\nvim-here\.exe"[\s\S]*Get-NoEditorProblem\s+\$run\./ },
    { what: `nvim-here by name from the zip's folder judged on ${os}`, runsOn: os, command: /Invoke-LauncherByName\b[\s\S]*Get-CommandLookupProblem\s+\$run\.Found\s+"\$env:NVIM_HERE_ZIP_FOLDER\\nvim-here\.exe"[\s\S]*Get-NoEditorProblem\s+\$run\./ },
  ]),
  "release.yml": [
    { what: "scripts/test in debian:12 as for a release, varying all the reproducibility check varies", container: "debian:12", command: SCRIPTS_TEST, env: { NVIM_HERE_RELEASE_CUT: "1", NVIM_HERE_REPRO_REQUIRE_ALL: "1" } },
    { what: "scripts/release in debian:12", container: "debian:12", command: /(^|\s)scripts\/release(\s|$)/ },
    { what: "checks/check-tag in debian:12", container: "debian:12", command: /(^|\s)checks\/check-tag\s+"\$TAG"/ },
    { what: "checks/check-dist in debian:12", container: "debian:12", command: /(^|\s)checks\/check-dist\s/ },
    { what: "the Windows jobs (windows.yml)", calls: WINDOWS_WORKFLOW },
    { what: "checks/check-dist where the release is published", publishes: true, command: /(^|\s)checks\/check-dist\s/ },
    { what: "the assets listed by scripts/release-assets where the release is published", publishes: true, command: /\$\(scripts\/release-assets\s[^)]*\)[\s\S]*gh\s+release\s+create\b/ },
  ],
};

const envMatches = (step, env) =>
  Object.entries(env ?? {}).every(([name, value]) => String(step.env?.[name] ?? "") === value);

export function missingJobs(name, workflow) {
  const findings = [];
  for (const need of REQUIRED[name] ?? []) {
    const found = Object.values(workflow.jobs ?? {}).some((job) => {
      if (need.calls) return job.uses === need.calls;
      if (need.container && !matrixValues(job, job.container).includes(need.container)) return false;
      if (need.runsOn && !matrixValues(job, job["runs-on"]).includes(need.runsOn)) return false;
      if (need.publishes && !publishes(job)) return false;
      // A need of each: every step that runs `each` runs the command too.
      if (need.each) {
        return (job.steps ?? []).every((step) => typeof step.run !== "string" || !need.each.test(step.run) || need.command.test(step.run));
      }
      return (job.steps ?? []).some(
        (step) => typeof step.run === "string" && need.command.test(step.run) && envMatches(step, need.env),
      );
    });
    if (!found) findings.push(`no job runs ${need.what}`);
  }
  return findings;
}

// A job publishes when its token may write, or when it pushes a release or
// a package.
const PUBLISHING_COMMANDS = /\bgh\s+release\s+(create|upload|edit)\b|\bchoco(\.exe)?\s+push\b|\bgit\s+push\b/;
const writes = (permissions) =>
  permissions === "write-all" ||
  (typeof permissions === "object" && permissions !== null && Object.values(permissions).includes("write"));
export const publishes = (job) =>
  writes(job.permissions) ||
  (job.steps ?? []).some((step) => typeof step.run === "string" && PUBLISHING_COMMANDS.test(step.run));

// What least privilege asks of every workflow: the token read-only but where
// a job publishes; a job that publishes builds and tests nothing itself and
// runs only after every Windows job of its workflow; no checkout leaves the
// token in .git/config; a secret reaches only the step that uses it (a
// step's env:, or an action's input), never a job's or the workflow's
// environment, a script's text, or a called workflow wholesale.
export function privilegeFindings(workflow) {
  const findings = [];
  const jobs = workflow.jobs ?? {};
  if (writes(workflow.permissions) || workflow.permissions === undefined) {
    findings.push("the workflow's own permissions are not read-only: every job gets them unless it says otherwise");
  }
  const secret = /\$\{\{[^}]*\bsecrets\./;
  if (Object.values(workflow.env ?? {}).some((value) => secret.test(String(value)))) {
    findings.push("the workflow's env: holds a secret, which every step of every job can read");
  }
  const windowsJobs = Object.keys(jobs).filter((id) => jobs[id].uses === WINDOWS_WORKFLOW);
  const needsOf = (id, seen = new Set()) => {
    for (const need of [jobs[id]?.needs ?? []].flat()) {
      if (!seen.has(need)) {
        seen.add(need);
        needsOf(need, seen);
      }
    }
    return seen;
  };
  for (const [id, job] of Object.entries(jobs)) {
    if (job.secrets === "inherit") findings.push(`job ${id}: "secrets: inherit" hands every secret to the called workflow`);
    if (Object.values(job.env ?? {}).some((value) => secret.test(String(value)))) {
      findings.push(`job ${id}: its env: holds a secret, which every step of the job can read`);
    }
    if (publishes(job)) {
      if (windowsJobs.length === 0) findings.push(`job ${id} publishes, and no job of this workflow runs the Windows jobs first`);
      const before = needsOf(id);
      for (const windows of windowsJobs) {
        if (!before.has(windows)) findings.push(`job ${id} publishes without waiting for job ${windows} (the Windows jobs)`);
      }
    }
    (job.steps ?? []).forEach((step, index) => {
      const where = `job ${id}, step ${step.name ?? step.uses ?? index + 1}`;
      if (typeof step.run === "string" && secret.test(step.run)) {
        findings.push(`${where}: a secret written into the script (it would show in the script's text); give it in the step's env:`);
      }
      if (typeof step.uses === "string" && /^actions\/checkout@/.test(step.uses) && String(step.with?.["persist-credentials"]) !== "false") {
        findings.push(`${where}: the checkout keeps the token in .git/config for every later step; set persist-credentials: false`);
      }
      if (publishes(job) && typeof step.run === "string" && /(^|[\s;&|(])(\.\/)?scripts\/(test|release)(?![\w-])/.test(step.run)) {
        findings.push(`${where}: a job that publishes builds or tests, with its write token in reach of all that runs`);
      }
    });
  }
  return findings;
}

// Findings for each job that calls a workflow of this repository: the file
// is there and declares workflow_call, every input given is one it
// declares, and every input it requires is given. (actionlint 1.7.7 does not
// read the called file here.)
export function callFindings(workflow, workflows) {
  const findings = [];
  for (const [jobId, job] of Object.entries(workflow.jobs ?? {})) {
    if (typeof job.uses !== "string" || !job.uses.startsWith("./")) continue;
    const match = /^\.\/\.github\/workflows\/([^/@]+\.ya?ml)$/.exec(job.uses);
    const called = match && workflows.get(match[1]);
    const declared = called?.on?.workflow_call;
    if (!called || declared === undefined) {
      findings.push(`job ${jobId}: ${job.uses} is no workflow of this repository that can be called`);
      continue;
    }
    const inputs = declared?.inputs ?? {};
    for (const key of Object.keys(job.with ?? {})) {
      if (!(key in inputs)) findings.push(`job ${jobId}: ${job.uses} has no input "${key}"`);
    }
    for (const [key, input] of Object.entries(inputs)) {
      if (input?.required && !(key in (job.with ?? {}))) findings.push(`job ${jobId}: ${job.uses} needs the input "${key}"`);
    }
  }
  return findings;
}

// Findings for each job whose checkout is sparse, in cone mode (the
// default): every file or folder of the repository that its steps name
// (with / or \ between the names) must be one the checkout brings, a folder
// of its patterns or below one, or a file at the top. A job that ran only on
// Windows would otherwise learn of a missing helper there alone. (A checkout
// of gitignore patterns is left to a real clone: publish.mjs.)
export function sparseFindings(workflow, inTree) {
  const findings = [];
  for (const [jobId, job] of Object.entries(workflow.jobs ?? {})) {
    const checkout = (job.steps ?? []).find((step) => /^actions\/checkout@/.test(step.uses ?? ""));
    const sparse = checkout?.with?.["sparse-checkout"];
    if (sparse === undefined || String(checkout.with["sparse-checkout-cone-mode"] ?? "true") === "false") continue;
    const folders = String(sparse).split("\n").map((line) => line.trim().replace(/^\/|\/$/g, "")).filter((line) => line !== "");
    const brought = (path) => !path.includes("/") || folders.some((folder) => path === folder || path.startsWith(`${folder}/`));
    const named = new Set();
    for (const step of job.steps ?? []) {
      if (typeof step.run !== "string") continue;
      for (const match of step.run.matchAll(/(?<![\w.$%:\\/-])(?:\.[\\/])?((?:[\w.-]+[\\/])+[\w.-]+)/g)) {
        const path = match[1].replaceAll("\\", "/");
        if (inTree(path)) named.add(path);
      }
    }
    for (const path of [...named].sort()) {
      if (!brought(path)) findings.push(`job ${jobId}: its steps name ${path}, which its sparse checkout (${folders.join(", ")}) leaves out`);
    }
  }
  return findings;
}
