// The image group as the editors mount it, in its registration order: the reader
// `imageBlockRemark`, the node `image_block`, its view, and `IMAGE_UPLOAD` for pasted and dropped
// image files of the open note.
import "./imageBlock.css";
import { $prose, $view } from "@milkdown/kit/utils";
import { defineGroup } from "../noteSyntaxGroup";
import { imageBlockRemark, imageBlockSchema } from "./imageBlockNode";
import { imageBlockView } from "./imageBlockView";
import { imageUploadPlugin } from "./imageUpload";

export const imageGroup = defineGroup("images", (host) => ({
  remark: [...imageBlockRemark],
  nodes: [...imageBlockSchema],
  views: [$view(imageBlockSchema.node, () => imageBlockView)],
  plugins: [$prose(() => imageUploadPlugin(() => host.noteId()))],
}));
