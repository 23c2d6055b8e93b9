// What the root does around the import dialog and the Markdown export: after an import, the list
// again, the primary note opened and a notice that can remove the import; the export of every note
// to a folder after a warning that the files are unencrypted.
import { backendApi } from "../api/backendApi";
import type { ImportResult } from "../api/commands/importExport";
import { isCancelled } from "../api/errorMarkers";
import { reportError, showInfo } from "../api/toasts";
import { t } from "../i18n/messages";
import type { NoteWorkspace } from "../notes/noteWorkspace";
import { askConfirm } from "../popups/confirmStore";
import type { ExpandState } from "../settings/expandState";

export interface ImportFlowDeps {
  workspace: NoteWorkspace;
  expand: ExpandState;
  /** The deleted-notes list, when that panel is open, is read again. */
  reloadDeletedNotes?: () => unknown;
}

export function createImportFlows({ workspace, expand, reloadDeletedNotes }: ImportFlowDeps) {
  async function removeImport(result: ImportResult): Promise<void> {
    const open = workspace.openNote.value;
    if (open && result.createdIds.includes(open.id)) workspace.clearSelection();
    try {
      for (const id of [...result.branchHeadIds, result.reportNoteId]) {
        if (workspace.notes.value.some((note) => note.id === id)) await backendApi.deleteNoteSubtree(id);
      }
    } catch (error) {
      reportError(t("app.errors.deleteNoteFailed"), error);
    }
    await workspace.reloadNotes();
    reloadDeletedNotes?.();
  }

  async function afterImport(result: ImportResult): Promise<void> {
    workspace.tags.value = await backendApi.getTags();
    await workspace.reloadNotes();
    if (result.primaryNoteId !== null) {
      await workspace.selectNote(result.primaryNoteId);
      if (!expand.isExpanded(result.primaryNoteId)) expand.forceExpand(result.primaryNoteId);
    }
    showInfo(
      t("app.importDone", { n: result.notes }, result.notes),
      t("app.importDoneDetail", { n: result.warnings }, result.warnings),
      { label: t("app.removeImport"), run: () => removeImport(result) },
    );
  }

  async function exportNotes(): Promise<void> {
    const confirmLabel = t("app.exportConfirmAction");
    if (!(await askConfirm(t("app.exportConfirm"), { confirmLabel, destructive: false }))) return;
    try {
      await workspace.saveOpenNote();
      const summary = await backendApi.exportMarkdown();
      showInfo(
        t("app.exportDone", { n: summary.notes }, summary.notes),
        t("app.exportDoneDetail", { root: summary.root, n: summary.attachments }, summary.attachments),
      );
    } catch (error) {
      if (isCancelled(error)) return;
      console.error("[tessaline] Markdown export failed:", error);
      // The toast's second line is the failure's own text, so its first says only what failed.
      reportError(t("app.errors.exportFailed", { message: "" }).trimEnd(), error);
    }
  }

  return { afterImport, removeImport, exportNotes };
}
