import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { enableAutoUnmount, flushPromises, mount } from "@vue/test-utils";
import type { ImportIssue, ImportPreview } from "../api/commands/importExport";
import type { CommandArgs } from "../api/bridge";
import { closeTopOnEscape } from "../popups/popupStack";
import { commandsKey } from "../shell/commands";
import { recordingCommands } from "../testing/commands";
import { installFakeBridge } from "../testing/fakeBridge";
import { note, noteId } from "../testing/notes";
import ImportDialog from "./ImportDialog.vue";

const preview = (warnings: ImportIssue[] = []): ImportPreview => ({
  sourceName: "Vault",
  sourceDisplay: "/home/u/Vault",
  profile: "obsidian",
  roots: [
    { key: 1, title: "Projects", source: "Projects", hasContent: false, imageCount: 0, children: [{ key: 2, title: "Alpha", source: "Projects/Alpha.md", hasContent: true, imageCount: 1, children: [] }] },
  ],
  counts: { notes: 2, images: 1, imageBytes: 2048, tags: 3, newTags: 1, warnings: warnings.length },
  warnings,
  hint: null,
});

let answers: Record<string, (args: CommandArgs | undefined) => unknown>;

async function dialogWith(scanned: ImportPreview) {
  answers.import_pick_source = () => scanned;
  const calls = installFakeBridge((name, args) => answers[name]?.(args) ?? null);
  const commands = recordingCommands({ built: ["finish-import"] });
  const wrapper = mount(ImportDialog, { attachTo: document.body, global: { provide: { [commandsKey as symbol]: commands.table } } });
  await wrapper.get(".import-choose").trigger("click");
  await flushPromises();
  const named = (name: string) => calls.filter((call) => call.name === name);
  return { wrapper, calls, named, commands };
}

beforeEach(() => {
  answers = {};
  document.body.innerHTML = '<div id="tsl-popups"></div>';
});
afterEach(() => vi.useRealTimers());
enableAutoUnmount(afterEach);

