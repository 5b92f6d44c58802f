// The built-in squad shown when the user picks sample data: one fictional senior squad with
// partial scouting knowledge, written compactly and parsed once when the module loads.
import {
  hiddenAttributeNames,
  visibleAttributeNames,
  type AttributeKnowledge,
  type HiddenAttributeName,
  type KnowledgeMap,
  type LoanStatus,
  type Player,
  type PlayerSource,
  type PlayerType,
  type PositionFamiliarity,
  type RangeProvenance,
  type VisibleAttributeName,
} from "./player.ts";

export interface SampleRow {
  readonly player: Player;
  readonly knowledge: KnowledgeMap;
}

interface CompactRow {
  name: string;
  age: number;
  squadNumber: number;
  club: string;
  parentClub: string | null;
  nationality: string;
  secondNationalities: string[];
  type: PlayerType;
  foot: [left: number, right: number];
  ca: number;
  pa: number;
  value: number;
  wage: number;
  contractExpiry: string;
  loanStatus: LoanStatus | null;
  traits: string[];
  positions: PositionFamiliarity;
  // Values in the order of visibleAttributeNames, blank-separated.
  attributes: string;
  // Values in the order of hiddenAttributeNames, blank-separated.
  hidden: string;
  // One token per visible attribute: "u" unknown, "e" exact, "lo-hi" a range.
  knowledge: string;
}

const squadClub = "Northmere Rovers";

