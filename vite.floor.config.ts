// The rich editor benchmarks' floor (src/testing/floorEditor.ts) as one script the benchmark
// hands the page: `vite build --config vite.floor.config.ts --outDir <folder>`.
import { defineConfig } from "vite";

export default defineConfig({
  build: {
    lib: { entry: "src/testing/floorEditor.ts", formats: ["iife"], name: "tslFloorBundle", fileName: () => "floor.js" },
    emptyOutDir: true,
    minify: true,
  },
});
