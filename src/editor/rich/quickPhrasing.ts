// The quick writer's line of inline content: plain words, a word or words in one strong,
// emphasis, code or link mark, and the note syntax's chips, each mark or chip between plain
// words, written as the framework's writer writes them. Plain words hold no character the
// writer escapes; a text the writer would change is refused, as is a line where the writer's
// own rules could act: every text and every mark is put to the joined-text and emphasis-marker
// rules as the writer puts it, and a rule that would write it otherwise refuses the line.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { CHIP_MARKER } from "./chipMarkerNode";
import { markerBesideWords, type MarkHandler } from "./emphasisMarker";
import { escapingJoinedText } from "./joinedText";
import type { TextHandler } from "./leadingWhitespace";

/** Where a line stands: its block's type in the Markdown tree, the characters the writer passes
 * before it and the constructs it is in. */
export interface LineContext {
  block: "paragraph" | "heading";
  before: string;
  stack: readonly string[];
}

/** Words the writer leaves as they are; "www." would read back as a link. */
const PLAIN = /^[\p{L}\p{N} ,.;'"()?-]+$/u;
const AUTOLINK = /www\./i;
/** What a mark's words start and end with: no blank or punctuation, which would change how it pairs. */
const WORD_EDGES = /^[\p{L}\p{N}](?:.*[\p{L}\p{N}])?$/su;
/** A line's first character: a letter opens no block. */
const LINE_START = /^\p{L}/u;
const CODE = /^[^`\r\n ](?:[^`\r\n]*[^`\r\n ])?$/;
const URL = /^[A-Za-z0-9/:.?=#%+-]+$/;

const plainWords = (text: string) => PLAIN.test(text) && !AUTOLINK.test(text);

/** A node of the Markdown tree, as much of it as the rules read. */
interface TreeNode {
  type: string;
  value?: string;
  marker?: string;
  children?: TreeNode[];
  [key: string]: unknown;
}

/** One piece of the line: its tree node and its Markdown. */
interface Piece {
  node: TreeNode;
  text: string;
}

// The rule's answer when it would escape: it asked the writer for escaping.
const refused = Symbol("refused");
const rulesState = (stack: readonly string[]) => ({
  stack,
  safe: () => {
    throw refused;
  },
});

const joinedText = escapingJoinedText(((node: TreeNode) => node.value) as unknown as TextHandler);

/** Whether the joined-text rule writes the text as it stands, asked as the writer asks it. */
function textKept(node: TreeNode, parent: TreeNode, stack: readonly string[], before: string, after: string): boolean {
  try {
    const written = (joinedText as (...args: unknown[]) => string)(node, parent, rulesState(stack), { before, after });
    return written === node.value;
  } catch {
    return false;
  }
}

/** Whether the emphasis-marker rule writes the mark with the marker it holds. */
function markerKept(node: TreeNode, parent: TreeNode, stack: readonly string[], before: string, after: string): boolean {
  let given: TreeNode | null = null;
  const answer = Symbol("written");
  const write = ((passed: TreeNode) => {
    given = passed;
    return answer;
  }) as unknown as MarkHandler;
  try {
    const written = (markerBesideWords(write) as (...args: unknown[]) => unknown)(node, parent, rulesState(stack), { before, after });
    return written === answer && (given as TreeNode | null)?.marker === node.marker;
  } catch {
    return false;
  }
}

/** The chip's marker text as the chip's own writer gives it, or null when it writes anything else. */
function chipMarker(chip: ProseNode): string | null {
  let marker: string | null = null;
  let calls = 0;
  const state = {
    addNode(type: string, children: unknown, value: unknown) {
      calls += 1;
      if (type === CHIP_MARKER && children === undefined && typeof value === "string") marker = value;
      return state;
    },
  };
  try {
    (chip.type.spec.toMarkdown as { runner: (state: unknown, node: ProseNode) => void }).runner(state, chip);
  } catch {
    return null;
  }
  return calls === 1 ? marker : null;
}

const text = (value: string): TreeNode => ({ type: "text", value });

/** A text node's one mark as its piece, or null. */
function markedPiece(node: ProseNode): Piece | null {
  const words = node.text ?? "";
  const mark = node.marks[0]!;
  const { name } = mark.type;
  if (name === "inlineCode") {
    return CODE.test(words) ? { node: { type: "inlineCode", value: words, isMark: true }, text: `\`${words}\`` } : null;
  }
  if (!plainWords(words) || !WORD_EDGES.test(words)) return null;
  if (name === "link") {
    const url = mark.attrs.href as unknown;
    // A link to "mailto:" and its own words is written as an autolink.
    if (typeof url !== "string" || !URL.test(url) || url === `mailto:${words}` || mark.attrs.title != null || mark.attrs.reference != null) return null;
    return { node: { type: "link", title: null, url, isMark: true, children: [text(words)] }, text: `[${words}](${url})` };
  }
  if ((name === "strong" || name === "emphasis") && mark.attrs.marker === "*") {
    const sequence = name === "strong" ? "**" : "*";
    return { node: { type: name, marker: "*", isMark: true, children: [text(words)] }, text: `${sequence}${words}${sequence}` };
  }
  return null;
}

