// Find and replace in the raw editor for the note editor's find bar: CodeMirror's search query
// (plain text, any case, with \n, \r and \t read as their characters), the matches marked while
// find is active, and the find state published after every update.
import {
  findNext as searchNext,
  findPrevious as searchPrevious,
  getSearchQuery,
  replaceAll,
  replaceNext,
  search,
  SearchQuery,
  setSearchQuery,
} from "@codemirror/search";
import { type EditorState, type Extension, StateEffect, StateField } from "@codemirror/state";
import { Decoration, type DecorationSet, EditorView } from "@codemirror/view";
import { type FindMatch, type FindState } from "./noteTextEditor";
import { matchesOf, rematchText } from "./rawFindMatches";

const setFindActive = StateEffect.define<boolean>();

const findActiveField = StateField.define<boolean>({
  create: () => false,
  update(active, transaction) {
    for (const effect of transaction.effects) if (effect.is(setFindActive)) active = effect.value;
    return active;
  },
});

function validQuery(state: EditorState): SearchQuery | null {
  if (!state.field(findActiveField)) return null;
  const query = getSearchQuery(state);
  return query.valid ? query : null;
}

const match = Decoration.mark({ class: "tsl-find-match" });
const currentMatch = Decoration.mark({ class: "tsl-find-match tsl-find-match--current" });

interface FindField {
  state: FindState;
  decorations: DecorationSet;
}

/** The field for these matches: the current one and the marks follow the selection. */
function findFieldWith(state: EditorState, matches: FindMatch[]): FindField {
  const query = getSearchQuery(state);
  const base = { active: state.field(findActiveField), query: query.search, replaceQuery: query.replace };
  const { from, to } = state.selection.main;
  const after = matches.findIndex((m) => m.from >= from);
  const currentIndex = matches.length === 0 ? -1 : Math.max(after, 0);
  const decorations = Decoration.set(
    matches.map((m) => (m.from === from && m.to === to ? currentMatch : match).range(m.from, m.to)),
  );
  return { state: { ...base, matches, currentIndex }, decorations };
}

function searchedField(state: EditorState): FindField {
  const valid = validQuery(state);
  return findFieldWith(state, valid ? matchesOf(state, valid) : []);
}

const findField = StateField.define<FindField>({
  create: searchedField,
  update(value, transaction) {
    if (transaction.effects.some((e) => e.is(setFindActive) || e.is(setSearchQuery))) return searchedField(transaction.state);
    if (transaction.docChanged) {
      const valid = validQuery(transaction.state);
      const matches = valid ? rematchText(value.state.matches, transaction.changes, transaction.state, valid) : [];
      return findFieldWith(transaction.state, matches);
    }
    return transaction.selection ? findFieldWith(transaction.state, value.state.matches) : value;
  },
  provide: (field) => EditorView.decorations.from(field, (value) => value.decorations),
});

/** The search state, the find-active switch and the match marks, in this order. */
export function rawFind(): Extension {
  return [search(), findActiveField, findField];
}

export function findStateOf(state: EditorState): FindState {
  return state.field(findField).state;
}

/** Selects the first match in the whole text, when there is one. */
function selectFirst(view: EditorView): void {
  const query = validQuery(view.state);
  const first = query?.getCursor(view.state).next();
  if (!first || first.done) return;
  view.dispatch({ selection: { anchor: first.value.from, head: first.value.to }, scrollIntoView: true });
}

function setQuery(view: EditorView, search: string, replace: string, active?: boolean): void {
  const effects: StateEffect<unknown>[] = [setSearchQuery.of(new SearchQuery({ search, replace }))];
  if (active !== undefined) effects.push(setFindActive.of(active));
  view.dispatch({ effects });
}

/** The find operations both editors offer, over one view. */
export function findOperations(view: () => EditorView | null) {
  // The library's commands open their own panel on an invalid query; the find bar is ours.
  const whenValid = (command: (view: EditorView) => boolean) => () => {
    const current = view();
    if (current && validQuery(current.state)) command(current);
  };
  return {
    openFindBar(query: string): void {
      const current = view();
      if (!current) return;
      setQuery(current, query, "", true);
      selectFirst(current);
    },
    closeFindBar(): void {
      view()?.dispatch({ effects: setFindActive.of(false) });
    },
    setFindQueryText(text: string): void {
      const current = view();
      if (!current) return;
      setQuery(current, text, getSearchQuery(current.state).replace);
      selectFirst(current);
    },
    setFindReplaceText(text: string): void {
      const current = view();
      if (current) setQuery(current, getSearchQuery(current.state).search, text);
    },
    findNext: whenValid(searchNext),
    findPrevious: whenValid(searchPrevious),
    replaceCurrentMatch: whenValid(replaceNext),
    replaceAllMatches: whenValid(replaceAll),
  };
}
