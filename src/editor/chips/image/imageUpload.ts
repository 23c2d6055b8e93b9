// `IMAGE_UPLOAD`: image files pasted or dropped into the rich editor are taken before the
// framework sees them, prepared and stored as blobs of the note at the same time, and inserted
// as image blocks in one transaction, in file order, where the paste or drop happened.
import { Plugin, PluginKey } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { IMAGE_BLOCK_NODE } from "./imageBlockNode";
import { prepareImage } from "./prepareImage";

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
    const position = Math.min(at, view.state.doc.content.size);
    view.dispatch(view.state.tr.insert(position, sources.map((src) => type.create({ src }))).scrollIntoView());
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
  return new Plugin({
    key: new PluginKey("IMAGE_UPLOAD"),
    props: {
      handleDOMEvents: {
        paste: (view, event) => take(view, event, imageFiles(event.clipboardData?.files), view.state.selection.from),
        drop: (view, event) => {
          const under = view.posAtCoords({ left: event.clientX, top: event.clientY });
          return take(view, event, imageFiles(event.dataTransfer?.files), under?.pos ?? view.state.selection.from);
        },
      },
    },
  });
}
