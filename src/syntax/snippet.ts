// The snippet container: top-level paragraph lines "::: snippet" and ":::" around blocks, and
// the blanks ("{{name}}", "{{name:Label}}") that filling a snippet asks for.
import { type MdNode, plainText } from "./mdast";

export const SNIPPET_OPEN_PATTERN = /^:::\s*snippet\s*$/;
export const SNIPPET_CLOSE_PATTERN = /^:::\s*$/;
export const BLANK_PATTERN = /\{\{([A-Za-z0-9_]+)(?::([^}]*))?\}\}/g;

/** A top-level block, or a container with its blocks. */
export type SnippetItem = { kind: "block"; node: MdNode } | { kind: "snippet"; content: MdNode[] };

// One line of a paragraph, with the break that ended it (none for the last line).
interface Line {
  nodes: MdNode[];
  end: MdNode | null;
  mark: "open" | "close" | null;
}

function splitLines(paragraph: MdNode): Line[] {
  const lines: Line[] = [];
  let current: MdNode[] = [];
  const finish = (end: MdNode | null) => {
    lines.push({ nodes: current, end, mark: null });
    current = [];
  };
  for (const node of paragraph.children ?? []) {
    if (node.type === "break") {
      finish(node);
    } else if (node.type === "text" && (node.value ?? "").includes("\n")) {
      const parts = (node.value ?? "").split("\n");
      parts.forEach((part, i) => {
        if (part !== "") current.push({ type: "text", value: part });
        if (i < parts.length - 1) finish({ type: "text", value: "\n" });
      });
    } else {
      current.push(node);
    }
  }
  finish(null);
  for (const line of lines) {
    if (!line.nodes.every((n) => n.type === "text")) continue;
    const text = line.nodes.map((n) => n.value ?? "").join("").trim();
    line.mark = SNIPPET_OPEN_PATTERN.test(text) ? "open" : SNIPPET_CLOSE_PATTERN.test(text) ? "close" : null;
  }
  return lines;
}

// A paragraph of the given lines, the breaks between them kept.
function paragraphOf(lines: Line[]): MdNode {
  const children: MdNode[] = [];
  lines.forEach((line, i) => {
    children.push(...line.nodes);
    if (i < lines.length - 1 && line.end) children.push(line.end);
  });
  return { type: "paragraph", children };
}

type Unit = { node: MdNode } | { mark: "open" | "close" };

/**
 * The top-level blocks with every container recognised: an opening line starts one, the next
 * closing line ends it; an opening line inside a container is a plain line of it, and an opening
 * line never closed, or a closing line with no container open, stays a plain paragraph. Only
 * lines made of text alone count, and only in top-level paragraphs.
 */
export function readSnippetContainers(blocks: readonly MdNode[]): SnippetItem[] {
  const split = blocks.map((b) => (b.type === "paragraph" ? splitLines(b) : null));
  // Pair the marks in document order; the lines of an unpaired mark stay plain.
  let pending: Line | null = null;
  for (const lines of split) {
    for (const line of lines ?? []) {
      const mark = line.mark;
      line.mark = null;
      if (mark === "open" && !pending) pending = line;
      else if (mark === "close" && pending) {
        pending.mark = "open";
        line.mark = "close";
        pending = null;
      }
    }
  }
  const units: Unit[] = [];
  blocks.forEach((block, b) => {
    const lines = split[b];
    if (!lines || lines.every((l) => l.mark === null)) {
      units.push({ node: block });
      return;
    }
    let run: Line[] = [];
    const flush = () => {
      if (run.length > 0) units.push({ node: paragraphOf(run) });
      run = [];
    };
    for (const line of lines) {
      if (line.mark) {
        flush();
        units.push({ mark: line.mark });
      } else {
        run.push(line);
      }
    }
    flush();
  });
  const items: SnippetItem[] = [];
  let content: MdNode[] | null = null;
  for (const unit of units) {
    if ("mark" in unit) {
      if (unit.mark === "open") content = [];
      else {
        items.push({ kind: "snippet", content: content && content.length > 0 ? content : [{ type: "paragraph", children: [] }] });
        content = null;
      }
    } else if (content) {
      content.push(unit.node);
    } else {
      items.push({ kind: "block", node: unit.node });
    }
  }
  return items;
}

export interface SnippetBlank {
  name: string;
  /** The first label given for the name, trimmed; the name when none is given. */
  label: string;
}

/** The blanks of a container's text, each name once, in order of first use. */
export function snippetBlanks(text: string): SnippetBlank[] {
  const blanks = new Map<string, string>();
  for (const m of text.matchAll(BLANK_PATTERN)) {
    const name = m[1] ?? "";
    const label = (m[2] ?? "").trim();
    if (!blanks.get(name)) blanks.set(name, label);
  }
  return [...blanks].map(([name, label]) => ({ name, label: label === "" ? name : label }));
}

/** The text with each blank replaced by its value (an empty or missing value gives nothing). */
export function fillBlanks(text: string, values: Readonly<Record<string, string>>): string {
  return text.replace(BLANK_PATTERN, (_, name: string) => (Object.hasOwn(values, name) ? (values[name] ?? "") : ""));
}

/**
 * The text a filled container copies: code blocks as they stand, tokens included; every other
 * block its displayed text without trailing line breaks, its blanks replaced; joined by a blank
 * line.
 */
export function snippetCopyText(content: readonly MdNode[], values: Readonly<Record<string, string>>): string {
  return content
    .map((block) => (block.type === "code" ? (block.value ?? "") : fillBlanks(plainText(block).replace(/\n+$/, ""), values)))
    .join("\n\n");
}
