// The round trip of a note no one here wrote through the rich view: opened, a word typed after
// its last character, written back, and judged by what the stored text renders to beside what
// the original renders to (markdown-it, a CommonMark renderer independent of the editor's reader).
import MarkdownIt from "markdown-it";
import { missingWords } from "../editor/rich/integrity";
import { headlessEditor } from "./headlessEditor";

/** What became of a note, from best to worst. */
export type RoundTripOutcome = "exact" | "same meaning" | "meaning changed" | "words lost" | "locked";

export const outcomes: readonly RoundTripOutcome[] = ["exact", "same meaning", "meaning changed", "words lost", "locked"];

/** The word typed after the last character; no document of the corpus holds it. */
export const typedWord = "Zqxjv";

// Bare addresses are links, as the editor's reader (with GFM's autolinks) reads them.
const renderer = new MarkdownIt({ html: true, linkify: true });

/** The HTML a Markdown text renders to, without the typed word and white space between tags. */
export function rendered(markdown: string): string {
  return renderer
    .render(markdown)
    .replaceAll(typedWord, "")
    .replace(/<p>\s*<\/p>/g, "")
    .replace(/>\s+</g, "><")
    .trim();
}

const withoutWord = (markdown: string) => markdown.replace(typedWord, "").replace(/\s+$/u, "");

/** The outcome of one note: what the rich view stored after the typed word, or that it locked. */
export function judge(original: string, stored: string | null): RoundTripOutcome {
  if (stored === null) return "locked";
  const written = withoutWord(stored);
  if (written === original.replace(/\s+$/u, "")) return "exact";
  if (missingWords(original, written).length > 0) return "words lost";
  return rendered(stored) === rendered(original) ? "same meaning" : "meaning changed";
}

/** Opens the note in the headless editor, types the word at its end and answers what is stored,
 * or null when the rich view locked the note. */
export async function roundTrip(original: string): Promise<string | null> {
  const editor = await headlessEditor(original);
  try {
    if (editor.session.missing.length > 0) return null;
    // A click lands in the last textblock, or in the empty paragraph the editor keeps after a
    // last block that holds no text.
    editor.view.dispatch(editor.view.state.tr);
    editor.cursorAfter("\u0000");
    editor.type(typedWord);
    return editor.markdown();
  } finally {
    await editor.destroy();
  }
}

export interface CorpusNote {
  name: string;
  markdown: string;
}

/** The examples of the CommonMark text: each one's Markdown, tabs written as they are read. */
export function commonmarkExamples(text: string): CorpusNote[] {
  const fence = "`".repeat(32);
  const examples: CorpusNote[] = [];
  const pattern = new RegExp(`^${fence} example[^\\n]*\\n([\\s\\S]*?)^\\.\\n[\\s\\S]*?^${fence}$`, "gm");
  for (const match of text.matchAll(pattern)) {
    examples.push({ name: `example ${examples.length + 1}`, markdown: match[1]!.replaceAll("→", "\t") });
  }
  return examples;
}
