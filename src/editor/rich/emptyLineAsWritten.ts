// A "<br>" line of the note, which the framework reads as the empty paragraph it keeps an empty
// line with, is written back as the note wrote it ("<br>", "<br/>") rather than as "<br />".
import type { MilkdownPlugin } from "@milkdown/kit/ctx";
import { $remark } from "@milkdown/kit/utils";
import { heldLineFeeds } from "./encodedLineFeeds";

interface TreeNode {
  type: string;
  position?: { start: { offset?: number }; end: { offset?: number } };
  children?: TreeNode[];
  data?: Record<string, unknown>;
}

const writtenKey = "tslEmptyLine";
const breakTag = /^<br\s*\/?\s*>$/i;

/** Marks every empty paragraph read from a "<br>" line with the line as written. */
function markWritten(node: TreeNode, source: string): void {
  for (const child of node.children ?? []) {
    const { start, end } = child.position ?? { start: {}, end: {} };
    if (child.type === "paragraph" && child.children?.length === 0 && start.offset !== undefined && end.offset !== undefined) {
      const written = source.slice(start.offset, end.offset).trim();
      // The writer's own form needs no mark: a document read back from it is the one it was written from.
      if (written !== "<br />" && breakTag.test(written)) child.data = { ...child.data, [writtenKey]: written };
    }
    markWritten(child, source);
  }
}

const emptyLineRemark = $remark("tslEmptyLineAsWritten", () => () => (tree: object, file: { value?: unknown }) => {
  if (typeof file.value === "string" && /<br/i.test(file.value)) markWritten(tree as TreeNode, file.value);
});

/** The paragraph's schema, keeping an empty line's "<br>" as written. */
const emptyLineParagraph = heldLineFeeds.extendSchema((previous) => (ctx) => {
  const schema = previous(ctx);
  return {
    ...schema,
    attrs: { ...schema.attrs, emptyLine: { default: null } },
    parseMarkdown: {
      ...schema.parseMarkdown,
      runner: (state, node, type) => {
        const written = (node.data as Record<string, unknown> | undefined)?.[writtenKey];
        if (typeof written !== "string") return schema.parseMarkdown.runner(state, node, type);
        state.openNode(type, { emptyLine: written });
        state.closeNode();
      },
    },
    toMarkdown: {
      ...schema.toMarkdown,
      runner: (state, node) => {
        const written = node.attrs.emptyLine as unknown;
        if (node.content.size > 0 || typeof written !== "string") return schema.toMarkdown.runner(state, node);
        state.openNode("paragraph");
        state.addNode("html", undefined, written);
        state.closeNode();
      },
    },
  };
});

/** The reader's mark and the paragraph's writer, after the other rules of the paragraph's writer. */
export const emptyLineAsWritten: MilkdownPlugin[] = [emptyLineRemark, emptyLineParagraph].flat();
