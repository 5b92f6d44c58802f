// The user's own roles in the store: kept in local storage as {version, data} under
// "quorvane.userRoles", and the table's "Fit:" columns kept in step when a role is renamed or
// deleted, since a column is chosen by the role's id.
import {
  ROLES_VERSION,
  importRoles,
  parseRoles,
  roleProblem,
  userRoleDefinitions,
  type UserRole,
} from "../analytics/userRoles.ts";
import { roleColumnKey, type ExtraColumnKey } from "../data/columns.ts";
import { readVersioned, writeVersioned, type StorageLookup } from "../data/userData.ts";

export const userRolesStorageKey = "quorvane.userRoles";

// A stored list that no longer checks reads as no roles rather than breaking the page.
export function loadUserRoles(storage: StorageLookup): UserRole[] {
  return (
    readVersioned(
      userRolesStorageKey,
      ROLES_VERSION,
      (data) => {
        const parsed = parseRoles({ version: ROLES_VERSION, data });
        return "roles" in parsed ? parsed.roles : null;
      },
      storage,
    ) ?? []
  );
}

interface RoleState {
  userRoles: UserRole[];
  tableColumns: ExtraColumnKey[];
}

export interface UserRoleEdits {
  saveUserRole: (previousName: string | null, role: UserRole) => string | null;
  deleteUserRole: (name: string) => void;
  importUserRoles: (text: string) => string | null;
}

// The chosen columns after the roles changed from `before` to `after`; `kept[i]` is the index in
// `after` of the role at i in `before`, or -1 for a role taken out.
function remappedColumns(
  columns: readonly ExtraColumnKey[],
  before: readonly UserRole[],
  after: readonly UserRole[],
  kept: (i: number) => number,
): ExtraColumnKey[] {
  const oldIds = userRoleDefinitions(before).map((role) => role.id);
  const newIds = userRoleDefinitions(after).map((role) => role.id);
  const renamed = new Map<string, string | null>(
    oldIds.map((id, i) => {
      const to = kept(i);
      return [roleColumnKey(id), to < 0 ? null : roleColumnKey(newIds[to]!)];
    }),
  );
  return columns.flatMap((key) => {
    if (!renamed.has(key)) return [key];
    const to = renamed.get(key);
    return to ? [to as ExtraColumnKey] : [];
  });
}

export function userRoleEdits(
  get: () => RoleState,
  set: (partial: Partial<RoleState>) => void,
  storage: StorageLookup,
  saveColumns: (keys: ExtraColumnKey[]) => void,
): UserRoleEdits {
  const commit = (userRoles: UserRole[], kept: (i: number) => number) => {
    const { userRoles: before, tableColumns } = get();
    writeVersioned(userRolesStorageKey, ROLES_VERSION, userRoles, storage);
    const columns = remappedColumns(tableColumns, before, userRoles, kept);
    if (columns.join("\n") !== tableColumns.join("\n")) saveColumns(columns);
    set({ userRoles, tableColumns: columns });
  };
  return {
    saveUserRole: (previousName, role) => {
      const current = get().userRoles;
      const at = previousName === null ? -1 : current.findIndex((r) => r.name === previousName);
      const others = current.filter((_, i) => i !== at);
      const problem = roleProblem(role, others);
      if (problem !== null) return problem;
      const saved: UserRole = { ...role, name: role.name.trim() };
      if (at < 0) commit([...current, saved], (i) => i);
      else
        commit(
          current.map((r, i) => (i === at ? saved : r)),
          (i) => i,
        );
      return null;
    },
    deleteUserRole: (name) => {
      const current = get().userRoles;
      const at = current.findIndex((r) => r.name === name);
      if (at < 0) return;
      commit(
        current.filter((_, i) => i !== at),
        (i) => (i === at ? -1 : i < at ? i : i - 1),
      );
    },
    importUserRoles: (text) => {
      const current = get().userRoles;
      const result = importRoles(text, current);
      if ("problem" in result) return result.problem;
      commit(result.roles, (i) => i);
      return null;
    },
  };
}
