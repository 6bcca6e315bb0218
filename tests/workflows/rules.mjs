// What actionlint does not check: that every step which runs the tests can
// fail its job, and that the jobs which must run them are there. actionlint
// accepts `continue-on-error: true` on a test step and `scripts/test || true`
// alike; both turn a failing run green.

// The launcher started by its name: a command of its own, after `&`, or at
// the start of a quoted command line given to another shell.
const LAUNCHER_BY_NAME = /(^\s*|[&'"{;(]\s*)nvim-here(\.exe)?(?![\w.\\/-])/m;

// A step runs the tests when its script starts one of these: the whole
// suite, one of its checks, the bundle on Windows, the package's install and
// uninstall, or (in a Windows shell) the launcher itself.
const TEST_COMMANDS = [
  /(^|[\s;&|(])(\.\/)?scripts\/(test|release|check-[\w-]+)(?![\w-])/,
  /(^|[\s;&|(])(\.\/)?\.ci\/run(?![\w-])/,
  /run-tests\.cmd/i,
  /(^|[\s;&|(])choco(\.exe)?\s+(install|uninstall)\b/i,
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

// The jobs each workflow must keep: a step removed or moved would otherwise
// take its tests away without a trace.
export const REQUIRED = {
  "ci.yml": [
    { what: "scripts/test in debian:12", container: "debian:12", command: /(^|\s)(scripts\/test|\.ci\/run)(\s|$)/ },
    { what: "scripts/test in debian:13", container: "debian:13", command: /(^|\s)(scripts\/test|\.ci\/run)(\s|$)/ },
    ...["windows-2022", "windows-2025", "windows-11-arm"].flatMap((os) => [
      { what: `run-tests.cmd on ${os}`, runsOn: os, command: /run-tests\.cmd/ },
      { what: `the package installed on ${os}`, runsOn: os, command: /choco\s+install\s+nvim-here/ },
      { what: `the package uninstalled on ${os}`, runsOn: os, command: /choco\s+uninstall\s+nvim-here/ },
      { what: `nvim-here started by name on ${os}`, runsOn: os, command: LAUNCHER_BY_NAME },
    ]),
  ],
  "release.yml": [
    { what: "scripts/test in debian:12", container: "debian:12", command: /(^|\s)scripts\/test(\s|$)/ },
    { what: "scripts/release in debian:12", container: "debian:12", command: /(^|\s)scripts\/release(\s|$)/ },
  ],
};

export function missingJobs(name, workflow) {
  const findings = [];
  for (const need of REQUIRED[name] ?? []) {
    const found = Object.values(workflow.jobs ?? {}).some((job) => {
      if (need.container && !matrixValues(job, job.container).includes(need.container)) return false;
      if (need.runsOn && !matrixValues(job, job["runs-on"]).includes(need.runsOn)) return false;
      return (job.steps ?? []).some((step) => typeof step.run === "string" && need.command.test(step.run));
    });
    if (!found) findings.push(`no job runs ${need.what}`);
  }
  return findings;
}
