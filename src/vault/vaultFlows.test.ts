import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { flushPromises } from "@vue/test-utils";
import { toasts } from "../api/toasts";
import { answerConfirm, pendingConfirm } from "../popups/confirmStore";
import { defaultVaultPath, installFakeBackend, type FakeBackend } from "../testing/fakeBackend";
import { note } from "../testing/notes";
import { workspaceHarness } from "../testing/workspaceHarness";

const work = "/home/u/work.vault";
let backend: FakeBackend;
let alerts: string[];

beforeEach(() => {
  localStorage.clear();
  backend = installFakeBackend([note("Inbox", null, 0, { content: "first" })]);
  alerts = [];
  window.alert = (text) => void alerts.push(String(text));
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  answerConfirm(false);
  vi.restoreAllMocks();
});

const sealedWork = () => backend.vaults.set(work, { passphrase: "right", notes: [note("Plans", null, 0)] });
const commandNames = () => backend.calls.map((call) => call.name).filter((name) => !name.startsWith("plugin:"));

describe("start-up", () => {
  it("asks for a locked vault's passphrase until the right one comes; cancel leaves it locked with no notes", async () => {
    sealedWork();
    Object.assign(backend.state, { current: work, locked: true, vaultOpen: false });
    const app = workspaceHarness();
    await app.flows.startUp();
    expect(app.passphrase.state).toMatchObject({ open: true, mode: "unlock", dbLabel: "work" });
    expect(app.vault.locked).toBe(true);
    await app.passphrase.submit("wrong");
    expect(app.passphrase.state).toMatchObject({ open: true, error: "Incorrect passphrase", busy: false });
    app.passphrase.cancel();
    expect([app.passphrase.state.open, app.vault.locked, app.workspace.notes.value]).toStrictEqual([false, true, []]);
    app.flows.unlockDatabase();
    expect(app.passphrase.state).toMatchObject({ open: true, error: null });
    await app.passphrase.submit("right");
    expect([app.passphrase.state.open, app.vault.locked, app.vault.encrypted]).toStrictEqual([false, false, true]);
    expect(app.workspace.notes.value.map((n) => n.title)).toStrictEqual(["Plans"]);
    expect(app.settings.recentVaults.map((entry) => [entry.path, entry.label])).toStrictEqual([[work, "work"]]);
  });

  it("forces the new-vault dialog when no vault opened, with the backend's reason when it gave one", async () => {
    for (const openError of [null, "file is not a database"]) {
      Object.assign(backend.state, { vaultOpen: false, openError });
      const app = workspaceHarness();
      await app.flows.startUp();
      expect(app.newVault.state).toMatchObject({ open: true, forced: true, reason: openError });
    }
  });

  it("loads tags, templates and notes, in this order, for an open vault", async () => {
    const app = workspaceHarness();
    await app.flows.startUp();
    expect(commandNames().filter((name) => name.startsWith("get_"))).toStrictEqual([
      "get_current_database_path",
      "get_default_database_path",
      "get_tags",
      "get_templates",
      "get_all_notes",
    ]);
    expect(app.settings.recentVaults.map((entry) => entry.label)).toStrictEqual(["Default"]);
  });
});

