// The project's own checks of its workflows (checks/check-workflows runs
// them):
//
//   node check.mjs ROOT [--powershell-out DIR]
//
// - each workflow parses as YAML and passes actionlint (with the runner
//   labels of .github/actionlint.yaml); every step that runs the tests can
//   fail its job, and the jobs each workflow must keep are there (rules.mjs);
//   every step that names one of the Windows job's judges (the Get-...Problem
//   functions of tests/windows/*.ps1) fails on its answer; the token and
//   the secrets reach only what needs them, each job's token grants what its
//   actions and commands need and writes nothing else (permissions.mjs),
//   and nothing is published before the Windows jobs passed; every action's
//   `with:` and every call of a workflow of this repository name inputs that
//   exist (action-inputs.mjs); the shell steps pass shellcheck;
// - the composite actions of .github/actions are read with them: a job is
//   checked with the steps of each action it uses in place of the step that
//   uses it, so that every rule above holds inside an action too, and the
//   action's use is checked (actions.mjs);
// - each of those checks is shown to bite: every fault of the table PLANTED,
//   planted alone into a copy of the workflows or of an action, must bring a
//   finding;
// - with --powershell-out, the PowerShell that lives inside other files
//   (every pwsh and powershell step, the Markdown's PowerShell blocks) is
//   written to DIR, one file a piece and DIR/pieces.json saying where each
//   came from, for PowerShell's own parser to read
//   (checks/check-powershell --pieces DIR).
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { join, relative } from "node:path";
import { inputFindings } from "./action-inputs.mjs";
import { actionFindings, actionTexts, withActions } from "./actions.mjs";
import { actionlint, configuredLabels } from "./actionlint.mjs";
import { need } from "./modules.mjs";
import { markdownPowerShellBlocks, withoutExpressions } from "./powershell.mjs";
import { permissionFindings } from "./permissions.mjs";
import { callFindings, judgeFindings, missingJobs, privilegeFindings, REQUIRED, runSteps, sparseFindings, workflowFindings } from "./rules.mjs";

const { parseDocument, stringify } = need("yaml");

const [root, ...rest] = process.argv.slice(2);
let powershellOut;
if (rest.length === 2 && rest[0] === "--powershell-out") {
  powershellOut = rest[1];
} else if (root === undefined || rest.length !== 0) {
  console.error("usage: check.mjs ROOT [--powershell-out DIR]");
  process.exit(64);
}

const failures = [];
const fail = (where, what) => failures.push(`${where}: ${what}`);

function filesUnder(dir, test) {
  let found = [];
  for (const entry of readdirSync(dir).sort()) {
    const path = join(dir, entry);
    if (statSync(path).isDirectory()) found = found.concat(filesUnder(path, test));
    else if (test(entry)) found.push(path);
  }
  return found;
}

// The judges the Windows job's steps may name, from where they are defined.
const judges = filesUnder(join(root, "tests", "windows"), (name) => name.endsWith(".ps1")).flatMap((path) =>
  [...readFileSync(path, "utf8").matchAll(/^function\s+(Get-\w+Problem)\b/gm)].map((match) => match[1]),
);
if (judges.length === 0) fail("tests/windows", "no judge (a function Get-...Problem) is defined there");

