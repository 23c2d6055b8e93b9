import { describe, expect, it } from "vitest";
import { dockStyle } from "./menuLayout";

describe("dockStyle", () => {
  it("docks on the ribbon's side, above an on-screen keyboard when one shows", () => {
    expect(dockStyle("left", 300, 640)).toMatchObject({ left: "8px", right: "auto", bottom: "308px", maxHeight: "616px" });
    expect(dockStyle("right", 0, 150)).toMatchObject({
      left: "auto",
      right: "8px",
      bottom: "calc(12px + env(safe-area-inset-bottom))",
      maxHeight: "160px",
      width: "min(520px, calc(100vw - 16px))",
    });
  });
});
