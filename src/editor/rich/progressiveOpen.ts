// Opening a big note: the editor is made with the note's first screen, so that it is painted at
// once; the rest is read in slices between the page's other work, piece by piece at the places
// markdownChunks.ts finds, and appended once it is all read. Reading in pieces also costs less
// than reading the whole: the Markdown reader's time grows faster than the text. The appended
// text is not in the undo history, and until the whole text is in the editor takes no typing.
// A note that may hold a block the note syntax reads from blocks in sequence, which a cut would
// split, is read whole: a snippet ("::: snippet" … ":::"), an entry card (its heading's "#ref[…]"
// between two breaks), a character reference, which may write any of their characters, or a
// link definition, which the references anywhere in the note point to, or front matter, whose
// lines read as rules and headings where a piece starts among them.
import type { Editor } from "@milkdown/kit/core";
import { editorViewCtx, parserCtx } from "@milkdown/kit/core";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey } from "@milkdown/kit/prose/state";
import { $prose } from "@milkdown/kit/utils";
import { splitFrontMatter } from "./frontMatter";
import { mayHoldDefinition } from "./linkReferences";
import { markdownChunks, type MarkdownChunk } from "./markdownChunks";

// About a screen of text first, then pieces the reader is quickest on.
const firstScreenChars = 3_000;
const pieceChars = 4_000;
// How long one slice reads before the page gets its turn (a turn costs a few milliseconds here).
const sliceMs = 40;

const snippetName = /snippet/;
const entryName = /ref/;
const characterReference = /&[#A-Za-z0-9]+;/;
const thematicBreaks = /^ {0,3}([-*_])(?:[ \t]*\1){2,}[ \t]*\r?$/gm;

function holdsSequence(markdown: string): boolean {
  if (snippetName.test(markdown) || characterReference.test(markdown) || mayHoldDefinition(markdown) || splitFrontMatter(markdown) !== null) return true;
  return entryName.test(markdown) && (markdown.match(thematicBreaks)?.length ?? 0) >= 2;
}

/** A piece's blocks after the blocks read before it, its opening items put back into the list
 * that ends them. */
export function appendBlocks(blocks: ProseNode[], piece: ProseNode, continuesList: boolean): void {
  const list = blocks.at(-1);
  const items = piece.firstChild;
  let from = 0;
  if (continuesList && list?.type.name === "bullet_list" && items?.type === list.type) {
    const spread = list.attrs.spread === true || items.attrs.spread === true;
    blocks[blocks.length - 1] = list.type.create({ ...list.attrs, spread }, list.content.append(items.content), list.marks);
    from = 1;
  }
  for (let index = from; index < piece.childCount; index += 1) blocks.push(piece.child(index));
}

/** What the loading waits for: the first screen painted, and the page's turn before each slice. */
export interface LoadPauses {
  firstPaint(): Promise<void>;
  turn(): Promise<void>;
}

const pagePauses: LoadPauses = {
  firstPaint: () => new Promise((resolve) => requestAnimationFrame(() => resolve())),
  turn,
};

/** No waiting at all: the whole text is in when the promise of `load` settles. */
export const noPauses: LoadPauses = { firstPaint: async () => {}, turn: async () => {} };

export interface ProgressiveOpen {
  /** The text the editor is made with. */
  first: string;
  /** Keeps the editor from taking typing while the text is coming in; use before creating it. */
  plugin: ReturnType<typeof $prose>;
  /** Appends the rest; answers true once the whole text is in, false when stopped before. */
  load(editor: Editor, pauses?: LoadPauses): Promise<boolean>;
  /** Stops the loading (the editor goes away). */
  stop(): void;
}

const firstScreenBlocks = new PluginKey<number>("tslProgressiveOpen");

export function progressiveOpen(markdown: string): ProgressiveOpen {
  const chunks = holdsSequence(markdown) ? [{ text: markdown, continuesList: false }] : markdownChunks(markdown, firstScreenChars, pieceChars);
  let loading = chunks.length > 1;
  let stopped = false;
  const plugin = $prose(
    () =>
      new Plugin({
        key: firstScreenBlocks,
        // The blocks the first screen was read into, before the editor adds any of its own.
        state: { init: (_config, state) => state.doc.childCount, apply: (_tr, count: number) => count },
        props: { editable: () => !loading },
      }),
  );
  const lastLoaded = (editor: Editor) =>
    editor.action((ctx) => {
      const { state } = ctx.get(editorViewCtx);
      return state.doc.child(firstScreenBlocks.getState(state)! - 1);
    });

  const load = async (editor: Editor, pauses = pagePauses): Promise<boolean> => {
    if (!loading) return !stopped;
    const parse = editor.action((ctx) => ctx.get(parserCtx));
    // The first screen is painted before anything else is read.
    await pauses.firstPaint();
    // The open's steps are marked for the benchmarks' account of where its time goes.
    performance.mark("tessaline:open-painted");
    const blocks: ProseNode[] = [];
    let next = 1;
    while (next < chunks.length) {
      await pauses.turn();
      if (stopped) return false;
      const started = performance.now();
      do {
        const chunk: MarkdownChunk = chunks[next]!;
        // The first piece read here goes after the last block of the first screen.
        if (blocks.length === 0) blocks.push(lastLoaded(editor));
        appendBlocks(blocks, parse(chunk.text), chunk.continuesList);
        next += 1;
      } while (next < chunks.length && performance.now() - started < sliceMs);
    }
    performance.mark("tessaline:open-read");
    // One append: each costs a pass of the view and of the page's layout over the whole note.
    loading = false;
    const view = editor.action((ctx) => ctx.get(editorViewCtx));
    const { doc } = view.state;
    const from = doc.content.size - tailSize(doc, firstScreenBlocks.getState(view.state)! - 1);
    view.dispatch(view.state.tr.replaceWith(from, doc.content.size, blocks).setMeta("addToHistory", false));
    performance.mark("tessaline:open-appended");
    return true;
  };

  return {
    first: chunks[0]!.text,
    plugin,
    load,
    stop: () => {
      stopped = true;
    },
  };
}

/** The size of the document from its child at `index` to its end. */
function tailSize(doc: ProseNode, index: number): number {
  let size = 0;
  for (let at = index; at < doc.childCount; at += 1) size += doc.child(at).nodeSize;
  return size;
}

/** Waits for the page's other work: a task of its own, after what is queued. */
function turn(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}
