// Reference links as the note wrote them: "[words][label]", "[words][]" and "[words]" stay
// references to their definition "[label]: address "title"", which stays a block of its own where
// it stood, instead of the framework's reading, which makes every reference an inline link and
// drops the definitions (the label's words with them). A reference whose address or title was
// changed in the editor is written as an inline link; an image reference "![alt][label]" likewise.
import "./linkReferences.css";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { imageSchema, linkSchema, remarkInlineLinkPlugin } from "@milkdown/kit/preset/commonmark";
import type { MilkdownPlugin } from "@milkdown/kit/ctx";
import type { Editor } from "@milkdown/kit/core";
import { $nodeSchema, $remark } from "@milkdown/kit/utils";
import type { StringifyOptions } from "./leadingWhitespace";
import { resourceLinkKey, wrapsMark, wrapsMarkKey } from "./linkNesting";

export const LINK_DEFINITION_NODE = "link_definition";

type Join = NonNullable<StringifyOptions["join"]>[number];

/** Where a reference points, as its definition says, and how the note wrote it. */
interface Reference {
  identifier: string;
  label: string;
  referenceType: "full" | "collapsed" | "shortcut";
  href: string;
  title: string | null;
}

interface TreeNode {
  type: string;
  identifier?: string;
  label?: string | null;
  referenceType?: Reference["referenceType"];
  url?: string;
  title?: string | null;
  alt?: string | null;
  position?: { start: { line: number }; end: { line: number } };
  data?: Record<string, unknown>;
  children?: TreeNode[];
}

const targetKey = "tslReferenceTarget";
const resourceKey = "tslResource";
const joinedKey = "tslJoined";

/** A text may hold a definition: a line "[label]:" (indented at most three spaces). Read whole,
 * lest its references and the definition fall into pieces read apart. */
export const mayHoldDefinition = (markdown: string) => /^ {0,3}\[(?:[^\\\]\n]|\\.)+\]:/m.test(markdown);

/** Gives every reference its definition's address and title, marks each definition that stands
 * on the line after another one, and each link written "[words](address)", as the note wrote them. */
function resolveReferences(tree: TreeNode, source: string | undefined): void {
  const definitions = new Map<string, TreeNode>();
  const gather = (node: TreeNode) => {
    if (node.type === "definition" && node.identifier !== undefined && !definitions.has(node.identifier)) definitions.set(node.identifier, node);
    node.children?.forEach((child, index) => {
      const before = node.children![index - 1];
      if (child.type === "definition" && before?.type === "definition" && child.position && before.position) {
        child.data = { ...child.data, [joinedKey]: child.position.start.line === before.position.end.line + 1 };
      }
      gather(child);
    });
  };
  const resolve = (node: TreeNode) => {
    const start = (node.position?.start as { offset?: number } | undefined)?.offset;
    if (node.type === "link" && source !== undefined && start !== undefined && source.charAt(start) === "[") node.data = { ...node.data, [resourceKey]: true };
    if ((node.type === "linkReference" || node.type === "imageReference") && node.identifier !== undefined) {
      const definition = definitions.get(node.identifier);
      node.data = { ...node.data, [targetKey]: { url: definition?.url ?? "", title: definition?.title ?? null } };
    }
    node.children?.forEach(resolve);
  };
  gather(tree);
  resolve(tree);
}

const referenceRemark = $remark("tslLinkReferences", () => () => (tree: object, file: { value?: unknown }) =>
  resolveReferences(tree as TreeNode, typeof file.value === "string" ? file.value : undefined),
);

function referenceOf(node: TreeNode): Reference {
  const target = (node.data?.[targetKey] ?? { url: "", title: null }) as { url: string; title: string | null };
  return {
    identifier: node.identifier ?? "",
    label: node.label ?? node.identifier ?? "",
    referenceType: node.referenceType ?? "full",
    href: target.url,
    title: target.title,
  };
}

/** The reference still points where its definition does: nothing changed its address or title. */
const stillReferenced = (reference: Reference | null, href: unknown, title: unknown): reference is Reference =>
  reference !== null && reference.href === href && (reference.title ?? null) === (title ?? null);

const associationOf = ({ identifier, label, referenceType }: Reference) => ({ identifier, label, referenceType });

