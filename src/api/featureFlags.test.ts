import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../testing/fakeBridge";

async function freshFlags() {
  vi.resetModules();
  return import("./featureFlags");
}

describe("featureFlags", () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it("starts with both features off and takes what the backend announces", async () => {
    const calls = installFakeBridge(() => ({ importExport: true, vaultFileOps: false }));
    const { featureFlags, loadAppFeatures } = await freshFlags();
    expect({ ...featureFlags }).toStrictEqual({ importExport: false, vaultFileOps: false });
    await loadAppFeatures();
    expect({ ...featureFlags }).toStrictEqual({ importExport: true, vaultFileOps: false });
    expect(calls).toStrictEqual([{ name: "get_app_features", args: {} }]);
  });

  it("keeps both features off and warns when the backend does not answer", async () => {
    const failure = new Error("Command get_app_features not found");
    installFakeBridge(() => {
      throw failure;
    });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { featureFlags, loadAppFeatures } = await freshFlags();
    await loadAppFeatures();
    expect({ ...featureFlags }).toStrictEqual({ importExport: false, vaultFileOps: false });
    expect(warn).toHaveBeenCalledWith("[tessaline] get_app_features unavailable:", failure);
  });
});
