#!/usr/bin/env bash
# Ten benches on this machine into one InfluxDB: ten simulated meters and ten
# `zt-record --influx ... --mqtt ...`, each writing ROWS rows (60) into one
# influxd and publishing to one mosquitto (persistence on), both started here
# with configurations of their own on free ports of 127.0.0.1 (data in a
# temporary folder). Two runs: one undisturbed, one in which influxd is killed
# with -9 once a third of the rows are in and started again OUTAGE_S (3)
# seconds later. Each run reports the rows found in InfluxDB by a query (goal:
# BENCHES x ROWS, 600 of 600), the rows each recorder wrote to its own file,
# the rows the recorders say were not written, and how long it took. Exits
# non-zero when a run misses its goal.
#
# Takes about a minute (a frame every half second: 30 s of rows per run; the
# outage falls inside it). Not part of the test command.
#
#   scripts/ten-benches.sh
#
# Environment: BUILD (default build/ci), BENCHES (10), ROWS (60), OUTAGE_S (3),
# KEEP=1 keeps the files (the recorders' standard error, influxd's log).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build/ci}
sim=$build/sim/zt-meter-sim
rec=$build/record/zt-record
benches=${BENCHES:-10}
rows=${ROWS:-60}
outage=${OUTAGE_S:-3}
for exe in "$sim" "$rec"; do
  [ -x "$exe" ] || { echo "ten-benches: $exe is not built" >&2; exit 2; }
done
for p in influxd mosquitto curl; do
  command -v "$p" >/dev/null || { echo "ten-benches: $p is missing (scripts/deps.sh)" >&2; exit 2; }
done

work=$(mktemp -d)
pids=()
influx_pid=
broker_pid=
cleanup() {
  for p in "${pids[@]}" $influx_pid $broker_pid; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "${KEEP:-}" ]; then echo "ten-benches: files kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
http_port=$(free_port)
rpc_port=$(free_port)
mqtt_port=$(free_port)

cat > "$work/influxdb.conf" <<CONF
reporting-disabled = true
bind-address = "127.0.0.1:$rpc_port"
[meta]
  dir = "$work/influx/meta"
[data]
  dir = "$work/influx/data"
  wal-dir = "$work/influx/wal"
  query-log-enabled = false
[monitor]
  store-enabled = false
[http]
  bind-address = "127.0.0.1:$http_port"
  log-enabled = false
[continuous_queries]
  enabled = false
CONF
cat > "$work/mosquitto.conf" <<CONF
user $(id -un)
listener $mqtt_port 127.0.0.1
allow_anonymous true
persistence true
persistence_location $work/
CONF

start_influx() {
  influxd -config "$work/influxdb.conf" >> "$work/influxd.log" 2>&1 &
  influx_pid=$!
  for _ in $(seq 200); do
    curl -sf -o /dev/null "http://127.0.0.1:$http_port/ping" && return 0
    sleep 0.1
  done
  echo "ten-benches: influxd does not answer" >&2
  exit 1
}
query() {  # database, statement: the JSON answer
  curl -sf "http://127.0.0.1:$http_port/query" --data-urlencode "db=$1" --data-urlencode "q=$2"
}
count_rows() {  # database: the rows of measurement zt_row
  query "$1" 'SELECT COUNT(position) FROM zt_row' |
    python3 -c 'import json,sys; r=json.load(sys.stdin)["results"][0]; print(r["series"][0]["values"][0][1] if "series" in r else 0)'
}

start_influx
mosquitto -c "$work/mosquitto.conf" > "$work/mosquitto.log" 2>&1 &
broker_pid=$!

# One run: the database's name, and whether influxd is killed in the middle.
run() {
  local db=$1 kill_it=$2 start end i
  query "" "CREATE DATABASE $db" > /dev/null
  local recs=()
  start=$(date +%s.%N)
  for i in $(seq "$benches"); do
    local d="$work/$db/bench$i"
    mkdir -p "$d"
    RLC_DATA_DIR=$d "$sim" --model ZT41 --interval 0.5 --connect-delay 30 --seed "$i" --dut "R=${i}k" \
      2> "$d/sim.log" &
    pids+=($!)
  done
  sleep 1  # the simulators register their terminals
  for i in $(seq "$benches"); do
    local d="$work/$db/bench$i"
    (cd "$root" && RLC_DATA_DIR=$d exec "$rec" --count "$rows" --wait 30 --out "$d/rows.jsonl" \
      --influx "http://127.0.0.1:$http_port/$db" --mqtt "mqtt://127.0.0.1:$mqtt_port/$db") 2> "$d/record.log" &
    recs+=($!)
  done
  if [ "$kill_it" = kill ]; then
    local third=$((benches * rows / 3))
    local seen=0
    until [ "$seen" -ge "$third" ]; do
      sleep 0.2
      seen=$(count_rows "$db")
    done
    kill -9 "$influx_pid"
    wait "$influx_pid" 2>/dev/null || true
    echo "  influxd killed with -9 with $seen rows in; started again ${outage} s later"
    sleep "$outage"
    start_influx
  fi
  local failed=0
  for p in "${recs[@]}"; do wait "$p" || failed=$((failed + 1)); done
  end=$(date +%s.%N)
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  pids=()
  local in_files=0 not_written=0 said_away=0
  for i in $(seq "$benches"); do
    local d="$work/$db/bench$i"
    in_files=$((in_files + $(wc -l < "$d/rows.jsonl")))
    local n
    n=$(sed -n 's/.*zt-record: \([0-9]*\) row(s) were not written into InfluxDB.*/\1/p' "$d/record.log")
    not_written=$((not_written + ${n:-0}))
    grep -q "InfluxDB .* not reached" "$d/record.log" && said_away=$((said_away + 1))
  done
  local found
  found=$(count_rows "$db")
  printf '  %s: %s of %s rows in InfluxDB; %s rows in the recorders'"'"' files; %s reported not written; ' \
    "$db" "$found" $((benches * rows)) "$in_files" "$not_written"
  printf '%s of %s recorders said the server was away; %s recorder(s) failed; %.1f s\n' \
    "$said_away" "$benches" "$failed" "$(python3 -c "print($end - $start)")"
  [ "$found" -eq $((benches * rows)) ] && [ "$failed" -eq 0 ]
}

echo "ten-benches: $benches benches x $rows rows, influxd on :$http_port, mosquitto on :$mqtt_port"
status=0
run quiet keep || status=1
run outage kill || status=1
exit $status
