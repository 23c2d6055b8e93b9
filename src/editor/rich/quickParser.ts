// The Markdown reader with the node and mark types it tries kept in one list, made once: the
// framework's reader gathers that list anew for every node of the syntax tree it turns into a
// document, which is most of the time a big note takes to read. Types are tried in the same
// order, so every node is read by the same type as before. The commonest blocks skip the
// Markdown tokeniser (plainBlocks.ts) and the framework's tree transforms (blockTransforms.ts).
import { editorStateTimerCtx, ParserReady, parserCtx, remarkCtx, schemaCtx } from "@milkdown/kit/core";
import { createTimer, type MilkdownPlugin } from "@milkdown/kit/ctx";
import { parserMatchError } from "@milkdown/kit/exception";
import type { MarkType, NodeType, Schema } from "@milkdown/kit/prose/model";
import { ParserState, type MarkdownNode } from "@milkdown/kit/transformer";
import type { Root } from "mdast";
import { markerReadingsKey, type MarkerReading } from "../chips/markerSyntax";
import { blockTransforms, transformsBoundary } from "./blockTransforms";
import { readPlainBlocks } from "./plainBlocks";

class QuickParserState extends ParserState {
  constructor(schema: Schema) {
    super(schema);
    const types: (NodeType | MarkType)[] = Object.values({ ...schema.nodes, ...schema.marks });
    const typeOf = (node: MarkdownNode) => {
      const type = types.find((candidate) => candidate.spec.parseMarkdown.match(node));
      if (!type) throw parserMatchError(node);
      return type;
    };
    this.next = (nodes = []) => {
      for (const node of [nodes].flat()) {
        const type = typeOf(node);
        type.spec.parseMarkdown.runner(this, node, type as NodeType & MarkType);
      }
      return this;
    };
  }
}

const QuickParserReady = createTimer("QuickParserReady");

/** Puts the quicker reader in place before the editor reads the note. */
const quickReader: MilkdownPlugin = (ctx) => {
  ctx.record(QuickParserReady);
  ctx.update(editorStateTimerCtx, (timers) => [...timers, QuickParserReady]);
  return async () => {
    await ctx.wait(ParserReady);
    const state = new QuickParserState(ctx.get(schemaCtx));
    // Frozen, the processor has run its plug-ins, which list the markers its tokeniser reads.
    const remark = ctx.get(remarkCtx).freeze();
    const markers = (remark.data() as Record<string, MarkerReading<unknown>[] | undefined>)[markerReadingsKey] ?? [];
    const transforms = blockTransforms(ctx);
    const tokenise = (markdown: string) => transforms.perRun.runSync(remark.parse(markdown), markdown) as Root;
    ctx.set(parserCtx, (text: string) => {
      const tree = readPlainBlocks(text, tokenise, markers, transforms.quickBlock);
      state.next(transforms.whole.runSync(tree, text) as unknown as MarkdownNode);
      return state.toDoc();
    });
    ctx.done(QuickParserReady);
    return () => {
      ctx.clearTimer(QuickParserReady);
    };
  };
};

/** The quicker reader, registered after the framework and its features, before the note syntax. */
export const quickParser: MilkdownPlugin[] = [...transformsBoundary, quickReader];
