// An empty list item is written as its marker alone ("2." or "*"), as the note held it, not as
// the "<br />" line the writer keeps an empty paragraph with: HTML the note never had. Read back,
// the marker alone is an empty item again. A task item keeps its paragraph, as its box stands on it.
import { Fragment } from "@milkdown/kit/prose/model";
import { listItemOpening } from "./listItemOpening";

/** The list item's schema, writing an item that holds only an empty paragraph without it. */
export const emptyListItem = listItemOpening.extendSchema((previous) => (ctx) => {
  const schema = previous(ctx);
  return {
    ...schema,
    toMarkdown: {
      ...schema.toMarkdown,
      runner: (state, node) => {
        const only = node.childCount === 1 ? node.firstChild! : null;
        const empty = node.attrs.checked == null && only?.type.name === "paragraph" && only.content.size === 0;
        schema.toMarkdown.runner(state, empty ? node.copy(Fragment.empty) : node);
        // The writer leaves a node it gave no children without the list, which its joins read.
        const written = state.top()?.children?.at(-1);
        if (empty && written && !written.children) written.children = [];
      },
    },
  };
});
