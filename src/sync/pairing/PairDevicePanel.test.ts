import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { flushPromises, mount } from "@vue/test-utils";
import type { CommandArgs } from "../../api/bridge";
import { commandsKey } from "../../shell/commands";
import { recordingCommands } from "../../testing/commands";
import { installFakeBridge } from "../../testing/fakeBridge";
import PairDevicePanel from "./PairDevicePanel.vue";

const offer = { code: "123456", port: 51999, expiresInSecs: 2, address: "192.168.1.24", link: "tessaline://pair?x", qrSvg: "" };
const joined = { peer: "Desktop", joinedDatabase: "/home/u/joined.vault", previousDatabase: null };

let answers: Record<string, (args: CommandArgs | undefined) => unknown>;
let paired: ((payload: unknown) => void) | null;

function mountPanel() {
  const calls = installFakeBridge((name, args) => answers[name]?.(args) ?? null);
  window.__tsl.listen = (event, handler) => {
    if (event === "sync://paired") paired = handler;
    return () => (paired = null);
  };
  const commands = recordingCommands({ built: ["finish-pairing"] });
  const wrapper = mount(PairDevicePanel, { global: { provide: { [commandsKey as symbol]: commands.table } } });
  return { wrapper, calls, commands, args: (name: string) => calls.filter((call) => call.name === name).map((call) => call.args) };
}

async function toJoin(wrapper: ReturnType<typeof mountPanel>["wrapper"]) {
  await wrapper.get(".pairing-name__input").setValue("Laptop");
  await wrapper.get(".pairing-choose__join").trigger("click");
  await wrapper.get(".pairing-join__address").setValue(" 192.168.1.24:51999 ");
  await wrapper.get(".pairing-join__code").setValue("418302");
  await wrapper.get(".pairing-join").trigger("submit");
  await flushPromises();
}

beforeEach(() => {
  localStorage.clear();
  answers = {};
  paired = null;
});
afterEach(() => vi.useRealTimers());

describe("PairDevicePanel", () => {
  it("asks for a name first, then shows the code in two groups, counts down, and finishes when a device paired", async () => {
    vi.useFakeTimers();
    answers.sync_start_pairing = () => offer;
    const { wrapper, args, commands } = mountPanel();
    expect(wrapper.get(".pairing-choose__hold").attributes("disabled")).toBeDefined();
    await wrapper.get(".pairing-name__input").setValue("  Desktop ");
    await wrapper.get(".pairing-choose__hold").trigger("click");
    await flushPromises();
    expect(args("sync_set_listening")).toStrictEqual([{ on: true }]);
    expect(args("sync_start_pairing")).toStrictEqual([{ deviceName: "Desktop" }]);
    expect(localStorage.getItem("tsl.sync.deviceName")).toBe("Desktop");
    expect(wrapper.get(".pairing-hold__code").text()).toBe("123 456");
    expect(wrapper.get(".pairing-hold__countdown").text()).toBe("Waiting for a device. The code expires in 2 seconds.");
    await vi.advanceTimersByTimeAsync(3000);
    expect(wrapper.get(".pairing-hold__countdown").text()).toBe("The code has expired. Close this and start again.");
    paired!({ paired: "Laptop" });
    expect(commands.ran).toStrictEqual([["finish-pairing", [null]]]);
  });

  it("drops the offer when the pairing fails on the backend, showing why", async () => {
    answers.sync_start_pairing = () => offer;
    const { wrapper } = mountPanel();
    await wrapper.get(".pairing-name__input").setValue("Desktop");
    await wrapper.get(".pairing-choose__hold").trigger("click");
    await flushPromises();
    paired!({ error: "the pairing code has expired" });
    await flushPromises();
    expect(wrapper.get(".sync-modal__error").text()).toBe("the pairing code has expired");
    expect(wrapper.find(".pairing-hold__code").exists()).toBe(false);
    expect(wrapper.get(".pairing-hold").text()).toBe("");
  });

  it("joins with the trimmed address, and hands the result to the root", async () => {
    answers.sync_join = () => joined;
    const { wrapper, args, commands } = mountPanel();
    await toJoin(wrapper);
    expect(args("sync_join")).toStrictEqual([{ address: "192.168.1.24:51999", code: "418302", deviceName: "Laptop" }]);
    expect(commands.ran).toStrictEqual([["finish-pairing", [joined]]]);
  });

  it("asks for a passphrase naming the encrypted vault's device, and sends anyway only for the same passphrase again", async () => {
    answers.sync_join = () => {
      throw new Error("ENCRYPTED: Desktop");
    };
    let mismatches = 2;
    answers.sync_finish_join = () => {
      if (mismatches-- > 0) throw new Error("PASSPHRASE_MISMATCH");
      return joined;
    };
    const { wrapper, args, commands } = mountPanel();
    await toJoin(wrapper);
    expect(wrapper.find(".pairing-name").exists()).toBe(false);
    expect(wrapper.get(".pairing-passphrase p").text()).toContain("Desktop’s vault is encrypted");
    const submit = async (first: string, second = first) => {
      await wrapper.get(".pairing-passphrase__first").setValue(first);
      await wrapper.get(".pairing-passphrase__second").setValue(second);
      await wrapper.get(".pairing-passphrase").trigger("submit");
      await flushPromises();
    };
    await submit("one", "two");
    expect(wrapper.get(".sync-modal__error").text()).toBe("The two passphrases do not match");
    await submit("one");
    expect(wrapper.get(".pairing-passphrase__join").text()).toBe("Join anyway");
    await submit("other");
    await submit("other");
    expect(args("sync_finish_join")).toStrictEqual([
      { passphrase: "one", anyway: false },
      { passphrase: "other", anyway: false },
      { passphrase: "other", anyway: true },
    ]);
    expect(commands.ran).toStrictEqual([["finish-pairing", [joined]]]);
  });

  it("cancels a join that waits for its passphrase when closed, and fills the fields from a link", async () => {
    answers.sync_read_link = () => ({ address: "10.0.0.7:52000", code: "654321" });
    answers.sync_join = () => {
      throw new Error("ENCRYPTED: Desktop");
    };
    const { wrapper, args, calls } = mountPanel();
    await wrapper.get(".pairing-name__input").setValue("Laptop");
    await wrapper.get(".pairing-choose__join").trigger("click");
    await wrapper.get(".pairing-join__link").setValue("tessaline://pair?y");
    await wrapper.get(".pairing-join__read").trigger("click");
    await flushPromises();
    expect((wrapper.get(".pairing-join__code").element as HTMLInputElement).value).toBe("654321");
    await wrapper.get(".pairing-join").trigger("submit");
    await flushPromises();
    await wrapper.get(".tsl-modal__close").trigger("click");
    await flushPromises();
    expect(args("sync_read_link")).toStrictEqual([{ link: "tessaline://pair?y" }]);
    expect(calls.at(-1)!.name).toBe("sync_cancel_join");
    expect(wrapper.emitted("close")).toHaveLength(1);
  });
});
