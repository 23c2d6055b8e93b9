// Misspellings in the rich view: the text runs of each textblock (no code, no link text, no
// chip) checked as plain text, their marks mapped through every edit, the word being typed left
// unmarked, and the range the spelling bar points at.
import type { Node } from "@milkdown/kit/prose/model";
import { type EditorState, Plugin, PluginKey, type Transaction } from "@milkdown/kit/prose/state";
import { Decoration, DecorationSet, type EditorView } from "@milkdown/kit/prose/view";
import { checkCycle } from "../../spelling/checkCycle";
import { spellingContextIn } from "../../spelling/spellingContext";
import type { SpellingStore } from "../../spelling/spellingStore";
import type { Misspelling } from "../noteTextEditor";

interface SpellState {
  misspelled: DecorationSet;
  typingAt: number | null;
  current: { from: number; to: number } | null;
}

type SpellMessage = { misspelled: { from: number; to: number }[] } | { current: { from: number; to: number } | null };

export const spellcheckKey = new PluginKey<SpellState>("spellcheck");

const uncheckedBlocks = new Set(["code_block", "html"]);
const uncheckedMarks = new Set(["inlineCode", "link"]);

/** A stretch of checked text and where it starts in the document. */
export interface TextRun {
  start: number;
  text: string;
}

export function textRuns(doc: Node): TextRun[] {
  const runs: TextRun[] = [];
  doc.descendants((node, position) => {
    if (uncheckedBlocks.has(node.type.name)) return false;
    if (!node.isTextblock) return true;
    let run: TextRun | null = null;
    const end = () => {
      if (run && run.text.trim() !== "") runs.push(run);
      run = null;
    };
    node.forEach((child, offset) => {
      const checked = child.isText && !child.marks.some((mark) => uncheckedMarks.has(mark.type.name));
      if (!checked) return end();
      run ??= { start: position + 1 + offset, text: "" };
      run.text += child.text;
    });
    end();
    return false;
  });
  return runs;
}

const misspelledMark = (from: number, to: number) => Decoration.inline(from, to, { class: "tsl-misspelled" });

function nextState(value: SpellState, transaction: Transaction, state: EditorState): SpellState {
  let misspelled = value.misspelled.map(transaction.mapping, transaction.doc);
  let { typingAt, current } = value;
  if (current) {
    const from = transaction.mapping.map(current.from, 1);
    const to = transaction.mapping.map(current.to, -1);
    current = from < to ? { from, to } : null;
  }
  if (transaction.docChanged) typingAt = state.selection.empty ? state.selection.head : null;
  else if (transaction.selectionSet) typingAt = null;
  const message = transaction.getMeta(spellcheckKey) as SpellMessage | undefined;
  if (message && "misspelled" in message) {
    misspelled = DecorationSet.create(state.doc, message.misspelled.map(({ from, to }) => misspelledMark(from, to)));
  }
  if (message && "current" in message) current = message.current;
  return { misspelled, typingAt, current };
}

function decorationsOf(state: EditorState): DecorationSet {
  const { misspelled, typingAt, current } = spellcheckKey.getState(state)!;
  let shown = misspelled;
  if (typingAt !== null) shown = shown.remove(shown.find(typingAt, typingAt));
  if (current) shown = shown.add(state.doc, [Decoration.inline(current.from, current.to, { class: "tsl-find-match tsl-find-match--current" })]);
  return shown;
}

export function misspellingsIn(state: EditorState): Misspelling[] {
  const found = spellcheckKey.getState(state)?.misspelled.find() ?? [];
  return found
    .map(({ from, to }) => ({ from, to, word: state.doc.textBetween(from, to) }))
    .sort((a, b) => a.from - b.from);
}

export interface RichSpellcheckHooks {
  store: SpellingStore;
  enabled(): boolean;
  /** The marks changed (also when edits moved them). */
  publish(spellings: Misspelling[]): void;
}

/** The plug-in and its check cycle; `schedule` checks again soon, `stop` ends the cycle. */
export function richSpellcheck(hooks: RichSpellcheckHooks) {
  let view: EditorView | null = null;
  const cycle = checkCycle({
    enabled: () => hooks.enabled(),
    snapshot: () => view?.state.doc ?? null,
    async check(doc) {
      if (!doc) return [];
      const runs = textRuns(doc);
      const answers = await hooks.store.check(
        runs.map((run) => run.text),
        false,
      );
      return runs.flatMap((run, index) => (answers[index] ?? []).map(([start, end]) => ({ from: run.start + start, to: run.start + end })));
    },
    apply: (misspelled) => view?.dispatch(view.state.tr.setMeta(spellcheckKey, { misspelled }).setMeta("addToHistory", false)),
    clear() {
      if (view && spellcheckKey.getState(view.state)!.misspelled.find().length > 0) {
        view.dispatch(view.state.tr.setMeta(spellcheckKey, { misspelled: [] }).setMeta("addToHistory", false));
      }
    },
  });
  const plugin = new Plugin<SpellState>({
    key: spellcheckKey,
    state: {
      init: () => ({ misspelled: DecorationSet.empty, typingAt: null, current: null }),
      apply: (transaction, value, _old, state) => nextState(value, transaction, state),
    },
    props: { decorations: decorationsOf },
    view(created) {
      view = created;
      hooks.publish([]);
      cycle.schedule();
      return {
        update(updated, previous) {
          if (updated.state.doc !== previous.doc) cycle.schedule();
          if (spellcheckKey.getState(updated.state)!.misspelled !== spellcheckKey.getState(previous)!.misspelled) {
            hooks.publish(misspellingsIn(updated.state));
          }
        },
        destroy() {
          cycle.stop();
          view = null;
        },
      };
    },
  });
  return { plugin, schedule: cycle.schedule, stop: cycle.stop };
}

export function richSpellingOperations(withView: <T>(fallback: T, action: (view: EditorView) => T) => T, spellings: () => Misspelling[]) {
  return {
    spellingAt: (x: number, y: number) =>
      withView(null, (view) => {
        const at = view.posAtCoords({ left: x, top: y })?.pos;
        return at === undefined ? null : (spellings().find((m) => m.from <= at && at <= m.to) ?? null);
      }),
    showSpelling: (misspelling: Misspelling | null) =>
      withView(undefined, (view) => {
        const current = misspelling ? { from: misspelling.from, to: misspelling.to } : null;
        view.dispatch(view.state.tr.setMeta(spellcheckKey, { current }).setMeta("addToHistory", false));
        if (current) view.domAtPos(current.from).node.parentElement?.scrollIntoView?.({ block: "center" });
      }),
    /** Inline leaves count as one space, so offsets in the block's text are document offsets. */
    spellingContext: (misspelling: Misspelling) =>
      withView({ before: "", after: "" }, (view) => {
        const block = view.state.doc.resolve(misspelling.from);
        const start = block.start();
        const text = view.state.doc.textBetween(start, block.end(), "\n", " ");
        return spellingContextIn(text, misspelling.from - start, misspelling.to - start);
      }),
    replaceWord: (from: number, to: number, word: string, replacement: string) =>
      withView(false, (view) => {
        if (from < 0 || to > view.state.doc.content.size || view.state.doc.textBetween(from, to) !== word) return false;
        view.dispatch(view.state.tr.insertText(replacement, from, to));
        return true;
      }),
  };
}
