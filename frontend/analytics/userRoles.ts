// The user's own roles: a name, a phase, a home slot and a weight from 0 to 5 for each of the 47
// visible attributes. They are rated by the rule of the catalog's roles (points = value × weight,
// as a percentage of 20 × the sum of the weights) and are legal at their home slot and at its
// mirror on the other side of the pitch.
import { attributeLabels } from "../data/display";
import { positionCodes, visibleAttributeNames, type VisibleAttributeName } from "../data/player";
import type { Phase, RoleDefinition, SlotCode } from "./catalog";

export const USER_ROLE_PREFIX = "user:";
export const MAX_NAME_LENGTH = 40;
export const MAX_WEIGHT = 5;
export const KEY_WEIGHT = 5;
export const PREFERABLE_WEIGHT = 3;
export const DEFAULT_WEIGHT = 1;

/** Records read from the game's memory never carry these two: a new role leaves them out. */
export const unreadAttributes: readonly VisibleAttributeName[] = ["Eccentricity", "OffTheBall"];

export type RoleWeights = Readonly<Record<VisibleAttributeName, number>>;

/** A user role as it is kept and moved between machines. */
export interface UserRole {
  readonly name: string;
  readonly phase: Phase;
  readonly slot: SlotCode;
  readonly weights: RoleWeights;
}

/** A user role ready to be rated: a role definition with its id "user:{slug}" and its weights. */
export interface UserRoleDefinition extends RoleDefinition {
  /** In the order of `visibleAttributeNames`. */
  readonly weights: readonly number[];
}

export function isUserRoleId(roleId: string): boolean {
  return roleId.startsWith(USER_ROLE_PREFIX);
}

/** The other side's slot of a left or right slot; a central slot is its own mirror. */
export function mirrorSlot(slot: SlotCode): SlotCode {
  if (slot.endsWith("L")) return `${slot.slice(0, -1)}R` as SlotCode;
  if (slot.endsWith("R")) return `${slot.slice(0, -1)}L` as SlotCode;
  return slot;
}

export function isLegalAt(role: Pick<RoleDefinition, "slot">, slot: string): boolean {
  return role.slot === slot || mirrorSlot(role.slot) === slot;
}

