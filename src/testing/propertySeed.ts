// Every property test draws from one fixed seed, so a run passes or fails by the code under test
// and never by the seed it happened to draw. A hunt for new counterexamples sets
// TSL_PROPERTY_SEED=random (scripts/hunt-properties); what it finds becomes a fixed case.
import fc from "fast-check";

// The setup runs in Node; the page's types name no Node globals.
declare const process: { readonly env: Readonly<Record<string, string | undefined>> };

const fixedSeed = 20_261_228;

function chosenSeed(): number | undefined {
  const asked = process.env.TSL_PROPERTY_SEED;
  if (asked === undefined || asked === "") return fixedSeed;
  if (asked === "random") return undefined;
  const seed = Number(asked);
  if (!Number.isSafeInteger(seed)) throw new Error(`TSL_PROPERTY_SEED must be an integer or "random", got ${asked}`);
  return seed;
}

const seed = chosenSeed();
if (seed !== undefined) fc.configureGlobal({ seed });