describe("vault changes", () => {
  async function withEditedNote() {
    const app = workspaceHarness();
    await app.flows.startUp();
    await app.workspace.selectNote(app.workspace.notes.value[0]!.id);
    app.workspace.openNote.value!.content = "first, edited";
    return app;
  }

  it("save the open note before another vault is opened, and clear everything when that one is locked", async () => {
    sealedWork();
    const app = await withEditedNote();
    backend.dialogAnswers.push(work);
    await app.flows.openDatabase();
    const names = commandNames();
    expect(names.indexOf("update_note")).toBeLessThan(names.indexOf("switch_database"));
    expect(backend.vaults.get(defaultVaultPath)!.notes[0]!.content).toBe("first, edited");
    expect([app.vault.locked, app.vault.currentPath, app.workspace.notes.value, app.workspace.openNote.value]).toStrictEqual([
      true,
      work,
      [],
      null,
    ]);
    expect(app.workspace.selectedId.value).toBeNull();
    expect(app.passphrase.state).toMatchObject({ open: true, dbLabel: "work" });
    app.passphrase.cancel();
    expect([app.vault.locked, app.workspace.notes.value]).toStrictEqual([true, []]);
  });

  it("save the open note first in every other flow too", async () => {
    const flows: [string, (app: Awaited<ReturnType<typeof withEditedNote>>) => Promise<unknown>, string][] = [
      ["save as", (app) => (backend.dialogAnswers.push("/home/u/copy.vault"), app.flows.saveDatabaseAs()), "save_database_as"],
      ["create", (app) => (backend.dialogAnswers.push("/home/u/new.vault"), app.flows.createVault("New")), "create_new_vault"],
      [
        "recent",
        (app) => (backend.vaults.set(work, { passphrase: null, notes: [] }), app.flows.switchToRecent(work)),
        "try_switch_database",
      ],
      [
        "decrypt",
        async (app) => {
          backend.dialogAnswers.push("/home/u/plain.vault");
          const done = app.flows.decryptDatabase();
          await flushPromises();
          answerConfirm(true);
          return done;
        },
        "reencrypt_database",
      ],
      [
        "encrypt",
        async (app) => {
          backend.dialogAnswers.push("/home/u/sealed.vault");
          await app.flows.encryptDatabase();
          return app.passphrase.submit("new one");
        },
        "reencrypt_database",
      ],
    ];
    for (const [what, run, command] of flows) {
      backend = installFakeBackend([note("Inbox", null, 0, { content: "first" })]);
      const app = await withEditedNote();
      await run(app);
      const names = commandNames();
      expect(names.indexOf("update_note"), what).toBeGreaterThan(0);
      expect(names.indexOf("update_note"), what).toBeLessThan(names.indexOf(command));
      expect(alerts, what).toStrictEqual([]);
    }
  });

  it("drop a recent vault whose file is gone, with a notice, and open nothing", async () => {
    const app = workspaceHarness();
    await app.flows.startUp();
    app.settings.recentVaults = [{ path: "/gone.vault", label: "gone", lastOpenedAt: 1 }, ...app.settings.recentVaults];
    await app.flows.switchToRecent("/gone.vault");
    expect(app.settings.recentVaults.map((entry) => entry.path)).toStrictEqual([defaultVaultPath]);
    expect(toasts.at(-1)).toMatchObject({ context: "Recent", kind: "info" });
    expect(commandNames()).not.toContain("try_switch_database");
  });

  it("ask for a sealed recent vault's passphrase and keep the current vault open meanwhile", async () => {
    sealedWork();
    const app = workspaceHarness();
    await app.flows.startUp();
    await app.flows.switchToRecent(work);
    expect([app.vault.locked, app.vault.currentPath, app.workspace.notes.value.length]).toStrictEqual([false, defaultVaultPath, 1]);
    await app.passphrase.submit("right");
    expect(app.vault.currentPath).toBe(work);
  });

  it("keep the new-vault dialog open with the conflict message when the name is taken", async () => {
    const app = workspaceHarness();
    await app.flows.startUp();
    app.newVault.show(false);
    backend.dialogAnswers.push(defaultVaultPath);
    await app.flows.createVault("tessaline");
    expect(app.newVault.state).toMatchObject({
      open: true,
      busy: false,
      error: "A vault with that name already exists — try a different name.",
    });
    backend.dialogAnswers.push(null);
    await app.flows.createVault("tessaline");
    expect(app.newVault.state).toMatchObject({ open: true, busy: false, error: null });
    backend.dialogAnswers.push("/home/u/Team.vault");
    await app.flows.createVault("Team notes");
    expect([app.newVault.state.open, app.vault.currentPath, app.settings.recentVaults[0]!.label]).toStrictEqual([
      false,
      "/home/u/Team.vault",
      "Team notes",
    ]);
  });

  it("offer to delete the unencrypted original after encrypting to a new file; keeping it says where it is", async () => {
    vi.useFakeTimers();
    try {
      const app = workspaceHarness();
      await app.flows.startUp();
      backend.dialogAnswers.push("/home/u/sealed.vault");
      await app.flows.encryptDatabase();
      expect(app.passphrase.state).toMatchObject({ open: true, mode: "set", dbLabel: "sealed" });
      await app.passphrase.submit("s3cret");
      expect([app.vault.encrypted, app.vault.currentPath]).toStrictEqual([true, "/home/u/sealed.vault"]);
      await vi.advanceTimersByTimeAsync(0);
      expect(pendingConfirm.value).toMatchObject({ confirmLabel: "Delete original", cancelLabel: "Keep it" });
      expect(pendingConfirm.value!.message).toContain(`UNENCRYPTED file is still on disk:\n\n${defaultVaultPath}\n\n`);
      answerConfirm(false);
      await vi.advanceTimersByTimeAsync(0);
      expect(toasts.at(-1)).toMatchObject({ context: "Original file" });
      expect(toasts.at(-1)!.message).toContain(`The original is still at ${defaultVaultPath}`);
    } finally {
      vi.useRealTimers();
    }
  });

  it("show a failure outside the dialogs as an alert with the catalog's text", async () => {
    const app = workspaceHarness();
    await app.flows.startUp();
    backend.dialogAnswers.push("/home/u/copy.vault");
    backend.failNext.set("save_database_as", "disk full");
    await app.flows.saveDatabaseAs();
    expect(alerts).toStrictEqual(["Could not save database: disk full"]);
    await app.flows.openDatabase();
    expect(alerts).toHaveLength(1);
  });
});