// Every finding for a set of workflows (file name -> text) and of this
// repository's composite actions (reference -> text), each as "FILE: what".
// The same function reads the real files and each planted copy, so that a
// check dropped for one file is dropped for its planted faults too. Each
// workflow is checked with the steps of the actions it uses in place
// (actions.mjs); it returns the workflows as written and as checked.
const lint = await actionlint(configuredLabels(root));
const linted = new Map();
async function findingsOf(texts, actionTextsOf) {
  const findings = [];
  const ofActions = [];
  const workflows = new Map();
  const actions = new Map();
  for (const [reference, text] of actionTextsOf) {
    const where = `${reference.slice(2)}/action.yml`;
    const document = parseDocument(text, { uniqueKeys: true });
    if (text === "" || document.errors.length > 0) {
      ofActions.push(`${where}: ${text === "" ? "missing" : document.errors.map((error) => error.message).join("; ")}`);
      continue;
    }
    actions.set(reference, document.toJS());
    for (const finding of actionFindings(actions.get(reference))) ofActions.push(`${where}: ${finding}`);
  }
  const checked = new Map();
  for (const [file, text] of texts) {
    const document = parseDocument(text, { uniqueKeys: true });
    if (document.errors.length > 0) {
      for (const error of document.errors) findings.push(`${file}: ${error.message}`);
    } else {
      workflows.set(file, document.toJS());
    }
    if (!linted.has(text)) linted.set(text, await lint(`.github/workflows/${file}`, text));
    for (const finding of linted.get(text)) findings.push(`${file}: actionlint: ${finding}`);
  }
  for (const file of Object.keys(REQUIRED)) {
    if (!texts.has(file)) findings.push(`${file}: missing`);
  }
  for (const [file, written] of workflows) {
    const { workflow, findings: uses } = withActions(written, actions);
    checked.set(file, workflow);
    for (const finding of [
      ...uses,
      ...workflowFindings(workflow),
      ...missingJobs(file, workflow),
      ...privilegeFindings(workflow),
      ...permissionFindings(workflow),
      ...judgeFindings(workflow, judges),
      ...inputFindings(workflow),
      ...callFindings(workflow, workflows),
      ...sparseFindings(workflow, (path) => !path.startsWith("/") && existsSync(join(root, path))),
    ]) {
      findings.push(`${file}: ${finding}`);
    }
  }
  return { findings: [...ofActions, ...findings.map((finding) => `.github/workflows/${finding}`)], workflows, actions, checked };
}

const workflowDir = join(root, ".github", "workflows");
const texts = new Map(
  readdirSync(workflowDir)
    .filter((name) => /\.ya?ml$/.test(name))
    .sort()
    .map((name) => [name, readFileSync(join(workflowDir, name), "utf8")]),
);
const actionFiles = actionTexts(root);
const { findings: realFindings, workflows, actions, checked } = await findingsOf(texts, actionFiles);
failures.push(...realFindings);

