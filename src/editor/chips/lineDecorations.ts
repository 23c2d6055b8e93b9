// Node decorations that depend only on the line (text block) they stand in, kept as a mapped set:
// built over the whole document once, then after each change rebuilt only for the lines the
// change touched, so that typing in a long note costs the edited line alone.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey } from "@milkdown/kit/prose/state";
import { Decoration, DecorationSet } from "@milkdown/kit/prose/view";
import { changedRanges } from "../rich/changedRanges";
import { nodesInRanges } from "../rich/rangeWalks";

/** The decorations of one line, whose content starts at `start`. */
export type LineDecorator = (line: ProseNode, start: number) => Decoration[];

function decorateLines(doc: ProseNode, from: number, to: number, decorate: LineDecorator, into: Decoration[]) {
  doc.nodesBetween(from, to, (node, pos) => {
    if (!node.isTextblock) return true;
    into.push(...decorate(node, pos + 1));
    return false;
  });
}

export function lineDecorationPlugin(key: string, decorate: LineDecorator): Plugin<DecorationSet> {
  const pluginKey = new PluginKey<DecorationSet>(key);
  return new Plugin<DecorationSet>({
    key: pluginKey,
    state: {
      init(_config, state) {
        const all: Decoration[] = [];
        decorateLines(state.doc, 0, state.doc.content.size, decorate, all);
        return DecorationSet.create(state.doc, all);
      },
      apply(tr, set, _old, state) {
        if (!tr.docChanged) return set;
        const mapped = set.map(tr.mapping, tr.doc);
        // Every changed line in one walk: a change of thousands of lines must not look each one up.
        const stale: Decoration[] = [];
        const fresh: Decoration[] = [];
        nodesInRanges(state.doc, changedRanges([tr]), (node, pos) => {
          if (!node.isTextblock) return true;
          stale.push(...mapped.find(pos + 1, pos + node.nodeSize - 1));
          fresh.push(...decorate(node, pos + 1));
          return false;
        });
        const next = stale.length > 0 ? mapped.remove(stale) : mapped;
        return fresh.length > 0 ? next.add(state.doc, fresh) : next;
      },
    },
    props: {
      decorations: (state) => pluginKey.getState(state),
    },
  });
}

/** The node decorations a plug-in put on a chip, found by their spec's key. */
export function decorationSpec<T>(decorations: readonly Decoration[], specKey: string): T | null {
  for (const decoration of decorations) {
    const spec = (decoration.spec as Record<string, unknown>)[specKey];
    if (spec !== undefined) return spec as T;
  }
  return null;
}
