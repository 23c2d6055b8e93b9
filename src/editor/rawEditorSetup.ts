// The raw editor's CodeMirror set-up: history, indentation, keys, wrapping, Markdown with its
// highlight style, the image folds, the integrity highlight and find, and the theme, in this order.
import { defaultKeymap, history, historyKeymap, indentWithTab } from "@codemirror/commands";
import { markdown } from "@codemirror/lang-markdown";
import { HighlightStyle, indentUnit, syntaxHighlighting } from "@codemirror/language";
import type { Extension } from "@codemirror/state";
import { EditorView, keymap } from "@codemirror/view";
import { tags } from "@lezer/highlight";
import { foldImages, imageFolds, unfoldImages } from "./rawImageFolds";
import { rawFind } from "./rawFind";
import { rawSpellcheck } from "./rawSpellcheck";
import { integrityHighlight } from "./rawIntegrity";
import { isTextFromElsewhere } from "./rawTextReplace";

const muted = "var(--color-text-muted)";
const accent = "var(--color-accent)";

const markdownStyle = HighlightStyle.define([
  { tag: tags.heading1, color: "var(--color-heading-1)", fontWeight: "var(--font-weight-heading-1)" },
  { tag: tags.heading2, color: "var(--color-heading-2)", fontWeight: "var(--font-weight-heading-2)" },
  { tag: tags.heading3, color: "var(--color-heading-3)", fontWeight: "var(--font-weight-heading-3)" },
  { tag: [tags.heading4, tags.heading5, tags.heading6], color: "var(--color-heading)", fontWeight: "var(--font-weight-bold)" },
  { tag: tags.strong, fontWeight: "var(--font-weight-bold)" },
  { tag: tags.emphasis, fontStyle: "italic" },
  { tag: tags.strikethrough, textDecoration: "line-through" },
  { tag: tags.link, color: accent, textDecoration: "underline" },
  { tag: tags.url, color: accent },
  { tag: tags.monospace, color: "var(--color-code-text)", backgroundColor: "var(--color-code-bg)" },
  { tag: tags.quote, color: muted, fontStyle: "italic" },
  { tag: tags.list, color: accent },
  { tag: tags.processingInstruction, color: muted },
  { tag: tags.labelName, color: accent },
  { tag: tags.escape, color: muted },
  { tag: tags.comment, color: muted, fontStyle: "italic" },
]);

const theme = EditorView.theme({
  "&": {
    height: "100%",
    backgroundColor: "var(--color-bg-raw)",
    color: "var(--color-notes-text)",
    fontFamily: "var(--font-family-code)",
    fontSize: "var(--font-size-editor)",
  },
  "&.cm-focused": { outline: "none" },
  ".cm-scroller": { fontFamily: "inherit", lineHeight: "1.5" },
  ".cm-content": { padding: "14px 16px", caretColor: "var(--color-notes-text)" },
  ".cm-cursor, .cm-dropCursor": { borderLeftColor: "var(--color-notes-text)" },
});

export interface RawEditorHooks {
  /** The whole text, after every change of it but one that brought a text changed elsewhere. */
  changed: (text: string) => void;
  /** After the editor lost the focus and folded its images again. */
  blurred: () => void;
  /** After every update: the find state may have changed. */
  updated: (docChanged: boolean) => void;
}

export function rawEditorExtensions(hooks: RawEditorHooks): Extension[] {
  return [
    history(),
    indentUnit.of("  "),
    keymap.of([indentWithTab, ...defaultKeymap, ...historyKeymap]),
    EditorView.lineWrapping,
    EditorView.contentAttributes.of({ spellcheck: "false" }),
    markdown(),
    syntaxHighlighting(markdownStyle),
    imageFolds(),
    integrityHighlight(),
    rawFind(),
    rawSpellcheck(),
    EditorView.updateListener.of((update) => {
      hooks.updated(update.docChanged);
      if (update.docChanged && !update.transactions.every(isTextFromElsewhere)) hooks.changed(update.state.doc.toString());
    }),
    // Focus unfolds the images and blur folds them again; after the event, never inside an update.
    EditorView.domEventHandlers({
      focus: (_event, view) => queueMicrotask(() => view.hasFocus && unfoldImages(view)),
      blur: (_event, view) =>
        queueMicrotask(() => {
          if (!view.hasFocus) foldImages(view);
          hooks.blurred();
        }),
    }),
    theme,
  ];
}
