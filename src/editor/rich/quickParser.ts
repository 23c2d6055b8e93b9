// The Markdown reader with the node and mark types it tries kept in one list, made once: the
// framework's reader gathers that list anew for every node of the syntax tree it turns into a
// document, which is most of the time a big note takes to read. Types are tried in the same
// order, so every node is read by the same type as before. The commonest blocks skip the
// Markdown tokeniser (plainBlocks.ts) and the framework's tree transforms (blockTransforms.ts).
import { editorStateTimerCtx, ParserReady, parserCtx, remarkCtx, schemaCtx } from "@milkdown/kit/core";
import type { MilkdownPlugin } from "@milkdown/kit/ctx";
import { parserMatchError } from "@milkdown/kit/exception";
import type { MarkType, NodeType, Schema } from "@milkdown/kit/prose/model";
import { ParserState, type MarkdownNode } from "@milkdown/kit/transformer";
import type { Root } from "mdast";
import { markerReadingsKey, type MarkerReading } from "../chips/markerSyntax";
import { blockTransforms, transformsBoundary } from "./blockTransforms";
import { pluginStep } from "./pluginStep";
import { splitFrontMatter, withFrontMatter } from "./frontMatter";
import { mayHoldDefinition } from "./linkReferences";
import { readPlainBlocks } from "./plainBlocks";

type Reader = NodeType | MarkType;
type Match = (node: MarkdownNode) => boolean;

/** What a type's `match` answers for every node of the syntax tree type `name`, told by asking it
 * about a node that holds only that type: "always" or "never" when it looked at nothing else,
 * "depends" when it looked at more (or failed). */
function answerFor(match: Match, name: string): "always" | "never" | "depends" {
  let looked = false;
  const node = new Proxy({ type: name } as MarkdownNode, {
    get: (target, key) => ((looked ||= key !== "type"), Reflect.get(target, key)),
    has: (target, key) => ((looked ||= key !== "type"), Reflect.has(target, key)),
    ownKeys: (target) => ((looked = true), Reflect.ownKeys(target)),
  });
  try {
    const matched = match(node);
    return looked ? "depends" : matched ? "always" : "never";
  } catch {
    return "depends";
  }
}

class QuickParserState extends ParserState {
  constructor(schema: Schema) {
    super(schema);
    const types: Reader[] = Object.values({ ...schema.nodes, ...schema.marks });
    // For each syntax tree type, the types whose match may take its nodes, in the same order, up
    // to the first that takes them all: the first that matches a node is the one the whole list gives.
    const candidates = new Map<string, Reader[]>();
    const candidatesFor = (name: string): Reader[] => {
      const kept: Reader[] = [];
      for (const type of types) {
        const answer = answerFor(type.spec.parseMarkdown.match as Match, name);
        if (answer !== "never") kept.push(type);
        if (answer === "always") break;
      }
      candidates.set(name, kept);
      return kept;
    };
    const typeOf = (node: MarkdownNode) => {
      const kept = candidates.get(node.type) ?? candidatesFor(node.type);
      const type = kept.find((candidate) => candidate.spec.parseMarkdown.match(node));
      if (!type) throw parserMatchError(node);
      return type;
    };
    this.next = (nodes = []) => {
      const list = Array.isArray(nodes) ? nodes.slice() : [nodes];
      for (let index = 0; index < list.length; index += 1) {
        const node = list[index]!;
        const type = typeOf(node);
        type.spec.parseMarkdown.runner(this, node, type as NodeType & MarkType);
      }
      return this;
    };
  }
}

/** Puts the quicker reader in place before the editor reads the note. */
const quickReader = pluginStep("QuickParserReady", editorStateTimerCtx, ParserReady, (ctx) => {
  const state = new QuickParserState(ctx.get(schemaCtx));
  // Frozen, the processor has run its plug-ins, which list the markers its tokeniser reads.
  const remark = ctx.get(remarkCtx).freeze();
  const markers = (remark.data() as Record<string, MarkerReading<unknown>[] | undefined>)[markerReadingsKey] ?? [];
  const transforms = blockTransforms(ctx);
  const tokenise = (markdown: string) => transforms.perRun.runSync(remark.parse(markdown), markdown) as Root;
  const read = (text: string) => {
    // A definition makes words elsewhere in the text a reference: no block of it is read alone.
    const tree = mayHoldDefinition(text) ? tokenise(text) : readPlainBlocks(text, tokenise, markers, transforms.quickBlock);
    state.next(transforms.whole.runSync(tree, text) as unknown as MarkdownNode);
    return state.toDoc();
  };
  ctx.set(parserCtx, (text: string) => {
    const split = splitFrontMatter(text);
    return split ? withFrontMatter(ctx.get(schemaCtx), split.front, read(split.body)) : read(text);
  });
});

/** The quicker reader, registered after the framework and its features, before the note syntax. */
export const quickParser: MilkdownPlugin[] = [...transformsBoundary, quickReader];
