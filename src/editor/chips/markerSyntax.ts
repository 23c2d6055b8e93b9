// Reads an inline marker ("#tag[…]") while the Markdown is tokenised, before emphasis,
// strikethrough and autolinks see its payload: a payload such as "_x_", "a*b*", "~" or "www."
// inside the brackets then stays one chip. Markers written escaped ("#tag\[…]") are found
// afterwards in the text nodes, as the note syntax's readers find them. The payload grammar is
// the note syntax's.
import { findMarkers, readInlineMarkers, type InlineMarkerName } from "../../syntax";

/** A character code as the Markdown tokeniser hands it over (null at the end of the input). */
type Code = number | null;
type State = (code: Code) => State | undefined;
interface Effects {
  enter(type: string): unknown;
  exit(type: string): unknown;
  consume(code: Code): void;
}
interface Token {
  type: string;
}
interface CompileContext {
  enter(node: object, token: Token): void;
  exit(token: Token): void;
  sliceSerialize(token: Token): string;
}

/** What the reader needs of one marker kind. */
export interface MarkerReading<A> {
  /** The sigil and the name, "#tag". */
  marker: InlineMarkerName;
  /** The Markdown tree's node type, "tagChip". */
  mdastType: string;
  /** The chip's fields for a payload, or null when the payload leaves the marker as text. */
  read(payload: string): A | null;
}

/** Where the Markdown processor's data lists the marker readings its tokeniser was given. */
export const markerReadingsKey = "tslMarkerReadings";

const openBracket = 91;
const closeBracket = 93;
/** Codes of -5 to -3 are line endings; a payload never spans one. */
const isLineEnding = (code: Code) => code === null || (code >= -5 && code <= -3);

function tokenType(reading: MarkerReading<unknown>): string {
  return `tslMarker${reading.mdastType}`;
}

/** Whether the whole text is one marker of the kind whose payload its grammar and the kind accept. */
function isWholeMarker<A>(reading: MarkerReading<A>, text: string, payload: string): boolean {
  const [marker] = findMarkers(text, { names: [reading.marker] });
  return marker !== undefined && marker.from === 0 && marker.to === text.length && reading.read(payload) !== null;
}

/** The tokeniser extension: the marker, "[", a payload the kind accepts, "]". */
export function markerTokenizer<A>(reading: MarkerReading<A>) {
  const type = tokenType(reading);
  const name = [...reading.marker].map((c) => c.codePointAt(0)!);
  function tokenize(effects: Effects, ok: State, nok: State): State {
    let matched = 0;
    let payload = "";
    const prefix: State = (code) => {
      if (matched === name.length) {
        if (code !== openBracket) return nok(code);
        effects.consume(code);
        return inside;
      }
      if (code !== name[matched]) return nok(code);
      if (matched === 0) effects.enter(type);
      matched += 1;
      effects.consume(code);
      return prefix;
    };
    const inside: State = (code) => {
      if (isLineEnding(code)) return nok(code);
      if (code === closeBracket) {
        if (!isWholeMarker(reading, `${reading.marker}[${payload}]`, payload)) return nok(code);
        effects.consume(code);
        effects.exit(type);
        return ok;
      }
      payload += String.fromCodePoint(code! < 0 ? 9 : code!);
      effects.consume(code);
      return inside;
    };
    return prefix;
  }
  return { text: { [name[0]!]: { name: type, tokenize } } };
}

/** The kind's tree node for the whole text of one marker, as the tokeniser makes it; null when
 * the text is no marker of the kind. */
export function markerNode<A>(reading: MarkerReading<A>, text: string): { type: string; markerText: string } | null {
  if (!text.startsWith(`${reading.marker}[`) || !text.endsWith("]")) return null;
  return isWholeMarker(reading, text, payloadOf(reading, text)) ? nodeOf(reading, text) : null;
}

const payloadOf = <A,>(reading: MarkerReading<A>, text: string) => text.slice(reading.marker.length + 1, -1);

const nodeOf = <A,>(reading: MarkerReading<A>, text: string) => ({
  type: reading.mdastType,
  ...reading.read(payloadOf(reading, text)),
  markerText: text,
});

/** The tree-building extension: the token becomes the kind's node. */
export function markerTreeBuilder<A>(reading: MarkerReading<A>) {
  const type = tokenType(reading);
  return {
    enter: {
      [type](this: CompileContext, token: Token) {
        this.enter(nodeOf(reading, this.sliceSerialize(token)), token);
      },
    },
    exit: {
      [type](this: CompileContext, token: Token) {
        this.exit(token);
      },
    },
  };
}

interface TreeNode {
  type: string;
  value?: string;
  markerText?: string;
  children?: TreeNode[];
}

/** Cuts the markers out of every text node that has a parent (the escaped forms land there) in the
 * tree of the Markdown given. */
export function markersInText<A>(reading: MarkerReading<A>) {
  const split = (text: string): TreeNode[] | null => {
    // Every form of the marker, escaped ones included, holds its sigil and name.
    if (!text.includes(reading.marker)) return null;
    const pieces = readInlineMarkers(text, { names: [reading.marker] });
    if (pieces.every((piece) => typeof piece === "string")) return null;
    return pieces.map((piece) => {
      const fields = typeof piece === "string" ? null : reading.read(piece.payload);
      if (typeof piece === "string" || fields === null) {
        return { type: "text", value: typeof piece === "string" ? piece : text.slice(piece.from, piece.to) };
      }
      return { type: reading.mdastType, ...fields, markerText: text.slice(piece.from, piece.to) };
    });
  };
  // A children array is rebuilt only where one of its text nodes holds a marker.
  const walk = (node: TreeNode) => {
    const children = node.children;
    if (!children) return;
    let rebuilt: TreeNode[] | null = null;
    children.forEach((child, index) => {
      const pieces = child.type === "text" ? split(child.value ?? "") : (walk(child), null);
      if (pieces && !rebuilt) rebuilt = children.slice(0, index);
      if (rebuilt) rebuilt.push(...(pieces ?? [child]));
    });
    if (rebuilt) node.children = rebuilt;
  };
  // A text node holds the marker only where the Markdown `markdown` does, or writes a character of
  // it as a character reference: other notes are not walked.
  return (tree: TreeNode, markdown?: string) => {
    if (markdown === undefined || markdown.includes(reading.marker) || markdown.includes("&")) walk(tree);
  };
}
