// The snippet container in the rich editor: the reader `snippetRemark` (top-level "::: snippet" …
// ":::" lines around blocks become a `snippet`), the node `snippet` with its writer, and the
// serializer's text handler that writes snippet blanks as they stand. The grammar is the note
// syntax's.
import { remarkStringifyOptionsCtx } from "@milkdown/kit/core";
import type { MilkdownPlugin } from "@milkdown/kit/ctx";
import { $nodeSchema, $remark } from "@milkdown/kit/utils";
import { readSnippetContainers, VERBATIM_BLANK_PATTERN, type MdNode } from "../../../syntax";

export const SNIPPET_NODE = "snippet";

export const snippetRemark = $remark("snippetRemark", () => () => (tree: object) => {
  const root = tree as MdNode;
  root.children = readSnippetContainers(root.children ?? []).map((item) =>
    item.kind === "block" ? item.node : { type: SNIPPET_NODE, children: item.content },
  );
});

export const snippetSchema = $nodeSchema(SNIPPET_NODE, () => ({
  group: "block",
  content: "block+",
  defining: true,
  isolating: true,
  parseDOM: [{ tag: 'div[data-type="snippet"]' }],
  toDOM: () => ["div", { "data-type": "snippet", class: "tsl-snippet" }, 0],
  parseMarkdown: {
    match: (node) => node.type === SNIPPET_NODE,
    runner: (state, node, type) => {
      state.openNode(type).next(node.children).closeNode();
    },
  },
  toMarkdown: {
    match: (node) => node.type.name === SNIPPET_NODE,
    runner: (state, node) => {
      state.openNode("paragraph").addNode("text", undefined, "::: snippet").closeNode();
      state.next(node.content);
      state.openNode("paragraph").addNode("text", undefined, ":::").closeNode();
    },
  },
}));

// mdast-util-to-markdown's handler shape, as far as the text handler uses it.
type TextHandler = (node: { type: string; value: string }, parent: unknown, state: unknown, info: { before: string; after: string }) => string;

/** The text handler: blanks verbatim, the text around them through the standard handler. */
export function blankKeepingText(standard: TextHandler): TextHandler {
  return (node, parent, state, info) => {
    const matches = [...node.value.matchAll(VERBATIM_BLANK_PATTERN)];
    if (matches.length === 0) return standard(node, parent, state, info);
    let out = "";
    let done = 0;
    const part = (value: string, after: string) => {
      if (value === "") return;
      out += standard({ type: "text", value }, parent, state, { ...info, before: out === "" ? info.before : out.at(-1)!, after });
    };
    for (const match of matches) {
      part(node.value.slice(done, match.index), "{");
      out += match[0];
      done = match.index + match[0].length;
    }
    const rest = node.value.slice(done);
    if (rest !== "") out += standard({ type: "text", value: rest }, parent, state, { ...info, before: "}" });
    return out;
  };
}

/** Puts the text handler in place before the serializer is made from the options. */
export const snippetTextHandler: MilkdownPlugin = (ctx) => () => {
  ctx.update(remarkStringifyOptionsCtx, (options) => {
    const standard = options.handlers?.text as unknown as TextHandler;
    return { ...options, handlers: { ...options.handlers, text: blankKeepingText(standard) as never } };
  });
};
