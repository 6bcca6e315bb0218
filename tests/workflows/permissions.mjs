// What each step needs of its job's token: each action major the workflows
// use, and each command that acts on the repository with the token. A job
// is to be given at least that, and to write nothing that no step of it
// needs; an action major missing from the table is a finding until its
// needs are added here.

// As each action's documentation states them. The artifact actions, within
// the run that made the artifact, use the runner's own token, not the job's.
export const ACTION_PERMISSIONS = {
  "actions/checkout@v5": { contents: "read" },
  "actions/setup-node@v5": {},
  "actions/setup-dotnet@v5": {},
  "actions/upload-artifact@v6": {},
  "actions/download-artifact@v7": {},
  // The OIDC token that Sigstore's certificate is asked with, and the
  // attestation stored with the repository.
  "actions/attest-build-provenance@v3": { "id-token": "write", attestations: "write" },
};

// Commands of `run:` steps that use the job's token.
export const COMMAND_PERMISSIONS = [
  { command: /\bgh\s+release\s+(create|upload|edit|delete)\b/, what: "gh release", needs: { contents: "write" } },
];

const LEVELS = { none: 0, read: 1, write: 2 };

// The level a permissions value gives a scope; undefined where the
// workflow leaves it to the repository's settings.
function levelOf(permissions, scope) {
  if (permissions === undefined) return undefined;
  if (permissions === "read-all") return "read";
  if (permissions === "write-all") return "write";
  if (typeof permissions === "object" && permissions !== null) return permissions[scope] ?? "none";
  return "none";
}

// Every scope a permissions value names, for the ones it lets a job write.
const scopesOf = (permissions) =>
  typeof permissions === "object" && permissions !== null ? Object.keys(permissions) : [];

// Findings for each job that runs steps: a step whose needs its job's token
// does not meet, an action major the table lacks, and a scope the job may
// write that none of its steps needs.
export function permissionFindings(workflow) {
  const findings = [];
  for (const [jobId, job] of Object.entries(workflow.jobs ?? {})) {
    if (!Array.isArray(job.steps)) continue;
    const permissions = job.permissions ?? workflow.permissions;
    if (permissions === undefined) continue;
    const needed = {};
    const need = (where, what, needs) => {
      for (const [scope, level] of Object.entries(needs)) {
        if (LEVELS[level] > LEVELS[needed[scope] ?? "none"]) needed[scope] = level;
        const has = levelOf(permissions, scope);
        if (LEVELS[has] < LEVELS[level]) {
          findings.push(`${where}: ${what} needs ${scope}: ${level}, and the job's token has ${scope}: ${has}`);
        }
      }
    };
    job.steps.forEach((step, index) => {
      const where = `job ${jobId}, step ${step.name ?? step.uses ?? index + 1}`;
      if (typeof step.uses === "string" && !step.uses.startsWith("./") && !step.uses.startsWith("docker://")) {
        const needs = ACTION_PERMISSIONS[step.uses];
        if (needs === undefined) findings.push(`${where}: what ${step.uses} needs of the token is not in tests/workflows/permissions.mjs`);
        else need(where, step.uses, needs);
      }
      if (typeof step.run === "string") {
        for (const { command, what, needs } of COMMAND_PERMISSIONS) {
          if (command.test(step.run)) need(where, what, needs);
        }
      }
    });
    const written = permissions === "write-all" ? ["every scope"] : scopesOf(permissions).filter((scope) => levelOf(permissions, scope) === "write");
    for (const scope of written) {
      if (needed[scope] !== "write") findings.push(`job ${jobId}: its token may write ${scope}, which none of its steps needs`);
    }
  }
  return findings;
}
