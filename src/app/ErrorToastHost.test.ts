import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createApp, nextTick, type App } from "vue";
import { dismissToast, reportError, showInfo, toasts } from "../api/toasts";
import { installFakeBridge } from "../testing/fakeBridge";
import ErrorToastHost from "./ErrorToastHost.vue";

describe("ErrorToastHost", () => {
  let app: App;
  let host: HTMLElement;
  beforeEach(() => {
    installFakeBridge();
    vi.spyOn(console, "error").mockImplementation(() => {});
    host = document.createElement("div");
    document.body.append(host);
    app = createApp(ErrorToastHost);
    app.mount(host);
  });
  afterEach(() => {
    for (const toast of [...toasts]) dismissToast(toast.id);
    app.unmount();
    host.remove();
    vi.restoreAllMocks();
  });

  it("renders nothing while there are no toasts", () => {
    expect(host.querySelector(".error-toast-host")).toBeNull();
  });

  it("shows errors as alerts and notices as status, oldest on top, each with a close button", async () => {
    reportError("Saving note", new Error("Note not found"));
    showInfo("Sync", "3 notes received");
    await nextTick();
    const shown = [...host.querySelectorAll(".error-toast-host > .error-toast")];
    expect(shown.map((el) => [el.getAttribute("role"), el.classList.contains("error-toast--info")])).toStrictEqual([
      ["alert", false],
      ["status", true],
    ]);
    expect(shown[0]!.textContent).toContain("Saving note");
    expect(shown[0]!.textContent).toContain("Note not found");
    const close = shown[0]!.querySelector<HTMLButtonElement>(".error-toast__close")!;
    expect([close.textContent, close.title]).toStrictEqual(["✕", "Dismiss"]);
    close.click();
    await nextTick();
    expect(toasts.map((t) => t.context)).toStrictEqual(["Sync"]);
  });

  it("removes the toast before it runs the action", async () => {
    let shownWhileRunning: number | undefined;
    showInfo("Import", "42 notes imported", { label: "Remove this import", run: () => void (shownWhileRunning = toasts.length) });
    await nextTick();
    const action = host.querySelector<HTMLButtonElement>(".error-toast__action")!;
    expect(action.textContent?.trim()).toBe("Remove this import");
    action.click();
    expect(shownWhileRunning).toBe(0);
    await nextTick();
    expect(host.querySelector(".error-toast-host")).toBeNull();
  });
});
