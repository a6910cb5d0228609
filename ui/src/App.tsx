export function App() {
  return (
    <main className="app-placeholder">
      <h1>تارفو</h1>
      <p>جارٍ التحميل…</p>
    </main>
  );
}