// Each check once more on a copy with one fault planted, looked up by job
// and step name (not by a step's text, so that rewording a script breaks
// nothing here): a check that lets its fault through would pass every
// workflow.
const jobOf = (w, id) => {
  if (!w.jobs?.[id]) throw new Error(`no job ${id}`);
  return w.jobs[id];
};
const stepOf = (w, id, name) => {
  const found = (jobOf(w, id).steps ?? []).find((step) => step.name === name);
  if (!found) throw new Error(`no step named "${name}" in job ${id}`);
  return found;
};
const withRun = (id, name, change) => (w) => {
  const step = stepOf(w, id, name);
  step.run = change(step.run);
};
const dropStep = (id, name) => (w) => {
  const job = jobOf(w, id);
  stepOf(w, id, name);
  job.steps = job.steps.filter((step) => step.name !== name);
};
const checkoutOf = (w, id) => {
  const found = jobOf(w, id).steps.find((step) => /^actions\/checkout@/.test(step.uses ?? ""));
  if (!found) throw new Error(`no checkout in job ${id}`);
  return found;
};
const lastLine = (change) => (run) => {
  const lines = run.trimEnd().split("\n");
  lines[lines.length - 1] = change(lines[lines.length - 1]);
  return `${lines.join("\n")}\n`;
};
const append = (suffix) => lastLine((line) => line + suffix);
// The line that names JUDGE (a pattern) in a step, changed: removed where
// change gives null. With next, the line after it instead: the one that
// fails the step on the judge's answer.
const judgeLine = (judge, change, { next = false } = {}) => (run) => {
  const lines = run.split("\n");
  const at = lines.findIndex((line) => judge.test(line));
  if (at === -1) throw new Error(`no line names ${judge}`);
  const index = next ? at + 1 : at;
  const changed = change(lines[index]);
  if (changed === null) lines.splice(index, 1);
  else lines[index] = changed;
  return lines.join("\n");
};
const publishPermissions = (change) => (w) => { change(jobOf(w, "publish").permissions); };
// The set-up action, and a step of it by name or by the action it uses.
const SETUP = "./.github/actions/setup";
const actionStep = (a, test) => {
  const found = (a.runs?.steps ?? []).find((step) => step.name === test || new RegExp(`^${test}@`).test(step.uses ?? ""));
  if (!found) throw new Error(`no step ${test} in the action`);
  return found;
};
const setupOf = (w, id) => {
  const found = jobOf(w, id).steps.find((step) => step.uses === SETUP);
  if (!found) throw new Error(`job ${id} does not use ${SETUP}`);
  return found;
};
const SAFE_DIRECTORY = "Mark the checkout safe for Git";
const TESTS = ["linux", "Every test"];
const RUN_TESTS = ["windows", "run-tests.cmd"];
const RELEASE = ["build", "The release, signed where the signing secrets are set"];
const PLANTED = [
  ["ci.yml", "continue-on-error on the step of scripts/test", (w) => { stepOf(w, ...TESTS)["continue-on-error"] = true; }],
  ["windows.yml", "continue-on-error as an expression", (w) => { stepOf(w, ...RUN_TESTS)["continue-on-error"] = "${{ matrix.os == 'windows-11-arm' }}"; }],
  ["windows.yml", "continue-on-error on the Windows job", (w) => { jobOf(w, "windows")["continue-on-error"] = true; }],
  ["ci.yml", "scripts/test || true", withRun(...TESTS, append(" || true"))],
  ["ci.yml", "scripts/test || :", withRun(...TESTS, append(" || :"))],
  ["ci.yml", "scripts/test; true", withRun(...TESTS, append("; true"))],
  ["ci.yml", "scripts/test || echo", withRun(...TESTS, append(' || echo "tests failed"'))],
  ["ci.yml", "scripts/test into a pipe", withRun(...TESTS, append(" | tee test.log"))],
  ["ci.yml", "scripts/test in the background", withRun(...TESTS, append(" &"))],
  ["ci.yml", "set +e before scripts/test", withRun(...TESTS, (run) => `set +e\n${run}`)],
  ["ci.yml", "set +o errexit before scripts/test", withRun(...TESTS, (run) => `set +o errexit\n${run}`)],
  ["ci.yml", "scripts/test as a condition", withRun(...TESTS, (run) => `if ${run.trim()}; then echo passed; fi\n`)],
  ["ci.yml", "a shell without -e", (w) => { stepOf(w, ...TESTS).shell = "bash {0}"; }],
  ["windows.yml", "if: always() on run-tests.cmd", (w) => { stepOf(w, ...RUN_TESTS).if = "always()"; }],
  ["ci.yml", "a condition on the job of scripts/test", (w) => { jobOf(w, "linux").if = "github.event_name == 'workflow_dispatch'"; }],
  ["windows.yml", "a command after run-tests.cmd in cmd", withRun(...RUN_TESTS, (run) => `${run.trimEnd()}\necho done\n`)],
  ["windows.yml", "run-tests.cmd chained in cmd", withRun(...RUN_TESTS, append(" || exit /b 0"))],
  ["windows.yml", "an install whose status nobody reads", withRun("windows", "The package, with no editor at its path, warns", (run) => run.replace(/^(.*Invoke-ReadmeCommand.*)$/m, "$1\nWrite-Output installed"))],
  ["windows.yml", "a pwsh step that reads statuses but ends with another", withRun("windows", "nvim-here by name, with Neovim quitting at once", (run) => `${run.trimEnd().split("\n").slice(0, -1).join("\n")}\n`)],
  ["windows.yml", "nvim-here started by its path alone", (w) => { for (const step of jobOf(w, "windows").steps) if (typeof step.run === "string") step.run = step.run.replaceAll("'nvim-here 2>", "'& $env:NVIM_HERE 2>"); }],
  ["windows.yml", "windows-11-arm left out", (w) => { const matrix = jobOf(w, "windows").strategy.matrix; matrix.os = matrix.os.filter((os) => os !== "windows-11-arm"); }],
  ["windows.yml", "the Pester tests left out under Windows PowerShell 5.1", dropStep("windows", "Pester, Windows PowerShell 5.1")],
  ["windows.yml", "the Pester tests left out under PowerShell 7", dropStep("windows", "Pester, PowerShell 7")],
  ["windows.yml", "the PATH after the uninstall not checked", withRun("windows", "The package uninstalled, off the machine's PATH", (run) => judgeLine(/Get-PathChangeProblem/, () => null)(judgeLine(/Get-PathChangeProblem/, () => null, { next: true })(run)))],
  ["windows.yml", "the no-editor run's status and first line not checked", withRun("windows", "nvim-here by name, with no editor there", (run) => run.replace(/^.*Get-NoEditorProblem.*$/m, "$problems = @()"))],
  ["windows.yml", "the no-editor run's problems computed and never failed on", withRun("windows", "nvim-here by name, with no editor there", judgeLine(/Get-NoEditorProblem/, () => null, { next: true }))],
  ["windows.yml", "the PATH after the install judged and its answer ignored", withRun("windows", "The package, with no editor at its path, warns", judgeLine(/Get-PathChangeProblem/, () => null, { next: true }))],
  ["windows.yml", "the PATH after the uninstall judged into Out-Null", withRun("windows", "The package uninstalled again, off the machine's PATH", judgeLine(/Get-PathChangeProblem/, (line) => `${line.replace(/^(\s*)\$problems = /, "$1")} | Out-Null`))],
  ["windows.yml", "the :cq run's problems written, not thrown", withRun("windows", "nvim-here by name, with Neovim quitting at once", judgeLine(/-ExitCode 1\b/, () => "if ($problems.Count -ne 0) { Write-Warning ($problems -join ' ') }", { next: true }))],
  ["windows.yml", "the :cq run not judged", withRun("windows", "nvim-here by name, with Neovim quitting at once", (run) => judgeLine(/-ExitCode 1\b/, () => null)(judgeLine(/-ExitCode 1\b/, () => null, { next: true })(run)))],
  ["windows.yml", "a judge that is not there", withRun("windows", "The package uninstalled, off the machine's PATH", (run) => run.replace("Get-PathChangeProblem", "Get-PathChangesProblem"))],
  ["windows.yml", "the judge of Git's tools on the PATH, its status ignored", withRun(...RUN_TESTS, judgeLine(/judge\.ps1/, (line) => line.replace(/\s*\|\|\s*exit \/b 1\s*$/, "")))],
  ["windows.yml", "run-tests.cmd without the judge of Git's tools", withRun(...RUN_TESTS, judgeLine(/judge\.ps1/, () => null))],
  ["windows.yml", "README.md's Scoop lines whose status nobody reads", withRun("windows", "nvim-here with Scoop, from README.md's lines", (run) => run.replace(/^(\s*Invoke-ReadmeLines .*)$/m, "$1\nWrite-Output installed"))],
  ["windows.yml", "winget validate left out", dropStep("windows", "winget validate, on the release's manifests")],
  ["windows.yml", "the user's PATH not judged after the zip's way back", withRun("windows", "nvim-here from the zip taken away, README.md's block", judgeLine(/Get-UserPathChangeProblem/, () => null))],
  ["windows.yml", "the user's PATH after Scoop's install judged and its answer ignored", withRun("windows", "nvim-here with Scoop, from README.md's lines", judgeLine(/Get-UserPathChangeProblem/, () => null, { next: true }))],
  ["windows.yml", "nvim-here by name from the zip left out", dropStep("windows", "nvim-here by name, from the zip, with no editor there")],
  ["windows.yml", "a sparse checkout without the Windows job's helpers", (w) => { checkoutOf(w, "windows").with["sparse-checkout"] = ".github\ntests/powershell\npackaging\n"; }],
  ["windows.yml", "a misspelt input of checkout v5", (w) => { checkoutOf(w, "windows").with["persist-credential"] = false; }],
  ["ci.yml", "debian:13 left out", (w) => { jobOf(w, "linux-next"); delete w.jobs["linux-next"]; }],
  ["ci.yml", "scripts/test || true on Debian 13", withRun("linux-next", "Every test", append(" || true"))],
  ["ci.yml", "the Windows jobs not called", (w) => { jobOf(w, "windows"); delete w.jobs.windows; }],
  ["ci.yml", "the reproducibility check not made to vary all it varies", (w) => { delete stepOf(w, ...TESTS).env.NVIM_HERE_REPRO_REQUIRE_ALL; }],
  ["ci.yml", "a misspelt input of upload-artifact v6", (w) => { jobOf(w, "linux").steps.find((step) => /upload-artifact/.test(step.uses ?? "")).with["if-no-file-found"] = "error"; }],
  ["ci.yml", "an input the Windows workflow does not declare", (w) => { const job = jobOf(w, "windows"); job.with = { artefact: job.with.artifact }; }],
  ["ci.yml", "an action major whose inputs are not known", (w) => { checkoutOf(w, "linux").uses = "actions/checkout@v6"; }],
  [SETUP, "continue-on-error inside the set-up action", (a) => { actionStep(a, SAFE_DIRECTORY)["continue-on-error"] = true; }],
  [SETUP, "a failure swallowed inside the set-up action", (a) => { const step = actionStep(a, SAFE_DIRECTORY); step.run = append(" || true")(step.run); }],
  [SETUP, "a run step of the set-up action with no shell", (a) => { delete actionStep(a, SAFE_DIRECTORY).shell; }],
  [SETUP, "a secret written into the set-up action's script", (a) => { const step = actionStep(a, SAFE_DIRECTORY); step.run = `echo "\${{ secrets.NVIM_HERE_SIGN_KEY }}"\n${step.run}`; }],
  [SETUP, "an action major whose inputs are not known, inside the set-up action", (a) => { actionStep(a, "actions/setup-node").uses = "actions/setup-node@v6"; }],
  [SETUP, "a misspelt input of setup-dotnet v5 inside the set-up action", (a) => { const step = actionStep(a, "actions/setup-dotnet"); step.with = { "dotnet-versions": step.with["dotnet-version"] }; }],
  [SETUP, "a checkout inside the set-up action that keeps the token", (a) => { a.runs.steps.unshift({ uses: "actions/checkout@v5" }); }],
  [SETUP, "an action inside the set-up action that needs more of the token than its jobs have", (a) => { a.runs.steps.push({ uses: "actions/attest-build-provenance@v3", with: { "subject-path": "dist/*" } }); }],
  [SETUP, "the set-up action not composite", (a) => { a.runs.using = "node20"; }],
  ["ci.yml", "the set-up action used before the checkout", (w) => { const job = jobOf(w, "linux"); const step = setupOf(w, "linux"); job.steps = [step, ...job.steps.filter((s) => s !== step)]; }],
  ["ci.yml", "an input the set-up action does not declare", (w) => { setupOf(w, "linux-next").with = { "node-version": 22 }; }],
  ["ci.yml", "an action of this repository that is not there", (w) => { setupOf(w, "linux").uses = "./.github/actions/set-up"; }],
  ["release.yml", "continue-on-error on the step that uses the set-up action", (w) => { setupOf(w, "build")["continue-on-error"] = true; }],
  ["release.yml", "scripts/release || true", withRun(...RELEASE, append(" || true"))],
  ["release.yml", "continue-on-error on scripts/test", (w) => { stepOf(w, "build", "Every test, as for a release")["continue-on-error"] = true; }],
  ["release.yml", "no scripts/release step", dropStep(...RELEASE)],
  ["release.yml", "no tag check", dropStep("build", "The tag, the version and the changelog agree")],
  ["release.yml", "the documents not checked as a release ships them", (w) => { delete stepOf(w, "build", "Every test, as for a release").env.NVIM_HERE_RELEASE_CUT; }],
  ["release.yml", "an unknown runner label, which only actionlint sees", (w) => { jobOf(w, "publish")["runs-on"] = "ubuntu-2099"; }],
  ["release.yml", "publishing before the Windows jobs passed", (w) => { jobOf(w, "publish").needs = ["build"]; }],
  ["release.yml", "the package pushed before the Windows jobs passed", (w) => { jobOf(w, "chocolatey").needs = ["build"]; }],
  ["release.yml", "the Windows jobs not called", (w) => { jobOf(w, "windows"); delete w.jobs.windows; jobOf(w, "publish").needs = ["build"]; }],
  ["release.yml", "the build job may write", (w) => { jobOf(w, "build").permissions = { contents: "write" }; }],
  ["release.yml", "the workflow's token may write", (w) => { w.permissions = "write-all"; }],
  ["release.yml", "the checkout keeps the token", (w) => { delete checkoutOf(w, "build").with["persist-credentials"]; }],
  ["release.yml", "a signing secret in the job's environment", (w) => { const step = stepOf(w, ...RELEASE); jobOf(w, "build").env = { SIGN_KEY_PEM: step.env.SIGN_KEY_PEM }; delete step.env.SIGN_KEY_PEM; }],
  ["release.yml", "a secret written into a script", withRun(...RELEASE, (run) => `echo "\${{ secrets.NVIM_HERE_SIGN_KEY }}" >key.pem\n${run}`)],
  ["release.yml", "every secret handed to the Windows workflow", (w) => { jobOf(w, "windows").secrets = "inherit"; }],
  ["release.yml", "the assets as downloaded not checked", dropStep("publish", "The release's files and their SHA256SUMS, as downloaded")],
  ["release.yml", "the publish job without the id-token the attestation needs", publishPermissions((p) => { delete p["id-token"]; })],
  ["release.yml", "the publish job unable to store the attestation", publishPermissions((p) => { p.attestations = "read"; })],
  ["release.yml", "the publish job unable to create the release", publishPermissions((p) => { p.contents = "read"; })],
  ["release.yml", "the publish job may write what nothing of it writes", publishPermissions((p) => { p.packages = "write"; })],
  ["release.yml", "the assets from a glob, not from SHA256SUMS", withRun("publish", "The GitHub release", (run) => run.replace(/\$\(scripts\/release-assets [^)]*\)/, "$(ls dist/*.zip dist/SHA256SUMS)"))],
];
// The copies are written back as YAML; written back unchanged, each must
// be as clean as the original, or a planted fault might be caught only for
// the way the copy is written.
// A PLANTED entry names a workflow by its file name, or an action by the
// reference a step uses it with.
const pathOf = (file) => (file.startsWith("./") ? `${file.slice(2)}/action.yml` : `.github/workflows/${file}`);
const withCopy = (file, text) =>
  file.startsWith("./") ? [texts, new Map(actionFiles).set(file, text)] : [new Map(texts).set(file, text), actionFiles];
