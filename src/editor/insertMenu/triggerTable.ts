// The typed triggers of the rich editor and whether each needs a word start before it.
export interface TypedTrigger {
  trigger: string;
  needsBoundary: boolean;
}

export const typedTriggers: readonly TypedTrigger[] = [
  { trigger: "#tag ", needsBoundary: false },
  { trigger: "#ref ", needsBoundary: false },
  { trigger: "@ref ", needsBoundary: false },
  { trigger: "@rel ", needsBoundary: false },
  { trigger: "@secret ", needsBoundary: false },
  { trigger: "!deadline ", needsBoundary: true },
  { trigger: "!status ", needsBoundary: true },
  { trigger: "!when ", needsBoundary: true },
  { trigger: ":now ", needsBoundary: true },
  { trigger: "+num ", needsBoundary: true },
  { trigger: "=sum ", needsBoundary: true },
  { trigger: "+tnum ", needsBoundary: true },
  { trigger: "=tsum ", needsBoundary: true },
  { trigger: "=plan ", needsBoundary: true },
  { trigger: ":?", needsBoundary: true },
  { trigger: ":help ", needsBoundary: false },
];

export function triggerOf(text: string): TypedTrigger {
  return typedTriggers.find((entry) => entry.trigger === text)!;
}
