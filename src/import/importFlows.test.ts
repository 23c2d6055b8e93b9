import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { toasts } from "../api/toasts";
import type { ImportResult } from "../api/commands/importExport";
import { answerConfirm, pendingConfirm } from "../popups/confirmStore";
import { installFakeBackend, type FakeBackend } from "../testing/fakeBackend";
import { note, noteId } from "../testing/notes";
import { workspaceHarness } from "../testing/workspaceHarness";
import { createImportFlows } from "./importFlows";
import { eventually } from "../testing/eventually";

let backend: FakeBackend;

// An import of the branch "Imported" (with "Child") and its report, beside a note of the vault's own.
beforeEach(() => {
  backend = installFakeBackend([
    note("Own", null, 0),
    note("Imported", null, 1),
    note("Child", "Imported", 0),
    note("Report", null, 2),
  ]);
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  answerConfirm(false);
  vi.restoreAllMocks();
});

const result: ImportResult = {
  createdIds: [noteId("Imported"), noteId("Child"), noteId("Report")],
  branchHeadIds: [noteId("Imported")],
  reportNoteId: noteId("Report"),
  primaryNoteId: noteId("Child"),
  notes: 2,
  images: 0,
  skipped: 0,
  warnings: 1,
};

async function imported() {
  const app = workspaceHarness();
  await app.flows.startUp();
  const flows = createImportFlows({ workspace: app.workspace, expand: app.expand });
  await flows.afterImport(result);
  return { app, flows };
}

describe("after an import", () => {
  it("opens the primary note and offers to remove the import, which deletes its branches and report only", async () => {
    const { app } = await imported();
    expect(app.workspace.openNote.value?.id).toBe(noteId("Child"));
    const notice = toasts.at(-1)!;
    expect([notice.context, notice.message, notice.action?.label]).toStrictEqual([
      "Imported 2 notes",
      "1 warning — see the report note.",
      "Remove this import",
    ]);
    await notice.action!.run();
    expect(app.workspace.openNote.value).toBeNull();
    expect(backend.names()).toStrictEqual(["Own"]);
    expect(app.workspace.notes.value.map((entry) => entry.title)).toStrictEqual(["Own"]);
  });

  it("stops removing at a failure, says so, and shows the list as it is", async () => {
    const { app } = await imported();
    backend.failNext.set("delete_note_subtree", "database is locked");
    await toasts.at(-1)!.action!.run();
    expect(toasts.at(-1)!.context).toBe("Could not delete that note");
    expect(app.workspace.notes.value).toHaveLength(4);
  });
});

describe("the Markdown export", () => {
  it("warns that the files are unencrypted first, and does nothing when that is declined", async () => {
    const app = workspaceHarness();
    await app.flows.startUp();
    const flows = createImportFlows({ workspace: app.workspace, expand: app.expand });
    const exporting = flows.exportNotes();
    await eventually(() => expect(pendingConfirm.value?.confirmLabel).toBe("Choose folder…"));
    answerConfirm(false);
    await exporting;
    expect(backend.calls.some((call) => call.name === "export_markdown")).toBe(false);
  });
});
