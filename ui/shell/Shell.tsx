import { Suspense, useState } from "react";
import { Link, Outlet, useLocation } from "react-router";
import { notify } from "../core/feature/toasts";
import { useCan } from "../core/feature/user";
import { signOut, useSession } from "../core/session";
import { Modal, classNames } from "../kit";
import { Icon } from "./icons";
import { NAV_ITEMS, isNavActive } from "./nav";
import { useOnline } from "./online";
import { PageLoading } from "./pages";
import { ChangePasswordForm } from "./signin/ChangePasswordForm";
import { SyncBar } from "./SyncBar";
import { setTheme, useTheme } from "./theme";
import { UpdateBanner } from "./UpdateBanner";

function UserMenu() {
  const session = useSession();
  const [changing, setChanging] = useState(false);
  if (!session) return null;
  const { user } = session;
  return (
    <div className="user-menu">
      <div className="user-menu__who">
        <div className="user-menu__name">{user.name}</div>
        <div className="user-menu__role">
          {user.roleName} · {user.officeName}
        </div>
      </div>
      <button type="button" className="ui-btn ui-btn--sm" onClick={() => setChanging(true)}>
        كلمة السر
      </button>
      <button type="button" className="ui-btn ui-btn--sm" onClick={() => void signOut()}>
        خروج
      </button>
      <Modal open={changing} onClose={() => setChanging(false)} title="تغيير كلمة السر">
        <ChangePasswordForm
          onDone={() => {
            setChanging(false);
            notify("تم تغيير كلمة السر. خرجت أجهزتك الأخرى من الحساب", "ok");
          }}
        />
      </Modal>
    </div>
  );
}

function ThemeSwitch() {
  const theme = useTheme();
  const toDark = theme === "light";
  return (
    <button
      type="button"
      className="theme-switch"
      title={toDark ? "الوضع الليلي" : "الوضع النهاري"}
      aria-label={toDark ? "التبديل إلى الوضع الليلي" : "التبديل إلى الوضع النهاري"}
      onClick={() => setTheme(toDark ? "dark" : "light")}
    >
      <Icon name={toDark ? "moon" : "sun"} />
    </button>
  );
}

function NetworkIndicator() {
  const online = useOnline();
  return (
    <div className={classNames("net", online ? "net--on" : "net--off")} role="status">
      <span className="net__light" aria-hidden="true" />
      {online ? "متصل" : "غير متصل"}
    </div>
  );
}

function TitleBar() {
  return (
    <header className="titlebar">
      <div className="brand">تارفو</div>
      <div className="titlebar__end">
        <UserMenu />
        <ThemeSwitch />
        <NetworkIndicator />
      </div>
    </header>
  );
}

function SideNav() {
  const can = useCan();
  const { pathname } = useLocation();
  return (
    <nav className="sidenav" aria-label="القائمة الرئيسية">
      {NAV_ITEMS.filter((item) => can(item.permission)).map((item) => {
        const active = isNavActive(item.path, pathname);
        return (
          <Link
            key={item.path}
            to={item.path}
            className={classNames("sidenav__item", active && "is-active")}
            aria-current={active ? "page" : undefined}
          >
            <Icon name={item.icon} />
            <span>{item.label}</span>
          </Link>
        );
      })}
    </nav>
  );
}

/** The frame of every signed-in screen. */
export function Shell() {
  return (
    <div className="shell">
      <TitleBar />
      <div className="shell__body">
        <SideNav />
        <main className="shell__main">
          <UpdateBanner />
          <Suspense fallback={<PageLoading />}>
            <Outlet />
          </Suspense>
        </main>
      </div>
      <SyncBar />
    </div>
  );
}