const compactRows: CompactRow[] = [
  {
    name: "Tomas Arkwright",
    age: 29,
    squadNumber: 1,
    club: squadClub,
    parentClub: null,
    nationality: "ENG",
    secondNationalities: [],
    type: "GK",
    foot: [10, 15],
    ca: 141,
    pa: 146,
    value: 9_800_000,
    wage: 46_000,
    contractExpiry: "2028-06-30",
    loanStatus: null,
    traits: [],
    positions: { GK: 20 },
    attributes:
      "9 8 10 12 12 10 9 9 8 7 6 6 11 9 18 15 18 17 18 17 18 18 18 10 12 12 14 10 9 18 10 10 12 9 6 15 10 8 10 8 18 8 11 9 7 10 10",
    hidden: "11 6 10 14 12 7 15 12 11 10 11 13 5",
    knowledge:
      "u 6-10 9-11 u 12-14 10-16 8-9 e 4-8 e e e e e e 15-19 u 16-18 u u e e 18-20 e 12-16 e e 8-10 e 18-19 10-12 e e 5-9 e 14-16 e 7-11 e e e 5-9 e u e 10-12 8-12",
  },
  {
    name: "Jonah Pelletier",
    age: 24,
    squadNumber: 13,
    club: squadClub,
    parentClub: null,
    nationality: "FRA",
    secondNationalities: [],
    type: "GK",
    foot: [14, 9],
    ca: 118,
    pa: 142,
    value: 4_100_000,
    wage: 14_000,
    contractExpiry: "2027-06-30",
    loanStatus: null,
    traits: [],
    positions: { GK: 18 },
    attributes:
      "8 8 7 7 12 7 8 7 9 10 9 8 6 7 16 14 16 18 15 17 15 14 14 12 16 7 9 4 7 18 9 5 9 6 10 13 11 8 8 9 17 7 6 8 6 6 7",
    hidden: "13 9 17 11 7 14 6 11 6 8 9 13 5",
    knowledge:
      "e e 7-9 u u 5-9 6-8 3-9 7-11 u e 7-9 3-7 e u e 16-19 e e e 14-18 e 13-18 e 14-20 5-9 8-10 e e e 9-11 2-8 e e 6-10 u e 8-13 e e u 7-10 e 8-11 u e u",
  },
  {
    name: "Ewan Castellan",
    age: 31,
    squadNumber: 31,
    club: squadClub,
    parentClub: null,
    nationality: "SCO",
    secondNationalities: [],
    type: "BOTH",
    foot: [8, 15],
    ca: 96,
    pa: 122,
    value: 3_200_000,
    wage: 7_000,
    contractExpiry: "2026-06-30",
    loanStatus: null,
    traits: ["Comes off line to sweep"],
    positions: { GK: 16, DC: 14 },
    attributes:
      "5 5 5 8 4 3 10 4 9 10 6 3 10 6 18 13 14 15 17 15 12 14 15 12 13 6 10 10 10 14 6 6 8 5 6 17 5 7 4 3 13 7 10 3 5 3 10",
    hidden: "8 7 10 13 14 12 5 9 8 10 14 5 15",
    knowledge:
      "u u u 7-9 u u u u 7-11 u u u u u u u u 14-16 16-17 11-17 u u 12-17 u 12-14 4-6 u u u u 5-6 6-8 u u 4-10 17-19 1-7 u u u 12-14 6-8 9-11 3-5 u 1-7 8-12",
  },
  {
    name: "Marcus Odell",
    age: 26,
    squadNumber: 2,
    club: squadClub,
    parentClub: null,
    nationality: "ENG",
    secondNationalities: [],
    type: "OUTFIELD",
    foot: [9, 17],
    ca: 132,
    pa: 148,
    value: 11_500_000,
    wage: 38_000,
    contractExpiry: "2028-06-30",
    loanStatus: null,
    traits: [],
    positions: { DR: 19, WBR: 16 },
    attributes:
      "13 11 15 12 14 10 12 14 11 14 9 13 12 11 1 3 3 1 2 2 5 4 6 3 2 11 10 9 11 15 7 10 9 11 7 16 16 11 15 16 14 13 13 13 15 15 13",
    hidden: "12 13 15 11 11 14 11 10 14 6 17 9 13",
    knowledge:
      "9-13 e 12-17 11-13 u e e 12-18 9-11 u e u e 6-12 e 2-3 3-6 e u 1-5 u 2-8 u 2-4 u e e 8-13 9-11 e 7-9 e u 9-11 e u 16-18 7-12 e 14-16 10-14 e u 12-18 15-19 u u",
  },
  {
    name: "Kofi Ansah-Marlow",
    age: 22,
    squadNumber: 3,
    club: squadClub,
    parentClub: null,
    nationality: "GHA",
    secondNationalities: ["ENG"],
    type: "OUTFIELD",
    foot: [17, 8],
    ca: 124,
    pa: 158,
    value: 9_000_000,
    wage: 24_000,
    contractExpiry: "2029-06-30",
    loanStatus: null,
    traits: ["Gets forward whenever possible"],
    positions: { DL: 18, WBL: 17 },
    attributes:
      "10 16 16 8 13 13 12 9 14 17 10 13 13 10 7 4 2 2 5 3 7 4 1 3 1 8 8 13 9 11 10 11 10 14 12 13 11 10 11 13 11 9 14 12 14 15 14",
    hidden: "7 8 13 8 16 5 11 13 9 10 7 9 11",
    knowledge:
      "u u e 5-8 e e u u 14-19 16-20 8-12 11-17 u 10-12 u e u u e 2-4 e u e 3-5 u 2-8 7-9 e 5-9 9-13 e u e e 11-13 10-15 10-11 8-11 u e u u 12-15 11-13 12-14 13-15 10-14",
  },
  {
    name: "Henrik Solvang",
    age: 30,
    squadNumber: 5,
    club: squadClub,
    parentClub: null,
    nationality: "NOR",
    secondNationalities: [],
    type: "OUTFIELD",
    foot: [11, 16],
    ca: 146,
    pa: 149,
    value: 13_000_000,
    wage: 61_000,
    contractExpiry: "2027-06-30",
    loanStatus: null,
    traits: [],
    positions: { DC: 20 },
    attributes:
      "13 14 14 10 16 12 13 13 11 15 10 9 13 13 2 4 4 3 4 1 4 2 4 1 2 11 17 14 17 15 13 11 12 13 14 15 14 11 12 10 13 13 14 10 13 12 18",
    hidden: "16 9 12 16 10 10 6 7 13 9 13 13 16",
    knowledge:
      "u u 13-19 10-12 13-18 e e 11-15 10-12 13-17 e u e e e e 3-5 u e u 2-6 e e u e 9-11 16-19 e e 10-16 u u e e 14-15 12-18 9-15 9-11 10-12 e u 13-17 e u 11-16 11-17 e",
  },
  {
    name: "Daniel Okoro-Reyes",
    age: 25,
    squadNumber: 6,
    club: squadClub,
    parentClub: null,
    nationality: "NGA",
    secondNationalities: ["ESP"],
    type: "OUTFIELD",
    foot: [15, 14],
    ca: 135,
    pa: 152,
    value: 12_250_000,
    wage: 44_000,
    contractExpiry: "2029-06-30",
    loanStatus: null,
    traits: [],
    positions: { DC: 18, DMC: 14 },
    attributes:
      "9 11 14 14 12 15 15 14 11 15 10 11 17 11 4 4 5 4 2 1 4 3 1 5 5 12 13 17 10 16 11 11 10 13 10 15 13 14 13 14 13 13 16 13 14 11 14",
    hidden: "5 7 14 14 10 15 10 13 10 13 8 7 12",
    knowledge:
      "5-9 u u u e 14-20 u e e 12-18 e u e e 1-5 1-5 4-6 2-4 e 1-7 u u e u 1-6 u u u u e u 8-11 4-10 13-14 u e 11-13 u u 10-16 u 12-14 15-17 8-13 12-14 8-12 12-14",
  },
  {
    name: "Liam Fairbairn",
    age: 19,
    squadNumber: 26,
    club: squadClub,
    parentClub: null,
    nationality: "SCO",
    secondNationalities: [],
    type: "OUTFIELD",
    foot: [7, 15],
    ca: 98,
    pa: 156,
    value: 5_600_000,
    wage: 9_500,
    contractExpiry: "2029-06-30",
    loanStatus: null,
    traits: [],
    positions: { DC: 17 },
    attributes:
      "13 9 8 11 12 10 11 12 13 12 12 9 13 11 3 4 5 2 4 1 3 4 4 3 2 10 13 12 11 12 9 9 9 13 9 16 8 10 10 11 10 8 12 10 10 9 11",
    hidden: "15 14 5 8 9 10 10 10 15 17 11 11 15",
    knowledge:
      "u u u 11-15 10-12 e 10-12 8-12 12-13 u e e e 6-12 e e e u e 1-7 u u 3-7 u e 9-10 10-14 11-17 u u 8-12 e 3-9 13-15 4-10 e 8-10 9-14 u e u 3-8 u 8-14 9-11 e u",
  },
  {
    name: "Aurelio Santangelo",
    age: 33,
    squadNumber: 8,
    club: squadClub,
    parentClub: null,
    nationality: "ITA",
    secondNationalities: [],
    type: "OUTFIELD",
    foot: [12, 17],
    ca: 140,
    pa: 141,
    value: 4_500_000,
    wage: 52_000,
    contractExpiry: "2026-06-30",
    loanStatus: null,
    traits: ["Dictates tempo"],
    positions: { DMC: 19, MC: 15 },
    attributes:
      "12 11 12 10 9 11 12 12 16 17 16 13 18 14 1 4 3 1 2 1 2 2 4 2 4 16 16 8 14 15 18 13 10 11 13 15 16 11 14 11 10 12 10 7 8 12 13",
    hidden: "9 13 13 14 10 8 9 12 13 13 13 14 9",
    knowledge:
      "11-17 11-12 9-13 9-13 e u u e 15-19 16-19 u u u 10-16 e 4-10 2-6 u 2-4 1-4 e e e e 1-5 e u 5-9 14-20 14-20 e e e 9-11 e u u u 14-16 9-15 e e u 7-10 u e e",
  },
  {
    name: "Ruben Vasquez Lima",
    age: 27,
    squadNumber: 10,
    club: squadClub,
    parentClub: null,
    nationality: "POR",
    secondNationalities: ["BRA"],
    type: "OUTFIELD",
    foot: [10, 18],
    ca: 152,
    pa: 158,
    value: 21_000_000,
    wage: 68_000,
    contractExpiry: "2028-06-30",
    loanStatus: null,
    traits: ["Tries killer balls often"],
    positions: { MC: 20, AMC: 15 },
    attributes:
      "15 14 11 9 14 12 13 13 11 13 15 9 14 18 2 6 2 3 3 1 3 1 1 3 1 15 17 14 16 12 15 15 16 11 12 16 18 16 15 12 9 12 14 11 11 16 14",
    hidden: "12 9 5 11 14 9 15 13 11 6 15 6 9",
    knowledge:
      "u e 6-12 u 12-14 u u 11-13 u 13-15 12-15 8-14 12-16 16-18 e u u u 1-3 u u u 1-3 u u u e 14-16 14-16 u 15-17 u e 10-14 e 16-18 e 16-19 u 8-12 u 12-14 e u e 14-16 12-14",
  },
  {
    name: "Callum Brightwell",
    age: 21,
    squadNumber: 18,
    club: squadClub,
    parentClub: null,
    nationality: "ENG",
    secondNationalities: [],
    type: "OUTFIELD",
    foot: [8, 16],
    ca: 117,
    pa: 163,
    value: 8_250_000,
    wage: 16_000,
    contractExpiry: "2028-06-30",
    loanStatus: null,
    traits: [],
    positions: { MC: 18 },
    attributes:
      "12 12 11 9 15 13 11 12 14 13 13 9 7 17 1 3 5 2 1 1 1 4 1 3 1 10 13 11 15 11 17 9 12 13 12 9 13 15 13 10 10 13 11 14 12 12 8",
    hidden: "15 16 13 13 13 10 6 13 14 7 17 13 8",
    knowledge:
      "u u u e e 13-18 11-13 10-12 13-17 u 11-13 u 6-8 u 1-3 e e u e 1-5 e 2-4 u e u 8-10 8-14 u e u e 7-11 e 11-13 e u u 14-18 11-13 e e 12-14 e 12-18 9-13 6-12 e",
  },
  {
    name: "Théo Marchetti",
    age: 23,
    squadNumber: 7,
    club: squadClub,
    parentClub: null,
    nationality: "FRA",
    secondNationalities: ["ITA"],
    type: "OUTFIELD",
    foot: [16, 11],
    ca: 129,
    pa: 160,
    value: 14_750_000,
    wage: 33_000,
    contractExpiry: "2029-06-30",
    loanStatus: null,
    traits: ["Cuts inside from right wing"],
    positions: { MR: 18, AMR: 16 },
    attributes:
      "10 17 18 12 14 11 8 8 15 10 11 13 11 14 1 4 3 1 5 6 1 2 5 5 5 12 11 11 13 12 13 12 17 13 12 12 13 12 14 18 14 16 11 11 14 12 10",
    hidden: "10 14 10 18 9 5 12 9 14 16 13 12 5",
    knowledge:
      "u 12-18 u u 10-14 u e u u u 10-11 12-18 u u 1-6 u 3-9 e u u e e 1-6 u 5-7 11-12 7-13 10-14 12-14 7-13 u u 14-20 12-14 u 11-13 10-14 11-13 u e 10-14 e 7-11 9-11 u 7-13 7-10",
  },
  {
    name: "Yusuf Demirel",
    age: 28,
    squadNumber: 11,
    club: squadClub,
    parentClub: null,
    nationality: "TUR",
    secondNationalities: [],
    type: "OUTFIELD",
    foot: [17, 12],
    ca: 127,
    pa: 133,
    value: 7_400_000,
    wage: 29_000,
    contractExpiry: "2027-06-30",
    loanStatus: null,
    traits: [],
    positions: { ML: 17, AML: 18 },
    attributes:
      "11 14 15 9 13 12 11 9 14 11 11 12 12 15 2 2 2 2 3 2 4 1 1 6 2 12 12 11 10 9 8 9 16 11 15 12 12 12 9 15 15 14 11 8 16 11 12",
    hidden: "15 8 13 12 12 9 15 18 14 15 12 10 9",
    knowledge:
      "u 13-15 11-15 8-10 10-16 e 11-13 e e e 11-13 e e 11-15 e 2-3 u e 2-4 1-5 e e u e 1-3 e u e 7-13 u u u 12-16 8-12 e u e 11-13 9-11 e e e e 6-11 15-17 11-17 u",
  },
  {
    name: "Mateo Ferreyra",
    age: 24,
    squadNumber: 14,
    club: squadClub,
    parentClub: null,
    nationality: "ARG",
    secondNationalities: [],
    type: "OUTFIELD",
    foot: [9, 17],
    ca: 138,
    pa: 165,
    value: 18_500_000,
    wage: 49_000,
    contractExpiry: "2028-06-30",
    loanStatus: null,
    traits: [],
    positions: { AMC: 19, MC: 14 },
    attributes:
      "14 11 16 13 16 13 9 15 14 13 15 11 12 14 1 1 4 4 3 3 4 2 3 4 5 12 11 14 15 12 16 12 13 12 17 11 12 17 12 11 12 15 16 12 14 9 11",
    hidden: "15 12 7 14 18 13 12 11 17 10 12 15 11",
    knowledge:
      "u e 16-17 13-19 u 12-14 9-11 15-18 14-17 e u e u u 1-4 u e 3-7 u 2-4 u e e 4-5 5-8 12-13 u 10-14 15-17 u u 11-12 7-13 e u 11-13 u u e e 10-12 13-17 e e 12-14 u 10-12",
  },
  {
    name: "Nils Aaberg",
    age: 22,
    squadNumber: 17,
    club: "Saltmarsh Albion",
    parentClub: null,
    nationality: "DEN",
    secondNationalities: [],
    type: "OUTFIELD",
    foot: [13, 16],
    ca: 121,
    pa: 150,
    value: 6_800_000,
    wage: 21_000,
    contractExpiry: "2026-06-30",
    loanStatus: "in",
    traits: [],
    positions: { AMR: 19, AML: 15, STC: 14 },
    attributes:
      "11 14 12 11 16 12 9 10 11 12 11 12 9 13 3 5 5 3 3 1 2 5 1 3 4 12 11 5 10 11 13 12 14 13 13 11 9 8 11 16 13 12 8 11 14 13 14",
    hidden: "9 16 9 16 6 8 14 14 18 8 11 7 14",
    knowledge:
      "u u e u 15-19 u u 10-11 5-11 u u 10-13 u e 3-5 u 3-7 3-5 3-5 1-3 u u 1-3 u u 12-14 7-13 5-7 7-13 e e u u 9-13 u u 9-15 u u u 13-15 u e 8-12 11-14 9-13 14-15",
  },
  {
    name: "Jamal Whitcombe",
    age: 26,
    squadNumber: 9,
    club: squadClub,
    parentClub: null,
    nationality: "ENG",
    secondNationalities: [],
    type: "OUTFIELD",
    foot: [12, 18],
    ca: 144,
    pa: 151,
    value: 19_250_000,
    wage: 57_000,
    contractExpiry: "2029-06-30",
    loanStatus: null,
    traits: ["Shoots from distance"],
    positions: { STC: 20 },
    attributes:
      "8 13 17 18 17 11 16 17 14 14 13 11 12 10 3 2 1 4 5 5 5 1 3 2 5 13 15 12 16 11 12 10 9 12 15 10 15 13 11 14 15 13 13 12 14 11 17",
    hidden: "10 10 16 6 7 10 14 11 17 10 10 10 7",
    knowledge:
      "u 11-17 14-20 u 15-17 11-12 e 16-20 12-16 e e 11-15 e 10-12 u e 1-5 e 5-6 u u 1-2 3-5 1-3 5-9 7-13 e e u 11-17 e e e u e u e u e 12-14 e 11-13 9-15 9-15 e u 15-17",
  },
  {
    name: "Santiago Iriarte",
    age: 18,
    squadNumber: 29,
    club: squadClub,
    parentClub: null,
    nationality: "ESP",
    secondNationalities: [],
    type: "OUTFIELD",
    foot: [16, 10],
    ca: 84,
    pa: 172,
    value: 4_900_000,
    wage: 7_500,
    contractExpiry: "2029-06-30",
    loanStatus: null,
    traits: [],
    positions: { STC: 18, AMC: 14 },
    attributes:
      "9 4 12 13 13 11 14 8 7 8 7 8 8 7 1 1 3 1 2 4 5 1 2 3 5 7 12 8 10 8 7 8 6 8 13 9 9 9 10 13 9 9 11 10 10 11 12",
    hidden: "8 12 10 7 9 6 15 13 10 11 15 12 16",
    knowledge:
      "u 2-4 e 13-19 10-16 u u 8-14 3-7 7-9 u e u 2-8 1-3 1-3 1-7 1-2 e 1-7 u 1-6 1-4 3-7 u e 12-13 e u 7-9 u 6-10 6-8 u u u 9-13 u 9-15 13-17 u 8-12 5-11 8-13 u 9-12 u",
  },
  {
    name: "Oskar Lindqvist",
    age: 20,
    squadNumber: 22,
    club: "Brackenridge Town",
    parentClub: squadClub,
    nationality: "SWE",
    secondNationalities: [],
    type: "OUTFIELD",
    foot: [11, 15],
    ca: 105,
    pa: 147,
    value: 3_900_000,
    wage: 11_000,
    contractExpiry: "2027-06-30",
    loanStatus: "out",
    traits: [],
    positions: { WBR: 17, DR: 16 },
    attributes:
      "10 12 15 10 12 7 11 9 9 14 7 13 15 10 2 1 6 1 2 5 2 2 7 6 2 11 8 9 8 13 9 9 7 9 8 18 11 9 14 9 10 8 13 9 15 13 10",
    hidden: "11 9 10 8 9 13 8 11 14 15 6 7 7",
    knowledge:
      "u u u 5-11 11-13 u e 8-9 8-10 8-14 u 12-16 e u u e 6-8 e e u 1-5 u 5-7 e 2-4 e 6-12 9-11 u u u 6-11 5-7 8-10 2-8 17-20 u u 14-18 9-15 7-11 u 10-14 8-9 u u 9-11",
  },
];

