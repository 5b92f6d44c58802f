import type { PositionCode, VisibleAttributeName } from "../data/player";

// The built-in tactical vocabulary every rating rests on. It is compiled in and frozen: nothing
// reads it from outside and nothing changes it while the program runs.

export type Phase = "IP" | "OOP";

/** Roles are placed at the 24 position codes. */
export type SlotCode = PositionCode;

export interface RoleDefinition {
  readonly id: string;
  readonly name: string;
  readonly slot: SlotCode;
  readonly type: "GK" | "outfield";
  readonly phase: Phase;
  readonly key: readonly VisibleAttributeName[];
  readonly preferable: readonly VisibleAttributeName[];
}

export interface StyleDefinition {
  readonly id: string;
  readonly name: string;
  readonly description: string;
  readonly favouredAttributes: readonly VisibleAttributeName[];
}

function role(
  id: string,
  name: string,
  slot: SlotCode,
  phase: Phase,
  key: VisibleAttributeName[],
  preferable: VisibleAttributeName[],
): RoleDefinition {
  return Object.freeze({
    id,
    name,
    slot,
    type: slot === "GK" ? "GK" : "outfield",
    phase,
    key: Object.freeze(key),
    preferable: Object.freeze(preferable),
  });
}

// Ids stay exactly as they reach exported reports, including the three "Atacking" spellings.
// prettier-ignore
const ROLES: readonly RoleDefinition[] = Object.freeze([
  role("Goalkeeper", "Goalkeeper", "GK", "IP", ["Handling", "Reflexes", "OneOnOnes", "Positioning"], ["Concentration", "Composure", "CommandOfArea", "Balance", "Communication"]),
  role("BallPlayingGoalkeeper", "Ball-Playing Goalkeeper", "GK", "IP", ["Handling", "Reflexes", "Kicking", "Passing"], ["Composure", "FirstTouch", "Concentration", "Communication", "RushingOut"]),
  role("NoNonsenseGoalkeeper", "No-Nonsense Goalkeeper", "GK", "IP", ["Handling", "Reflexes", "CommandOfArea", "AerialReach"], ["Concentration", "Bravery", "Positioning", "Communication", "Strength"]),
  role("CentralDefender", "Centre-Back", "DC", "IP", ["Marking", "Tackling", "Positioning", "Heading"], ["Concentration", "Anticipation", "Bravery", "Strength", "JumpingReach"]),
  role("BallPlayingDefender", "Ball-Playing Centre-Back", "DC", "IP", ["Marking", "Tackling", "Passing", "FirstTouch"], ["Technique", "Composure", "Vision", "Positioning", "Heading"]),
  role("NoNonsenseCentreBack", "No-Nonsense Centre-Back", "DC", "IP", ["Marking", "Tackling", "Heading", "Strength"], ["JumpingReach", "Bravery", "Concentration", "Aggression", "Positioning"]),
  role("Libero", "Advanced Centre-Back", "DCL", "IP", ["Marking", "Tackling", "Passing", "Technique"], ["Decisions", "Vision", "Composure", "Dribbling", "Anticipation"]),
  role("WideCentreBack", "Wide Centre-Back", "DCL", "IP", ["Marking", "Tackling", "Passing", "Positioning"], ["Concentration", "Heading", "Crossing", "WorkRate", "Stamina"]),
  role("OverlappingCentreBack", "Overlapping Centre-Back", "DCL", "IP", ["Marking", "Tackling", "Crossing", "Pace"], ["Acceleration", "Stamina", "Heading", "WorkRate", "Positioning"]),
  role("FullBack", "Full-Back", "DL", "IP", ["Marking", "Tackling", "Positioning", "Crossing"], ["Concentration", "Anticipation", "WorkRate", "Stamina", "Pace"]),
  role("InvertedFullBack", "Inside Full-Back", "DL", "IP", ["Marking", "Tackling", "Passing", "Positioning"], ["Concentration", "Decisions", "Technique", "WorkRate", "FirstTouch"]),
  role("WingBack", "Wing-Back", "WBL", "IP", ["Crossing", "Passing", "Stamina", "Pace"], ["WorkRate", "Acceleration", "Dribbling", "Marking", "Tackling"]),
  role("AdvancedWingBack", "Advanced Wing-Back", "WBL", "IP", ["Positioning", "Pace", "Stamina", "Crossing"], ["Acceleration", "WorkRate", "Dribbling", "Agility", "OffTheBall"]),
  role("InvertedWingBack", "Inside Wing-Back", "WBL", "IP", ["Passing", "Stamina", "Marking", "Positioning"], ["Decisions", "Technique", "WorkRate", "Concentration", "Vision"]),
  role("PlaymakingWingBack", "Playmaking Wing-Back", "WBL", "IP", ["Passing", "Technique", "Vision", "Stamina"], ["Decisions", "FirstTouch", "Flair", "Dribbling", "WorkRate"]),
  role("DefensiveMidfielder", "Defensive Midfielder", "DMC", "IP", ["Marking", "Tackling", "Positioning", "Anticipation"], ["Concentration", "WorkRate", "Teamwork", "Stamina", "Strength"]),
  role("DeepLyingPlaymaker", "Deep-Lying Playmaker", "DMC", "IP", ["Passing", "Vision", "Technique", "Composure"], ["FirstTouch", "Decisions", "Flair", "Positioning", "Anticipation"]),
  role("HalfBack", "Half Back", "DMC", "IP", ["Marking", "Tackling", "Positioning", "Concentration"], ["Anticipation", "Bravery", "Teamwork", "Strength", "WorkRate"]),
  role("BoxToBoxMidfielder", "Box-to-Box Midfielder", "DMCL", "IP", ["Passing", "WorkRate", "Stamina", "Determination"], ["Tackling", "OffTheBall", "Finishing", "Teamwork", "Acceleration"]),
  role("BoxToBoxPlaymaker", "Box-to-Box Playmaker", "DMCL", "IP", ["Stamina", "Passing", "Vision", "WorkRate"], ["Technique", "Flair", "OffTheBall", "Decisions", "FirstTouch"]),
  role("CentralMidfielder", "Central Midfielder", "MC", "IP", ["Passing", "Tackling", "Decisions", "Teamwork"], ["Concentration", "Stamina", "WorkRate", "Positioning", "Anticipation"]),
  role("MidfieldPlaymaker", "Midfield Playmaker", "MC", "IP", ["Passing", "Vision", "Technique", "Flair"], ["Composure", "FirstTouch", "Decisions", "OffTheBall", "Dribbling"]),
  role("WideCentralMidfielder", "Wide Central Midfielder", "MCL", "IP", ["Stamina", "WorkRate", "Crossing", "Passing"], ["Acceleration", "Pace", "Concentration", "Positioning", "Tackling"]),
  role("WideMidfielder", "Wide Midfielder", "ML", "IP", ["Dribbling", "Pace", "WorkRate", "Stamina"], ["Crossing", "Acceleration", "Concentration", "Positioning", "Marking"]),
  role("AttackingMidfielder", "Attacking Midfielder", "AMC", "IP", ["Dribbling", "Passing", "OffTheBall", "Composure"], ["FirstTouch", "Finishing", "Anticipation", "Vision", "Technique"]),
  role("AdvancedPlaymaker", "Advanced Playmaker", "AMC", "IP", ["Passing", "Vision", "Technique", "Flair"], ["Composure", "FirstTouch", "Decisions", "Dribbling", "OffTheBall"]),
  role("Trequartista", "Free Role", "AMC", "IP", ["Technique", "Flair", "Vision", "Dribbling"], ["Passing", "Composure", "Decisions", "OffTheBall", "Anticipation"]),
  role("ShadowStriker", "Second Striker", "AMC", "IP", ["OffTheBall", "Finishing", "Anticipation", "Pace"], ["Acceleration", "Composure", "Dribbling", "Bravery", "WorkRate"]),
  role("ChannelMidfielder", "Channel Midfielder", "AMCL", "IP", ["Crossing", "Pace", "Dribbling", "Anticipation"], ["Acceleration", "OffTheBall", "WorkRate", "Passing", "Technique"]),
  role("Winger", "Winger", "AML", "IP", ["Dribbling", "Positioning", "Crossing", "Pace"], ["Acceleration", "Technique", "OffTheBall", "Flair", "Agility"]),
  role("InsideForward", "Inside Forward", "AML", "IP", ["Dribbling", "Finishing", "Pace", "Agility"], ["Acceleration", "OffTheBall", "Composure", "Technique", "Flair"]),
  role("WidePlaymaker", "Playmaking Winger", "AML", "IP", ["Passing", "Technique", "Flair", "Dribbling"], ["Vision", "Composure", "FirstTouch", "Decisions", "OffTheBall"]),
  role("WideForward", "Wide Forward", "AML", "IP", ["Pace", "Finishing", "OffTheBall", "Acceleration"], ["Dribbling", "Composure", "Anticipation", "Flair", "Technique"]),
  role("InvertedWinger", "Inside Winger", "AML", "IP", ["Dribbling", "Pace", "Technique", "Flair"], ["Agility", "Vision", "Passing", "Composure", "Finishing"]),
  role("CentreForward", "Centre Forward", "STC", "IP", ["Finishing", "OffTheBall", "Composure", "Anticipation"], ["Heading", "Strength", "Dribbling", "Technique", "Pace"]),
  role("Poacher", "Poacher", "STC", "IP", ["OffTheBall", "Finishing", "Anticipation", "Composure"], ["Agility", "Acceleration", "Balance", "Technique", "Pace"]),
  role("TargetMan", "Target Forward", "STC", "IP", ["Heading", "Strength", "JumpingReach", "Bravery"], ["Composure", "Technique", "FirstTouch", "Anticipation", "WorkRate"]),
  role("DeepLyingForward", "Deep-Lying Forward", "STC", "IP", ["Passing", "FirstTouch", "Technique", "Vision"], ["Dribbling", "Composure", "Decisions", "OffTheBall", "Teamwork"]),
  role("FalseNumberNine", "False Nine", "STC", "IP", ["Technique", "Dribbling", "Passing", "Vision"], ["Composure", "Flair", "Decisions", "Agility", "OffTheBall"]),
  role("ChannelForward", "Channel Forward", "STC", "IP", ["Pace", "Acceleration", "Anticipation", "OffTheBall"], ["Finishing", "Composure", "Dribbling", "Bravery", "Technique"]),
  role("OPGoalkeeper", "OP Goalkeeper", "GK", "OOP", ["Handling", "Reflexes", "Positioning", "OneOnOnes"], ["Concentration", "CommandOfArea", "Composure", "Communication", "Anticipation"]),
  role("OPSweeperKeeper", "OP Sweeper Keeper", "GK", "OOP", ["Handling", "Reflexes", "RushingOut", "Positioning"], ["Concentration", "Anticipation", "Composure", "CommandOfArea", "Agility"]),
  role("OPLineKeeper", "OP Line-Keeper", "GK", "OOP", ["Handling", "Reflexes", "Positioning", "CommandOfArea"], ["Concentration", "AerialReach", "Composure", "Communication", "Bravery"]),
  role("OPCentreBack", "OP Centre-Back", "DC", "OOP", ["Marking", "Tackling", "Positioning", "Anticipation"], ["Concentration", "Heading", "Strength", "Bravery", "JumpingReach"]),
  role("OPStoppingCentreBack", "OP Stopping Centre-Back", "DC", "OOP", ["Marking", "Tackling", "Pace", "Anticipation"], ["Acceleration", "Positioning", "Bravery", "Heading", "Concentration"]),
  role("OPCoveringCentreBack", "OP Covering Centre-Back", "DC", "OOP", ["Positioning", "Marking", "Concentration", "Anticipation"], ["Tackling", "Heading", "Strength", "JumpingReach", "Bravery"]),
  role("OPWideCentreBack", "OP Wide Centre-Back", "DCL", "OOP", ["Marking", "Tackling", "Positioning", "Concentration"], ["Anticipation", "Heading", "Strength", "WorkRate", "Stamina"]),
  role("OPStoppingWideCentreBack", "OP Stopping Wide Centre-Back", "DCL", "OOP", ["Marking", "Tackling", "Pace", "Anticipation"], ["Acceleration", "Positioning", "Bravery", "Concentration", "WorkRate"]),
  role("OPCoveringWideCentreBack", "OP Covering Wide Centre-Back", "DCL", "OOP", ["Positioning", "Marking", "Concentration", "Anticipation"], ["Tackling", "Heading", "Strength", "JumpingReach", "WorkRate"]),
  role("OPFullBack", "OP Full-Back", "DL", "OOP", ["Marking", "Tackling", "Positioning", "Concentration"], ["Anticipation", "WorkRate", "Stamina", "Pace", "Teamwork"]),
  role("OPHoldingFullBack", "OP Holding Full-Back", "DL", "OOP", ["Marking", "Positioning", "Concentration", "Anticipation"], ["Tackling", "WorkRate", "Teamwork", "Strength", "Bravery"]),
  role("OPPressingFullBack", "OP Pressing Full-Back", "DL", "OOP", ["Pace", "Tackling", "Marking", "WorkRate"], ["Acceleration", "Anticipation", "Concentration", "Stamina", "Positioning"]),
  role("OPWingBack", "OP Wing-Back", "WBL", "OOP", ["Marking", "Tackling", "Positioning", "Stamina"], ["Concentration", "WorkRate", "Anticipation", "Pace", "Teamwork"]),
  role("OPHoldingWingBack", "OP Holding Wing-Back", "WBL", "OOP", ["Marking", "Positioning", "Concentration", "Anticipation"], ["Tackling", "WorkRate", "Teamwork", "Stamina", "Strength"]),
  role("OPPressingWingBack", "OP Pressing Wing-Back", "WBL", "OOP", ["Pace", "Tackling", "WorkRate", "Stamina"], ["Acceleration", "Marking", "Anticipation", "Concentration", "Positioning"]),
  role("OPDefensiveMidfielder", "OP Defensive Midfielder", "DMC", "OOP", ["Marking", "Tackling", "Positioning", "Anticipation"], ["Concentration", "WorkRate", "Teamwork", "Stamina", "Strength"]),
  role("OPDroppingDefensiveMidfielder", "OP Dropping Defensive Midfielder", "DMC", "OOP", ["Positioning", "Marking", "Concentration", "Anticipation"], ["Tackling", "WorkRate", "Teamwork", "Strength", "Bravery"]),
  role("OPPressingDefensiveMidfielder", "OP Pressing Defensive Midfielder", "DMC", "OOP", ["Pace", "Tackling", "WorkRate", "Anticipation"], ["Acceleration", "Marking", "Positioning", "Concentration", "Stamina"]),
  role("OPScreeningDefensiveMidfielder", "OP Screening Defensive Midfielder", "DMC", "OOP", ["Positioning", "Marking", "Concentration", "Tackling"], ["Anticipation", "WorkRate", "Teamwork", "Strength", "Bravery"]),
  role("OPWideCoverDefensiveMidfielder", "OP Wide Cover Defensive Midfielder", "DMCL", "OOP", ["WorkRate", "Stamina", "Marking", "Positioning"], ["Pace", "Concentration", "Tackling", "Anticipation", "Teamwork"]),
  role("OPCentralMidfielder", "OP Central Midfielder", "MC", "OOP", ["Marking", "Tackling", "Positioning", "WorkRate"], ["Concentration", "Anticipation", "Stamina", "Teamwork", "Decisions"]),
  role("OPPressingCentralMidfielder", "OP Pressing Central Midfielder", "MC", "OOP", ["Pace", "Tackling", "WorkRate", "Anticipation"], ["Acceleration", "Marking", "Concentration", "Stamina", "Positioning"]),
  role("OPScreeningCentralMidfielder", "OP Screening Central Midfielder", "MC", "OOP", ["Positioning", "Concentration", "Marking", "Tackling"], ["Anticipation", "WorkRate", "Teamwork", "Strength", "Bravery"]),
  role("OPWideCoverCentralMidfielder", "OP Wide Cover Central Midfielder", "MCL", "OOP", ["WorkRate", "Stamina", "Marking", "Positioning"], ["Pace", "Concentration", "Tackling", "Anticipation", "Teamwork"]),
  role("OPWideMidfielder", "OP Wide Midfielder", "ML", "OOP", ["Marking", "WorkRate", "Positioning", "Stamina"], ["Tackling", "Concentration", "Anticipation", "Pace", "Teamwork"]),
  role("OPTrackingWideMidfielder", "OP Tracking Wide Midfielder", "ML", "OOP", ["WorkRate", "Stamina", "Marking", "Pace"], ["Tackling", "Concentration", "Anticipation", "Positioning", "Teamwork"]),
  role("OPWideOutletWideMidfielder", "OP Wide Outlet Wide Midfielder", "ML", "OOP", ["Pace", "OffTheBall", "Anticipation", "Stamina"], ["Acceleration", "WorkRate", "Concentration", "Positioning", "Dribbling"]),
  role("OPAtackingMidfielder", "OP Attacking Midfielder", "AMC", "OOP", ["WorkRate", "Positioning", "Anticipation", "Concentration"], ["Marking", "Tackling", "Teamwork", "Stamina", "Decisions"]),
  role("OPTrackingAtackingMidfielder", "OP Tracking Attacking Midfielder", "AMC", "OOP", ["WorkRate", "Stamina", "Marking", "Concentration"], ["Tackling", "Anticipation", "Positioning", "Teamwork", "Pace"]),
  role("OPCentralOutletMidfielder", "OP Central Outlet Midfielder", "AMC", "OOP", ["Pace", "OffTheBall", "Anticipation", "Stamina"], ["Acceleration", "WorkRate", "Concentration", "Positioning", "Dribbling"]),
  role("OPSplittingOutletAtackingMidfielder", "OP Splitting Outlet Attacking Midfielder", "AMCL", "OOP", ["Pace", "OffTheBall", "Anticipation", "Acceleration"], ["Stamina", "WorkRate", "Concentration", "Positioning", "Dribbling"]),
  role("OPWinger", "OP Winger", "AML", "OOP", ["WorkRate", "Positioning", "Pace", "Stamina"], ["Concentration", "Anticipation", "Marking", "Tackling", "Teamwork"]),
  role("OPTrackingWinger", "OP Tracking Winger", "AML", "OOP", ["WorkRate", "Stamina", "Marking", "Pace"], ["Tackling", "Concentration", "Anticipation", "Positioning", "Teamwork"]),
  role("OPInvertingOutletWinger", "OP Inverting Outlet Winger", "AML", "OOP", ["Pace", "OffTheBall", "Anticipation", "Dribbling"], ["Acceleration", "WorkRate", "Concentration", "Stamina", "Agility"]),
  role("OPWideOutletWinger", "OP Wide Outlet Winger", "AML", "OOP", ["Pace", "OffTheBall", "Anticipation", "Stamina"], ["Acceleration", "WorkRate", "Concentration", "Positioning", "Dribbling"]),
  role("OPCentreForward", "OP Centre Forward", "STC", "OOP", ["WorkRate", "Positioning", "Anticipation", "Concentration"], ["Marking", "Tackling", "Teamwork", "Stamina", "Decisions"]),
  role("OPTrackingCentreForward", "OP Tracking Centre Forward", "STC", "OOP", ["WorkRate", "Stamina", "Marking", "Concentration"], ["Tackling", "Anticipation", "Positioning", "Teamwork", "Pace"]),
  role("OPCentralOutletCentreForward", "OP Central Outlet Centre Forward", "STC", "OOP", ["Pace", "OffTheBall", "Anticipation", "Stamina"], ["Acceleration", "WorkRate", "Concentration", "Positioning", "Finishing"]),
  role("OPSplittingOutletCentreForward", "OP Splitting Outlet Centre Forward", "STCL", "OOP", ["Pace", "OffTheBall", "Anticipation", "Acceleration"], ["Stamina", "WorkRate", "Concentration", "Positioning", "Finishing"]),
]);

