// The one construction every chip of the note syntax is made with: from a description of its
// marker it gives the Markdown reader (marker text → chip node), the node with its
// `span[data-type=…]` HTML form, the plain-DOM node view, and the writer that puts the marker
// back verbatim. Pickers and forms come from pickerPlugin.ts.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { Decoration, EditorView, NodeView } from "@milkdown/kit/prose/view";
import { $nodeSchema, $remark, $view } from "@milkdown/kit/utils";
import { writeMarker } from "../../syntax";
import { CHIP_MARKER } from "../rich/chipMarkerNode";
import { markerReadingsKey, markerTokenizer, markerTreeBuilder, markersInText, type MarkerReading } from "./markerSyntax";

/** A chip's attributes: texts, or numbers where the marker holds a value (a number, minutes). */
export type ChipFields = Record<string, string | number>;

/** One chip kind: its marker, its names in the editor and its payload grammar. */
export interface ChipKind<A extends ChipFields> extends MarkerReading<A> {
  /** The editor node, "tag_chip". */
  node: string;
  /** The HTML form's `data-type`, "tag-chip". */
  dataType: string;
  /** The reader's plug-in id, "tagChipRemark". */
  remarkId: string;
  /** The node's attributes with their defaults. */
  defaults: A;
  /** The payload the writer puts between the brackets. */
  write(fields: A): string;
  /** Whether the chip can be dragged; true unless the kind says otherwise. */
  draggable?: boolean;
  /** The HTML form's attributes (besides `data-type`) and its text. */
  toHtml(fields: A): { attrs: Record<string, string>; text: string };
  /** The fields read back from the HTML form; null when no marker could hold them (the text stays). */
  fromHtml(el: HTMLElement): A | null;
  /** False for chips that hold an input: they are neither dragged nor selected as nodes. */
  movable?: boolean;
}

/** The marker as stored: sigil, name, "[", payload, "]". */
export function markerText<A extends ChipFields>(kind: ChipKind<A>, fields: A): string {
  return writeMarker(kind.marker, kind.write(fields));
}

/** The node's fields as the kind's record. */
export function chipFields<A extends ChipFields>(kind: ChipKind<A>, node: ProseNode): A {
  const fields = { ...kind.defaults };
  for (const key of Object.keys(fields) as (keyof A)[]) {
    const attr: unknown = node.attrs[key as string];
    fields[key] = (typeof fields[key] === "number" ? Number(attr ?? 0) : String(attr ?? "")) as A[keyof A];
  }
  return fields;
}

/** What a chip view needs besides the node. */
export interface ChipViewContext {
  view: EditorView;
  getPos: () => number | undefined;
}

/** A chip's DOM: built once per node view, refreshed with every new node of the kind. */
export interface ChipDom {
  dom: HTMLElement;
  /** The node decorations a plug-in put on the chip come along (a verdict, a gap). */
  update(node: ProseNode, decorations: readonly Decoration[]): void;
  /** Events the editor must not handle (those aimed at an input inside the chip). */
  stopEvent?(event: Event): boolean;
  destroy?(): void;
}

/** Builds the reader, the node, its view and its writer for one kind. */
export function chipConstruction<A extends ChipFields>(
  kind: ChipKind<A>,
  render: (node: ProseNode, context: ChipViewContext, decorations: readonly Decoration[]) => ChipDom,
) {
  const remark = $remark(kind.remarkId, () =>
    function chipReader(this: { data(): unknown }) {
      const data = this.data() as Record<string, unknown[] | undefined>;
      (data.micromarkExtensions ??= []).push(markerTokenizer(kind));
      (data.fromMarkdownExtensions ??= []).push(markerTreeBuilder(kind));
      // The quick reader of plain paragraphs reads the markers the tokeniser reads.
      (data[markerReadingsKey] ??= []).push(kind);
      const inText = markersInText(kind);
      return (tree: object, file: { value?: unknown }) => inText(tree as Parameters<typeof inText>[0], typeof file.value === "string" ? file.value : undefined);
    },
  );

  // Number attributes are checked as numbers, so no view or writer ever sees a text there.
  const attrs = Object.fromEntries(
    Object.entries(kind.defaults).map(([key, value]) => [key, typeof value === "number" ? { default: value, validate: "number" } : { default: value }]),
  );
  const schema = $nodeSchema(kind.node, () => ({
    inline: true,
    group: "inline",
    atom: true,
    draggable: kind.draggable ?? kind.movable ?? true,
    selectable: kind.movable ?? true,
    attrs,
    parseDOM: [
      {
        tag: `span[data-type="${kind.dataType}"]`,
        getAttrs: (dom) => (dom instanceof HTMLElement ? (kind.fromHtml(dom) ?? false) : false),
      },
    ],
    toDOM: (node) => {
      const html = kind.toHtml(chipFields(kind, node));
      return ["span", { "data-type": kind.dataType, ...html.attrs }, html.text];
    },
    parseMarkdown: {
      match: (node) => node.type === kind.mdastType,
      runner: (state, node, type) => {
        const fields = { ...kind.defaults };
        for (const key of Object.keys(fields)) {
          if (typeof node[key] === typeof fields[key]) (fields as ChipFields)[key] = node[key] as string | number;
        }
        state.addNode(type, fields);
      },
    },
    toMarkdown: {
      match: (node) => node.type.name === kind.node,
      // Raw text: the serializer writes it as it stands, nothing escaped.
      runner: (state, node) => {
        state.addNode(CHIP_MARKER, undefined, markerText(kind, chipFields(kind, node)));
      },
    },
  }));

  const view = $view(schema.node, () => (node, editorView, getPos, decorations): NodeView => {
    const chip = render(node, { view: editorView, getPos }, decorations);
    return {
      dom: chip.dom,
      update: (next, nextDecorations) => {
        if (next.type.name !== kind.node) return false;
        chip.update(next, nextDecorations);
        return true;
      },
      stopEvent: (event) => chip.stopEvent?.(event) ?? false,
      ignoreMutation: () => true,
      destroy: () => chip.destroy?.(),
    };
  });

  return {
    remark,
    schema,
    view,
    plugins: [...remark, ...schema, view],
    /** The reader, the node and its view as a group mounts them. */
    parts: { remark: [...remark], nodes: [...schema], views: [view] },
  };
}
