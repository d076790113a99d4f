#!/usr/bin/env bash
# check-bundle.sh LV2DIR PARAMETERTABLE: the bundle LV2DIR/synth.lv2 passes
# lv2_validate without an error, lv2ls finds exactly its plugin with
# LV2_PATH=LV2DIR, and lv2info shows every port: the MIDI input, the
# output, one for each row of the parameter table (its name as the port's
# symbol), the note player's four, the latency, the panel's notify output and
# the sixteen presets.
set -euo pipefail
dir=$1
table=$2
bundle=$dir/synth.lv2
fail() { echo "FAIL: $*" >&2; exit 1; }

validation=$(lv2_validate "$bundle"/*.ttl 2>&1) || fail "lv2_validate: $validation"
grep -q 'Found 0 errors' <<<"$validation" || fail "lv2_validate: $validation"

export LV2_PATH=$dir
plugins=$(lv2ls)
[ "$plugins" = "http://example.org/synth" ] || fail "lv2ls lists: $plugins"

info=$(lv2info http://example.org/synth)
symbols=$(sed -n 's/^[[:space:]]*Symbol:[[:space:]]*//p' <<<"$info")
# The table's rows: knob(ParamId::X, "name", ... and choice(ParamId::X, "name", ...
expected=$(grep -oE '(knob|choice)\(ParamId::[A-Za-z0-9]+, "[A-Za-z0-9]+"' "$table" | sed 's/.*"\(.*\)"/\1/')
[ "$(wc -l <<<"$expected")" -eq 27 ] || fail "read $(wc -l <<<"$expected") parameters from $table"
want=$(printf "%s\n" midi_in out $expected arpMode arpStepMs arpRange hold latency notify)
[ "$symbols" = "$want" ] || fail "lv2info's port symbols differ:$(diff <(echo "$want") <(echo "$symbols"))"
grep -q 'Has latency:[[:space:]]*yes, reported by port 33' <<<"$info" || fail "no latency port"
presets=$(sed -n '/^[[:space:]]*Presets:/,/^$/p' <<<"$info" | tail -n +2 | grep -c '[A-Za-z]')
[ "$presets" -eq 16 ] || fail "lv2info lists $presets presets"
echo "1 passed, 0 failed"
