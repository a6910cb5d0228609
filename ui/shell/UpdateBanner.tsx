/** The place above the routed screen for the application-update offer; nothing is offered in this build. */
export function UpdateBanner() {
  return null;
}
