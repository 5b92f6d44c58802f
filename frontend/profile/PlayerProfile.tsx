// The player view: one player at a time, why he fits his roles and which attributes each chosen
// role leans on. The only thing it changes in the store is the selected player.
import { useEffect, useId, useMemo, useState } from "react";
import { noRoleChoice, selectedRoleId, type RoleChoice } from "../analytics/roleChoice.ts";
import type { Phase, SlotCode } from "../analytics/catalog.ts";
import { roleFitsByPhase, type RoleFit } from "../analytics/roleFit.ts";
import type { KnowledgeMap, Player, PlayerSource } from "../data/player.ts";
import { exactKnowledge } from "../data/player.ts";
import { roleFits } from "../state/store.ts";
import { useAppStore } from "../state/useAppStore.ts";
import { AttributeGrid } from "./AttributeGrid.tsx";
import { DevelopmentChart } from "./DevelopmentChart.tsx";
import { PlayerColumn } from "./PlayerColumn.tsx";
import { ProfileHeading } from "./ProfileHeading.tsx";
import { RoleEditor } from "./RoleEditor.tsx";
import { RoleFitList } from "./RoleFitList.tsx";
import { UserRoleBar } from "./UserRoleBar.tsx";
import { ShortlistStar } from "../common/ShortlistStar.tsx";
import { ProfileCompareButton } from "../compare/ProfileCompareButton.tsx";
import styles from "./PlayerProfile.module.css";

// Lives as long as the page, so every player looked at is rated once per role.

export const noKnowledgeNote = "No scouting knowledge for this player — showing exact values";

export function shownPlayerIndex(players: readonly Player[], selectedUid: number | null): number {
  if (players.length === 0) return -1;
  if (selectedUid === null) return 0;
  const index = players.findIndex((player) => player.uid === selectedUid);
  return index < 0 ? 0 : index;
}

// A source that does not hold the player (a lookup that fails) is no reason to hide him.
function knowledgeOf(reader: PlayerSource, uid: number): KnowledgeMap | null {
  try {
    return reader.getKnowledge(uid);
  } catch {
    return null;
  }
}

// The position a player knows best: where a new role of his starts.
function homeSlotOf(player: Player): SlotCode {
  let best: [SlotCode, number] = ["STC", 0];
  for (const [code, familiarity] of Object.entries(player.positionFamiliarity ?? {})) {
    if ((familiarity ?? 0) > best[1]) best = [code as SlotCode, familiarity];
  }
  return best[0];
}

const phases: readonly Phase[] = ["IP", "OOP"];

function fitOf(fits: readonly RoleFit[], roleId: string | null): RoleFit | undefined {
  return roleId === null ? undefined : fits.find((fit) => fit.roleId === roleId);
}

export function PlayerProfile() {
  const players = useAppStore((s) => s.source.players);
  const selectedUid = useAppStore((s) => s.selectedUid);
  const select = useAppStore((s) => s.select);
  const mode = useAppStore((s) => s.mode);
  const reader = useAppStore((s) => s.source.reader);
  const [choices, setChoices] = useState<Record<Phase, RoleChoice>>({
    IP: noRoleChoice,
    OOP: noRoleChoice,
  });
  // The role editor's role: null for a new one; undefined while the editor is closed.
  const [editing, setEditing] = useState<string | null | undefined>(undefined);
  const userRoles = useAppStore((s) => s.userRoles);
  const headingId = useId();
  // Opened from a list, the profile takes the focus on its heading, so the keyboard starts here.
  useEffect(() => document.getElementById(headingId)?.focus(), [headingId]);

  const shownIndex = shownPlayerIndex(players, selectedUid);
  const player: Player | undefined = players[shownIndex];
  const provider = useAppStore(roleFits);
  const fits = useMemo(
    () => (player ? roleFitsByPhase(player, provider) : null),
    [player, provider],
  );
  const knowledge = useMemo(
    () => (player ? knowledgeOf(reader, player.uid) : null),
    [reader, player],
  );

  if (!player || !fits) return null;
  const chosen = {
    IP: fitOf(fits.IP, selectedRoleId(choices.IP, player.uid, fits.IP)),
    OOP: fitOf(fits.OOP, selectedRoleId(choices.OOP, player.uid, fits.OOP)),
  };
  const edit = (roleId: string) => {
    const own = provider.userRoles.findIndex((role) => role.id === roleId);
    if (own >= 0) setEditing(userRoles[own]!.name);
  };

  return (
    <div className={styles.profile}>
      <PlayerColumn players={players} shownIndex={shownIndex} onSelect={select} />
      <article className={styles.main} aria-labelledby={headingId}>
        <ProfileHeading player={player} mode={mode} headingId={headingId}>
          <ShortlistStar uid={player.uid} name={player.name} size="large" />
          <ProfileCompareButton player={player} />
        </ProfileHeading>
        <div className={styles.legend}>
          <span className={styles.legendItem}>
            <span className={`${styles.swatch} ${styles.ipSwatch}`} aria-hidden="true" />
            IP emphasis
          </span>
          <span className={styles.legendItem}>
            <span className={`${styles.swatch} ${styles.oopSwatch}`} aria-hidden="true" />
            OOP emphasis
          </span>
        </div>
        <div className={styles.roleLists}>
          {phases.map((phase) => (
            <RoleFitList
              key={phase}
              title={`${phase} Roles`}
              fits={fits[phase]}
              selectedRoleId={chosen[phase]?.roleId ?? null}
              onSelect={(roleId) =>
                setChoices((current) => ({ ...current, [phase]: { uid: player.uid, roleId } }))
              }
              onEdit={edit}
            />
          ))}
        </div>
        <UserRoleBar onNew={() => setEditing(null)} />
        {editing !== undefined && (
          <RoleEditor
            role={editing === null ? null : (userRoles.find((r) => r.name === editing) ?? null)}
            slot={homeSlotOf(player)}
            onClose={() => setEditing(undefined)}
          />
        )}
        {knowledge === null && (
          <p className={styles.note} role="note">
            {noKnowledgeNote}
          </p>
        )}
        <AttributeGrid
          player={player}
          knowledge={knowledge ?? exactKnowledge}
          mode={mode}
          inPossession={chosen.IP?.contributions ?? null}
          outOfPossession={chosen.OOP?.contributions ?? null}
        />
        <DevelopmentChart uid={player.uid} />
      </article>
    </div>
  );
}
