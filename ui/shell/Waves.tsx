/** The decorative band of drifting waves along the bottom of the window. */
export function Waves() {
  return (
    <div className="waves" aria-hidden="true">
      <svg className="waves__layer waves__layer--back" viewBox="0 0 1440 320" preserveAspectRatio="none">
        <path d="M0 160c120-40 240-60 360-40s240 80 360 80 240-60 360-80 240 0 360 40v160H0z" />
      </svg>
      <svg className="waves__layer waves__layer--mid" viewBox="0 0 1440 320" preserveAspectRatio="none">
        <path d="M0 200c160 30 320 50 480 20s320-90 480-80 320 60 480 80v100H0z" />
      </svg>
      <svg className="waves__layer waves__layer--front" viewBox="0 0 1440 320" preserveAspectRatio="none">
        <path d="M0 250c140-20 280-40 420-20s280 60 420 50 280-50 420-50 180 20 180 20v70H0z" />
      </svg>
    </div>
  );
}
