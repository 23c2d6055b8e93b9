// A Milkdown plug-in that does one step of set-up: it runs once the timer it follows is done, and
// the editor's stage it joins (its configuration or its state) waits for it.
import type { Ctx, MilkdownPlugin, SliceType, TimerType } from "@milkdown/kit/ctx";
import { createTimer } from "@milkdown/kit/ctx";

export function pluginStep(name: string, stage: SliceType<TimerType[]>, after: TimerType, step: (ctx: Ctx) => void): MilkdownPlugin {
  const ready = createTimer(name);
  return (ctx) => {
    ctx.record(ready);
    ctx.update(stage, (timers) => [...timers, ready]);
    return async () => {
      await ctx.wait(after);
      step(ctx);
      ctx.done(ready);
      return () => {
        ctx.clearTimer(ready);
      };
    };
  };
}
