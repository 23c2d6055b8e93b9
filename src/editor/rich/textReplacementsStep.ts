// Many replacements of inline content in one step, each inside one textblock. As one step a
// replacement, thousands of them (a Replace All) resolve and copy the document once each; this
// step rebuilds it once. Its map holds one range a replacement, so whatever others keep positions
// of moves as it would through one step each.
import { Fragment, type Node, type Schema } from "@milkdown/kit/prose/model";
import { type Mappable, Step, StepMap, StepResult } from "@milkdown/kit/prose/transform";

export interface TextReplacement {
  from: number;
  to: number;
  /** Inline content that takes the place of from–to. */
  content: Fragment;
}

interface Rebuilt {
  node: Node;
  ok: boolean;
}

/**
 * `node` with the replacements lo..hi applied, its content starting at `start`; not ok when one
 * does not lie inside a textblock or leaves it content it cannot hold.
 */
function rebuild(node: Node, start: number, list: readonly TextReplacement[], lo: number, hi: number): Rebuilt {
  if (node.inlineContent) {
    let content = node.content;
    for (let at = hi - 1; at >= lo; at -= 1) {
      const { from, to, content: inserted } = list[at]!;
      content = content.cut(0, from - start).append(inserted).append(content.cut(to - start));
    }
    return { node: node.copy(content), ok: node.type.validContent(content) };
  }
  const children: Node[] = [];
  let next = lo;
  let ok = true;
  node.forEach((child, offset) => {
    const pos = start + offset;
    const end = pos + child.nodeSize;
    let last = next;
    while (last < hi && list[last]!.from < end) last += 1;
    if (last === next) return void children.push(child);
    // Every replacement here must lie inside this child's content.
    if (list[next]!.from <= pos || list[last - 1]!.to >= end) ok = false;
    const rebuilt = ok ? rebuild(child, pos + 1, list, next, last) : { node: child, ok };
    ok &&= rebuilt.ok;
    children.push(rebuilt.node);
    next = last;
  });
  if (next < hi) ok = false;
  return { node: node.copy(Fragment.fromArray(children)), ok };
}

/** The content of each range of `doc`, each inside one textblock, in one walk. */
function contentsOf(doc: Node, list: readonly { from: number; to: number }[]): Fragment[] {
  const found: Fragment[] = [];
  const walk = (node: Node, start: number, lo: number, hi: number) => {
    if (node.inlineContent) {
      for (let at = lo; at < hi; at += 1) found.push(node.content.cut(list[at]!.from - start, list[at]!.to - start));
      return;
    }
    let next = lo;
    node.forEach((child, offset) => {
      const end = start + offset + child.nodeSize;
      let last = next;
      while (last < hi && list[last]!.from < end) last += 1;
      if (last > next) walk(child, start + offset + 1, next, last);
      next = last;
    });
  };
  walk(doc, 0, 0, list.length);
  return found;
}

export class TextReplacementsStep extends Step {
  /** Sorted, not overlapping, each inside one textblock. */
  constructor(readonly replacements: readonly TextReplacement[]) {
    super();
  }

  apply(doc: Node): StepResult {
    const rebuilt = rebuild(doc, 0, this.replacements, 0, this.replacements.length);
    return rebuilt.ok ? StepResult.ok(rebuilt.node) : StepResult.fail("a replacement does not fit its textblock");
  }

  getMap(): StepMap {
    return new StepMap(this.replacements.flatMap(({ from, to, content }) => [from, to - from, content.size]));
  }

  invert(doc: Node): Step {
    const before = contentsOf(doc, this.replacements);
    let shift = 0;
    const back = this.replacements.map(({ from, to, content }, index) => {
      const start = from + shift;
      shift += content.size - (to - from);
      return { from: start, to: start + content.size, content: before[index]! };
    });
    return new TextReplacementsStep(back);
  }

  map(mapping: Mappable): Step | null {
    const mapped: TextReplacement[] = [];
    for (const { from, to, content } of this.replacements) {
      const start = mapping.mapResult(from, 1);
      const end = mapping.mapResult(to, -1);
      if (start.deletedAcross && end.deletedAcross) return null;
      mapped.push({ from: start.pos, to: Math.max(start.pos, end.pos), content });
    }
    return new TextReplacementsStep(mapped);
  }

  toJSON() {
    return {
      stepType: "textReplacements",
      replacements: this.replacements.map(({ from, to, content }) => ({ from, to, content: content.toJSON() })),
    };
  }

  static fromJSON(schema: Schema, json: { replacements?: { from: number; to: number; content: unknown }[] }): TextReplacementsStep {
    if (!Array.isArray(json.replacements)) throw new RangeError("Invalid input for TextReplacementsStep.fromJSON");
    return new TextReplacementsStep(json.replacements.map(({ from, to, content }) => ({ from, to, content: Fragment.fromJSON(schema, content) })));
  }
}

Step.jsonID("textReplacements", TextReplacementsStep);
