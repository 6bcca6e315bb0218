// The composite actions of this repository (.github/actions/NAME/action.yml),
// for tests/workflows/check.mjs. A step that uses one runs the action's
// steps in its job, with its job's token: so the workflow checks read each
// job with those steps in place of the step that uses the action, and every
// rule that holds for a job's own steps (permissions, inputs, shells,
// swallowed failures, secrets, shellcheck) holds inside the action too.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";

const LOCAL = /^\.\/\.github\/actions\/([^/@]+)$/;

// Each action's text by the reference a step uses it with
// ("./.github/actions/NAME").
export function actionTexts(root) {
  const dir = join(root, ".github", "actions");
  if (!existsSync(dir)) return new Map();
  return new Map(
    readdirSync(dir)
      .sort()
      .filter((name) => statSync(join(dir, name)).isDirectory())
      .map((name) => {
        const file = ["action.yml", "action.yaml"].map((f) => join(dir, name, f)).find(existsSync);
        return [`./.github/actions/${name}`, file ? readFileSync(file, "utf8") : ""];
      }),
  );
}

// What GitHub asks of a composite action's metadata, beyond what a job's
// steps are asked: a description, `using: composite`, steps, and a shell
// named on every run step (a composite action has no default one).
export function actionFindings(action) {
  const findings = [];
  if (typeof action?.description !== "string" || action.description.trim() === "") findings.push("no description");
  if (action?.runs?.using !== "composite") {
    findings.push(`runs.using is ${JSON.stringify(action?.runs?.using)}, not "composite"`);
  }
  const steps = action?.runs?.steps;
  if (!Array.isArray(steps) || steps.length === 0) {
    findings.push("no steps");
    return findings;
  }
  steps.forEach((step, index) => {
    const where = `step ${step.name ?? step.uses ?? index + 1}`;
    if (typeof step.run === "string" && step.shell === undefined) {
      findings.push(`${where}: a run step of a composite action must name its shell`);
    }
    if (typeof step.uses === "string" && LOCAL.test(step.uses)) {
      findings.push(`${where}: uses ${step.uses}, an action inside an action, which these checks do not read`);
    }
  });
  return findings;
}

// The workflow with every step that uses an action of this repository
// replaced by that action's steps, each named for where it comes from; and
// the findings of those steps' use: an action that is not there, inputs it
// does not declare or requires and is not given, and no checkout before it
// (the action's file comes with the checkout).
export function withActions(workflow, actions) {
  const findings = [];
  const expanded = structuredClone(workflow);
  for (const [jobId, job] of Object.entries(expanded.jobs ?? {})) {
    if (!Array.isArray(job.steps)) continue;
    const steps = [];
    job.steps.forEach((step, index) => {
      if (typeof step.uses !== "string" || !LOCAL.test(step.uses)) {
        steps.push(step);
        return;
      }
      const where = `job ${jobId}, step ${step.name ?? step.uses ?? index + 1}`;
      const action = actions.get(step.uses);
      if (!Array.isArray(action?.runs?.steps)) {
        findings.push(`${where}: ${step.uses} is no composite action of this repository`);
        return;
      }
      if (!steps.some((before) => /^actions\/checkout@/.test(before.uses ?? ""))) {
        findings.push(`${where}: ${step.uses} is used before the checkout that brings it`);
      }
      const inputs = action.inputs ?? {};
      for (const key of Object.keys(step.with ?? {})) {
        if (!(key in inputs)) findings.push(`${where}: ${step.uses} has no input "${key}"`);
      }
      for (const [key, input] of Object.entries(inputs)) {
        if (input?.required && input.default === undefined && !(key in (step.with ?? {}))) {
          findings.push(`${where}: ${step.uses} needs the input "${key}"`);
        }
      }
      // What the using step says of how it ends holds for each of the
      // action's steps, so that a fault there is seen on them too.
      action.runs.steps.forEach((inner, innerIndex) => {
        const copy = structuredClone(inner);
        copy.name = `${inner.name ?? inner.uses ?? innerIndex + 1} (in ${step.uses})`;
        if (step["continue-on-error"] !== undefined && copy["continue-on-error"] === undefined) {
          copy["continue-on-error"] = step["continue-on-error"];
        }
        if (step.if !== undefined) copy.if = copy.if === undefined ? step.if : `(${step.if}) && (${copy.if})`;
        steps.push(copy);
      });
    });
    job.steps = steps;
  }
  return { workflow: expanded, findings };
}
