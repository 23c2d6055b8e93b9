// A code block keeps the whole info string of its fence: the framework reads only the language,
// so "```js {1,3}" came back as "```js", its words gone. What follows the language is kept beside
// it and written back after it.
import { codeBlockSchema } from "@milkdown/kit/preset/commonmark";

/** The code block's schema, reading and writing the info string after the language too. */
export const fenceInfo = codeBlockSchema.extendSchema((previous) => (ctx) => {
  const schema = previous(ctx);
  return {
    ...schema,
    attrs: { ...schema.attrs, meta: { default: null } },
    parseMarkdown: {
      ...schema.parseMarkdown,
      runner: (state, node, type) => {
        const meta = typeof node.meta === "string" && node.meta !== "" ? node.meta : null;
        state.openNode(type, { language: (node.lang as string | null) ?? "", meta });
        if (typeof node.value === "string" && node.value !== "") state.addText(node.value);
        state.closeNode();
      },
    },
    toMarkdown: {
      ...schema.toMarkdown,
      runner: (state, node) => {
        state.addNode("code", undefined, node.content.firstChild?.text || "", { lang: node.attrs.language, meta: node.attrs.meta });
      },
    },
  };
});
