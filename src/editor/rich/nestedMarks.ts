// Strong text inside strong text ("**call **init** now**"), or emphasis inside emphasis, is text
// that one mark type cannot hold twice, and the framework's reader, closing the inner mark, took
// the outer one off the rest of its text too. The inner one is read as a mark type of its own,
// held beside the outer, and written back as the same kind inside it (its marker chosen by the
// marker rules, emphasisMarker.ts), so the text reads as it did; an inner emphasis first or last
// in its outer one takes the other marker, as the two runs joined ("**a* b*") could be read as
// strong text. It goes with the outer: where an
// edit takes the outer mark off, the inner one goes as well. One level deep: a third mark of the
// kind inside those two is read as the second.
import type { MilkdownPlugin } from "@milkdown/kit/ctx";
import type { MarkType } from "@milkdown/kit/prose/model";
import { emphasisSchema, strongSchema } from "@milkdown/kit/preset/commonmark";
import { Plugin, PluginKey } from "@milkdown/kit/prose/state";
import { RemoveMarkStep } from "@milkdown/kit/prose/transform";
import { $markSchema, $prose } from "@milkdown/kit/utils";
import type { TextHandler } from "./leadingWhitespace";

type Content = NonNullable<Parameters<TextHandler>[1]>["children"][number];

type Kind = "strong" | "emphasis";

/** The mark type of the inner mark of a kind. */
const innerName = (kind: Kind) => `inner_${kind}`;

// After the framework's marks (50) and before code (100): opened inside the outer mark.
const innerPriority = 51;

const innerSchema = (kind: Kind, tag: string) =>
  $markSchema(innerName(kind), () => ({
    attrs: { marker: { default: "*", validate: "string" } },
    // Pasted HTML holds the kind once; nothing reads as the inner mark but Markdown.
    parseDOM: [],
    toDOM: () => [tag, 0],
    priority: innerPriority,
    parseMarkdown: { match: () => false, runner: () => undefined },
    toMarkdown: {
      match: (mark) => mark.type.name === innerName(kind),
      // "inner" keeps it from being merged with, or taken for, an outer mark written beside it.
      runner: (state, mark) => {
        state.withMark(mark, kind, undefined, { marker: mark.attrs.marker as string, inner: true });
      },
    },
  }));

/** The kind's own reader, reading a mark of the kind inside one as the inner mark. */
const outerReader = (schema: typeof strongSchema, kind: Kind) =>
  schema.extendSchema((previous) => (ctx) => {
    const spec = previous(ctx);
    let depth = 0;
    return {
      ...spec,
      parseMarkdown: {
        ...spec.parseMarkdown,
        runner: (state, node, markType) => {
          const type = depth > 0 ? state.schema.marks[innerName(kind)]! : markType;
          state.openMark(type, { marker: (node as { marker?: string }).marker });
          depth += 1;
          try {
            state.next(node.children);
          } finally {
            depth -= 1;
          }
          state.closeMark(type);
        },
      },
    };
  });

/** Takes the inner mark off wherever a transaction took its outer mark off. */
const innerGoesWithOuter = $prose(
  () =>
    new Plugin({
      key: new PluginKey("tslNestedMarks"),
      appendTransaction: (transactions, _old, state) => {
        const pairs: [MarkType, MarkType][] = (["strong", "emphasis"] as const).flatMap((kind) => {
          const outer = state.schema.marks[kind];
          const inner = state.schema.marks[innerName(kind)];
          return outer && inner ? [[outer, inner] as [MarkType, MarkType]] : [];
        });
        const tr = state.tr;
        transactions.forEach((done, index) => {
          done.steps.forEach((step, at) => {
            if (!(step instanceof RemoveMarkStep)) return;
            const pair = pairs.find(([outer]) => step.mark.type === outer);
            if (!pair) return;
            // Where the step's range is now, after the steps and transactions that followed it.
            const later = done.mapping.slice(at + 1);
            for (const next of transactions.slice(index + 1)) later.appendMapping(next.mapping);
            tr.removeMark(later.map(step.from, 1), later.map(step.to, -1), pair[1]);
          });
        });
        const stored = state.storedMarks;
        const loose = stored?.filter((mark) => pairs.some(([outer, inner]) => mark.type === inner && !outer.isInSet(stored)));
        if (stored && loose && loose.length > 0) tr.setStoredMarks(stored.filter((mark) => !loose.includes(mark)));
        return tr.docChanged || tr.storedMarksSet ? tr : null;
      },
    }),
);

const isInner = (node: Content | undefined): node is Extract<Content, { type: "emphasis" | "strong" }> =>
  (node?.type === "strong" || node?.type === "emphasis") && (node as { inner?: boolean }).inner === true;

/** The node's own fields but its children, to tell two marks written alike. */
const written = (node: Content) => {
  const { children: _children, ...rest } = node as { children?: unknown };
  return JSON.stringify(rest);
};

/** The inner mark `node` is or holds alone, as written. */
function innerOf(node: Content): Content | undefined {
  if (isInner(node)) return node;
  const only = "children" in node && node.children.length === 1 ? (node.children[0] as Content) : undefined;
  return isInner(only) ? only : undefined;
}

/** Siblings that each are or hold alone the same inner mark, written as that mark once around them:
 * the writer opens marks of one piece of text in a fixed order, so an inner mark over emphasis and
 * then struck text comes out split in two, "***a***~~**b**~~", which no longer reads as inside. */
function innerRejoined(children: Content[]): Content[] {
  const result: Content[] = [];
  let run: Content[] = [];
  const close = () => {
    const inner = run.length > 1 ? innerOf(run[0]!)! : undefined;
    if (inner) {
      const held = run.flatMap((node) => (isInner(node) ? (node.children as Content[]) : [{ ...node, children: (innerOf(node) as { children: Content[] }).children } as Content]));
      result.push({ ...inner, children: held } as Content);
    } else result.push(...run);
    run = [];
  };
  for (const child of children) {
    const inner = innerOf(child);
    if (run.length > 0 && !(inner && written(inner) === written(innerOf(run[0]!)!))) close();
    if (inner) run.push(child);
    else result.push(child);
  }
  close();
  return result;
}

/** Writes the node's inner marks at every depth, in place: split ones rejoined, and an inner
 * emphasis first or last in its outer one given the other marker, which `edge` keeps beside
 * letters (emphasisMarker.ts). */
export function innerMarksWritten(node: Content): void {
  if (!("children" in node)) return;
  (node.children as Content[]).forEach(innerMarksWritten);
  if ((node.children as Content[]).some((child) => innerOf(child))) (node as { children: Content[] }).children = innerRejoined(node.children as Content[]);
  if (node.type !== "emphasis") return;
  const children = node.children as Content[];
  const outer = (node as { marker?: string }).marker ?? "*";
  for (const child of new Set([children[0], children.at(-1)])) {
    if (child?.type === "emphasis" && isInner(child)) Object.assign(child, { marker: outer === "_" ? "*" : "_", edge: true });
  }
}

/** The inner marks of strong text and emphasis, read, written and kept with their outer marks. */
export const nestedMarks: MilkdownPlugin[] = [
  innerSchema("strong", "strong"),
  innerSchema("emphasis", "em"),
  outerReader(strongSchema, "strong"),
  outerReader(emphasisSchema as unknown as typeof strongSchema, "emphasis"),
  innerGoesWithOuter,
].flat();
