import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";
import { setLocalMigrations } from "../core/db";
import { appLocalMigrations } from "../shell/localMigrations";

// Screen tests run against a real SQL engine on a shared two-core machine: allow slow renders.
configure({ asyncUtilTimeout: 5000 });

// As the application's start-up does: tests open the database the application builds.
setLocalMigrations(appLocalMigrations);

afterEach(() => cleanup());