function numbers(text: string, count: number): number[] {
  const values = text.split(" ").map(Number);
  if (values.length !== count) throw new Error(`sample row needs ${count} numbers`);
  return values;
}

function parseKnowledge(token: string): AttributeKnowledge {
  if (token === "u") return "unknown";
  if (token === "e") return "exact";
  const [lo = 0, hi = 0] = token.split("-").map(Number);
  return { lo, hi };
}

function parseRow(row: CompactRow, index: number): SampleRow {
  const values = numbers(row.attributes, visibleAttributeNames.length);
  const hiddenValues = numbers(row.hidden, hiddenAttributeNames.length);
  const tokens = row.knowledge.split(" ");
  const attributes = {} as Record<VisibleAttributeName, number>;
  const knowledge = {} as Record<VisibleAttributeName, AttributeKnowledge>;
  visibleAttributeNames.forEach((name, i) => {
    attributes[name] = values[i]!;
    knowledge[name] = parseKnowledge(tokens[i] ?? "u");
  });
  const hidden = {} as Record<HiddenAttributeName, number>;
  hiddenAttributeNames.forEach((name, i) => (hidden[name] = hiddenValues[i]!));
  const player: Player = {
    uid: 100000 + index,
    index,
    name: row.name,
    age: row.age,
    squadNumber: row.squadNumber,
    club: row.club,
    nationality: row.nationality,
    secondNationalities: row.secondNationalities,
    declaredNation: null,
    caps: null,
    parentClub: row.parentClub,
    type: row.type,
    foot: { left: row.foot[0], right: row.foot[1] },
    ca: row.ca,
    pa: row.pa,
    attributes,
    hidden,
    traits: row.traits,
    positionFamiliarity: row.positions,
    value: row.value,
    wage: row.wage,
    contractExpiry: row.contractExpiry,
    loanStatus: row.loanStatus,
    stats: null,
  };
  return { player, knowledge };
}

export const sampleRows: readonly SampleRow[] = compactRows.map(parseRow);

export class SampleReader implements PlayerSource {
  getPlayers(): Player[] {
    return sampleRows.map((row) => row.player);
  }

  getKnowledge(uid: number): KnowledgeMap {
    const row = sampleRows.find((candidate) => candidate.player.uid === uid);
    if (!row) throw new Error(`unknown uid ${uid}`);
    return row.knowledge;
  }

  rangeProvenance(): RangeProvenance {
    return "faithful";
  }
}
