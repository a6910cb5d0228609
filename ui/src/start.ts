import { startApp } from "../shell/startup";

void startApp(document.getElementById("root")!);
