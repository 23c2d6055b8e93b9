import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { createApp, defineComponent } from "vue";
import { installFakeBridge } from "../testing/fakeBridge";
import { installErrorHandlers } from "./errorHandlers";
import { dismissToast, toasts } from "./toasts";

describe("installErrorHandlers", () => {
  const Broken = defineComponent({
    setup() {
      throw new Error("broken setup");
    },
    render: () => null,
  });
  // Installed once: the window's listeners stay for the whole file, as they do for the page.
  const app = createApp(Broken);
  beforeAll(() => {
    installFakeBridge();
    vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    installErrorHandlers(app);
  });
  afterEach(() => {
    for (const toast of [...toasts]) dismissToast(toast.id);
  });

  it("reports a component's error with the framework's description of where it happened", () => {
    app.mount(document.createElement("div"));
    expect(toasts).toHaveLength(1);
    expect(toasts[0]!.message).toBe("broken setup");
    expect(toasts[0]!.context).not.toBe("Application error");
    expect(toasts[0]!.context.length).toBeGreaterThan(0);
  });

  it("heads the toast with readable words, never the link the production build passes", () => {
    const cases = [
      ["setup function", "setup function"],
      ["https://vuejs.org/error-reference/#runtime-1", "render function"],
      ["https://vuejs.org/error-reference/#runtime-m", "mounted hook"],
      ["https://vuejs.org/error-reference/#runtime-99", "Application error"],
      ["https://vuejs.org/error-reference/#runtime-toString", "Application error"],
      ["https://example.org/elsewhere", "Application error"],
    ];
    for (const [info, heading] of cases) {
      app.config.errorHandler!(new Error("x"), null, info!);
      expect(toasts.at(-1)!.context, info).toBe(heading);
    }
  });

  it("reports a component's error without a description as an application error", () => {
    app.config.errorHandler!(new Error("lost"), null, "");
    expect(toasts.map((t) => [t.context, t.message])).toStrictEqual([["Application error", "lost"]]);
  });

  it("reports an unhandled rejection, a plain object reason as JSON", () => {
    window.dispatchEvent(Object.assign(new Event("unhandledrejection"), { reason: { path: "/v/a.vault", ok: false } }));
    expect(toasts.map((t) => [t.context, t.message])).toStrictEqual([
      ["Unexpected error", '{"path":"/v/a.vault","ok":false}'],
    ]);
  });

  it("reports an uncaught error event that carries an error and ignores one that does not", () => {
    window.dispatchEvent(new ErrorEvent("error", { message: "Script error." }));
    expect(toasts).toHaveLength(0);
    window.dispatchEvent(new ErrorEvent("error", { message: "boom", error: new TypeError("x is undefined") }));
    expect(toasts.map((t) => [t.context, t.message])).toStrictEqual([["Unexpected error", "x is undefined"]]);
  });
});
