// The maintenance panel's state at the root: the three findings checked when it opens (orphaned
// image blobs, escaped markers, markers under their older names), the one busy flag and error
// line that their repairs share, and the repairs themselves. The history clean-up has its own.
import { ref, shallowRef } from "vue";
import { backendApi } from "../api/backendApi";
import type { OrphanedBlobsPreview } from "../api/commands/blobs";
import { errorText } from "../api/errorMarkers";
import type { HistoryCleanupFlows } from "../history/historyCleanupFlows";
import type { NoteWorkspace } from "../notes/noteWorkspace";
import { convertLegacySigils, countEscapedMarkers, countLegacySigils, unescapeMarkers, type MarkerScan } from "../syntax";

export function createMaintenanceFlows(workspace: NoteWorkspace, cleanup: HistoryCleanupFlows) {
  // Each is null while it is being checked.
  const orphanedBlobs = shallowRef<OrphanedBlobsPreview | null>(null);
  const escapedTokens = shallowRef<MarkerScan | null>(null);
  const legacySigils = shallowRef<MarkerScan | null>(null);
  const busy = ref(false);
  const error = ref("");

  const fail = (failure: unknown) => void (error.value = errorText(failure));
  const checkBlobs = async () => void (orphanedBlobs.value = await backendApi.previewOrphanedBlobs());
  const checkEscaped = async () => void (escapedTokens.value = countEscapedMarkers(await backendApi.getAllNotes()));
  const checkLegacy = async () => void (legacySigils.value = countLegacySigils(await backendApi.getAllNotes()));

  /** The panel opens: the last visit's findings go and every check starts again, each on its own. */
  function open(): Promise<unknown> {
    orphanedBlobs.value = null;
    escapedTokens.value = null;
    legacySigils.value = null;
    error.value = "";
    cleanup.reset();
    return Promise.all([checkBlobs(), checkEscaped(), checkLegacy(), cleanup.loadCounts()].map((load) => load.catch(fail)));
  }

  async function repair(action: () => Promise<void>): Promise<void> {
    if (busy.value) return;
    busy.value = true;
    error.value = "";
    try {
      await action();
    } catch (failure) {
      fail(failure);
    } finally {
      busy.value = false;
    }
  }

  /**
   * The open note is saved first and the blobs are checked again: an image whose only reference
   * was in unsaved words is referenced now and is not deleted.
   */
  const cleanOrphanedBlobs = (blobIds: string[]) =>
    blobIds.length === 0
      ? Promise.resolve()
      : repair(async () => {
          await workspace.saveOpenNote();
          const stillOrphaned = new Set((await backendApi.previewOrphanedBlobs()).blob_ids);
          const doomed = blobIds.filter((id) => stillOrphaned.has(id));
          if (doomed.length > 0) await backendApi.deleteContentBlobs(doomed);
          await checkBlobs();
        });

  /**
   * Rewrites the listed notes through the ordinary save, so each syncs; each note's text before
   * the rewrite is kept as a snapshot first, whether or not the session's automatic checkpoint of
   * it is still due. The open note's unsaved words go first, and its editor is rebuilt on the new
   * text. A failure stops the run; notes already rewritten stay so.
   */
  async function rewriteNotes(noteIds: string[], rewrite: (content: string) => string): Promise<void> {
    await workspace.saveOpenNote();
    const stored = new Map((await backendApi.getAllNotes()).map((note) => [note.id, note]));
    for (const id of noteIds) {
      const note = stored.get(id);
      if (!note) continue;
      const content = rewrite(note.content);
      if (content === note.content) continue;
      await backendApi.createNoteSnapshot(id);
      await backendApi.updateNote(id, note.title, content);
    }
    await workspace.reloadNotes();
    const openId = workspace.openNote.value?.id;
    if (openId && noteIds.includes(openId)) {
      const reread = await backendApi.getNote(openId);
      if (reread && workspace.openNote.value?.id === openId) {
        workspace.openNote.value = reread;
        workspace.restoreVersion.value += 1;
      }
    }
  }

  const repairEscapedTokens = (noteIds: string[]) =>
    noteIds.length === 0
      ? Promise.resolve()
      : repair(async () => {
          await rewriteNotes(noteIds, unescapeMarkers);
          await checkEscaped();
        });

  // A converted marker may have been stored escaped as well: both scans run again.
  const repairLegacySigils = (noteIds: string[]) =>
    noteIds.length === 0
      ? Promise.resolve()
      : repair(async () => {
          await rewriteNotes(noteIds, (content) => convertLegacySigils(content).text);
          await checkLegacy();
          await checkEscaped();
        });

  return { orphanedBlobs, escapedTokens, legacySigils, busy, error, open, cleanOrphanedBlobs, repairEscapedTokens, repairLegacySigils };
}

export type MaintenanceFlows = ReturnType<typeof createMaintenanceFlows>;