describe("ImportDialog", () => {
  it("keeps the import unconfirmable while nothing has a destination, then sends the plan and hands the result on", async () => {
    const result = { createdIds: ["n1"], branchHeadIds: ["n1"], reportNoteId: "r", primaryNoteId: "n1", notes: 2, images: 1, skipped: 0, warnings: 0 };
    answers.import_commit = () => result;
    const { wrapper, named, commands } = await dialogWith(preview());
    expect(wrapper.get(".import-confirm").attributes("disabled")).toBeDefined();
    expect(wrapper.get(".import-footer__hint").text()).toBe("1 branch has no destination");
    expect(wrapper.get(".import-counts").text()).toBe("2 of 2 notes ticked · 1 images (2 KiB) · 3 tags (1 new)");
    await wrapper.get(".import-create-root").trigger("click");
    await wrapper.get(".import-root-title").setValue("");
    await wrapper.get(".import-confirm").trigger("click");
    await flushPromises();
    const plan = named("import_commit")[0]!.args!.plan as Record<string, unknown>;
    expect([plan.createImportRoot, plan.defaultTarget, plan.excluded]).toStrictEqual(["Vault", null, []]);
    expect(commands.ran).toStrictEqual([["finish-import", [result]]]);
  });

  it("keeps the preview and the choices when the commit fails, with its text", async () => {
    answers.import_commit = () => {
      throw new Error("the vault is locked");
    };
    const { wrapper } = await dialogWith(preview());
    await wrapper.get(".import-default-root").trigger("click");
    await wrapper.get(".import-confirm").trigger("click");
    await flushPromises();
    expect(wrapper.get(".import-error").text()).toBe("the vault is locked");
    expect(wrapper.get(".import-default").text()).toBe("Root level");
    expect(wrapper.get(".import-confirm").attributes("disabled")).toBeUndefined();
  });

  it("sends one preview for two option changes within 150 ms", async () => {
    vi.useFakeTimers();
    answers.import_preview = () => preview();
    const { wrapper, named } = await dialogWith(preview());
    const boxes = wrapper.findAll(".import-option input");
    await boxes[0]!.setValue(true);
    await vi.advanceTimersByTimeAsync(100);
    await boxes[1]!.setValue(false);
    await vi.advanceTimersByTimeAsync(149);
    expect(named("import_preview")).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(named("import_preview").map((call) => call.args)).toStrictEqual([
      { options: { stripNumericPrefixes: true, dropComments: true, frontmatterTitle: false } },
    ]);
  });

  it("lists 50 of a group of 120 warnings and the rest as a count, and an import too large stays unconfirmable", async () => {
    const links = Array.from({ length: 120 }, (_, i): ImportIssue => ({ kind: "unresolved_link", source: `n${i}.md`, detail: "[[x]]" }));
    const { wrapper } = await dialogWith(preview([...links, { kind: "total_too_large", source: "", detail: null }]));
    await wrapper.get(".import-default-root").trigger("click");
    await wrapper.findAll(".import-warning-toggle")[0]!.trigger("click");
    const items = wrapper.findAll(".import-warning-items li");
    expect(items).toHaveLength(51);
    expect([items[0]!.text(), items[50]!.text()]).toStrictEqual(["n0.md — [[x]]", "…and 70 more"]);
    expect(wrapper.get(".import-footer__hint").text()).toBe("This import carries more images than one import may hold.");
    expect(wrapper.get(".import-confirm").attributes("disabled")).toBeDefined();
  });

  it("closes the target menu alone on Escape, then the dialog, cancelling the loaded preview", async () => {
    const { wrapper, named } = await dialogWith(preview());
    await wrapper.get(".import-row__target").trigger("click");
    expect(document.querySelector(".import-target-menu")).not.toBeNull();
    document.querySelector<HTMLElement>(".import-menu-root")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    await flushPromises();
    expect(wrapper.get(".import-row__dest").classes()).toContain("import-row__dest--explicit");
    await wrapper.get(".import-row__target").trigger("click");
    // The window's Escape: the document's listeners first, then the pop-up stack's key.
    const escape = async () => {
      const event = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
      document.dispatchEvent(event);
      closeTopOnEscape(event);
      await flushPromises();
    };
    await escape();
    expect([wrapper.emitted("close"), document.querySelector(".import-target-menu")]).toStrictEqual([undefined, null]);
    await escape();
    expect(named("import_cancel")).toHaveLength(1);
    expect(wrapper.emitted("close")).toHaveLength(1);
  });

  it("places a branch and the default under notes picked by history id; a pick the list no longer holds changes nothing", async () => {
    const vault = [note("Inbox", null, 0, { content: "# Plans\n## Later" }), note("Sub", "Inbox", 0)];
    let reads = 0;
    // The dialog's read at the last pick answers a list without "Sub".
    answers.get_all_notes = () => (++reads === 6 ? vault.slice(0, 1) : vault);
    const { wrapper } = await dialogWith(preview());
    const press = async (css: string) => {
      document.querySelector<HTMLElement>(css)!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
      await flushPromises();
    };

    await wrapper.get(".import-row__target").trigger("click");
    await press(".import-menu-note");
    expect(document.querySelector(".import-target-menu")).toBeNull();
    expect([...document.querySelectorAll(".rel-picker__title")].map((e) => e.textContent)).toStrictEqual(["Inbox", "Sub"]);
    await press(`.rel-picker__row[data-note-id="${noteId("Sub")}"]`);
    expect(wrapper.get(".import-row__dest").text()).toBe("Inbox › Sub");
    expect(document.querySelector(".rel-picker")).toBeNull();

    // A note with headings offers its sections first; the whole note or a section both name it.
    await wrapper.get(".import-default-note").trigger("click");
    await flushPromises();
    await press(`.rel-picker__row[data-note-id="${noteId("Inbox")}"]`);
    expect([...document.querySelectorAll(".rel-picker .rel-picker__row")].map((e) => e.textContent!.trim())).toStrictEqual(["Whole note", "Plans", "Later"]);
    await press(".rel-picker__section:nth-of-type(3)");
    expect(wrapper.get(".import-default").text()).toBe("Inbox");

    await wrapper.get(".import-default-note").trigger("click");
    await flushPromises();
    await press(`.rel-picker__row[data-note-id="${noteId("Sub")}"]`);
    expect([reads, wrapper.get(".import-default").text()]).toStrictEqual([6, "Inbox"]);
  });

  it("draws a screenful of a large tree, the rest held as space, and finds a row far down by the filter", async () => {
    const children = Array.from({ length: 2_000 }, (_, i) => ({ key: i + 2, title: `Note ${i}`, source: `Big/Note ${i}.md`, hasContent: true, imageCount: 0, children: [] }));
    const big = { ...preview(), roots: [{ key: 1, title: "Big", source: "Big", hasContent: false, imageCount: 0, children }] };
    const { wrapper } = await dialogWith(big);
    const drawn = wrapper.findAll(".import-row");
    expect(drawn.length).toBeGreaterThan(10);
    expect(drawn.length).toBeLessThan(100);
    const spacers = wrapper.findAll(".import-tree > div:not(.import-row)").map((e) => parseFloat((e.element as HTMLElement).style.height));
    expect(spacers[0]! + spacers[1]!).toBe((2_001 - drawn.length) * 24);
    await wrapper.get(".import-filter").setValue("note 1999");
    expect(wrapper.findAll(".import-row__title").map((e) => e.text())).toStrictEqual(["Big", "Note 1999"]);
  });
});
