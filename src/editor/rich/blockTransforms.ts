// The Markdown processor's tree transforms split in two for the quick reader. The framework's own
// transforms (list numbers, line breaks, reference links, raw HTML, emphasis markers, kept empty
// lines) each change a node by what the node and its parent hold, so a run of blocks read alone
// comes out of them as it does inside the whole tree, and of the blocks the quick reader makes
// they change nothing but the emphasis marker, set here as they set it. They walk every node,
// most of the time a big note takes to read, so they see only the runs the tokeniser reads. Every
// other transform (the note syntax's, which read blocks in sequence, and the features') reads the
// whole tree after them, as before.
import type { Ctx } from "@milkdown/kit/ctx";
import { remarkPluginsCtx } from "@milkdown/kit/core";
import {
  remarkAddOrderInListPlugin,
  remarkHtmlTransformer,
  remarkInlineLinkPlugin,
  remarkLineBreak,
  remarkMarker,
  remarkPreserveEmptyLinePlugin,
} from "@milkdown/kit/preset/commonmark";
import type { RemarkPlugin } from "@milkdown/kit/transformer";
import type { RootContent } from "mdast";
import { unified, type Processor } from "unified";

const frameworkTransforms = [remarkAddOrderInListPlugin, remarkLineBreak, remarkInlineLinkPlugin, remarkHtmlTransformer, remarkMarker, remarkPreserveEmptyLinePlugin];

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
  const framework = new Set(frameworkTransforms.map((transform) => ctx.get(transform.options.key)));
  const isFramework = (plugin: RemarkPlugin) => framework.has(plugin.options);
  const first = plugins.findIndex((plugin) => !isFramework(plugin));
  // Run first, they may go first only when no other transform comes before one of them.
  if (first >= 0 && plugins.slice(first).some(isFramework)) return { perRun: processor([]), whole: processor(plugins), quickBlock: () => {} };
  return { perRun: processor(plugins.filter(isFramework)), whole: processor(plugins.filter((plugin) => !isFramework(plugin))), quickBlock: setEmphasisMarkers };
}
