// The profile's tools for the user's own roles: a new role, and the roles moved to and from a
// JSON file. An import that does not check says why and adds nothing.
import { useRef, useState } from "react";
import { rolesFileName, rolesFileText } from "../analytics/userRoles.ts";
import common from "../common/common.module.css";
import { downloadText } from "../export/exportAction.ts";
import { appStore } from "../state/store.ts";
import { useAppStore } from "../state/useAppStore.ts";
import styles from "./PlayerProfile.module.css";

export function UserRoleBar({ onNew }: { onNew: () => void }) {
  const roles = useAppStore((s) => s.userRoles);
  const importRoles = useAppStore((s) => s.importUserRoles);
  const chooser = useRef<HTMLInputElement>(null);
  const [outcome, setOutcome] = useState<{ text: string; failed: boolean } | null>(null);

  const load = async (file: File | undefined) => {
    if (!file) return;
    const before = roles.length;
    const problem = importRoles(await file.text());
    const added = appStore.getState().userRoles.length - before;
    setOutcome(
      problem === null
        ? { text: `Imported ${added} role${added === 1 ? "" : "s"}`, failed: false }
        : { text: `Nothing imported: ${problem}`, failed: true },
    );
  };

  return (
    <div className={styles.roleTools}>
      <button type="button" className={common.button} onClick={onNew}>
        New role…
      </button>
      <button
        type="button"
        className={common.button}
        disabled={roles.length === 0}
        onClick={() => downloadText(rolesFileText(roles), rolesFileName, "application/json")}
      >
        Export roles…
      </button>
      <button type="button" className={common.button} onClick={() => chooser.current?.click()}>
        Import roles…
      </button>
      <input
        ref={chooser}
        type="file"
        accept=".json,application/json"
        hidden
        onChange={(event) => {
          const input = event.currentTarget;
          void load(input.files?.[0]).finally(() => (input.value = ""));
        }}
      />
      {outcome && (
        <span
          className={outcome.failed ? styles.roleProblem : styles.roleNote}
          role={outcome.failed ? "alert" : "status"}
        >
          {outcome.text}
        </span>
      )}
    </div>
  );
}
