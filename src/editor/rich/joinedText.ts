// Milkdown's text writer hands a text that holds no "*", "_" or "\" and ends in white space over as
// it stands, unescaped, so that a space typed at the end stays a space. Joined with what comes
// before and after it, such a text can turn into syntax: "# " before bold text opens a heading,
// "[ ] " at the start of a list item makes it a task, "](" closes a link an earlier text opened,
// "[]( " before a chip's marker swallows the chip. A text that would read back as something else
// is escaped as any other text, its trailing white space kept as typed; every other text is
// written exactly as before.
import { CHIP_MARKER } from "./chipMarkerNode";
import { isLineEnding, type TextHandler } from "./leadingWhitespace";

type Parent = NonNullable<Parameters<TextHandler>[1]>;
type Content = Parent["children"][number];
/** The Markdown tree's text node (the writer's handlers take their node untyped). */
type Text = Extract<Content, { type: "text" }>;

const TRAILING_WHITESPACE = /\s+$/;
const LINE_BREAK = /\r\n|\r|\n/;

/** What a line can open a block with: a heading, a quote, a list item, a fence, HTML, a definition. */
const BLOCK_OPENER = /^ {0,3}(?:#{1,6}(?:[ \t]|$)|>|[-+](?:[ \t]|$)|\d{1,9}[.)](?:[ \t]|$)|`{3}|~{3}|<[A-Za-z/!?]|\[[^\]]*\]:)/;
/** A whole line that is a thematic break. */
const RULE_LINE = /^ {0,3}(?:-[ \t]*){3,}$/;
/** A whole line that underlines the line above it into a heading. */
const UNDERLINE = /^ {0,3}(?:=+|-+)[ \t]*$/;
/** The box that makes the first text of a list item a task. */
const TASK_BOX = /^\[[ xX]\](?:[ \t]|$)/;
/** A heading's closing hashes, dropped when they end its last text. */
const CLOSING_HASHES = /(?:^|[ \t])#+[ \t]*$/;
/** What a text completes on its own: a character reference, a link's destination. */
const COMPLETE = /&(?:#\d+|#x[\da-f]+|[a-z][a-z\d]*);|\]\(/i;
/** Openers that something later in the same paragraph can close: code, strike-through, math, HTML. */
const PAIRED: readonly [RegExp, string][] = [
  [/`/, "`"],
  [/~/, "~"],
  [/\$/, "$"],
  [/<[A-Za-z/!?]/, ">"],
];

/** Before a chip's marker or HTML (both written raw): what the marker could complete. */
const OPENER_BEFORE_RAW = /\]\(|[<`]/;
const LINE_OPENER_BEFORE_RAW = /^ {0,3}[#\-+>`~<[\d]/;

/** The Markdown a node may put after the text, as far as it can close an opener. */
function source(node: Content): string {
  if ("value" in node && typeof node.value === "string") return node.type === "inlineCode" ? `\`${node.value}\`` : node.value;
  if ("children" in node) return node.children.map((child) => source(child as Content)).join("");
  return "";
}

function beforeRaw(text: string, next: Content | undefined, atLineStart: boolean): boolean {
  const type: string | undefined = next?.type;
  if (type !== "html" && type !== CHIP_MARKER) return false;
  return OPENER_BEFORE_RAW.test(text) || (atLineStart && LINE_OPENER_BEFORE_RAW.test(text));
}

function startsBlock(node: Text, index: number, parent: Parent, stack: readonly string[], atLineStart: boolean): boolean {
  const next = parent.children[index + 1];
  const lineEndsAfter = parent.type === "paragraph" && (next === undefined || next.type === "break" || (next.type === "text" && /^[\r\n]/.test(next.value)));
  const lines = node.value.split(LINE_BREAK);
  return lines.some((line, at) => {
    if (at === 0 && !atLineStart) return false;
    if (BLOCK_OPENER.test(line)) return true;
    const firstOfBlock = at === 0 && index === 0;
    const wholeLine = at < lines.length - 1 || lineEndsAfter;
    if (wholeLine && (RULE_LINE.test(line) || (!firstOfBlock && UNDERLINE.test(line)))) return true;
    return firstOfBlock && parent.type === "paragraph" && stack.at(-3) === "listItem" && TASK_BOX.test(line);
  });
}

/** The blocks whose children are the whole of a line's inline content. */
const BLOCKS = new Set(["paragraph", "heading", "tableCell"]);

/** Runs that lengthen a code span's or a strike-through's closing run written just before. */
const RUN_CHARACTERS = "`~";

function readsAsSyntax(node: Text, parent: Parent, stack: readonly string[], before: string | undefined): boolean {
  const text = node.value;
  const atLineStart = isLineEnding(before);
  if (before !== undefined && RUN_CHARACTERS.includes(before) && text.startsWith(before)) return true;
  const siblings: readonly Content[] = parent.children;
  const index = siblings.indexOf(node);
  const later = siblings.slice(index + 1);
  if (beforeRaw(text, later[0], atLineStart) || COMPLETE.test(text)) return true;
  // A bracket inside a link's text can end the text early or leave it open; a bar splits a cell.
  if (stack.includes("label") && /[[\]]/.test(text)) return true;
  if (stack.includes("tableCell") && text.includes("|")) return true;
  if (parent.type === "heading" && later.length === 0 && CLOSING_HASHES.test(text)) return true;
  if (startsBlock(node, index, parent, stack, atLineStart)) return true;
  return PAIRED.some(([opener, closer]) => {
    const found = opener.exec(text);
    if (found === null || text.includes(closer, found.index + 1)) return found !== null;
    // Inside a mark or a link the closer may come after it, out of sight: any opener counts there.
    return !BLOCKS.has(parent.type) || later.some((sibling) => source(sibling).includes(closer));
  });
}

/** The text writer around `write`: a text written unescaped that would read back as syntax, joined
 * with its neighbours, is escaped after all. */
export function escapingJoinedText(write: TextHandler): TextHandler {
  return (node, parent, state, info) => {
    const written = write(node, parent, state, info);
    if (written !== node.value || !parent) return written;
    const trailing = TRAILING_WHITESPACE.exec(written)?.[0] ?? "";
    const body = written.slice(0, written.length - trailing.length);
    if (trailing === "" || body === "" || !readsAsSyntax(node, parent, state.stack, info.before)) return written;
    const last = parent.children.at(-1) === node;
    return state.safe(body, { ...info, after: last ? info.after : trailing.charAt(0), encode: [] }) + trailing;
  };
}
