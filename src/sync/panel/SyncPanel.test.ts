import { describe, expect, it } from "vitest";
import { flushPromises, mount } from "@vue/test-utils";
import { defineComponent } from "vue";
import type { PeerStatus } from "../../api/commands/sync";
import { syncPeer, syncStatus } from "../../testing/sync";
import { commandsKey } from "../../shell/commands";
import { recordingCommands } from "../../testing/commands";
import { installFakeBridge } from "../../testing/fakeBridge";
import SyncPanel from "./SyncPanel.vue";

const laptop = syncPeer({ id: "p1", lastReconciled: null });
const statusWith = (peers: PeerStatus[]) => syncStatus({ listeningPort: 51413, peers, localAddress: "192.168.1.10:51413" });

// The camera's stand-in: the test makes it "see" a code.
const FakeScanner = defineComponent({ emits: ["decoded"], template: "<div class='fake-scanner' />" });

async function panelWith(peers: PeerStatus[], failures: Record<string, string> = {}) {
  const calls = installFakeBridge((name) => {
    if (failures[name]) throw new Error(failures[name]);
    return name === "sync_status" ? statusWith(peers) : null;
  });
  const commands = recordingCommands({ built: ["pair-device"] });
  const wrapper = mount(SyncPanel, {
    global: { provide: { [commandsKey as symbol]: commands.table }, stubs: { QrScanner: FakeScanner } },
  });
  await flushPromises();
  const names = () => calls.map((call) => call.name);
  return { wrapper, calls, names, commands };
}

describe("SyncPanel", () => {
  it("offers Sync now only with a device paired, and refreshes the status after the run", async () => {
    const alone = await panelWith([]);
    expect(alone.wrapper.get(".sync-reconcile").attributes("disabled")).toBeDefined();
    alone.wrapper.unmount();
    const paired = await panelWith([laptop]);
    await paired.wrapper.get(".sync-reconcile").trigger("click");
    await flushPromises();
    expect(paired.names().slice(-2)).toStrictEqual(["sync_reconcile", "sync_status"]);
    expect(paired.wrapper.get(".sync-status__text").text()).toBe("1 device has never synced");
  });

  it("unpairs at once, without asking, closing that device's address form", async () => {
    const { wrapper, calls } = await panelWith([laptop]);
    await wrapper.get(".sync-device__change").trigger("click");
    expect(wrapper.find(".sync-address").exists()).toBe(true);
    await wrapper.get(".sync-device__unpair").trigger("click");
    await flushPromises();
    expect(wrapper.find(".sync-address").exists()).toBe(false);
    expect(calls.find((call) => call.name === "sync_unpair")?.args).toStrictEqual({ peer: "p1" });
  });

  it("fills the address from a scanned host and port, ignores other codes, and saves it trimmed", async () => {
    const { wrapper, calls } = await panelWith([laptop]);
    await wrapper.get(".sync-device__change").trigger("click");
    await wrapper.get(".sync-address__scan").trigger("click");
    wrapper.findComponent(FakeScanner).vm.$emit("decoded", "tessaline://pair?code=418302");
    await flushPromises();
    expect(wrapper.findComponent(FakeScanner).exists()).toBe(true);
    wrapper.findComponent(FakeScanner).vm.$emit("decoded", " 10.0.0.7:52000 ");
    await flushPromises();
    expect(wrapper.findComponent(FakeScanner).exists()).toBe(false);
    expect((wrapper.get(".sync-address__input").element as HTMLInputElement).value).toBe("10.0.0.7:52000");
    await wrapper.get(".sync-address").trigger("submit");
    await flushPromises();
    expect(calls.find((call) => call.name === "sync_set_peer_address")?.args).toStrictEqual({ peer: "p1", address: "10.0.0.7:52000" });
    expect(wrapper.find(".sync-address").exists()).toBe(false);
  });

  it("shows a failing command's text in its error line, and pairing runs the pairing command", async () => {
    const { wrapper, commands } = await panelWith([laptop], { sync_set_listening: "the sync listener failed" });
    await wrapper.get(".toggle-switch__input").setValue(false);
    await flushPromises();
    expect(wrapper.get(".sync-modal__error").text()).toBe("the sync listener failed");
    await wrapper.get(".sync-pair").trigger("click");
    expect(commands.ran).toStrictEqual([["pair-device", []]]);
  });
});
