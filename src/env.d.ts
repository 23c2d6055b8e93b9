// Types of what the build provides beside the sources.
/// <reference types="vite/client" />

declare module "virtual:tsl-debug-locale" {
  import type { Catalog } from "./i18n/messages";
  const catalog: Catalog;
  export default catalog;
}