function piece(node: ProseNode): Piece | null {
  if (node.isText) {
    if (node.marks.length === 0) return plainWords(node.text!) ? { node: text(node.text!), text: node.text! } : null;
    return node.marks.length === 1 ? markedPiece(node) : null;
  }
  if (!node.isAtom || !node.isInline) return null;
  const marker = node.marks.length === 0 ? chipMarker(node) : null;
  return marker === null ? null : { node: { type: CHIP_MARKER, value: marker }, text: marker };
}

/** What the writer passes after a piece: the first character the next piece writes. */
function peek(next: Piece | undefined): string {
  if (!next) return "\n";
  return next.node.type === CHIP_MARKER ? "<" : next.text.charAt(0);
}

/** The rules' view of the pieces inside a mark or a link, and whether they keep them. */
function innerKept(outer: Piece, stack: readonly string[]): boolean {
  const inner = outer.node.children?.[0];
  if (!inner) return true;
  if (outer.node.type === "link") return textKept(inner, outer.node, [...stack, "link", "label"], "[", "](");
  const sequence = outer.node.type === "strong" ? "**" : "*";
  return textKept(inner, outer.node, [...stack, outer.node.type], sequence, sequence.charAt(0));
}

/** The block's inline content written as the writer writes it at `line`, or null. */
export function quickPhrasing(block: ProseNode, line: LineContext): string | null {
  if (block.childCount === 0) return null;
  const pieces: Piece[] = [];
  for (let index = 0; index < block.childCount; index += 1) {
    const made = piece(block.child(index));
    // A mark or chip stands between plain words: two side by side pair in ways of their own.
    if (!made || (made.node.type !== "text" && pieces.at(-1)?.node.type !== "text" && pieces.length > 0)) return null;
    pieces.push(made);
  }
  const first = pieces[0]!;
  // Blanks at a line's ends are where the writer's blank rules act.
  if ((first.node.type === "text" && !LINE_START.test(first.text)) || /\s$/.test(pieces.at(-1)!.text)) return null;
  const parent: TreeNode = { type: line.block, children: pieces.map((made) => made.node) };
  let before = line.before;
  let written = "";
  for (let index = 0; index < pieces.length; index += 1) {
    const made = pieces[index]!;
    const after = peek(pieces[index + 1]);
    // After a chip's closing bracket an opening parenthesis would make a link of it.
    if (made.node.type === "text" && before === "]" && made.text.startsWith("(")) return null;
    const kept =
      made.node.type === "text"
        ? textKept(made.node, parent, line.stack, before, after)
        : made.node.type === "strong" || made.node.type === "emphasis"
          ? markerKept(made.node, parent, line.stack, before, after) && innerKept(made, line.stack)
          : innerKept(made, line.stack);
    if (!kept) return null;
    written += made.text;
    before = made.text.charAt(made.text.length - 1);
  }
  return written;
}
