// Front matter at the top of a note ("---", lines of YAML, "---" or "..."), which the Markdown
// reader takes for a rule and a heading underlined by the closing line: it is kept as a block of
// its own, shown as the text it is and written back as it stood.
import "./frontMatter.css";
import type { Node as ProseNode, Schema } from "@milkdown/kit/prose/model";
import { $nodeSchema } from "@milkdown/kit/utils";

export const FRONT_MATTER_NODE = "front_matter";

const frontMatter = /^---[ \t]*\r?\n(?:[\s\S]*?\r?\n)?(?:---|\.\.\.)[ \t]*(?:\r?\n|$)/;

/** The note's front matter, its lines as written without the line end after its closing line,
 * and the Markdown after it; null when the note opens with none. */
export function splitFrontMatter(markdown: string): { front: string; body: string } | null {
  const found = frontMatter.exec(markdown);
  return found ? { front: found[0].replace(/\r?\n$/, ""), body: markdown.slice(found[0].length) } : null;
}

/** The document read from the body, with the front matter block before its blocks. */
export function withFrontMatter(schema: Schema, front: string, body: ProseNode): ProseNode {
  const block = schema.nodes[FRONT_MATTER_NODE]!.create({ value: front });
  const blocks: ProseNode[] = [block];
  // A body of nothing reads as one empty paragraph, which the writer leaves out at the end.
  body.forEach((node) => void blocks.push(node));
  return body.type.create(body.attrs, blocks);
}

export const frontMatterSchema = $nodeSchema(FRONT_MATTER_NODE, () => ({
  group: "block",
  atom: true,
  selectable: true,
  marks: "",
  attrs: { value: { default: "" } },
  parseDOM: [{ tag: "pre.tsl-front-matter", getAttrs: (dom) => (dom instanceof HTMLElement ? { value: dom.textContent ?? "" } : false) }],
  toDOM: (node) => ["pre", { class: "tsl-front-matter" }, String(node.attrs.value)],
  parseMarkdown: { match: () => false, runner: () => {} },
  toMarkdown: {
    match: (node) => node.type.name === FRONT_MATTER_NODE,
    runner: (state, node) => {
      state.addNode("html", undefined, String(node.attrs.value));
    },
  },
}));
