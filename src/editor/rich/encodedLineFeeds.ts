// A line feed the note wrote as a character reference ("&#10;") is a character of its text, not a
// line ending: the framework's reader made every line feed in a text a line break, so "a&#10;&#10;b"
// came back as "a", two line breaks and "b" and was written as two paragraphs. Here the reader
// splits a text at the line endings its Markdown holds, and the writer writes a line feed that is
// part of a text as the reference again.
import { remarkLineBreak } from "@milkdown/kit/preset/commonmark";
import type { Editor } from "@milkdown/kit/core";
import type { MilkdownPlugin } from "@milkdown/kit/ctx";
import { $remark } from "@milkdown/kit/utils";
import { Fragment, type Node as ProseNode } from "@milkdown/kit/prose/model";
import type { TextHandler } from "./leadingWhitespace";
import { linkNesting } from "./linkNesting";

interface TreeNode {
  type: string;
  value?: string;
  position?: { start: { offset?: number }; end: { offset?: number } };
  children?: TreeNode[];
  data?: Record<string, unknown>;
}

// A run of blanks and the line ending after it, found only from the start of the run.
const lineEnding = /(?<![\t ])[\t ]*(?:\r?\n|\r)/g;
const anyLineEnding = /[\r\n]/;

/** The text as written in the note, when the tree knows where it stands. */
const sourceOf = (node: TreeNode, source: string | undefined) => {
  const { start, end } = node.position ?? { start: {}, end: {} };
  return source !== undefined && start.offset !== undefined && end.offset !== undefined ? source.slice(start.offset, end.offset) : null;
};

/** The text's line endings as inline breaks, but for those the note wrote as references. */
function splitLines(node: TreeNode, source: string | undefined): void {
  node.children = node.children?.flatMap((child) => {
    if (child.type !== "text") {
      splitLines(child, source);
      return [child];
    }
    const value = child.value ?? "";
    const written = sourceOf(child, source);
    if (!anyLineEnding.test(value) || (written !== null && !anyLineEnding.test(written))) return [child];
    const parts: TreeNode[] = [];
    let start = 0;
    for (const found of value.matchAll(lineEnding)) {
      if (found.index > start) parts.push({ type: "text", value: value.slice(start, found.index) });
      parts.push({ type: "break", data: { isInline: true } });
      start = found.index + found[0].length;
    }
    if (start < value.length) parts.push({ type: "text", value: value.slice(start) });
    return parts;
  });
}

const lineBreaks = $remark("tslLineBreaks", () => () => (tree: object, file: { value?: unknown }) =>
  splitLines(tree as TreeNode, typeof file.value === "string" ? file.value : undefined),
);

// Stands for a line feed of a text while the writer writes it, since the writer writes an inline
// break as a line feed too: a private-use character, which no escaping touches.
const held = "\uE00A";

/** The text writer around `write`: a line feed held in a text is written "&#10;". */
export function encodingLineFeeds(write: TextHandler): TextHandler {
  return (node, parent, state, info) => {
    const written = write(node, parent, state, info);
    return written.includes(held) ? written.replaceAll(held, "&#10;") : written;
  };
}

/** The paragraph's schema, writing the line feeds of its texts as held. */
export const heldLineFeeds = linkNesting.extendSchema((previous) => (ctx) => {
  const schema = previous(ctx);
  return {
    ...schema,
    toMarkdown: {
      ...schema.toMarkdown,
      runner: (state, node: ProseNode) => {
        // Code is written as it stands, its line feeds with it.
        const holding = (child: ProseNode) => child.isText && child.text!.includes("\n") && !child.marks.some((mark) => mark.type.spec.code === true);
        let holds = false;
        node.forEach((child) => void (holds ||= holding(child)));
        if (!holds) return schema.toMarkdown.runner(state, node);
        const content: ProseNode[] = [];
        node.forEach((child) => void content.push(holding(child) ? child.type.schema.text(child.text!.replaceAll("\n", held), child.marks) : child));
        schema.toMarkdown.runner(state, node.copy(Fragment.from(content)));
      },
    },
  };
});

/** Puts the reader above in place of the framework's; call before the editor is created. */
export function useEncodedLineFeeds(editor: Editor): void {
  void editor.remove(remarkLineBreak);
  editor.use(lineBreaks as MilkdownPlugin[]);
}
