// Where PowerShell lives inside the files that are not PowerShell: the
// Markdown's code blocks and the workflows' steps. PowerShell's own parser
// reads what these cut out (checks/check-powershell --pieces).

// The ```powershell (or pwsh, ps1) blocks of a Markdown text, each with the
// line its first line of code is on.
export function markdownPowerShellBlocks(text) {
  const blocks = [];
  const lines = text.split("\n");
  for (let i = 0; i < lines.length; i++) {
    const open = /^(\s*)(`{3,}|~{3,})\s*(powershell|pwsh|ps1|ps)\s*$/i.exec(lines[i]);
    if (!open) continue;
    const fence = open[2];
    const body = [];
    let j = i + 1;
    while (j < lines.length && !lines[j].trimStart().startsWith(fence)) body.push(lines[j++]);
    if (j === lines.length) throw new Error(`a code block opened on line ${i + 1} is never closed`);
    blocks.push({ line: i + 2, text: body.join("\n") + "\n" });
    i = j;
  }
  return blocks;
}

// A workflow's `${{ ... }}` is filled in before the shell sees the script;
// a plain word stands in for it, which reads as a bare argument and inside
// either kind of string alike.
export function withoutExpressions(script) {
  return script.replace(/\$\{\{[\s\S]*?\}\}/g, "GITHUB_EXPRESSION");
}
