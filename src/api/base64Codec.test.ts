import { describe, expect, it } from "vitest";
import { base64ToBytes, bytesToBase64 } from "./base64Codec";

describe("base64Codec", () => {
  it("encodes the test vectors of RFC 4648", () => {
    const vectors: [string, string][] = [
      ["", ""],
      ["f", "Zg=="],
      ["fo", "Zm8="],
      ["foo", "Zm9v"],
      ["foob", "Zm9vYg=="],
      ["fooba", "Zm9vYmE="],
      ["foobar", "Zm9vYmFy"],
    ];
    for (const [text, encoded] of vectors) {
      const bytes = new TextEncoder().encode(text);
      expect(bytesToBase64(bytes)).toBe(encoded);
      expect(base64ToBytes(encoded)).toStrictEqual(bytes);
    }
  });

  it("encodes 100,000 bytes as one pass over all of them would", () => {
    const bytes = new Uint8Array(100_000);
    for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 7919 + (i >> 8)) & 0xff;
    let onePass = "";
    for (const byte of bytes) onePass += String.fromCharCode(byte);
    const encoded = bytesToBase64(bytes);
    expect(encoded).toBe(btoa(onePass));
    expect(base64ToBytes(encoded)).toStrictEqual(bytes);
  });
});
