// Secret attribute lists (the payload of "@secret[...]"): where a value lives in a password
// manager, never the value. Items are separated by ";" and every value is percent-encoded.

export interface SecretRef {
  provider: string;
  vault: string;
  entry: string;
  field: string;
}

export const DEFAULT_SECRET_PROVIDER = "keepasshttp";
export const DEFAULT_SECRET_VAULT = "KeePass";
const keys = ["provider", "vault", "entry", "field"] as const;

function decode(value: string): string {
  try {
    return decodeURIComponent(value);
  } catch {
    // Malformed percent-encoding is taken as it stands.
    return value;
  }
}

/**
 * The four fields of a payload, the defaults in place of a missing provider or vault; entry and
 * field stay empty when missing (the chip still shows them).
 */
export function readSecretFields(payload: string): SecretRef {
  const found: Partial<SecretRef> = {};
  for (const item of payload.split(";")) {
    const eq = item.indexOf("=");
    if (eq < 0) continue;
    const key = item.slice(0, eq).trim();
    if ((keys as readonly string[]).includes(key)) found[key as keyof SecretRef] = decode(item.slice(eq + 1).trim());
  }
  return {
    provider: found.provider || DEFAULT_SECRET_PROVIDER,
    vault: found.vault || DEFAULT_SECRET_VAULT,
    entry: found.entry ?? "",
    field: found.field ?? "",
  };
}

/** The reference a payload makes, or null without a non-empty entry and field. */
export function parseSecretRef(payload: string): SecretRef | null {
  const fields = readSecretFields(payload);
  return fields.entry !== "" && fields.field !== "" ? fields : null;
}

// encodeURIComponent throws on a lone surrogate; it is written as U+FFFD instead.
const loneSurrogate = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

function encode(value: string): string {
  return encodeURIComponent(value.replace(loneSurrogate, "\uFFFD"));
}

/** The payload: all four keys in order, each value percent-encoded as a URI component. */
export function formatSecretAttrs(ref: SecretRef): string {
  return keys.map((key) => `${key}=${encode(ref[key])}`).join(";");
}
