# Shared by the Wine test scripts (sourced).

# Counts a failed check and shows what differed.
failures=0
check() {  # name expected actual
  if [ "$2" == "$3" ]; then
    echo "ok   $1"
  else
    echo "FAIL $1"
    echo "     expected: ${2:0:400}"
    echo "     got:      ${3:0:400}"
    failures=$((failures + 1))
  fi
}

# The subsystem a Windows program asks for, from its PE header: 2 GUI (no console window), 3
# console. The PE header's offset is at 0x3c; the field is 4 + 20 + 68 bytes into it.
pe_subsystem() {  # file
  local pe
  pe=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  od -An -tu2 -j$((pe + 92)) -N2 "$1" | tr -d ' '
}

# The processor a Windows program is built for, from the same header: 34404 (0x8664) is x86-64.
pe_machine() {  # file
  local pe
  pe=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  od -An -tu2 -j$((pe + 4)) -N2 "$1" | tr -d ' '
}
