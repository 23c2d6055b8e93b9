import { createApp } from "vue";
import { installErrorHandlers } from "./api/errorHandlers";
import App from "./app/App.vue";
import { messages } from "./i18n/messages";
import "virtual:tsl-theme-root.css";
import "./theme/global.css";
import "./popups/dropDown.css";
import "./popups/popupHost.css";

const app = createApp(App);
installErrorHandlers(app);
app.use(messages);
app.mount("#app");
