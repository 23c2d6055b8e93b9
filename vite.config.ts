import vue from "@vitejs/plugin-vue";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";
import { keyPathTree, localeModuleSource } from "./src/i18n/debugCatalog.ts";
import en from "./src/i18n/locales/en.json" with { type: "json" };
import { rootOnlyVariables, themeCatalogue } from "./src/theme/catalogue.ts";
import { rootBlockCss } from "./src/theme/rootBlock.ts";

const debugLocaleId = "virtual:tsl-debug-locale";

// The debug locale is the English key tree with every message replaced by its key, made at build
// time so that it can never drift from English.
function debugLocale(): Plugin {
  const resolved = "\0eo";
  return {
    name: "tsl-debug-locale",
    resolveId: (source) => (source === debugLocaleId ? resolved : undefined),
    load: (id) => (id === resolved ? localeModuleSource(keyPathTree(en)) : undefined),
  };
}

// The theme's root block is written from the catalogue, so the two cannot differ.
function themeRoot(): Plugin {
  const id = "virtual:tsl-theme-root.css";
  const resolved = "\0tsl-theme-root.css";
  return {
    name: "tsl-theme-root",
    resolveId: (source) => (source === id ? resolved : undefined),
    load: (loaded) => (loaded === resolved ? rootBlockCss(themeCatalogue, rootOnlyVariables) : undefined),
  };
}

export default defineConfig({
  base: "/",
  plugins: [vue(), debugLocale(), themeRoot()],
  define: {
    __INTLIFY_PROD_DEVTOOLS__: false,
    __INTLIFY_DROP_MESSAGE_COMPILER__: false,
  },
  // The window loads from this address during development; another port would not be admitted.
  server: { port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsDir: "assets",
    // Every asset stays a file of its own: the backend embeds dist/ as its asset table.
    assetsInlineLimit: 0,
  },
  test: {
    environment: "happy-dom",
    include: ["src/**/*.test.ts"],
    // A test's first import of a module transforms it and everything it pulls in, which takes
    // seconds on a busy machine; the default 5 s limit then fails tests that are not slow.
    testTimeout: 30_000,
  },
});
