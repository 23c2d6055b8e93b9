// What both the rich and the headless editor put on top of the CommonMark preset, before the
// note syntax: a quicker Markdown reader and writer, and heading ids and ordered-list labels kept by
// plug-ins that look only at what a change touched, in place of the preset's own, which walk
// the whole document; and reference links kept as written (linkReferences.ts).
import type { Editor } from "@milkdown/kit/core";
import { syncHeadingIdPlugin, syncListOrderPlugin } from "@milkdown/kit/preset/commonmark";
import { useEncodedLineFeeds } from "./encodedLineFeeds";
import { fenceInfo } from "./fenceInfo";
import { frontMatterSchema } from "./frontMatter";
import { headingIdPlugin, headingIdsAtParse } from "./headingIds";
import { useLinkReferences } from "./linkReferences";
import { listOrderPlugin } from "./listOrder";
import { quickParser } from "./quickParser";
import { quickSerializer } from "./quickSerializer";

/** Swaps the preset's whole-document plug-ins for ours; call before the editor is created. */
export function useRichBase(editor: Editor): void {
  void editor.remove([syncHeadingIdPlugin, syncListOrderPlugin].flat());
  // Before the quick reader: the line breaks are read by the tokeniser's transforms.
  useEncodedLineFeeds(editor);
  editor.config(headingIdsAtParse).use([quickParser, quickSerializer, headingIdPlugin, listOrderPlugin, fenceInfo, frontMatterSchema].flat());
  useLinkReferences(editor);
}
