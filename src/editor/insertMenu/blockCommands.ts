// The block items of the insert menu: each prepares a fresh paragraph at the cursor and turns it
// into its block through the editor's commands.
import type { Ctx } from "@milkdown/kit/ctx";
import { commandsCtx, editorViewCtx } from "@milkdown/kit/core";
import {
  addBlockTypeCommand,
  blockquoteSchema,
  bulletListSchema,
  codeBlockSchema,
  headingSchema,
  hrSchema,
  listItemSchema,
  orderedListSchema,
  paragraphSchema,
  selectTextNearPosCommand,
  setBlockTypeCommand,
  wrapInBlockTypeCommand,
} from "@milkdown/kit/preset/commonmark";
import { createTable } from "@milkdown/kit/preset/gfm";
import type { Attrs, NodeType } from "@milkdown/kit/prose/model";
import { TextSelection } from "@milkdown/kit/prose/state";

/** An empty top-level paragraph with the cursor in it: the one the cursor is in, or a new one. */
export function prepareParagraph(ctx: Ctx): void {
  const view = ctx.get(editorViewCtx);
  const { $from } = view.state.selection;
  if ($from.depth === 1 && $from.parent.type.name === "paragraph" && $from.parent.content.size === 0) return;
  const at = $from.depth === 0 ? $from.pos : $from.after(1);
  const tr = view.state.tr.insert(at, paragraphSchema.type(ctx).create());
  view.dispatch(tr.setSelection(TextSelection.create(tr.doc, at + 1)).scrollIntoView());
}

type BlockRun = (ctx: Ctx) => void;

const setBlock = (schema: { type(ctx: Ctx): NodeType }, attrs?: Attrs): BlockRun => (ctx) =>
  ctx.get(commandsCtx).call(setBlockTypeCommand.key, { nodeType: schema.type(ctx), attrs });
const wrapIn = (schema: { type(ctx: Ctx): NodeType }, attrs?: Attrs): BlockRun => (ctx) =>
  ctx.get(commandsCtx).call(wrapInBlockTypeCommand.key, { nodeType: schema.type(ctx), attrs });

const blockRuns: Record<string, BlockRun> = {
  text: setBlock(paragraphSchema),
  ...Object.fromEntries([1, 2, 3, 4, 5, 6].map((level) => [`h${level}`, setBlock(headingSchema, { level })])),
  code: setBlock(codeBlockSchema),
  math: setBlock(codeBlockSchema, { language: "LaTeX" }),
  quote: wrapIn(blockquoteSchema),
  "bullet-list": wrapIn(bulletListSchema),
  "ordered-list": wrapIn(orderedListSchema),
  // A bullet list is made around the item.
  "task-list": wrapIn(listItemSchema, { checked: false }),
  divider: (ctx) => ctx.get(commandsCtx).call(addBlockTypeCommand.key, { nodeType: hrSchema.type(ctx) }),
  table: (ctx) => {
    const commands = ctx.get(commandsCtx);
    const pos = ctx.get(editorViewCtx).state.selection.from;
    commands.call(addBlockTypeCommand.key, { nodeType: createTable(ctx, 3, 3) });
    commands.call(selectTextNearPosCommand.key, { pos });
  },
};

export const blockItemIds = new Set(Object.keys(blockRuns));

/** Runs a block item: a fresh paragraph, then its command (which may leave the paragraph). */
export function runBlockItem(ctx: Ctx, id: string): void {
  prepareParagraph(ctx);
  blockRuns[id]?.(ctx);
}
