// Misspellings in the rich view: the text runs of the textblocks checked as plain text (after an
// edit only those of the blocks it reached), their marks mapped through every edit, the word
// being typed left unmarked, and the range the spelling bar points at.
import { type EditorState, Plugin, PluginKey, type Transaction } from "@milkdown/kit/prose/state";
import { Decoration, DecorationSet, type EditorView } from "@milkdown/kit/prose/view";
import { checkCycle } from "../../spelling/checkCycle";
import { spellingContextIn } from "../../spelling/spellingContext";
import type { SpellingStore } from "../../spelling/spellingStore";
import type { Misspelling } from "../noteTextEditor";
import { type DocRange, rewrittenRanges } from "./rewrittenRanges";
import { checkedRuns } from "./richSpellRuns";

interface SpellState {
  misspelled: DecorationSet;
  typingAt: number | null;
  current: DocRange | null;
  /** What edits rewrote since the marks were last replaced. */
  unchecked: DocRange[];
}

/** New marks for the stretches checked (null: the whole text), or the spelling bar's range. */
type SpellMessage = { misspelled: DocRange[]; within: DocRange[] | null } | { current: DocRange | null };

export const spellcheckKey = new PluginKey<SpellState>("spellcheck");

const misspelledMark = (from: number, to: number) => Decoration.inline(from, to, { class: "tsl-misspelled" });

const maxUnchecked = 32;

function replacedMarks(misspelled: DecorationSet, state: EditorState, marks: readonly DocRange[], within: readonly DocRange[] | null): DecorationSet {
  const fresh = marks.map(({ from, to }) => misspelledMark(from, to));
  if (within === null) return DecorationSet.create(state.doc, fresh);
  const stale = within.flatMap(({ from, to }) => misspelled.find(from, to));
  return misspelled.remove(stale).add(state.doc, fresh);
}

function nextState(value: SpellState, transaction: Transaction, state: EditorState): SpellState {
  let misspelled = value.misspelled.map(transaction.mapping, transaction.doc);
  let unchecked = value.unchecked;
  if (transaction.docChanged) {
    const moved = unchecked.map(({ from, to }) => ({ from: transaction.mapping.map(from, -1), to: transaction.mapping.map(to, 1) }));
    unchecked = [...moved, ...rewrittenRanges(transaction)];
    // Many scattered edits (or a long time with spelling off) are one stretch to check.
    if (unchecked.length > maxUnchecked) unchecked = [{ from: Math.min(...unchecked.map((r) => r.from)), to: Math.max(...unchecked.map((r) => r.to)) }];
  }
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
    misspelled = replacedMarks(misspelled, state, message.misspelled, message.within);
    unchecked = [];
  }
  if (message && "current" in message) current = message.current;
  return { misspelled, typingAt, current, unchecked };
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

/**
 * The plug-in and its check cycle; `schedule` checks the whole text again soon (a new status,
 * the switch), `stop` ends the cycle. After an edit only the blocks it reached are checked.
 */
export function richSpellcheck(hooks: RichSpellcheckHooks) {
  let view: EditorView | null = null;
  // Whole checks asked for and answered, counted; one is due while the two differ.
  let wholeAsked = 1;
  let wholeDone = 0;
  const send = (message: SpellMessage) => view?.dispatch(view.state.tr.setMeta(spellcheckKey, message).setMeta("addToHistory", false));
  const cycle = checkCycle({
    enabled: () => hooks.enabled(),
    snapshot: () => view?.state.doc ?? null,
    async check(doc) {
      const asked = wholeAsked;
      const unchecked = asked !== wholeDone || !view ? null : spellcheckKey.getState(view.state)!.unchecked;
      if (!doc) return { misspelled: [], within: null, asked };
      const { runs, within } = checkedRuns(doc, unchecked);
      const answers = runs.length === 0 ? [] : await hooks.store.check(runs.map((run) => run.text), false);
      const misspelled = runs.flatMap((run, index) => (answers[index] ?? []).map(([start, end]) => ({ from: run.start + start, to: run.start + end })));
      return { misspelled, within, asked };
    },
    apply({ misspelled, within, asked }) {
      if (within === null) wholeDone = asked;
      send({ misspelled, within });
    },
    clear() {
      // The marks go; the next check after the switch comes back is a whole one.
      wholeAsked += 1;
      if (view && spellcheckKey.getState(view.state)!.misspelled.find().length > 0) send({ misspelled: [], within: null });
    },
  });
  const scheduleWhole = () => {
    wholeAsked += 1;
    cycle.schedule();
  };
  const plugin = new Plugin<SpellState>({
    key: spellcheckKey,
    state: {
      init: () => ({ misspelled: DecorationSet.empty, typingAt: null, current: null, unchecked: [] }),
      apply: (transaction, value, _old, state) => nextState(value, transaction, state),
    },
    props: { decorations: decorationsOf },
    view(created) {
      view = created;
      hooks.publish([]);
      scheduleWhole();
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
  return { plugin, schedule: scheduleWhole, stop: cycle.stop };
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
