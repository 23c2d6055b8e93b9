// `IMAGE_UPLOAD`: image files pasted or dropped into the rich editor are taken before the
// framework sees them, prepared and stored as blobs of the note at the same time, and inserted
// as image blocks in one transaction, in file order, where the paste or drop happened. WebKitGTK
// hands the paste of an image-only clipboard an empty clipboardData and then inserts the picture
// itself as an inline image of a temporary address; that paste reads the clipboard's image instead.
import { Plugin, PluginKey } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { IMAGE_BLOCK_NODE } from "./imageBlockNode";
import { prepareImage, readClipboardImage } from "./prepareImage";

const imageFiles = (files: FileList | null | undefined): File[] =>
  [...(files ?? [])].filter((file) => file.type.startsWith("image/"));

async function insertImages(view: EditorView, files: File[], at: number, noteId: string | null): Promise<void> {
  const settled = await Promise.allSettled(files.map((file) => prepareImage(file, noteId)));
  const sources: string[] = [];
  for (const result of settled) {
    if (result.status === "fulfilled") sources.push(result.value);
    else console.error("Failed to save pasted image:", result.reason);
  }
  if (sources.length === 0 || view.isDestroyed) return;
  try {
    const type = view.state.schema.nodes[IMAGE_BLOCK_NODE]!;
    const nodes = sources.map((src) => type.create({ src }));
    const $at = view.state.doc.resolve(Math.min(at, view.state.doc.content.size));
    // An empty paragraph gives its place up; elsewhere the blocks split the text they land in.
    const empty = $at.depth > 0 && $at.parent.isTextblock && $at.parent.content.size === 0;
    const tr = empty ? view.state.tr.replaceWith($at.before(), $at.after(), nodes) : view.state.tr.insert($at.pos, nodes);
    view.dispatch(tr.scrollIntoView());
  } catch (error) {
    console.error(error);
  }
}

/** The plug-in for the note whose id `noteId` gives at the time of the paste or drop. */
export function imageUploadPlugin(noteId: () => string | null): Plugin {
  const take = (view: EditorView, event: Event, files: File[], at: number) => {
    if (files.length === 0 || !view.state.schema.nodes[IMAGE_BLOCK_NODE]) return false;
    event.preventDefault();
    void insertImages(view, files, at, noteId());
    return true;
  };
  const pasteClipboardImage = (view: EditorView, event: ClipboardEvent) => {
    if (!event.clipboardData || event.clipboardData.types.length > 0 || !view.state.schema.nodes[IMAGE_BLOCK_NODE]) return false;
    event.preventDefault();
    const at = view.state.selection.from;
    readClipboardImage().then(
      (file) => file && insertImages(view, [file], at, noteId()),
      (error: unknown) => console.error("Failed to save pasted image:", error),
    );
    return true;
  };
  return new Plugin({
    key: new PluginKey("IMAGE_UPLOAD"),
    props: {
      handleDOMEvents: {
        paste: (view, event) =>
          take(view, event, imageFiles(event.clipboardData?.files), view.state.selection.from) || pasteClipboardImage(view, event),
        drop: (view, event) => {
          const under = view.posAtCoords({ left: event.clientX, top: event.clientY });
          return take(view, event, imageFiles(event.dataTransfer?.files), under?.pos ?? view.state.selection.from);
        },
      },
    },
  });
}
