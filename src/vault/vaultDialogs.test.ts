import { afterEach, describe, expect, it } from "vitest";
import { mount } from "@vue/test-utils";
import DatabasePassphraseModal from "./DatabasePassphraseModal.vue";
import NewVaultModal from "./NewVaultModal.vue";
import { createPassphraseDialog } from "./vaultDialogState";

afterEach(() => document.body.replaceChildren());

function passphraseModal(mode: "unlock" | "set", props: { error?: string | null; busy?: boolean } = {}) {
  return mount(DatabasePassphraseModal, {
    props: { mode, dbLabel: "Work", error: null, busy: false, ...props },
    attachTo: document.body,
  });
}

describe("DatabasePassphraseModal", () => {
  it("emits the passphrase untrimmed and refuses an empty one or a confirmation that differs", async () => {
    const cases: { mode: "unlock" | "set"; typed: [string, string?]; emitted?: string; error?: string }[] = [
      { mode: "unlock", typed: ["   "], emitted: "   " },
      { mode: "unlock", typed: [" right one "], emitted: " right one " },
      { mode: "unlock", typed: [""], error: "Enter a passphrase first" },
      { mode: "set", typed: ["Secret", "secret"], error: "Passphrases don't match" },
      { mode: "set", typed: ["Secret", "Secret"], emitted: "Secret" },
    ];
    for (const c of cases) {
      const wrapper = passphraseModal(c.mode);
      const fields = wrapper.findAll("input");
      expect(fields.length, c.mode).toBe(c.mode === "set" ? 2 : 1);
      await fields[0]!.setValue(c.typed[0]);
      if (c.typed[1] !== undefined) await fields[1]!.setValue(c.typed[1]);
      await wrapper.get("form").trigger("submit");
      expect(wrapper.emitted("submit"), JSON.stringify(c)).toStrictEqual(c.emitted === undefined ? undefined : [[c.emitted]]);
      const error = wrapper.find(".vault-modal__error");
      expect(error.exists() ? error.text() : null, JSON.stringify(c)).toBe(c.error ?? null);
      wrapper.unmount();
    }
  });

  it("shows the mode's texts, takes the focus, and locks its fields while busy", async () => {
    const unlock = passphraseModal("unlock", { error: "Incorrect passphrase" });
    expect(unlock.get("h2").text()).toBe("🔒 Enter passphrase");
    expect(unlock.get(".vault-modal__hint").text()).toBe("Work is password-protected. Enter its passphrase to open it.");
    expect(unlock.get(".vault-modal__error").text()).toBe("Incorrect passphrase");
    expect(document.activeElement).toBe(unlock.get("input").element);
    expect(unlock.get("input").attributes("autocomplete")).toBe("new-password");
    await unlock.setProps({ busy: true });
    const controls = unlock.findAll("input, .vault-modal__action");
    expect(controls.map((control) => control.attributes("disabled"))).toStrictEqual(["", "", ""]);
    expect(unlock.get("button[type=submit]").text()).toBe("Working…");
    unlock.unmount();
    const set = passphraseModal("set");
    expect([set.get("h2").text(), set.get("button[type=submit]").text()]).toStrictEqual(["🔒 Set a passphrase", "Confirm"]);
    await set.get(".vault-modal__close").trigger("click");
    expect(set.emitted("cancel")).toHaveLength(1);
  });
});

describe("NewVaultModal", () => {
  const mountModal = (props: Record<string, unknown> = {}) =>
    mount(NewVaultModal, { props: { forced: false, reason: null, error: null, busy: false, ...props }, attachTo: document.body });

  it("emits the name trimmed and refuses a name of blanks until it is edited", async () => {
    const wrapper = mountModal();
    await wrapper.get("input").setValue("   ");
    await wrapper.get("form").trigger("submit");
    expect(wrapper.get(".vault-modal__error").text()).toBe("Enter a name first");
    await wrapper.get("input").setValue("  Work notes ");
    expect(wrapper.find(".vault-modal__error").exists()).toBe(false);
    await wrapper.get("form").trigger("submit");
    expect(wrapper.emitted("submit")).toStrictEqual([["Work notes"]]);
  });

  it("keeps the backend's complaint while the name is edited, until the next attempt", async () => {
    const conflict = "A vault with that name already exists — try a different name.";
    const wrapper = mountModal({ error: conflict });
    await wrapper.get("input").setValue("Work 2");
    expect(wrapper.get(".vault-modal__error").text()).toBe(conflict);
    expect(wrapper.get("input").element.value).toBe("Work 2");
  });

  it("has no way out but creating or opening another while forced, and shows why", async () => {
    const forced = mountModal({ forced: true, reason: "file is not a database" });
    expect(forced.find(".vault-modal__close").exists()).toBe(false);
    expect(forced.findAll("button").map((button) => button.text())).toStrictEqual(["Open a different vault…", "Create"]);
    expect([forced.get("h2").text(), forced.get(".vault-modal__reason").text()]).toStrictEqual([
      "No vault is open",
      "file is not a database",
    ]);
    expect(forced.get(".vault-modal__hint").text()).toContain("could not be opened. Your files have not been changed.");
    await forced.get("button").trigger("click");
    expect(forced.emitted("open-existing")).toHaveLength(1);
    const missing = mountModal({ forced: true });
    expect(missing.get(".vault-modal__hint").text()).toContain("couldn't be found");
    expect(missing.find(".vault-modal__reason").exists()).toBe(false);
    const ordinary = mountModal();
    expect(ordinary.findAll("button").map((button) => button.text())).toStrictEqual(["✕", "Cancel", "Create"]);
  });
});

describe("the passphrase dialog's controller", () => {
  it("turns the ENCRYPTED marker into the mode's text and any other failure into its own text", async () => {
    const dialog = createPassphraseDialog();
    const cases: [mode: "unlock" | "set", failure: Error, shown: string][] = [
      ["unlock", new Error("ENCRYPTED"), "Incorrect passphrase"],
      ["set", new Error("ENCRYPTED"), "Could not set that passphrase"],
      ["unlock", new Error("disk full"), "disk full"],
    ];
    for (const [mode, failure, shown] of cases) {
      dialog.ask(mode, "Work", async () => {
        throw failure;
      });
      await dialog.submit("x");
      expect([dialog.state.open, dialog.state.error, dialog.state.busy]).toStrictEqual([true, shown, false]);
    }
    const typed: string[] = [];
    dialog.ask("unlock", "Work", async (passphrase) => void typed.push(passphrase));
    await dialog.submit("right");
    expect([dialog.state.open, typed]).toStrictEqual([false, ["right"]]);
  });
});