function style(
  id: string,
  name: string,
  favouredAttributes: VisibleAttributeName[],
  description: string,
): StyleDefinition {
  return Object.freeze({
    id,
    name,
    description,
    favouredAttributes: Object.freeze(favouredAttributes),
  });
}

// prettier-ignore
const STYLES: readonly StyleDefinition[] = Object.freeze([
  style("ControlPossession", "Control Possession", ["Passing", "Composure", "Vision"], "Retains possession, presses high, plays out of defence through patient short-passing build-up."),
  style("Gegenpress", "Gegenpress", ["Stamina", "Acceleration", "Dribbling"], "Immediate pressing after losing the ball — requires fitness, mobility, and relentless work rate."),
  style("TikiTaka", "Tiki-Taka", ["Composure", "Passing", "Flair"], "Extreme short-passing possession with high pressing and slow, methodical build-up."),
  style("VerticalTikiTaka", "Vertical Tiki-Taka", ["Vision", "Technique", "Stamina"], "Quick, direct possession play with narrow width and immediate ball recovery."),
  style("WingPlay", "Wing Play", ["Dribbling", "Crossing", "Anticipation"], "Gets the ball wide early; full-backs overlap; high volume of crosses from wide areas."),
  style("RouteOne", "Route One", ["Strength", "Aggression", "JumpingReach"], "Direct play aiming for the furthest forward pass to penetrate quickly; set-piece reliant."),
  style("FluidCounterAttack", "Fluid Counter Attack", ["Pace", "WorkRate", "Technique"], "Draws the opposition forward, then counters with fluid combination play and ball-carrying."),
  style("DirectCounterAttack", "Direct Counter Attack", ["WorkRate", "Pace", "Strength"], "Low block inviting pressure; hits forward directly on the counter to exploit space in behind."),
  style("Catenaccio", "Catenaccio", ["Concentration", "Positioning", "Teamwork"], "Deep defensive block denying chances; traditionally deploys a libero for cover."),
  style("LowBlock", "Low Block", ["Teamwork", "WorkRate", "Aggression"], "Parks behind the ball in the defensive third; focuses on the clean sheet over possession."),
]);

