// Reads an inline marker ("#tag[…]") while the Markdown is tokenised, before emphasis,
// strikethrough and autolinks see its payload: a payload such as "_x_", "a*b*", "~" or "www."
// inside the brackets then stays one chip. Markers written escaped ("#tag\[…]") are found
// afterwards in the text nodes, as the note syntax's readers find them.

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
  marker: string;
  /** The Markdown tree's node type, "tagChip". */
  mdastType: string;
  /** The chip's fields for a payload, or null when the payload leaves the marker as text. */
  read(payload: string): A | null;
}

const openBracket = 91;
const closeBracket = 93;
/** Codes of -5 to -3 are line endings; a payload never spans one. */
const isLineEnding = (code: Code) => code === null || (code >= -5 && code <= -3);

function tokenType(reading: MarkerReading<unknown>): string {
  return `tslMarker${reading.mdastType}`;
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
        if (payload === "" || reading.read(payload) === null) return nok(code);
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

/** The tree-building extension: the token becomes the kind's node. */
export function markerTreeBuilder<A>(reading: MarkerReading<A>) {
  const type = tokenType(reading);
  const payloadStart = reading.marker.length + 1;
  return {
    enter: {
      [type](this: CompileContext, token: Token) {
        const payload = this.sliceSerialize(token).slice(payloadStart, -1);
        this.enter({ type: reading.mdastType, ...reading.read(payload) }, token);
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
  children?: TreeNode[];
}

function escapeForPattern(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/** Cuts the markers out of every text node that has a parent (the escaped forms land there). */
export function markersInText<A>(reading: MarkerReading<A>) {
  const pattern = new RegExp(`${escapeForPattern(reading.marker)}\\[([^\\]]+)\\]`, "g");
  const split = (text: string): TreeNode[] | null => {
    const pieces: TreeNode[] = [];
    let last = 0;
    for (const match of text.matchAll(pattern)) {
      const fields = reading.read(match[1]!);
      if (fields === null) continue;
      if (match.index > last) pieces.push({ type: "text", value: text.slice(last, match.index) });
      pieces.push({ type: reading.mdastType, ...fields });
      last = match.index + match[0].length;
    }
    if (pieces.length === 0) return null;
    if (last < text.length) pieces.push({ type: "text", value: text.slice(last) });
    return pieces;
  };
  const walk = (node: TreeNode) => {
    if (!node.children) return;
    node.children = node.children.flatMap((child) => {
      if (child.type === "text") return split(child.value ?? "") ?? [child];
      walk(child);
      return [child];
    });
  };
  return walk;
}
