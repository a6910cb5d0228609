import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";

// Screen tests run against a real SQL engine on a shared two-core machine: allow slow renders.
configure({ asyncUtilTimeout: 5000 });

afterEach(() => cleanup());
