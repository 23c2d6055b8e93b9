// The Markdown processor's tree transforms split in two for the quick reader, at the place where
// the quick reader is registered. Those registered before it, the framework's own and its
// features' (list numbers, line breaks, reference links, raw HTML, emphasis markers, kept empty
// lines, math), each change a node by what the node and its parent hold, so a run of blocks read
// alone comes out of them as it does inside the whole tree; of the blocks the quick reader makes
// they change nothing but the emphasis marker, set here as they set it. They walk every node,
// most of the time a big note takes to read, so they see only the runs the tokeniser reads. The
// note syntax's transforms, registered after it (some read blocks in sequence), read the whole
// tree after them, as before.
import type { Ctx } from "@milkdown/kit/ctx";
import { remarkPluginsCtx } from "@milkdown/kit/core";
import type { RemarkPlugin } from "@milkdown/kit/transformer";
import { $remark } from "@milkdown/kit/utils";
import type { RootContent } from "mdast";
import { unified, type Processor } from "unified";

/** Registered with the quick reader: a plug-in of no transform that marks the place. */
export const transformsBoundary = $remark("tslQuickReaderBoundary", () => () => undefined);

export interface BlockTransforms {
  /** For a run of blocks read by the tokeniser. */
  perRun: Processor;
  /** For the whole tree. */
  whole: Processor;
  /** What the per-run transforms do to a block the quick reader made of `text`. */
  quickBlock(block: RootContent, text: string): void;
}

const processor = (plugins: RemarkPlugin[]) =>
  plugins.reduce((made, { plugin, options }) => made.use(plugin as never, options), unified() as unknown as Processor).freeze();

function setEmphasisMarkers(block: RootContent, text: string): void {
  if (block.type !== "paragraph") return;
  for (const child of block.children) {
    if (child.type === "strong" || child.type === "emphasis") Object.assign(child, { marker: text.charAt(child.position!.start.offset!) });
  }
}

export function blockTransforms(ctx: Ctx): BlockTransforms {
  const plugins = ctx.get(remarkPluginsCtx);
  const boundary = ctx.get(transformsBoundary.options.key);
  const at = plugins.findIndex((plugin) => plugin.options === boundary);
  if (at < 0) return { perRun: processor([]), whole: processor(plugins), quickBlock: () => {} };
  return { perRun: processor(plugins.slice(0, at)), whole: processor(plugins.slice(at + 1)), quickBlock: setEmphasisMarkers };
}
