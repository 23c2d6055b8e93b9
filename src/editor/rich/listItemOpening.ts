// A list item's first block is a paragraph in the editor: reading "- > x", "- - x", "- ***" or an
// item that opens with code puts an empty one in front. Written back, that empty paragraph would
// be a "<br />" line the note never held (before a rule, an HTML block that swallows the rule), so
// the writer leaves it out; reading the item again puts it back. A task item keeps it, as its box
// stands on that paragraph. A list with an item that opens with a rule takes the other bullet, as
// the Markdown writer always does there, lest "* ***" read as one long rule.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { extendListItemSchemaForTask } from "@milkdown/kit/preset/gfm";

/** The item without the empty paragraph that opens it before another block. */
export function withoutEmptyOpening(item: ProseNode): ProseNode {
  const first = item.firstChild;
  const second = item.maybeChild(1);
  const emptyOpening =
    item.attrs.checked == null && second !== null && first?.type.name === "paragraph" && first.content.size === 0;
  return emptyOpening ? item.copy(item.content.cut(first.nodeSize)) : item;
}

/** The list item's schema, writing as before but for that empty opening paragraph. */
export const listItemOpening = extendListItemSchemaForTask.extendSchema((previous) => (ctx) => {
  const schema = previous(ctx);
  return {
    ...schema,
    toMarkdown: { ...schema.toMarkdown, runner: (state, node) => schema.toMarkdown.runner(state, withoutEmptyOpening(node)) },
  };
});
