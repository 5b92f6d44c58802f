// The "Role editor": the user's own role as a name, a phase, a home slot and a weight from 0 to 5
// per visible attribute, started blank or from a copy of a built-in role. Saving goes through the
// store, which refuses what does not check and says why.
import { useId, useState } from "react";
import { listRoles, type Phase, type SlotCode } from "../analytics/catalog.ts";
import {
  DEFAULT_WEIGHT,
  KEY_WEIGHT,
  MAX_NAME_LENGTH,
  MAX_WEIGHT,
  PREFERABLE_WEIGHT,
  blankWeights,
  unreadAttributes,
  weightsOfBuiltIn,
  type RoleWeights,
  type UserRole,
} from "../analytics/userRoles.ts";
import {
  attributeLabels,
  goalkeepingAttributes,
  mentalAttributes,
  physicalAttributes,
  technicalAttributes,
} from "../data/display.ts";
import { positionCodes, type VisibleAttributeName } from "../data/player.ts";
import { Dialog } from "../common/Dialog.tsx";
import common from "../common/common.module.css";
import { useAppStore } from "../state/useAppStore.ts";
import styles from "./RoleEditor.module.css";

// Three columns; Goalkeeping goes under Physical, the shortest group.
const columns: [string, readonly VisibleAttributeName[]][][] = [
  [["Technical", technicalAttributes]],
  [["Mental", mentalAttributes]],
  [
    ["Physical", physicalAttributes],
    ["Goalkeeping", goalkeepingAttributes],
  ],
];

const blankStart = "";

// A quick pick sets its weight, and a second press puts the default back.
const quickPicks = [
  ["Key", "key", KEY_WEIGHT],
  ["Preferable", "preferable", PREFERABLE_WEIGHT],
] as const;

export interface RoleEditorProps {
  // The role being edited, or null for a new one.
  role: UserRole | null;
  // A new role's home slot until the user picks another.
  slot: SlotCode;
  onClose: () => void;
}

function WeightRow({
  name,
  weight,
  onChange,
}: {
  name: VisibleAttributeName;
  weight: number;
  onChange: (weight: number) => void;
}) {
  const label = attributeLabels[name];
  const noteId = useId();
  const unread = unreadAttributes.includes(name);
  const pick = (value: number) => onChange(weight === value ? DEFAULT_WEIGHT : value);
  return (
    <div className={styles.row} data-attribute={name}>
      <span className={styles.label} title={label}>
        {label}
        {unread && (
          <span id={noteId} className={styles.unread}>
            not read from the game
          </span>
        )}
      </span>
      <input
        type="number"
        className={styles.weight}
        min={0}
        max={MAX_WEIGHT}
        step={1}
        aria-label={`${label} weight`}
        aria-describedby={unread ? noteId : undefined}
        value={Number.isFinite(weight) ? weight : ""}
        onChange={(event) => onChange(event.target.value === "" ? 0 : Number(event.target.value))}
      />
      {quickPicks.map(([text, kind, value]) => (
        <button
          key={text}
          type="button"
          className={styles.pick}
          aria-pressed={weight === value}
          title={`${label}: ${kind} attribute, weight ${value}`}
          onClick={() => pick(value)}
        >
          {text}
        </button>
      ))}
    </div>
  );
}

