// Which role of one phase the profile shows as chosen. A pick belongs to the player it was made
// for: it stays while the user looks at others and comes back, and a pick of the same phase for
// someone else replaces it, so that player is back on his best role.

export interface RoleChoice {
  readonly uid: number | null;
  readonly roleId: string | null;
}

export const noRoleChoice: RoleChoice = Object.freeze({ uid: null, roleId: null });

export function selectedRoleId(
  choice: RoleChoice,
  uid: number,
  fits: readonly { readonly roleId: string }[],
): string | null {
  if (choice.uid === uid && choice.roleId !== null) return choice.roleId;
  return fits[0]?.roleId ?? null;
}
