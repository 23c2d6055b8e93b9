// The image block's reader `imageBlockRemark` (a paragraph holding one image and nothing else,
// described by a layout or by nothing, becomes a `standaloneImage`) and the node `image_block`, whose alt text carries the height
// ratio and the alignment and whose title is the caption. The layout grammar is the note syntax's.
import { $nodeSchema, $remark } from "@milkdown/kit/utils";
import { isImageLayout, readImageLayout, type ImageAlign } from "../../../syntax";

export const IMAGE_BLOCK_NODE = "image_block";
const STANDALONE = "standaloneImage";

interface TreeNode {
  type: string;
  url?: string;
  alt?: string | null;
  title?: string | null;
  children?: TreeNode[];
}

/** Every paragraph whose only child is an image with a layout for its description, anywhere in the
 * tree, becomes a standalone image; an image described in words stays an inline image, words kept. */
function liftImages(node: TreeNode): void {
  node.children = node.children?.map((child) => {
    const only = child.type === "paragraph" && child.children?.length === 1 ? child.children[0]! : null;
    if (only?.type === "image" && isImageLayout(only.alt ?? "")) return { type: STANDALONE, url: only.url ?? "", alt: only.alt ?? "", title: only.title ?? "" };
    liftImages(child);
    return child;
  });
}

// An image is written "![…": a note without one holds no image to lift, and is not walked.
export const imageBlockRemark = $remark("imageBlockRemark", () => () => (tree: object, file: { value?: unknown }) => {
  if (typeof file.value !== "string" || file.value.includes("![")) liftImages(tree as TreeNode);
});

const aligns: readonly string[] = ["left", "center", "right"];
const alignOf = (value: string | null | undefined): ImageAlign => (aligns.includes(value ?? "") ? (value as ImageAlign) : "center");

export const imageBlockSchema = $nodeSchema(IMAGE_BLOCK_NODE, () => ({
  group: "block",
  atom: true,
  isolating: true,
  selectable: true,
  draggable: true,
  marks: "",
  attrs: { src: { default: "" }, caption: { default: "" }, ratio: { default: 1 }, align: { default: "center" } },
  parseDOM: [
    {
      tag: 'img[data-type="image-block"]',
      getAttrs: (dom) => {
        if (!(dom instanceof HTMLElement)) return false;
        const ratio = Number(dom.getAttribute("ratio") ?? 1);
        return {
          src: dom.getAttribute("src") ?? "",
          caption: dom.getAttribute("caption") ?? "",
          ratio: Number.isFinite(ratio) && ratio > 0 ? ratio : 1,
          align: alignOf(dom.getAttribute("align")),
        };
      },
    },
  ],
  toDOM: (node) => [
    "img",
    {
      "data-type": "image-block",
      src: String(node.attrs.src),
      caption: String(node.attrs.caption),
      ratio: String(node.attrs.ratio),
      align: String(node.attrs.align),
    },
  ],
  parseMarkdown: {
    match: (node) => node.type === STANDALONE,
    runner: (state, node, type) => {
      const layout = readImageLayout(String(node.alt ?? ""));
      state.addNode(type, { src: String(node.url ?? ""), caption: String(node.title ?? ""), ratio: layout.ratio, align: layout.align });
    },
  },
  toMarkdown: {
    match: (node) => node.type.name === IMAGE_BLOCK_NODE,
    runner: (state, node) => {
      const ratio = Number(node.attrs.ratio);
      const alt = `${(Number.isFinite(ratio) && ratio > 0 ? ratio : 1).toFixed(2)},${alignOf(String(node.attrs.align))}`;
      state.openNode("paragraph");
      state.addNode("image", undefined, undefined, { url: String(node.attrs.src), title: String(node.attrs.caption) || null, alt });
      state.closeNode();
    },
  },
}));
