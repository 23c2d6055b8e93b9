// Secret attribute lists (the payload of "@secret[...]"): where a value lives in a password
// manager, never the value. Items are separated by ";" and every value is percent-encoded.
// Also the two stored-text readers of a copy with secrets: the references of a text, and the
// text with the resolved values put in.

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

// "*", "_" and "~" are encoded too: left as they are, the rich editor's writer would escape them
// in the text around a marker read back as text, and a value such as "_old_" would not survive.
const markdownSignificant = /[*_~]/g;

function encode(value: string): string {
  return encodeURIComponent(value.replace(loneSurrogate, "\uFFFD")).replace(
    markdownSignificant,
    (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`,
  );
}

/** The payload: all four keys in order, each value percent-encoded as a URI component. */
export function formatSecretFields(ref: SecretRef): string {
  return keys.map((key) => `${key}=${encode(ref[key])}`).join(";");
}

// A reference in stored text; a backslash before "[" is the escaped form the writer leaves.
const storedSecret = /@secret\\?\[([^\]]+)\]/g;

/** The (entry, field) pairs the text refers to, each once, in order of first appearance. */
export function collectSecretRefs(markdown: string): Pick<SecretRef, "entry" | "field">[] {
  const seen = new Set<string>();
  const refs: Pick<SecretRef, "entry" | "field">[] = [];
  for (const match of markdown.matchAll(storedSecret)) {
    const ref = parseSecretRef(match[1]!);
    if (!ref) continue;
    const key = JSON.stringify([ref.entry, ref.field]);
    if (seen.has(key)) continue;
    seen.add(key);
    refs.push({ entry: ref.entry, field: ref.field });
  }
  return refs;
}

/** A value the password manager gave for one reference; null when it had none. */
export interface ResolvedSecretValue {
  entry: string;
  field: string;
  value: string | null;
}

/** The text with every reference replaced by its value, or by a note that it is unavailable. */
export function substituteSecrets(markdown: string, resolved: readonly ResolvedSecretValue[]): string {
  return markdown.replace(storedSecret, (whole, payload: string) => {
    const ref = parseSecretRef(payload);
    if (!ref) return whole;
    const answer = resolved.find((r) => r.entry === ref.entry && r.field === ref.field);
    return answer?.value ?? `[secret unavailable: ${ref.entry}/${ref.field}]`;
  });
}
