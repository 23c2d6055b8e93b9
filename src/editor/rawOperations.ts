// The operations the raw editor offers the note editor, on plain text positions of one view.
import { EditorSelection } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { readClipboardText, writeClipboardText } from "../api/clipboardText";
import { lineMarker } from "./crossModeMarker";
import { occurrenceRange } from "./hitPlace";
import { codeRangesWithin, convertMarkersInText, convertibleInText } from "../syntax";
import type { NoteTextEditor, NumberConversions } from "./noteTextEditor";
import { checklistInsertions } from "./rawChecklist";
import { findOperations } from "./rawFind";
import { replaceRawText } from "./rawTextReplace";

const secretReference = /@secret\[[^\]]+\]/;

/** Every operation but the find state and readiness, which the component publishes as they change. */
export function rawOperations(view: () => EditorView | null): Omit<NoteTextEditor, "findState" | "ready"> & NumberConversions {
  const selected = (): string | null => {
    const current = view();
    if (!current || current.state.selection.main.empty) return null;
    const { from, to } = current.state.selection.main;
    return current.state.sliceDoc(from, to);
  };
  const deleteSelection = (current: EditorView): string => {
    current.dispatch(current.state.replaceSelection(""));
    return current.state.doc.toString();
  };
  const placeCursor = (current: EditorView, position: number) =>
    current.dispatch({ selection: { anchor: position }, scrollIntoView: true });

  // The whole lines from the selection's start to its end, and the code among them as the
  // whole text reads it.
  const selectedLines = (current: EditorView) => {
    const { doc, selection } = current.state;
    const from = doc.lineAt(selection.main.from).from;
    const to = doc.lineAt(selection.main.to).to;
    return { from, to, code: codeRangesWithin(doc.toString(), from, to) };
  };

  return {
    ...findOperations(view),
    convertibleInSelection() {
      const current = view();
      if (!current) return { time: 0, number: 0 };
      const { from, to, code } = selectedLines(current);
      return convertibleInText(current.state.sliceDoc(from, to), code);
    },
    convertNumbersInSelection(kind) {
      const current = view();
      if (!current) return 0;
      const { from, to, code } = selectedLines(current);
      const converted = convertMarkersInText(current.state.sliceDoc(from, to), kind, code);
      if (converted.count > 0) current.dispatch({ changes: { from, to, insert: converted.text } });
      current.focus();
      return converted.count;
    },
    hasSelection: () => selected() !== null,
    keepSelection() {
      const current = view();
      if (!current) return () => {};
      const { doc, selection } = current.state;
      return () => {
        if (current.state.doc === doc && !current.state.selection.eq(selection)) current.dispatch({ selection });
      };
    },
    serializeSelection: selected,
    getCursorPos: () => view()?.state.selection.main.head ?? 0,
    hasSecretsInSelection: () => secretReference.test(selected() ?? ""),
    async copySelection() {
      const text = selected();
      if (text !== null) await writeClipboardText(text);
    },
    async cutSelection() {
      const text = selected();
      const current = view();
      if (text === null || !current) return null;
      await writeClipboardText(text);
      return { remaining: deleteSelection(current) };
    },
    extractSelection() {
      const text = selected();
      const current = view();
      if (text === null || !current) return null;
      return { extracted: text, remaining: deleteSelection(current) };
    },
    async pasteSelection() {
      const text = await readClipboardText();
      const current = view();
      if (text === "" || !current) return;
      current.dispatch(current.state.replaceSelection(text), { scrollIntoView: true });
    },
    selectAll() {
      const current = view();
      if (!current) return;
      current.dispatch({ selection: EditorSelection.single(0, current.state.doc.length) });
      current.focus();
    },
    insertMarkdownAt(position, markdown) {
      const current = view();
      if (!current) return;
      const at = Math.min(Math.max(position, 0), current.state.doc.length);
      current.dispatch({ changes: { from: at, insert: markdown } });
    },
    turnSelectionIntoChecklist() {
      const current = view();
      if (!current) return false;
      const { doc, selection } = current.state;
      const first = doc.lineAt(selection.main.from).number;
      const last = doc.lineAt(selection.main.to).number;
      const lines = [];
      for (let number = first; number <= last; number++) lines.push(doc.line(number));
      const changes = checklistInsertions(lines);
      if (changes.length === 0) return false;
      current.dispatch({ changes });
      current.focus();
      return true;
    },
    getCrossModeMarker() {
      const current = view();
      if (!current) return null;
      return lineMarker(current.state.doc.lineAt(current.state.selection.main.head).text);
    },
    jumpToCrossModeMarker(marker) {
      const current = view();
      const at = current?.state.doc.toString().indexOf(marker) ?? -1;
      if (current && at >= 0) placeCursor(current, at);
    },
    navigateToHit(text, occurrence) {
      const current = view();
      const range = current ? occurrenceRange(current.state.doc.toString(), text, occurrence) : null;
      if (!current || !range) return;
      current.dispatch({ selection: { anchor: range.from, head: range.to }, effects: EditorView.scrollIntoView(range.from, { y: "center" }) });
      current.focus();
    },
    replaceText(text) {
      const current = view();
      if (current) replaceRawText(current, text);
      return current !== null;
    },
  };
}

/** The saved raw position of a view state text, when it holds one. */
export function savedRawPosition(viewState: string): number | null {
  try {
    const raw = (JSON.parse(viewState) as { position?: { raw?: unknown } } | null)?.position?.raw;
    return typeof raw === "number" ? raw : null;
  } catch {
    return null;
  }
}