// Rows of slots that share both legality lists: [slots, in-possession ids, out-of-possession ids].
// prettier-ignore
const LEGALITY: readonly [SlotCode[], string[], string[]][] = [
  [["STCL", "STCR"], ["DeepLyingForward", "CentreForward", "TargetMan", "Poacher", "ChannelForward", "FalseNumberNine"], ["OPCentreForward", "OPTrackingCentreForward", "OPCentralOutletCentreForward", "OPSplittingOutletCentreForward"]],
  [["STC"], ["DeepLyingForward", "CentreForward", "TargetMan", "Poacher", "ChannelForward", "FalseNumberNine"], ["OPCentreForward", "OPTrackingCentreForward", "OPCentralOutletCentreForward"]],
  [["AML", "AMR"], ["Winger", "InsideForward", "WidePlaymaker", "WideForward", "InvertedWinger"], ["OPWinger", "OPTrackingWinger", "OPInvertingOutletWinger", "OPWideOutletWinger"]],
  [["AMCL", "AMCR"], ["AttackingMidfielder", "AdvancedPlaymaker", "Trequartista", "ShadowStriker", "ChannelMidfielder"], ["OPAtackingMidfielder", "OPTrackingAtackingMidfielder", "OPCentralOutletMidfielder", "OPSplittingOutletAtackingMidfielder"]],
  [["AMC"], ["AttackingMidfielder", "AdvancedPlaymaker", "Trequartista", "ShadowStriker", "ChannelMidfielder"], ["OPAtackingMidfielder", "OPTrackingAtackingMidfielder", "OPCentralOutletMidfielder"]],
  [["ML", "MR"], ["WideMidfielder", "Winger", "WidePlaymaker", "InvertedWinger"], ["OPWideMidfielder", "OPTrackingWideMidfielder", "OPWideOutletWideMidfielder"]],
  [["MCL", "MCR"], ["CentralMidfielder", "AttackingMidfielder", "AdvancedPlaymaker", "WideCentralMidfielder", "ChannelMidfielder", "MidfieldPlaymaker"], ["OPCentralMidfielder", "OPPressingCentralMidfielder", "OPScreeningCentralMidfielder", "OPWideCoverCentralMidfielder"]],
  [["MC"], ["CentralMidfielder", "AttackingMidfielder", "AdvancedPlaymaker", "ChannelMidfielder", "MidfieldPlaymaker"], ["OPCentralMidfielder", "OPPressingCentralMidfielder", "OPScreeningCentralMidfielder"]],
  [["WBL", "WBR"], ["WingBack", "AdvancedWingBack", "InvertedWingBack", "PlaymakingWingBack"], ["OPWingBack", "OPPressingWingBack", "OPHoldingWingBack"]],
  [["DMCL", "DMCR"], ["DefensiveMidfielder", "DeepLyingPlaymaker", "BoxToBoxMidfielder", "HalfBack", "BoxToBoxPlaymaker"], ["OPDefensiveMidfielder", "OPDroppingDefensiveMidfielder", "OPPressingDefensiveMidfielder", "OPScreeningDefensiveMidfielder", "OPWideCoverDefensiveMidfielder"]],
  [["DMC"], ["DefensiveMidfielder", "DeepLyingPlaymaker", "HalfBack"], ["OPDefensiveMidfielder", "OPDroppingDefensiveMidfielder", "OPPressingDefensiveMidfielder", "OPScreeningDefensiveMidfielder"]],
  [["DL", "DR"], ["FullBack", "WingBack", "InvertedWingBack", "InvertedFullBack", "PlaymakingWingBack"], ["OPFullBack", "OPPressingFullBack", "OPHoldingFullBack"]],
  [["DCL", "DCR"], ["CentralDefender", "Libero", "BallPlayingDefender", "NoNonsenseCentreBack", "WideCentreBack", "OverlappingCentreBack"], ["OPCentreBack", "OPStoppingCentreBack", "OPCoveringCentreBack", "OPWideCentreBack", "OPStoppingWideCentreBack", "OPCoveringWideCentreBack"]],
  [["DC"], ["CentralDefender", "Libero", "BallPlayingDefender", "NoNonsenseCentreBack"], ["OPCentreBack", "OPStoppingCentreBack", "OPCoveringCentreBack"]],
  [["GK"], ["Goalkeeper", "BallPlayingGoalkeeper", "NoNonsenseGoalkeeper"], ["OPGoalkeeper", "OPSweeperKeeper", "OPLineKeeper"]],
];

