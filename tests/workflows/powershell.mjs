// PowerShell read with a tree-sitter grammar (tree-sitter-powershell, run by
// web-tree-sitter). Debian has no PowerShell, and this is the nearest thing
// that runs here; it is a grammar, not PowerShell's own parser. It rejects
// what does not parse at all (an unclosed brace, bracket or string, a stray
// token, an apostrophe that ends a single-quoted string early), but it does
// not know what PowerShell's parser checks beyond the grammar (a misplaced
// param block, a duplicate parameter or hash key, an assignment to something
// that cannot be assigned, the version a construct needs: `&&`, `??` and
// `? :` parse here, yet Windows PowerShell 5.1, which runs Chocolatey's
// package scripts, rejects them), nor anything that only shows when the
// script runs: unknown commands, wrong parameters, wrong types.
import { need, resolve } from "./modules.mjs";

const { Language, Parser } = need("web-tree-sitter");

// Returns parse(text) -> { error: null } or { error: { line, column, text } },
// lines and columns counted from 1.
export async function powershellParser() {
  await Parser.init();
  const grammar = await Language.load(
    resolve("tree-sitter-powershell/tree-sitter-powershell.wasm"),
  );
  const parser = new Parser();
  parser.setLanguage(grammar);
  const parse = (text) => {
    const tree = parser.parse(text);
    try {
      return { error: firstError(tree.rootNode), literals: verbatimStrings(tree.rootNode) };
    } finally {
      tree.delete();
    }
  };
  // A grammar that failed to load, or one that accepts anything, would pass
  // every script: it has to tell these apart before it is trusted.
  const canaries = [
    ["$a = 'x'\nif ($a) { \"b $a\" }\n", false],
    ["if ($a) { 'b'\n", true],
    ["$a = 'O'Neil'\n", true],
    ['Write-Output "unclosed\n', true],
  ];
  for (const [text, broken] of canaries) {
    if ((parse(text).error !== null) !== broken) {
      throw new Error(`the PowerShell grammar ${broken ? "accepts" : "rejects"} ${JSON.stringify(text)}`);
    }
  }
  return parse;
}

function firstError(node) {
  if (!node.hasError) return null;
  if (node.type === "ERROR" || node.isMissing) {
    return {
      line: node.startPosition.row + 1,
      column: node.startPosition.column + 1,
      text: node.isMissing ? `missing ${node.type}` : node.text.split("\n")[0].slice(0, 60),
    };
  }
  for (const child of node.children) {
    const found = firstError(child);
    if (found) return found;
  }
  // hasError said so, yet no child holds it: report the node itself.
  return { line: node.startPosition.row + 1, column: node.startPosition.column + 1, text: node.type };
}

// The values of the script's single-quoted strings and here-strings, as
// PowerShell reads them.
function verbatimStrings(root) {
  const values = [];
  const visit = (node) => {
    if (node.type === "verbatim_string_characters") {
      values.push(node.text.slice(1, -1).replaceAll("''", "'"));
    } else if (node.type === "verbatim_here_string_characters") {
      values.push(node.text.replace(/^@'\r?\n/, "").replace(/\r?\n'@$/, ""));
    }
    for (const child of node.namedChildren) visit(child);
  };
  visit(root);
  return values;
}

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
