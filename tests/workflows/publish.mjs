// The release workflow's publish job, which only a pushed tag runs, run
// here step by step as the job says (checks/check-workflows runs it):
//
//   node publish.mjs ROOT
//
// The tree is ROOT's working tree (its tracked and untracked files, as the
// next commit would hold them), committed alone in a scratch repository and
// tagged v<version>. Each step gets a stand-in for what it stands on:
//
// - actions/checkout: a clone of that tag, sparse as its inputs say, with
//   cone mode or without, as the action makes it;
// - actions/download-artifact: the artifact a job before it uploads, as a
//   small release folder that checks/check-dist takes for a release
//   (tests/workflows/scratch-dist.sh);
// - actions/attest-build-provenance: the sums file it is given, read;
// - an action of this repository (.github/actions): its own steps, each so;
// - `run:` steps: run by bash as GitHub runs them, in the checkout, with
//   the step's environment and a `gh` first on the PATH that records its
//   arguments and a copy of the notes file it is given.
//
// Then what was published is checked: one `gh release create` of the tag,
// with --verify-tag, not a draft; its assets exactly the files the
// release's SHA256SUMS names, and SHA256SUMS; its notes a file holding the
// version's CHANGELOG.md entry (as scripts/lib/checks.sh reads it, which
// checks/check-manifest holds the package's notes to), not notes made from
// the commits; the attestation of exactly those assets. Every fault of the
// table PLANTED, planted alone into a copy of the job, must bring a finding
// that names it.
import { spawnSync } from "node:child_process";
import { chmodSync, cpSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, relative, resolve } from "node:path";
import { actionTexts, withActions } from "./actions.mjs";
import { need } from "./modules.mjs";

const { parse } = need("yaml");

const [root, ...rest] = process.argv.slice(2);
if (root === undefined || rest.length !== 0) {
  console.error("usage: publish.mjs ROOT");
  process.exit(64);
}
const here = resolve(root);
const JOB = "publish";
const REPOSITORY = "nvim-here/nvim-here";

function run(command, args, options = {}) {
  const result = spawnSync(command, args, { encoding: "utf8", ...options });
  if (result.error) throw result.error;
  return result;
}
function must(command, args, options = {}) {
  const result = run(command, args, options);
  if (result.status !== 0) {
    throw new Error(`${command} ${args.join(" ")} ended with ${result.status}: ${result.stderr}${result.stdout}`);
  }
  return result.stdout;
}

