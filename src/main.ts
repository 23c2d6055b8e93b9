import { createApp } from "vue";
import { installErrorHandlers } from "./api/errorHandlers";
import App from "./App.vue";

const app = createApp(App);
installErrorHandlers(app);
app.mount("#app");
