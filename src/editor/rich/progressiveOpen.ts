// Opening a big note: the editor is made with the note's first screen, so that it is painted at
// once; the rest is read in slices between the page's other work, piece by piece at the places
// markdownChunks.ts finds, and appended once it is all read. Reading in pieces also costs less
// than reading the whole: the Markdown reader's time grows faster than the text. The appended
// text is not in the undo history. What the user types into the first screen meanwhile stays:
// the rest goes in after the blocks the first screen was read into, wherever the typing moved
// their end, and the note as loaded (for the integrity check and the first report) is the one
// without the typing.
// A note that may hold a block the note syntax reads from blocks in sequence, which a cut would
// split, is read whole: a snippet ("::: snippet" … ":::"), an entry card (its heading's "#ref[…]"
// between two breaks), a character reference, which may write any of their characters, or a
// link definition, which the references anywhere in the note point to, or front matter, whose
// lines read as rules and headings where a piece starts among them.
import type { Editor } from "@milkdown/kit/core";
import { editorViewCtx, parserCtx } from "@milkdown/kit/core";
import { Fragment, type Node as ProseNode } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey, type Transaction } from "@milkdown/kit/prose/state";
import { $prose } from "@milkdown/kit/utils";
import { recorded } from "./changeListener";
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
  /** Follows the end of the first screen's blocks through the typing; use before creating it. */
  plugin: ReturnType<typeof $prose>;
  /** Appends the rest; answers true once the whole text is in, false when stopped before. */
  load(editor: Editor, pauses?: LoadPauses): Promise<boolean>;
  /** The whole note as loaded when the user typed while it came in; else null, the editor's
   * document being that. */
  untyped(): ProseNode | null;
  /** Stops the loading (the editor goes away). */
  stop(): void;
}

/** Where the first screen's blocks end, and whether the user changed the document yet. */
interface FirstScreen {
  end: number;
  typed: boolean;
}

/** A piece of the note as read, and whether its first items continue the list before it. */
interface Piece {
  doc: ProseNode;
  continuesList: boolean;
}

const firstScreenKey = new PluginKey<FirstScreen>("tslProgressiveOpen");

export function progressiveOpen(markdown: string): ProgressiveOpen {
  const chunks = holdsSequence(markdown) ? [{ text: markdown, continuesList: false }] : markdownChunks(markdown, firstScreenChars, pieceChars);
  let loading = chunks.length > 1;
  let stopped = false;
  let firstDoc: ProseNode | null = null;
  let untyped: ProseNode | null = null;
  const plugin = $prose(
    () =>
      new Plugin({
        key: firstScreenKey,
        state: {
          init: (_config, state) => {
            firstDoc = state.doc;
            return { end: state.doc.content.size, typed: false };
          },
          // A block the editor adds after the first screen (the trailing paragraph) lies after its end.
          apply: (tr: Transaction, screen: FirstScreen) =>
            loading && tr.docChanged ? { end: tr.mapping.map(screen.end, -1), typed: screen.typed || recorded(tr) } : screen,
        },
      }),
  );

  const load = async (editor: Editor, pauses = pagePauses): Promise<boolean> => {
    if (!loading) return !stopped;
    const parse = editor.action((ctx) => ctx.get(parserCtx));
    // The first screen is painted before anything else is read.
    await pauses.firstPaint();
    // The open's steps are marked for the benchmarks' account of where its time goes.
    performance.mark("tessaline:open-painted");
    const pieces: Piece[] = [];
    let next = 1;
    while (next < chunks.length) {
      await pauses.turn();
      if (stopped) return false;
      const started = performance.now();
      do {
        const chunk: MarkdownChunk = chunks[next]!;
        pieces.push({ doc: parse(chunk.text), continuesList: chunk.continuesList });
        next += 1;
      } while (next < chunks.length && performance.now() - started < sliceMs);
    }
    performance.mark("tessaline:open-read");
    loading = false;
    const view = editor.action((ctx) => ctx.get(editorViewCtx));
    const screen = firstScreenKey.getState(view.state)!;
    if (screen.typed) {
      const { own, rest } = joined(firstDoc!, firstDoc!.content.size, pieces);
      untyped = firstDoc!.copy(Fragment.from([...own.slice(0, -1), ...rest]));
    }
    // One transaction: each costs a pass of the view and of the page's layout over the whole note.
    view.dispatch(appended(view.state.tr, screen.end, pieces).setMeta("addToHistory", false));
    performance.mark("tessaline:open-appended");
    return true;
  };

  return {
    first: chunks[0]!.text,
    plugin,
    load,
    untyped: () => untyped,
    stop: () => {
      stopped = true;
    },
  };
}

/** The document's blocks that end by `end`, and what follows the first of them once the pieces
 * are in: the last of them (a list grown by the items that continue it) and the pieces' blocks. */
function joined(doc: ProseNode, end: number, pieces: readonly Piece[]) {
  const own: ProseNode[] = [];
  let at = 0;
  doc.forEach((child) => {
    at += child.nodeSize;
    if (at <= end) own.push(child);
  });
  const rest = own.slice(-1);
  for (const piece of pieces) appendBlocks(rest, piece.doc, piece.continuesList);
  return { own, rest };
}

/** The transaction that puts the pieces after the first screen's blocks (ending at `end`) by
 * insertions alone, so that the cursor and the typing stay where they are: items that continue
 * the last list go into it, the other blocks after it. The editor's own empty blocks after the
 * first screen go; whatever was typed there stays, after the whole note. */
function appended(tr: Transaction, end: number, pieces: readonly Piece[]): Transaction {
  const { own, rest } = joined(tr.doc, end, pieces);
  const ownEnd = own.reduce((size, child) => size + child.nodeSize, 0);
  let emptyTail = true;
  tr.doc.content.cut(ownEnd).forEach((child) => (emptyTail &&= child.isTextblock && child.content.size === 0));
  if (emptyTail) tr.delete(ownEnd, tr.doc.content.size);
  const last = own.at(-1);
  const grown = rest[0];
  if (last && grown && grown !== last) {
    tr.insert(ownEnd - 1, grown.content.cut(last.content.size));
    if (grown.attrs.spread !== last.attrs.spread) tr.setNodeMarkup(ownEnd - last.nodeSize, undefined, grown.attrs);
  }
  return tr.insert(tr.mapping.map(ownEnd), last ? rest.slice(1) : rest);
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