const roleById = new Map<string, RoleDefinition>(ROLES.map((r) => [r.id, r]));

function slotIndex(column: 1 | 2): Map<string, readonly RoleDefinition[]> {
  const index = new Map<string, readonly RoleDefinition[]>();
  for (const row of LEGALITY) {
    const defs = Object.freeze(
      row[column].flatMap((id) => {
        const def = roleById.get(id);
        return def ? [def] : [];
      }),
    );
    for (const slot of row[0]) index.set(slot, defs);
  }
  return index;
}

const rolesBySlot: Record<Phase, Map<string, readonly RoleDefinition[]>> = {
  IP: slotIndex(1),
  OOP: slotIndex(2),
};

const rolesByPhase: Record<Phase, readonly RoleDefinition[]> = {
  IP: Object.freeze(ROLES.filter((r) => r.phase === "IP")),
  OOP: Object.freeze(ROLES.filter((r) => r.phase === "OOP")),
};

const EMPTY: readonly RoleDefinition[] = Object.freeze([]);

const rolesBySlotBothPhases = new Map<string, readonly RoleDefinition[]>(
  [...rolesBySlot.IP.keys()].map((slot) => [
    slot,
    Object.freeze([
      ...(rolesBySlot.IP.get(slot) ?? EMPTY),
      ...(rolesBySlot.OOP.get(slot) ?? EMPTY),
    ]),
  ]),
);

export function getRole(roleId: string): RoleDefinition {
  const def = roleById.get(roleId);
  if (!def) throw new Error(`Unknown roleId: ${roleId}`);
  return def;
}

// Phases arrive from callers unchecked; a name such as "toString" must not reach the
// per-phase records, where it would find an inherited member instead of nothing.
function isPhase(phase: unknown): phase is Phase {
  return phase === "IP" || phase === "OOP";
}

export function rolesForSlot(slot: string, phase?: Phase): readonly RoleDefinition[] {
  if (phase === undefined) return rolesBySlotBothPhases.get(slot) ?? EMPTY;
  return isPhase(phase) ? (rolesBySlot[phase].get(slot) ?? EMPTY) : EMPTY;
}

export function listRoles(phase?: Phase): readonly RoleDefinition[] {
  if (phase === undefined) return ROLES;
  return isPhase(phase) ? rolesByPhase[phase] : EMPTY;
}

export function listStyles(): readonly StyleDefinition[] {
  return STYLES;
}
