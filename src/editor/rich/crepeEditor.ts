// The Crepe editor the rich view is built on, with only the features it keeps on, in Crepe's own
// order: the drop and gap cursors (not the virtual cursor, which forces a layout on every key and
// selection change), the link tooltip, placeholders, code blocks in a code editor, tables and
// LaTeX; without the framework's change listener. The features the rich view turns off are not even loaded.
import type { Extension } from "@codemirror/state";
import { CrepeBuilder } from "@milkdown/crepe/builder";
import { codeMirror } from "@milkdown/crepe/feature/code-mirror";
import { cursor } from "@milkdown/crepe/feature/cursor";
import { latex } from "@milkdown/crepe/feature/latex";
import { linkTooltip } from "@milkdown/crepe/feature/link-tooltip";
import { placeholder } from "@milkdown/crepe/feature/placeholder";
import { table } from "@milkdown/crepe/feature/table";
import { listener } from "@milkdown/kit/plugin/listener";
import { languages } from "@codemirror/language-data";
import { codeBlockTheme } from "./codeBlockTheme";

/** `codeExtensions` go into the code editor of every code block. */
export function crepeEditor(root: HTMLElement | null, markdown: string, codeExtensions: Extension[] = []): CrepeBuilder {
  const builder = new CrepeBuilder({ root, defaultValue: markdown });
  // The rich view reports its changes itself (changeListener.ts).
  void builder.editor.remove(listener);
  return builder
    .addFeature(cursor, { virtual: false })
    .addFeature(linkTooltip)
    .addFeature(placeholder)
    .addFeature(codeMirror, { languages, theme: codeBlockTheme, extensions: codeExtensions })
    .addFeature(table)
    .addFeature(latex);
}