const version = /^project\(nvim-here\s+VERSION\s+([0-9][0-9A-Za-z.-]*)/m.exec(readFileSync(join(here, "CMakeLists.txt"), "utf8"))?.[1];
if (!version) throw new Error("CMakeLists.txt names no version");
const tag = `v${version}`;
// The notes the release is to have, read as the package's are.
const entry = must("sh", ["-c", '. scripts/lib/checks.sh && changelog_entry CHANGELOG.md "$1"', "sh", version], { cwd: here }).replace(/\n+$/, "");
if (entry === "") throw new Error(`CHANGELOG.md has no entry for ${version}`);

const scratch = mkdtempSync(join(tmpdir(), "nvim-here-publish-"));
process.on("exit", () => rmSync(scratch, { recursive: true, force: true }));

// The tree, committed and tagged in a repository of its own.
const source = join(scratch, "source");
mkdirSync(source);
const files = must("git", ["-C", here, "ls-files", "-z", "--cached", "--others", "--exclude-standard"])
  .split("\0")
  .filter((file) => file !== "" && existsSync(join(here, file)));
for (const file of files) {
  mkdirSync(dirname(join(source, file)), { recursive: true });
  cpSync(join(here, file), join(source, file), { verbatimSymlinks: true });
}
const git = (cwd, ...args) =>
  must("git", ["-c", "user.name=publish.mjs", "-c", "user.email=publish@invalid", "-c", "init.defaultBranch=main", "-C", cwd, ...args]);
git(source, "init", "-q");
git(source, "add", "-A");
git(source, "commit", "-q", "-m", "the tree as checked");
git(source, "tag", tag);
const sha = git(source, "rev-parse", "HEAD").trim();

const artifact = join(scratch, "artifact");
must(join(here, "tests/workflows/scratch-dist.sh"), [artifact, version]);

// The stand-in for GitHub's CLI: every call's arguments, NUL-separated, its
// folder, and a copy of the notes file it names as the file was then.
function writeGh(bin, log) {
  mkdirSync(bin, { recursive: true });
  mkdirSync(log, { recursive: true });
  writeFileSync(
    join(bin, "gh"),
    `#!/bin/sh
set -eu
log='${log}'
n=0
while [ -e "$log/$n" ]; do n=$((n + 1)); done
mkdir "$log/$n"
pwd >"$log/$n/cwd"
for argument in "$@"; do printf '%s\\0' "$argument"; done >"$log/$n/args"
previous=
for argument in "$@"; do
  notes=
  case $previous in --notes-file | -F) notes=$argument ;; esac
  case $argument in --notes-file=*) notes=\${argument#--notes-file=} ;; esac
  if [ "$notes" = - ]; then cat >"$log/$n/notes"; elif [ -n "$notes" ]; then cp -- "$notes" "$log/$n/notes"; fi
  previous=$argument
done
`,
  );
  chmodSync(join(bin, "gh"), 0o755);
}

// gh release create's options: those that take a value, and the switches.
const VALUED = new Map([["-R", "--repo"], ["--repo", "--repo"], ["-t", "--title"], ["--title", "--title"], ["-n", "--notes"], ["--notes", "--notes"], ["-F", "--notes-file"], ["--notes-file", "--notes-file"], ["--target", "--target"], ["--discussion-category", "--discussion-category"], ["--notes-start-tag", "--notes-start-tag"]]);
const SWITCHES = new Map([["--verify-tag", "--verify-tag"], ["-d", "--draft"], ["--draft", "--draft"], ["-p", "--prerelease"], ["--prerelease", "--prerelease"], ["--generate-notes", "--generate-notes"], ["--notes-from-tag", "--notes-from-tag"], ["--latest", "--latest"], ["--fail-on-no-commits", "--fail-on-no-commits"]]);

function parseCreate(args) {
  const options = new Map();
  const positional = [];
  const unknown = [];
  for (let i = 0; i < args.length; i++) {
    const [flag, inline] = args[i].startsWith("--") && args[i].includes("=") ? [args[i].slice(0, args[i].indexOf("=")), args[i].slice(args[i].indexOf("=") + 1)] : [args[i], undefined];
    if (VALUED.has(flag)) options.set(VALUED.get(flag), inline ?? args[++i]);
    else if (SWITCHES.has(flag)) options.set(SWITCHES.get(flag), inline ?? true);
    else if (flag.startsWith("-") && flag !== "-") unknown.push(flag);
    else positional.push(args[i]);
  }
  return { options, positional, unknown };
}

const expressionOf = (context, where) => (text) =>
  String(text).replace(/\$\{\{\s*([\s\S]*?)\s*\}\}/g, (_, expression) => {
    if (Object.hasOwn(context, expression)) return context[expression];
    if (/^(secrets|vars)\.[A-Za-z_][A-Za-z0-9_]*$/.test(expression)) return "";
    throw new Error(`${where}: no stand-in for the expression \${{ ${expression} }}`);
  });

// The names a sums file lists, or null where it is no such file.
function sumsNames(file) {
  if (!existsSync(file)) return null;
  const lines = readFileSync(file, "utf8").split("\n").filter((line) => line !== "");
  const names = lines.map((line) => /^[0-9a-f]{64} [ *](.+)$/.exec(line.replace(/\r$/, ""))?.[1]);
  return names.includes(undefined) || names.length === 0 ? null : names;
}

const uploads = (workflow) =>
  Object.values(workflow.jobs ?? {}).flatMap((job) =>
    (job.steps ?? []).filter((step) => /^actions\/upload-artifact@/.test(step.uses ?? "")).map((step) => step.with?.name),
  );

// Runs the job of a workflow (parsed) in a folder of its own; gives the
// findings, each a sentence that says what is wrong.
function runJob(workflow, folder) {
  const findings = [];
  const job = workflow.jobs?.[JOB];
  if (!job) return [`release.yml has no job ${JOB}`];
  const workspace = join(folder, "workspace");
  const temp = join(folder, "temp");
  const bin = join(folder, "bin");
  const log = join(folder, "gh");
  mkdirSync(temp, { recursive: true });
  writeGh(bin, log);
  const context = {
    "github.ref_name": tag,
    "github.ref": `refs/tags/${tag}`,
    "github.repository": REPOSITORY,
    "github.sha": sha,
    "github.token": "a-stand-in-token",
    "github.workspace": workspace,
  };
  let path = `${bin}:${process.env.PATH}`;
  const variables = {};
  let downloaded = null;
  let attested = null;
  const steps = job.steps ?? [];
  for (const [index, step] of steps.entries()) {
    const where = `step ${step.name ?? step.uses ?? index + 1}`;
    const evaluate = expressionOf(context, where);
    if (step.if !== undefined) {
      findings.push(`${where}: "if: ${step.if}" is more than this run can stand in for`);
      break;
    }
    const inputs = Object.fromEntries(Object.entries(step.with ?? {}).map(([key, value]) => [key, evaluate(value)]));
    const unknownInputs = (known) => Object.keys(inputs).filter((key) => !known.includes(key));
    if (/^actions\/checkout@/.test(step.uses ?? "")) {
      const extra = unknownInputs(["persist-credentials", "sparse-checkout", "sparse-checkout-cone-mode", "fetch-depth"]);
      if (extra.length > 0) {
        findings.push(`${where}: no stand-in for the checkout's inputs ${extra.join(", ")}`);
        break;
      }
      must("git", ["clone", "-q", "--no-checkout", "--depth", inputs["fetch-depth"] ?? "1", "--branch", tag, `file://${source}`, workspace]);
      const patterns = String(inputs["sparse-checkout"] ?? "").split("\n").map((line) => line.trim()).filter((line) => line !== "");
      if (patterns.length > 0) {
        const cone = String(inputs["sparse-checkout-cone-mode"] ?? "true") !== "false";
        git(workspace, "sparse-checkout", "set", cone ? "--cone" : "--no-cone", ...patterns);
      }
      git(workspace, "checkout", "-q", tag);
    } else if (/^actions\/download-artifact@/.test(step.uses ?? "")) {
      const extra = unknownInputs(["name", "path"]);
      if (extra.length > 0 || !inputs.name) {
        findings.push(`${where}: no stand-in for a download without a name, or with ${extra.join(", ")}`);
        break;
      }
      if (!uploads(workflow).includes(inputs.name)) {
        findings.push(`${where}: downloads the artifact ${inputs.name}, which no job of the workflow uploads`);
        break;
      }
      downloaded = resolve(workspace, inputs.path ?? ".");
      cpSync(artifact, downloaded, { recursive: true });
    } else if (/^actions\/attest-build-provenance@/.test(step.uses ?? "")) {
      const extra = unknownInputs(["subject-checksums"]);
      if (extra.length > 0 || !inputs["subject-checksums"]) {
        findings.push(`${where}: no stand-in for an attestation that is not of a sums file (${extra.join(", ")})`);
        break;
      }
      attested = sumsNames(resolve(workspace, inputs["subject-checksums"]));
      if (attested === null) findings.push(`${where}: ${inputs["subject-checksums"]} is no sums file in the checkout`);
    } else if (typeof step.run === "string") {
      const shell = String(step.shell ?? job.defaults?.run?.shell ?? workflow.defaults?.run?.shell ?? "");
      // As GitHub runs a Linux step: bash -e where no shell is named,
      // bash with pipefail where bash is.
      const shells = { "": ["bash", "-e"], bash: ["bash", "--noprofile", "--norc", "-eo", "pipefail"], sh: ["sh", "-e"] };
      if (!shells[shell]) {
        findings.push(`${where}: no stand-in for the shell ${shell}`);
        break;
      }
      const script = join(temp, `step-${index}.sh`);
      writeFileSync(script, evaluate(step.run));
      const files = { GITHUB_ENV: join(temp, `env-${index}`), GITHUB_PATH: join(temp, `path-${index}`), GITHUB_OUTPUT: join(temp, `output-${index}`) };
      for (const file of Object.values(files)) writeFileSync(file, "");
      const env = {
        PATH: path,
        HOME: join(folder, "home"),
        LANG: "C.UTF-8",
        CI: "true",
        GITHUB_ACTIONS: "true",
        GITHUB_WORKSPACE: workspace,
        GITHUB_REPOSITORY: REPOSITORY,
        GITHUB_REF: context["github.ref"],
        GITHUB_REF_NAME: tag,
        GITHUB_REF_TYPE: "tag",
        GITHUB_SHA: sha,
        RUNNER_OS: "Linux",
        RUNNER_TEMP: temp,
        ...files,
        ...variables,
      };
      for (const [name, value] of Object.entries({ ...workflow.env, ...job.env, ...step.env })) env[name] = evaluate(value);
      const [program, ...options] = shells[shell];
      const ran = run(program, [...options, script], { cwd: resolve(workspace, step["working-directory"] ?? "."), env });
      if (ran.status !== 0) {
        const said = `${ran.stderr}${ran.stdout}`.trim().split("\n").slice(-6).join(" | ");
        findings.push(`${where}: ended with status ${ran.status}: ${said}`);
        break;
      }
      for (const line of readFileSync(files.GITHUB_ENV, "utf8").split("\n").filter((line) => line !== "")) {
        const set = /^([A-Za-z_][A-Za-z0-9_]*)=(.*)$/.exec(line);
        if (!set) {
          findings.push(`${where}: no stand-in for the GITHUB_ENV line ${line}`);
          break;
        }
        variables[set[1]] = set[2];
      }
      for (const line of readFileSync(files.GITHUB_PATH, "utf8").split("\n").filter((line) => line !== "")) path = `${line}:${path}`;
    } else {
      findings.push(`${where}: no stand-in for ${step.uses ?? "a step with neither uses nor run"}`);
      break;
    }
  }
  if (findings.length > 0) return findings;

  // What was published.
  if (downloaded === null) return ["no step downloads the release's files"];
  const sums = join(downloaded, "SHA256SUMS");
  const named = sumsNames(sums) ?? [];
  const assets = [...named.map((name) => join(downloaded, name)), sums].sort();
  const show = (paths) => `[${paths.map((file) => relative(workspace, file)).join(" ")}]`;
  const calls = existsSync(log) ? readdirSync(log).sort((a, b) => a - b).map((n) => join(log, n)) : [];
  const creates = calls.filter((call) => {
    const args = readFileSync(join(call, "args"), "utf8").split("\0").slice(0, -1);
    return args[0] === "release" && args[1] === "create";
  });
  if (calls.length !== 1 || creates.length !== 1) {
    findings.push(`gh was called ${calls.length} times, with ${creates.length} "gh release create", where it is to create the release once and do nothing else`);
    return findings;
  }
  const call = creates[0];
  const args = readFileSync(join(call, "args"), "utf8").split("\0").slice(0, -1).slice(2);
  const cwd = readFileSync(join(call, "cwd"), "utf8").trim();
  const { options, positional, unknown } = parseCreate(args);
  if (unknown.length > 0) findings.push(`gh release create was given options this check does not know: ${unknown.join(" ")}`);
  if (positional[0] !== tag) findings.push(`gh release create was given the tag ${positional[0]}, not ${tag}`);
  if (!options.has("--verify-tag")) findings.push("gh release create has no --verify-tag, so a tag missing from the repository would be made from the default branch");
  if (options.has("--draft")) findings.push("gh release create makes a draft, which publishes nothing");
  for (const made of ["--generate-notes", "--notes", "--notes-from-tag", "--notes-start-tag"]) {
    if (options.has(made)) findings.push(`gh release create was given ${made}: the notes are to be the CHANGELOG.md entry alone, not made from the commits or the tag`);
  }
  if (!options.has("--notes-file")) {
    findings.push("gh release create was given no --notes-file with the CHANGELOG.md entry");
  } else {
    const notes = existsSync(join(call, "notes")) ? readFileSync(join(call, "notes"), "utf8").replace(/\n+$/, "") : null;
    if (notes !== entry) {
      const first = (text) => (text ?? "nothing").split("\n").find((line) => line.trim() !== "") ?? "";
      findings.push(`the notes file ${options.get("--notes-file")} holds [${first(notes)} ...], not the CHANGELOG.md entry for ${version} [${first(entry)} ...]`);
    }
  }
  const published = positional.slice(1).map((file) => resolve(cwd, file)).sort();
  if (published.join("\n") !== assets.join("\n")) {
    findings.push(`gh release create publishes ${show(published)}, where the release's assets, as its SHA256SUMS names them, are ${show(assets)}`);
  }
  if (attested === null) {
    findings.push("no step attests the provenance of the assets");
  } else if ([...attested].sort().join("\n") !== [...named].sort().join("\n")) {
    findings.push(`the attestation is of [${attested.join(" ")}], not of the assets [${named.join(" ")}]`);
  }
  return findings;
}

// A step that uses an action of this repository runs as that action's steps
// (tests/workflows/actions.mjs), each with its stand-in.
const actions = new Map([...actionTexts(here)].map(([reference, text]) => [reference, parse(text)]));
const workflow = withActions(parse(readFileSync(join(here, ".github/workflows/release.yml"), "utf8")), actions).workflow;
const failures = [];
let runs = 0;
const runIn = (copy) => runJob(copy, join(scratch, `run-${runs++}`));

for (const finding of runIn(workflow)) failures.push(`the publish job: ${finding}`);

// Planted faults, each looked up by its step's name or action and planted
// alone into a copy of the job, and the finding each must bring.
const stepOf = (w, test) => {
  const found = (w.jobs?.[JOB]?.steps ?? []).find(test);
  if (!found) throw new Error("no such step in the publish job");
  return found;
};
const named = (name) => (step) => step.name === name;
const action = (name) => (step) => (step.uses ?? "").startsWith(`${name}@`);
const RELEASE = named("The GitHub release");
const withRun = (test, change) => (w) => {
  const step = stepOf(w, test);
  const changed = change(step.run);
  if (changed === step.run) throw new Error("the change changes nothing");
  step.run = changed;
};
const PLANTED = [
  ["a sparse checkout without scripts/", /ended with status .*check-dist/, (w) => { stepOf(w, action("actions/checkout")).with["sparse-checkout"] = ".github"; }],
  ["a sparse checkout of scripts/ without checks/", /ended with status .*check-dist/, (w) => { stepOf(w, action("actions/checkout")).with["sparse-checkout"] = "scripts"; }],
  ["a sparse checkout of the two scripts, not what they source", /ended with status .*lib\/checks\.sh/, (w) => { Object.assign(stepOf(w, action("actions/checkout")).with, { "sparse-checkout": "/checks/check-dist\n/scripts/release-assets", "sparse-checkout-cone-mode": false }); }],
  ["notes made from the commits", /given --generate-notes/, withRun(RELEASE, (run) => run.replace(/--notes-file\s+\S+/, "--generate-notes"))],
  ["notes from the last commit's message", /the notes file notes\.md holds \[the tree as checked/, withRun(RELEASE, (run) => `git log -1 --format=%s >notes.md\n${run.replace(/--notes-file\s+\S+/, "--notes-file notes.md")}`)],
  ["no notes file", /no --notes-file/, withRun(RELEASE, (run) => run.replace(/--notes-file\s+\S+/, ""))],
  ["no --verify-tag", /no --verify-tag/, withRun(RELEASE, (run) => run.replace(/\s--verify-tag\b/, ""))],
  ["a draft", /makes a draft/, withRun(RELEASE, (run) => run.replace(/\s--verify-tag\b/, " --verify-tag --draft"))],
  ["assets from a glob", /publishes \[dist\/SHA256SUMS dist\/nvim-here-0[^\]]*\], where/, withRun(RELEASE, (run) => run.replace(/\$\(scripts\/release-assets [^)]*\)/, "$(ls dist/*.zip dist/SHA256SUMS)"))],
  ["SHA256SUMS left out of the assets", /publishes .*where the release's assets/, withRun(RELEASE, (run) => run.replace(/\$\(scripts\/release-assets ([^)]*)\)/, "$(scripts/release-assets $1 | grep -v SHA256SUMS)"))],
  ["another release's tag", /given the tag v0\.0\.0/, (w) => { stepOf(w, RELEASE).env.TAG = "v0.0.0"; }],
  ["an artifact no job uploads", /which no job of the workflow uploads/, (w) => { stepOf(w, action("actions/download-artifact")).with.name = "nvim-here-other"; }],
  ["no attestation", /no step attests/, (w) => { w.jobs[JOB].steps = w.jobs[JOB].steps.filter((step) => !action("actions/attest-build-provenance")(step)); }],
];
for (const [fault, want, plant] of PLANTED) {
  const copy = structuredClone(workflow);
  try {
    plant(copy);
  } catch (error) {
    failures.push(`cannot plant "${fault}": ${error.message}`);
    continue;
  }
  const findings = runIn(copy);
  if (!findings.some((finding) => want.test(finding))) {
    failures.push(`"${fault}" was let through: ${findings.length === 0 ? "no finding" : findings.join("; ")}`);
  }
}

if (failures.length > 0) {
  for (const failure of failures) console.error(`publish: ${failure}`);
  process.exit(1);
}
console.log(`publish: the publish job publishes ${tag} as it should, run here with stand-ins (${PLANTED.length} planted faults caught)`);