for (const [file, parsed] of [...workflows, ...actions]) {
  for (const finding of (await findingsOf(...withCopy(file, stringify(parsed, { lineWidth: 0 })))).findings) {
    fail(pathOf(file), `written back unchanged: ${finding}`);
  }
}
for (const [file, fault, plant] of PLANTED) {
  const parsed = workflows.get(file) ?? actions.get(file);
  if (!parsed) {
    fail(pathOf(file), "missing or unreadable");
    continue;
  }
  const copy = structuredClone(parsed);
  try {
    plant(copy);
  } catch (error) {
    fail(pathOf(file), `cannot plant "${fault}": ${error.message}`);
    continue;
  }
  if ((await findingsOf(...withCopy(file, stringify(copy, { lineWidth: 0 })))).findings.length === 0) {
    fail(pathOf(file), `the checks let "${fault}" through`);
  }
}

// The steps as they run, an action's steps in each job that uses it, and
// each of an action's steps once: where it is, and the job it was first
// seen in.
const runsOnce = [];
const seenInActions = new Set();
for (const [file, workflow] of checked) {
  for (const run of runSteps(workflow)) {
    const action = / \(in (\.\/\.github\/actions\/[^)]+)\)$/.exec(run.step.name ?? "");
    if (action) {
      const key = `${run.step.name}\n${run.step.run}`;
      if (seenInActions.has(key)) continue;
      seenInActions.add(key);
    }
    runsOnce.push({ file: action ? `${action[1].slice(2)}/action.yml (in ${file})` : `.github/workflows/${file}`, run });
  }
}

