// The calendar model's benchmark (src/testing/calendarBench.ts) as one script the benchmark hands
// the page: `vite build --config vite.calendar-bench.config.ts --outDir <folder>`.
import { defineConfig } from "vite";

export default defineConfig({
  build: {
    lib: { entry: "src/testing/calendarBench.ts", formats: ["iife"], name: "tslCalendarBench", fileName: () => "calendar-bench.js" },
    emptyOutDir: true,
    minify: true,
  },
});
