// A link over emphasis, strong or struck text comes back as the note wrote it. The writer opens
// the marks a piece of text starts with in a fixed order, the link inside the others, so
// "[**200+ functions** for all](url)" was written as two links, "**[200+ functions](url)**[ for
// all](url)", and "[**Docs**](url)" as "**[Docs](url)**". Once a paragraph is written, a link
// split so is written once around both halves, and a link that the note wrote around a mark
// covering all its words goes around that mark again. A link written "[https://x](https://x)"
// stays so, not "<https://x>".
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { markNesting } from "./markNesting";

interface Written {
  type: string;
  children?: Written[];
  [key: string]: unknown;
}

const links = new Set(["link", "linkReference"]);
const marks = new Set(["strong", "emphasis", "delete"]);

/** Set on a written link the note wrote "[words](address)": the writer would make one whose words
 * are its address an autolink "<address>", which the words-only check of the note would miss. */
export const resourceLinkKey = "tslResource";

/** Set on a written link whose words the note wrapped, all of them, in one mark. */
export const wrapsMarkKey = "tslWrapsMark";

const isLink = (node: Written | undefined): node is Written & { children: Written[] } => node !== undefined && links.has(node.type) && Array.isArray(node.children);
const isMark = (node: Written | undefined): node is Written & { children: Written[] } => node !== undefined && marks.has(node.type) && Array.isArray(node.children);

const target = ({ children: _children, [wrapsMarkKey]: _wraps, [resourceLinkKey]: _resource, ...rest }: Written) => JSON.stringify(rest);

/** The link with its words in two texts, which the writer never makes an autolink. */
function keptResource(link: Written): Written {
  const only = link.children?.length === 1 ? link.children[0]! : null;
  if (link[resourceLinkKey] !== true || only?.type !== "text" || typeof only.value !== "string" || only.value.length < 2) return link;
  const { value } = only;
  return { ...link, children: [{ ...only, value: value.slice(0, -1) }, { ...only, value: value.slice(-1) }] };
}
const sameTarget = (a: Written, b: Written) => isLink(a) && isLink(b) && target(a) === target(b);

/** Whether a link read from Markdown holds nothing but one mark around all its words. */
export const wrapsMark = (link: { children?: { type: string }[] }) => link.children?.length === 1 && marks.has(link.children[0]!.type);

/** The link a node is, or the link the mark ends (or starts) with. */
const linkAt = (node: Written | undefined, end: "first" | "last") =>
  isLink(node) ? node : isMark(node) ? [node.children.at(end === "first" ? 0 : -1)].find(isLink) : undefined;

const isBlank = (node: Written | undefined) => node?.type === "text" && typeof node.value === "string" && /^\s+$/.test(node.value);

/** The white space the writer puts between two parts of one link goes into the second part. Two
 * links side by side with a blank between them are two links: only a link that a mark ends or
 * starts with was split by the writer. */
function blanksInside(children: Written[]): Written[] {
  const result: Written[] = [];
  children.forEach((child, index) => {
    const left = linkAt(result.at(-1), "last");
    const next = children[index + 1];
    const right = linkAt(next, "first");
    const split = isMark(result.at(-1)) || isMark(next);
    if (isBlank(child) && left && right && split && sameTarget(left, right)) {
      right.children = [child, ...right.children];
    } else result.push(child);
  });
  return result;
}

function relinked(children: Written[]): Written[] {
  const result: Written[] = [];
  for (const written of blanksInside(children)) {
    const child = written.children ? { ...written, children: relinked(written.children) } : written;
    const before = result.at(-1);
    if (isLink(before) && isLink(child) && sameTarget(before, child)) {
      result[result.length - 1] = { ...before, children: [...before.children, ...child.children] };
    } else if (isMark(before) && isLink(child) && isLink(before.children.at(-1)) && sameTarget(before.children.at(-1)!, child)) {
      // "**a [b](u)**[ c](u)": the link goes around the mark's last part and what follows.
      const inner = before.children.at(-1)!;
      const rest = before.children.slice(0, -1);
      result.pop();
      if (rest.length > 0) result.push({ ...before, children: rest });
      result.push({ ...child, children: [{ ...before, children: inner.children! }, ...child.children] });
    } else if (isLink(before) && isMark(child) && isLink(child.children[0]) && sameTarget(before, child.children[0]!)) {
      // "[a](u)**[b](u) c**": the link takes in the mark's first part.
      const inner = child.children[0]!;
      result[result.length - 1] = { ...before, children: [...before.children, { ...child, children: inner.children! }] };
      if (child.children.length > 1) result.push({ ...child, children: child.children.slice(1) });
    } else if (isMark(child) && child.children.length === 1 && isLink(child.children[0]) && child.children[0]![wrapsMarkKey] === true) {
      const inner = child.children[0]!;
      result.push({ ...inner, children: [{ ...child, children: inner.children! }] });
    } else result.push(child);
  }
  return result.map(keptResource);
}

/** The paragraph's schema, writing as before but for its links over marks, nested as read. */
export const linkNesting = markNesting.extendSchema((previous) => (ctx) => {
  const schema = previous(ctx);
  return {
    ...schema,
    toMarkdown: {
      ...schema.toMarkdown,
      runner: (state, node: ProseNode) => {
        schema.toMarkdown.runner(state, node);
        const written = (state.top()?.children as Written[] | undefined)?.at(-1);
        if (written?.children) written.children = relinked(written.children);
      },
    },
  };
});