// The shell steps through shellcheck, which actionlint's WebAssembly build
// leaves out: as GitHub runs them, with bash -e.
let shellChecked = 0;
for (const { file, run } of runsOnce) {
  if (!/^(bash|sh)$/.test(String(run.shell).trim())) continue;
  const result = spawnSync("shellcheck", ["--shell=bash", "--severity=style", "-"], {
    input: `set -e\n${withoutExpressions(run.step.run)}`,
    encoding: "utf8",
  });
  if (result.error) throw result.error;
  shellChecked++;
  if (result.status !== 0) fail(`${file}, ${run.where}`, `shellcheck:\n${result.stdout}`);
}

// The PowerShell inside the workflows and the Markdown, each piece with
// where its text starts and whether Windows PowerShell 5.1 runs it: a
// `shell: powershell` step does, and so may a reader who pastes a block.
const pieces = [];
for (const { file, run } of runsOnce) {
  const shell = String(run.shell).trim();
  if (/^(pwsh|powershell)$/.test(shell)) {
    pieces.push({
      where: `${file}, ${run.where}`,
      line: 1,
      windowsPowerShell: shell === "powershell",
      text: withoutExpressions(run.step.run),
    });
  }
}
const markdown = [join(root, "README.md"), ...filesUnder(join(root, "docs"), (name) => name.endsWith(".md"))];
for (const path of markdown) {
  for (const block of markdownPowerShellBlocks(readFileSync(path, "utf8"))) {
    pieces.push({ where: relative(root, path), line: block.line, windowsPowerShell: true, text: block.text });
  }
}
if (powershellOut !== undefined) {
  rmSync(powershellOut, { recursive: true, force: true });
  mkdirSync(powershellOut, { recursive: true });
  const index = pieces.map(({ text, ...piece }, i) => {
    const file = `piece-${String(i + 1).padStart(3, "0")}.ps1`;
    writeFileSync(join(powershellOut, file), text);
    return { file, ...piece };
  });
  writeFileSync(join(powershellOut, "pieces.json"), JSON.stringify(index, null, 2) + "\n");
}

if (failures.length > 0) {
  for (const failure of failures) console.error(`check-workflows: ${failure}`);
  process.exit(1);
}
console.log(
  `check-workflows: ${workflows.size} workflows and ${actions.size} actions pass actionlint and the workflow rules (${PLANTED.length} planted faults caught); ` +
    `${shellChecked} shell steps pass shellcheck; ${pieces.length} pieces of PowerShell found`,
);