/** The link mark, reading and writing references too. */
const referenceLink = linkSchema.extendSchema((previous) => (ctx) => {
  const schema = previous(ctx);
  return {
    ...schema,
    attrs: { ...schema.attrs, reference: { default: null }, wrapsMark: { default: false }, resource: { default: false } },
    parseMarkdown: {
      match: (node) => node.type === "link" || node.type === "linkReference",
      runner: (state, node, type) => {
        const wraps = wrapsMark(node as { children?: { type: string }[] });
        if (node.type !== "linkReference") {
          const resource = (node as TreeNode).data?.[resourceKey] === true;
          state.openMark(type, { href: node.url as string, title: (node.title as string | null) ?? null, wrapsMark: wraps, resource });
          state.next(node.children);
          state.closeMark(type);
          return;
        }
        const reference = referenceOf(node as TreeNode);
        state.openMark(type, { href: reference.href, title: reference.title, reference, wrapsMark: wraps });
        state.next(node.children);
        state.closeMark(type);
      },
    },
    toMarkdown: {
      ...schema.toMarkdown,
      runner: (state, mark) => {
        const reference = mark.attrs.reference as Reference | null;
        // How the note wrote the link, for the paragraph's writer (linkNesting.ts).
        const wraps = { ...(mark.attrs.wrapsMark === true && { [wrapsMarkKey]: true }), ...(mark.attrs.resource === true && { [resourceLinkKey]: true }) };
        if (stillReferenced(reference, mark.attrs.href, mark.attrs.title)) state.withMark(mark, "linkReference", undefined, { ...associationOf(reference), ...wraps });
        else state.withMark(mark, "link", undefined, { title: mark.attrs.title as string | null, url: mark.attrs.href as string, ...wraps });
      },
    },
  };
});

/** The inline image, reading and writing image references too. */
const referenceImage = imageSchema.extendSchema((previous) => (ctx) => {
  const schema = previous(ctx);
  return {
    ...schema,
    attrs: { ...schema.attrs, reference: { default: null } },
    parseMarkdown: {
      match: (node) => node.type === "image" || node.type === "imageReference",
      runner: (state, node, type) => {
        if (node.type !== "imageReference") return schema.parseMarkdown.runner(state, node, type);
        const reference = referenceOf(node as TreeNode);
        state.addNode(type, { src: reference.href, alt: (node.alt as string | null) ?? "", title: reference.title ?? "", reference });
      },
    },
    toMarkdown: {
      ...schema.toMarkdown,
      runner: (state, node: ProseNode) => {
        const reference = node.attrs.reference as Reference | null;
        if (!stillReferenced(reference, node.attrs.src, node.attrs.title || null)) return schema.toMarkdown.runner(state, node);
        state.addNode("imageReference", undefined, undefined, { ...associationOf(reference), alt: node.attrs.alt });
      },
    },
  };
});

/** What a definition shows: its line as the note holds it. */
export function definitionLine(attrs: { label: string; url: string; title: string | null }): string {
  return `[${attrs.label}]: ${attrs.url}${attrs.title === null ? "" : ` "${attrs.title}"`}`;
}

/** A definition: a block of its own, shown as its line, written back where it stood. */
export const linkDefinitionSchema = $nodeSchema(LINK_DEFINITION_NODE, () => ({
  group: "block",
  atom: true,
  selectable: true,
  marks: "",
  attrs: {
    identifier: { default: "" },
    label: { default: "" },
    url: { default: "" },
    title: { default: null },
    joined: { default: false },
  },
  parseDOM: [
    {
      tag: "div[data-type='link-definition']",
      getAttrs: (dom) => {
        if (!(dom instanceof HTMLElement)) return false;
        const label = dom.dataset.label ?? "";
        return { identifier: label.toLowerCase(), label, url: dom.dataset.url ?? "", title: dom.dataset.title ?? null };
      },
    },
  ],
  toDOM: (node) => {
    const attrs = node.attrs as { label: string; url: string; title: string | null };
    const data = { "data-type": "link-definition", "data-label": attrs.label, "data-url": attrs.url, class: "tsl-link-definition" };
    return ["div", attrs.title === null ? data : { ...data, "data-title": attrs.title }, definitionLine(attrs)];
  },
  parseMarkdown: {
    match: (node) => node.type === "definition",
    runner: (state, node, type) => {
      const { identifier, label, url, title, data } = node as TreeNode;
      state.addNode(type, { identifier: identifier ?? "", label: label ?? identifier ?? "", url: url ?? "", title: title ?? null, joined: data?.[joinedKey] === true });
    },
  },
  toMarkdown: {
    match: (node) => node.type.name === LINK_DEFINITION_NODE,
    runner: (state, node) => {
      const { identifier, label, url, title, joined } = node.attrs as { identifier: string; label: string; url: string; title: string | null; joined: boolean };
      state.addNode("definition", undefined, undefined, { identifier, label, url, title, data: { [joinedKey]: joined } });
    },
  },
}));

/** A definition the note wrote on the line after another stays there. */
export const definitionAfterDefinition: Join = (left, right) =>
  left.type === "definition" && right.type === "definition" && (right.data as Record<string, unknown> | undefined)?.[joinedKey] === true ? 0 : undefined;

/** Puts references and definitions in place of the framework's inline reading; call before the
 * editor is created, after the quick reader. */
export function useLinkReferences(editor: Editor): void {
  void editor.remove(remarkInlineLinkPlugin);
  editor.use([referenceRemark, linkDefinitionSchema, referenceLink, referenceImage].flat() as MilkdownPlugin[]);
}
