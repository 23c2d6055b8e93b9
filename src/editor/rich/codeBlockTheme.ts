// The look of a code block's editor in the rich view, drawn from the theme's variables so that a
// light theme's code is light too: its ground, text, line numbers, selection and syntax.
import { HighlightStyle, syntaxHighlighting } from "@codemirror/language";
import type { Extension } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { tags } from "@lezer/highlight";

const text = "var(--color-notes-text)";
const muted = "var(--color-text-muted)";

const look = EditorView.theme({
  "&": { backgroundColor: "var(--color-code-bg)", color: text },
  ".cm-content": { caretColor: text },
  ".cm-cursor, .cm-dropCursor": { borderLeftColor: text },
  ".cm-gutters": { backgroundColor: "var(--color-bg-gutter)", color: muted, borderRight: "var(--border-width) solid var(--color-border)" },
  ".cm-activeLine": { backgroundColor: "color-mix(in srgb, var(--color-accent) 8%, transparent)" },
  ".cm-activeLineGutter": { backgroundColor: "color-mix(in srgb, var(--color-accent) 14%, var(--color-bg-gutter))", color: text },
  "&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-selectionBackground, .cm-content ::selection": {
    backgroundColor: "color-mix(in srgb, var(--color-accent) 35%, var(--color-code-bg))",
  },
  ".cm-matchingBracket": { outline: `var(--border-width) solid ${muted}` },
});

// Only the text colours every theme keeps readable on its code ground: the syntax is told by weight
// and slant, not by hue.
const syntax = HighlightStyle.define([
  { tag: [tags.keyword, tags.controlKeyword, tags.moduleKeyword, tags.operatorKeyword], fontWeight: "var(--font-weight-bold)" },
  { tag: [tags.comment, tags.lineComment, tags.blockComment], color: muted, fontStyle: "italic" },
  { tag: [tags.heading, tags.strong], fontWeight: "var(--font-weight-bold)" },
  { tag: tags.emphasis, fontStyle: "italic" },
  { tag: tags.link, textDecoration: "underline" },
]);

export const codeBlockTheme: Extension = [look, syntaxHighlighting(syntax)];
