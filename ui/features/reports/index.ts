// Other features open reports by their paths; nothing else is offered.
export { reportsKeys } from "./keys";