export function RoleEditor({ role, slot: startSlot, onClose }: RoleEditorProps) {
  const saveRole = useAppStore((s) => s.saveUserRole);
  const deleteRole = useAppStore((s) => s.deleteUserRole);
  const [name, setName] = useState(role?.name ?? "");
  const [phase, setPhase] = useState<Phase>(role?.phase ?? "IP");
  const [slot, setSlot] = useState<SlotCode>(role?.slot ?? startSlot);
  const [weights, setWeights] = useState<RoleWeights>(role?.weights ?? blankWeights());
  const [start, setStart] = useState(blankStart);
  const [problem, setProblem] = useState<string | null>(null);
  const [confirming, setConfirming] = useState(false);
  const ids = { name: useId(), phase: useId(), slot: useId(), start: useId() };

  const startFrom = (roleId: string) => {
    setStart(roleId);
    const builtIn = listRoles().find((r) => r.id === roleId);
    if (!builtIn) {
      setWeights(blankWeights());
      return;
    }
    setName(`Copy of ${builtIn.name}`.slice(0, MAX_NAME_LENGTH));
    setPhase(builtIn.phase);
    setSlot(builtIn.slot);
    setWeights(weightsOfBuiltIn(builtIn));
  };

  const save = () => {
    const refused = saveRole(role?.name ?? null, { name, phase, slot, weights });
    if (refused === null) onClose();
    else setProblem(refused);
  };

  return (
    <Dialog title="Role editor" onClose={onClose} wide>
      <form
        className={styles.editor}
        onSubmit={(event) => {
          event.preventDefault();
          save();
        }}
      >
        <div className={styles.fields}>
          <label htmlFor={ids.name}>Role name</label>
          <input
            id={ids.name}
            className={styles.name}
            value={name}
            maxLength={MAX_NAME_LENGTH}
            onChange={(event) => setName(event.target.value)}
          />
          <label htmlFor={ids.phase}>Phase</label>
          <select
            id={ids.phase}
            value={phase}
            onChange={(event) => setPhase(event.target.value as Phase)}
          >
            <option value="IP">IP</option>
            <option value="OOP">OOP</option>
          </select>
          <label htmlFor={ids.slot}>Home slot</label>
          <select
            id={ids.slot}
            value={slot}
            onChange={(event) => setSlot(event.target.value as SlotCode)}
          >
            {positionCodes.map((code) => (
              <option key={code} value={code}>
                {code}
              </option>
            ))}
          </select>
          {role === null && (
            <>
              <label htmlFor={ids.start}>Start from</label>
              <select
                id={ids.start}
                className={styles.start}
                value={start}
                onChange={(event) => startFrom(event.target.value)}
              >
                <option value={blankStart}>Blank</option>
                {(["IP", "OOP"] as const).map((p) => (
                  <optgroup key={p} label={p}>
                    {listRoles(p).map((r) => (
                      <option key={r.id} value={r.id}>
                        {r.name}
                      </option>
                    ))}
                  </optgroup>
                ))}
              </select>
            </>
          )}
        </div>
        <p className={styles.hint}>
          Weights run from 0 (ignored) to {MAX_WEIGHT}; a player’s fit is his points (value ×
          weight) as a percentage of 20 × the sum of the weights.
        </p>
        <div className={styles.groups}>
          {columns.map((groups) => (
            <div key={groups[0]![0]}>
              {groups.map(([title, names]) => (
                <fieldset key={title} className={styles.group}>
                  <legend>{title}</legend>
                  {names.map((attr) => (
                    <WeightRow
                      key={attr}
                      name={attr}
                      weight={weights[attr]}
                      onChange={(weight) => {
                        setWeights({ ...weights, [attr]: weight });
                        setProblem(null);
                      }}
                    />
                  ))}
                </fieldset>
              ))}
            </div>
          ))}
        </div>
        {problem !== null && (
          <p className={styles.problem} role="alert">
            {problem}
          </p>
        )}
        {confirming ? (
          <div className={styles.actions} role="group" aria-label="Confirm delete">
            <span className={styles.question}>
              Delete “{role?.name}”? Its ratings and its table column go with it.
            </span>
            <button
              type="button"
              className={common.button}
              // The button that asked is gone: the choice takes the focus.
              autoFocus
              onClick={() => setConfirming(false)}
            >
              Keep it
            </button>
            <button
              type="button"
              className={`${common.button} ${styles.danger}`}
              onClick={() => {
                if (role) deleteRole(role.name);
                onClose();
              }}
            >
              Yes, delete it
            </button>
          </div>
        ) : (
          <div className={styles.actions}>
            {role !== null && (
              <button
                type="button"
                className={`${common.button} ${styles.danger} ${styles.left}`}
                onClick={() => setConfirming(true)}
              >
                Delete role
              </button>
            )}
            <button type="button" className={common.button} onClick={onClose}>
              Cancel
            </button>
            <button type="submit" className={`${common.button} ${common.primary}`}>
              Save role
            </button>
          </div>
        )}
      </form>
    </Dialog>
  );
}
