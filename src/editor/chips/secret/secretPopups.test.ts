// The secret form and the reveal pop-up over a bridge whose answers the test releases: Save only
// for the entry last found, answers of older attempts dropped, and the 20-second reveal that
// empties the secure clipboard when it ends.
import { flushPromises, mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { nextTick } from "vue";
import type { CommandArgs } from "../../../api/bridge";
import { installFakeBridge, type RecordedCall } from "../../../testing/fakeBridge";
import SecretFormPopover from "./SecretFormPopover.vue";
import SecretRevealPopup from "./SecretRevealPopup.vue";
import type { SecretChipFields } from "./secretKind";

interface Pending {
  name: string;
  args: CommandArgs | undefined;
  settle(value: unknown, failure?: string): void;
}

let calls: RecordedCall[] = [];
let pending: Pending[] = [];
let wrapper: VueWrapper | null = null;
const credential = "assoc:" + "A".repeat(43) + "=";

beforeEach(() => {
  document.body.appendChild(document.createElement("div")).id = "tsl-popups";
  pending = [];
  calls = installFakeBridge((name, args) => {
    if (name === "write_secret_to_clipboard" || name === "clear_secret_clipboard") return null;
    return new Promise((resolve, reject) =>
      pending.push({ name, args, settle: (value, failure) => (failure ? reject(new Error(failure)) : resolve(value)) }),
    );
  });
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.useRealTimers();
  document.body.replaceChildren();
});

const el = <T extends HTMLElement>(selector: string) => document.querySelector<T>(selector)!;
const press = async (selector: string) => {
  el(selector).dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
  await flushPromises();
};
const typeInto = async (selector: string, text: string) => {
  const input = el<HTMLInputElement>(selector);
  input.value = text;
  input.dispatchEvent(new Event("input", { bubbles: true }));
  await flushPromises();
};
const answer = async (name: string, value: unknown, failure?: string) => {
  const index = pending.findIndex((p) => p.name === name);
  expect(index, name).toBeGreaterThanOrEqual(0);
  pending.splice(index, 1)[0]!.settle(value, failure);
  await flushPromises();
};
/** The gate, given the saved credential, up to the answer of keepass_authenticate. */
const authenticate = async () => {
  await typeInto(".tsl-secret-gate__input", ` ${credential} `);
  await press(".tsl-secret-gate__use");
  expect(pending.at(-1)?.args).toStrictEqual({ existing: credential });
  await answer("keepass_authenticate", { credential, freshlyPaired: false });
};

async function openForm(initialFields: SecretChipFields | null = null) {
  wrapper = mount(SecretFormPopover, { attachTo: document.body, props: { visible: false, anchorRect: null, initialFields } });
  await wrapper.setProps({ visible: true });
  await nextTick();
}

describe("SecretFormPopover", () => {
  it("enables Save only after a check found the entry, and an edit of the entry disables it again", async () => {
    await openForm({ provider: "keepasshttp", vault: "KeePass", entry: "site", field: "login" });
    const save = () => el<HTMLButtonElement>(".tsl-secret-form__save");
    expect(save().disabled).toBe(true);
    await press(".tsl-secret-form__check");
    await authenticate();
    expect(pending.at(-1)).toMatchObject({ name: "validate_secret", args: { credential, entry: "site", field: "login" } });
    await answer("validate_secret", true);
    expect(save().disabled).toBe(false);
    await press(".tsl-secret-form__save");
    expect(wrapper!.emitted("confirm")).toStrictEqual([[{ provider: "keepasshttp", vault: "KeePass", entry: "site", field: "login" }]]);
    await typeInto(".tsl-secret-form__entry", "site2");
    expect(save().disabled).toBe(true);
  });

  it("says so when nothing matches, and drops the answer of a check the user stopped waiting for", async () => {
    await openForm();
    await typeInto(".tsl-secret-form__entry", "none");
    await press(".tsl-secret-form__check");
    await authenticate();
    await answer("validate_secret", false);
    expect(el(".tsl-secret-form__error").textContent).toBe("✗ No matching entry/field found");
    await press(".tsl-secret-form__check");
    await authenticate();
    await press(".tsl-secret-form__cancel");
    await answer("validate_secret", true);
    expect(el<HTMLButtonElement>(".tsl-secret-form__save").disabled).toBe(true);
    expect(document.querySelector(".tsl-secret-form__found")).toBeNull();
    expect(wrapper!.emitted("cancel")).toBeUndefined();
  });

  it("never stores the credential, and its inputs offer no completion or spelling", async () => {
    const stored = new Map<string, string>();
    vi.spyOn(Storage.prototype, "setItem").mockImplementation((key, value) => void stored.set(key, value));
    await openForm();
    await typeInto(".tsl-secret-form__entry", "site");
    await press(".tsl-secret-form__check");
    const input = el<HTMLInputElement>(".tsl-secret-gate__input");
    expect([input.autocomplete, input.getAttribute("spellcheck")]).toStrictEqual(["off", "false"]);
    await authenticate();
    await answer("validate_secret", true);
    expect([...stored.values()].some((value) => value.includes(credential))).toBe(false);
  });
});

describe("SecretRevealPopup", () => {
  const markdown = "user @secret[entry=site;field=login] pass @secret[entry=site;field=password]";

  async function reveal() {
    wrapper = mount(SecretRevealPopup, { attachTo: document.body, props: { visible: true, x: 10, y: 10, markdown } });
    await nextTick();
    await authenticate();
  }

  it("shows the values for 20 seconds, then closes and empties the secure clipboard", async () => {
    vi.useFakeTimers();
    await reveal();
    expect(pending.at(-1)?.args).toStrictEqual({
      credential,
      refs: [
        { entry: "site", field: "login" },
        { entry: "site", field: "password" },
      ],
    });
    await answer("resolve_secrets", [
      { entry: "site", field: "login", value: "alice", error: null },
      { entry: "site", field: "password", value: "s3cret", error: null },
    ]);
    expect(el<HTMLTextAreaElement>(".tsl-secret-reveal__text").value).toBe("user alice pass s3cret");
    await press(".tsl-secret-reveal__copy");
    expect(calls.filter((c) => c.name === "write_secret_to_clipboard").map((c) => c.args)).toStrictEqual([{ text: "user alice pass s3cret" }]);
    vi.advanceTimersByTime(19_000);
    await nextTick();
    expect(el(".tsl-secret-reveal__countdown").textContent).toBe("closes in 1s");
    expect(wrapper!.emitted("close")).toBeUndefined();
    vi.advanceTimersByTime(1000);
    expect(wrapper!.emitted("close")).toHaveLength(1);
    await wrapper!.setProps({ visible: false });
    expect(calls.filter((c) => c.name === "clear_secret_clipboard")).toHaveLength(1);
  });

  it("drops an answer that arrives after it was closed", async () => {
    await reveal();
    await wrapper!.setProps({ visible: false });
    await wrapper!.setProps({ visible: true });
    await answer("resolve_secrets", [{ entry: "site", field: "login", value: "late", error: null }]);
    expect(document.querySelector(".tsl-secret-reveal__text")).toBeNull();
    expect(document.querySelector(".tsl-secret-gate")).not.toBeNull();
  });

  it("gives the gate's input the keys once the pop-up shows, and again after a refused connection", async () => {
    // The pop-up is hidden until placed, and a hidden input takes no focus in the window.
    const shownAtFocus: string[] = [];
    const watching = new AbortController();
    document.addEventListener("focusin", () => shownAtFocus.push(el(".tsl-secret-reveal").style.visibility), { signal: watching.signal });
    wrapper = mount(SecretRevealPopup, { attachTo: document.body, props: { visible: true, x: 10, y: 10, markdown } });
    await flushPromises();
    expect(document.activeElement).toBe(el(".tsl-secret-gate__input"));
    expect(shownAtFocus).toStrictEqual(["visible"]);
    watching.abort();
    await typeInto(".tsl-secret-gate__input", credential);
    await press(".tsl-secret-gate__use");
    await answer("keepass_authenticate", null, "KeePass refused the connection");
    expect(el(".tsl-secret-gate__error").textContent).toBe("✗ KeePass refused the connection");
    expect(document.activeElement).toBe(el(".tsl-secret-gate__input"));
  });

  it("shows a failure of the whole resolution and offers only Close", async () => {
    await reveal();
    await answer("resolve_secrets", null, "KeePass is not running");
    expect(el(".tsl-secret-reveal__error").textContent).toBe("✗ KeePass is not running");
    expect(document.querySelector(".tsl-secret-reveal__copy")).toBeNull();
  });
});
