// Find and replace in the rich view: the matches of the find bar's query, their highlights, and
// the operations the note editor's find bar calls. The plug-in's state is the find state the
// editor publishes.
import { type EditorState, Plugin, PluginKey, TextSelection, type Transaction } from "@milkdown/kit/prose/state";
import { Decoration, DecorationSet, type EditorView } from "@milkdown/kit/prose/view";
import { type FindMatch, type FindState, inactiveFind } from "../noteTextEditor";
import { touchRow } from "../chips/filter/filterPlugin";
import { findMatches, rematch } from "./findMatching";
import { replaceAllTransaction, replaceRange } from "./matchReplacements";

export const findPluginKey = new PluginKey<FindState>("findPlugin");

type FindMessage =
  | { kind: "open"; query: string }
  | { kind: "close" }
  | { kind: "query"; query: string }
  | { kind: "replacement"; text: string }
  | { kind: "step"; by: 1 | -1 };

/** The first match at or after the selection's start, else the first; −1 without matches. */
function currentFor(matches: readonly FindMatch[], state: EditorState): number {
  if (matches.length === 0) return -1;
  const after = matches.findIndex((match) => match.from >= state.selection.from);
  return Math.max(after, 0);
}

function withQuery(find: FindState, query: string, state: EditorState): FindState {
  const matches = findMatches(state.doc, query);
  return { ...find, query, matches, currentIndex: currentFor(matches, state) };
}

function applyMessage(find: FindState, message: FindMessage, state: EditorState): FindState {
  switch (message.kind) {
    case "open":
      return withQuery({ ...find, active: true, replaceQuery: "" }, message.query, state);
    case "close":
      return { ...find, active: false, matches: [], currentIndex: -1 };
    case "query":
      return withQuery(find, message.query, state);
    case "replacement":
      return { ...find, replaceQuery: message.text };
    case "step": {
      const count = find.matches.length;
      if (count === 0) return find;
      return { ...find, currentIndex: (find.currentIndex + message.by + count) % count };
    }
  }
}

function nextFindState(find: FindState, transaction: Transaction, state: EditorState): FindState {
  const message = transaction.getMeta(findPluginKey) as FindMessage | undefined;
  if (message) return applyMessage(find, message, state);
  if (!find.active || !transaction.docChanged) return find;
  const matches = rematch(find.matches, transaction, find.query);
  const keep = find.currentIndex >= 0 && find.currentIndex < matches.length;
  return { ...find, matches, currentIndex: keep ? find.currentIndex : currentFor(matches, state) };
}

// The view asks for the decorations more than once a state; thousands of matches are marked once.
const markedFinds = new WeakMap<FindState, DecorationSet>();

function decorationsOf(state: EditorState): DecorationSet {
  const find = findPluginKey.getState(state);
  if (!find?.active || find.matches.length === 0) return DecorationSet.empty;
  let marked = markedFinds.get(find);
  if (!marked) {
    marked = DecorationSet.create(
      state.doc,
      find.matches.map((match, index) =>
        Decoration.inline(match.from, match.to, {
          class: index === find.currentIndex ? "tsl-find-match tsl-find-match--current" : "tsl-find-match",
        }),
      ),
    );
    markedFinds.set(find, marked);
  }
  return marked;
}

/** The plug-in; `publish` receives its state after every view update and the closed state at the end. */
export function findPlugin(publish: (find: FindState) => void): Plugin<FindState> {
  return new Plugin<FindState>({
    key: findPluginKey,
    state: {
      init: () => inactiveFind,
      apply: (transaction, find, _old, state) => nextFindState(find, transaction, state),
    },
    props: { decorations: decorationsOf },
    view: (view) => {
      publish(findPluginKey.getState(view.state)!);
      return {
        update: (updated) => publish(findPluginKey.getState(updated.state)!),
        destroy: () => publish(inactiveFind),
      };
    },
  });
}

function send(view: EditorView, message: FindMessage): void {
  view.dispatch(view.state.tr.setMeta(findPluginKey, message));
}

function findOf(view: EditorView): FindState {
  return findPluginKey.getState(view.state) ?? inactiveFind;
}

function selectCurrent(view: EditorView): void {
  const find = findOf(view);
  const match = find.matches[find.currentIndex];
  if (!match) return;
  // A row a branch filter hides shows while it holds the current match.
  touchRow(view, match.from);
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, match.from, match.to)).scrollIntoView());
}

/** The find bar's operations over the rich view; each does nothing without a view. */
export function richFindOperations(withView: (action: (view: EditorView) => void) => void) {
  const sendAndSelect = (message: FindMessage) =>
    withView((view) => {
      send(view, message);
      selectCurrent(view);
    });
  const step = (by: 1 | -1) =>
    withView((view) => {
      if (findOf(view).matches.length === 0) return;
      send(view, { kind: "step", by });
      selectCurrent(view);
    });
  return {
    openFindBar: (query: string) => sendAndSelect({ kind: "open", query }),
    closeFindBar: () => withView((view) => send(view, { kind: "close" })),
    setFindQueryText: (query: string) => sendAndSelect({ kind: "query", query }),
    setFindReplaceText: (text: string) => withView((view) => send(view, { kind: "replacement", text })),
    findNext: () => step(1),
    findPrevious: () => step(-1),
    replaceCurrentMatch: () =>
      withView((view) => {
        const find = findOf(view);
        const match = find.matches[find.currentIndex];
        if (!match) return;
        const transaction = view.state.tr;
        replaceRange(transaction, match, find.replaceQuery);
        view.dispatch(transaction);
      }),
    replaceAllMatches: () =>
      withView((view) => {
        const find = findOf(view);
        if (find.matches.length === 0) return;
        view.dispatch(replaceAllTransaction(view.state, find));
      }),
  };
}
