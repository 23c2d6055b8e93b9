// The look of a code block's editor in the rich view, drawn from the theme's variables so that a
// light theme's code is light too: its ground, text, line numbers, selection and a few syntax
// colours.
import { HighlightStyle, syntaxHighlighting } from "@codemirror/language";
import type { Extension } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { tags } from "@lezer/highlight";

const text = "var(--color-notes-text)";
const muted = "var(--color-text-muted)";
const accent = "var(--color-accent)";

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

const syntax = HighlightStyle.define([
  { tag: [tags.keyword, tags.controlKeyword, tags.moduleKeyword, tags.operatorKeyword], color: accent },
  { tag: [tags.string, tags.special(tags.string), tags.regexp], color: "var(--color-code-text)" },
  { tag: [tags.comment, tags.lineComment, tags.blockComment], color: muted, fontStyle: "italic" },
  { tag: [tags.heading, tags.strong], fontWeight: "var(--font-weight-bold)" },
  { tag: tags.emphasis, fontStyle: "italic" },
  { tag: tags.link, color: accent, textDecoration: "underline" },
]);

export const codeBlockTheme: Extension = [look, syntaxHighlighting(syntax)];
