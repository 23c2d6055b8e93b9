// The pairing texts the panel reads: the code as it is shown, and the other device's name that an
// encrypted join names after the marker's last colon.

/** A six-character code as two groups of three, any other as it comes. */
export function shownCode(code: string): string {
  return code.length === 6 ? `${code.slice(0, 3)} ${code.slice(3)}` : code;
}

/** The other device's name in a join failure such as "ENCRYPTED: Desktop". */
export function encryptedPeerName(failure: string): string {
  return failure.slice(failure.lastIndexOf(":") + 1).trim();
}

const deviceNameKey = "tsl.sync.deviceName";

/** This device's stored name; empty when none, or when storage fails. */
export function storedDeviceName(): string {
  try {
    return localStorage.getItem(deviceNameKey) ?? "";
  } catch {
    return "";
  }
}

export function storeDeviceName(name: string): void {
  try {
    localStorage.setItem(deviceNameKey, name);
  } catch {
    // A name that is not kept is asked for again next time.
  }
}