/** Lower-case letters and digits joined by hyphens; accents dropped. */
export function slugOf(name: string): string {
  const slug = name
    .normalize("NFKD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
  return slug === "" ? "role" : slug;
}

const sameName = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

export function weightsFrom(weightOf: (name: VisibleAttributeName) => number): RoleWeights {
  return Object.fromEntries(visibleAttributeNames.map((name) => [name, weightOf(name)])) as Record<
    VisibleAttributeName,
    number
  >;
}

/** A blank role: every attribute at the default weight, the two the game never gives at 0. */
export function blankWeights(): RoleWeights {
  return weightsFrom((name) => (unreadAttributes.includes(name) ? 0 : DEFAULT_WEIGHT));
}

/** A built-in role's weights (key 5, preferable 3, the rest 1), the two unread ones at 0. */
export function weightsOfBuiltIn(role: RoleDefinition): RoleWeights {
  return weightsFrom((name) =>
    unreadAttributes.includes(name)
      ? 0
      : role.key.includes(name)
        ? KEY_WEIGHT
        : role.preferable.includes(name)
          ? PREFERABLE_WEIGHT
          : DEFAULT_WEIGHT,
  );
}

/**
 * The roles ready to rate, with ids unique among them: the slug of the name, and "-2", "-3"… for
 * a later name that gives the same slug.
 */
export function userRoleDefinitions(roles: readonly UserRole[]): UserRoleDefinition[] {
  const taken = new Set<string>();
  return roles.map((role) => {
    const base = slugOf(role.name);
    let slug = base;
    for (let n = 2; taken.has(slug); n++) slug = `${base}-${n}`;
    taken.add(slug);
    const weights = visibleAttributeNames.map((name) => role.weights[name] ?? 0);
    const heavy = (weight: number) => visibleAttributeNames.filter((_, i) => weights[i] === weight);
    return Object.freeze({
      id: `${USER_ROLE_PREFIX}${slug}`,
      name: role.name,
      slot: role.slot,
      type: role.slot === "GK" ? "GK" : "outfield",
      phase: role.phase,
      key: Object.freeze(heavy(KEY_WEIGHT)),
      preferable: Object.freeze(heavy(PREFERABLE_WEIGHT)),
      weights: Object.freeze(weights),
    });
  });
}

// --- checking a role, from the editor or from a file ---

const slotSet = new Set<string>(positionCodes);
const attributeSet = new Set<string>(visibleAttributeNames);

export const noWeightText = "Give at least one attribute a weight";

function weightProblem(weight: unknown): boolean {
  return (
    typeof weight !== "number" || !Number.isInteger(weight) || weight < 0 || weight > MAX_WEIGHT
  );
}

/**
 * What is wrong with a role the user is saving, or null. `others` are the user's other roles:
 * names are unique among them, whatever the letter case.
 */
export function roleProblem(role: UserRole, others: readonly UserRole[]): string | null {
  const name = role.name.trim();
  if (name === "") return "Give the role a name";
  if (name.length > MAX_NAME_LENGTH)
    return `A role’s name runs to at most ${MAX_NAME_LENGTH} characters`;
  if (others.some((other) => sameName(other.name, name)))
    return `You already have a role named “${name}”`;
  if (role.phase !== "IP" && role.phase !== "OOP") return "The phase is IP or OOP";
  if (!slotSet.has(role.slot)) return `“${String(role.slot)}” is not a slot`;
  for (const attr of visibleAttributeNames) {
    if (weightProblem(role.weights[attr]))
      return `The ${attributeLabels[attr]} weight is a whole number from 0 to ${MAX_WEIGHT}`;
  }
  if (visibleAttributeNames.every((attr) => role.weights[attr] === 0)) return noWeightText;
  return null;
}

// --- the roles file and the stored list ---

export const rolesFileName = "quorvane-roles.json";
export const ROLES_VERSION = 1;

export function rolesFileText(roles: readonly UserRole[]): string {
  return JSON.stringify({ version: ROLES_VERSION, data: roles }, null, 2);
}

export type ParsedRoles = { roles: UserRole[] } | { problem: string };

function describe(entry: unknown, index: number): string {
  const name = (entry as { name?: unknown } | null)?.name;
  return typeof name === "string" && name.trim() !== ""
    ? `“${name.trim()}”`
    : `number ${index + 1}`;
}

/** One role of a file or of storage, checked field by field; missing weights count as 0. */
function parseRole(entry: unknown, index: number): UserRole | string {
  const role = `Role ${describe(entry, index)}`;
  if (typeof entry !== "object" || entry === null || Array.isArray(entry))
    return `Role number ${index + 1} is not a role`;
  const { name, phase, slot, weights } = entry as Record<string, unknown>;
  if (typeof name !== "string") return `Role number ${index + 1} has no name`;
  if (phase !== "IP" && phase !== "OOP") return `${role}: the phase is IP or OOP`;
  if (typeof slot !== "string" || !slotSet.has(slot))
    return `${role}: “${String(slot)}” is not a slot`;
  if (typeof weights !== "object" || weights === null || Array.isArray(weights))
    return `${role} has no weights`;
  for (const [attr, weight] of Object.entries(weights)) {
    if (!attributeSet.has(attr)) return `${role}: “${attr}” is not an attribute`;
    if (weightProblem(weight))
      return `${role}: the ${attributeLabels[attr as VisibleAttributeName]} weight is ${JSON.stringify(weight)}, not a whole number from 0 to ${MAX_WEIGHT}`;
  }
  const given = weights as Partial<Record<VisibleAttributeName, number>>;
  return {
    name: name.trim(),
    phase,
    slot: slot as SlotCode,
    weights: weightsFrom((attr) => given[attr] ?? 0),
  };
}

/**
 * The roles of a `{version, data}` document, every one checked, or the first problem found:
 * then none of them is taken.
 */
export function parseRoles(document: unknown): ParsedRoles {
  if (typeof document !== "object" || document === null)
    return { problem: "The file is not a roles file" };
  const { version, data } = document as { version?: unknown; data?: unknown };
  if (version !== ROLES_VERSION || !Array.isArray(data))
    return { problem: "The file is not a roles file of this version" };
  const roles: UserRole[] = [];
  for (const [index, entry] of data.entries()) {
    const role = parseRole(entry, index);
    if (typeof role === "string") return { problem: role };
    const problem = roleProblem(role, []);
    if (problem !== null) return { problem: `Role ${describe(entry, index)}: ${problem}` };
    if (roles.some((other) => sameName(other.name, role.name)))
      return { problem: `Two roles in the file are named “${role.name}”` };
    roles.push(role);
  }
  return { roles };
}

/**
 * The roles of an imported file added after `current`, or the problem that keeps all of them
 * out: a file that is not JSON, a role that does not check, or a name the user already has.
 */
export function importRoles(text: string, current: readonly UserRole[]): ParsedRoles {
  let document: unknown;
  try {
    document = JSON.parse(text);
  } catch {
    return { problem: "The file is not JSON" };
  }
  const parsed = parseRoles(document);
  if ("problem" in parsed) return parsed;
  const clash = parsed.roles.find((role) => current.some((own) => sameName(own.name, role.name)));
  if (clash) return { problem: `You already have a role named “${clash.name}”` };
  return { roles: [...current, ...parsed.roles] };
}
