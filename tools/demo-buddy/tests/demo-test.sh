#!/usr/bin/env bash
# The local demo end to end, in a network namespace of its own (port 5222
# is then free and nothing leaves the machine): settings written only when
# missing, accounts created once, the demo buddy online for demo1 and
# answering, the file server's account in the settings' [Transfer] and
# taking nothing else, every server on the loopback only, passwords in
# owner-only files and in no log, and after the stop no process left and
# nothing listening. On the first start the buddy comes in demo1's roster
# and online once.
#   demo-test.sh SOURCE_DIR PROGRAM_DIR
set -euo pipefail
program=$(readlink -f "$2")

source "$(dirname "$0")/support/demo-test-setup.sh" "$@"
work=$(mktemp -d "${TMPDIR:-/tmp}/korvanth-demo.XXXXXX")
cleanup() {
  bash "$demo" stop "$work/build" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "demo-test: $*" >&2
  local log
  for log in "$work"/*.out "$work/build/demo/buddy.log"; do
    [ -f "$log" ] && { echo "--- $log" >&2; tail -n 40 "$log" >&2; }
  done
  exit 1
}

# The program folder's programs and content, and settings of its own.
mkdir -p "$work/program" "$work/build"
for name in korvanth-chat demo-buddy scenes avatars; do
  cp -al "$program/$name" "$work/program/$name"
done

# Settings: written when missing, never over an existing file.
bash "$demo" settings "$work/program" demo1
grep -q '^username=demo1$' "$work/program/korvanth.ini" || fail "no demo settings written"
grep -q '^jabber_server=localhost$' "$work/program/korvanth.ini" || fail "the settings name no local server"
bash "$demo" is-demo "$work/program" || fail "the demo settings are not taken for the demo"
test "$(bash "$demo" user "$work/program")" = demo1 || fail "the demo account is not read"
printf '[Chat]\njabber_server=chat.example.org\nusername=demo1\n' >"$work/other.ini"
cp "$work/other.ini" "$work/program/korvanth.ini"
bash "$demo" settings "$work/program" demo1
cmp -s "$work/other.ini" "$work/program/korvanth.ini" || fail "existing settings were overwritten"
if bash "$demo" is-demo "$work/program"; then fail "another server is taken for the demo"; fi

printf '[Chat]\njabber_server=localhost\nusername=demo1\n\n[Dialogs]\nm_buddy_window_pos=5,6\n' >"$work/program/korvanth.ini"
bash "$demo" start "$work/build" "$work/program"
d=$work/build/demo
started=()
for name in server buddy files; do
  pid=$(cat "$d/$name.pid")
  kill -0 "$pid" 2>/dev/null || fail "the $name is not running"
  started+=("$pid")
done
for user in demo1 demo2 demobuddy demofiles; do
  test "$(stat -c %a "$d/passwords/$user")" = 600 || fail "the password file of $user is not owner-only"
done
sum=$(cat "$d/passwords/"* | md5sum)

# The file server's account in the settings, which stay owner-only and keep
# what they held.
ini=$work/program/korvanth.ini
test "$(stat -c %a "$ini")" = 600 || fail "the settings holding a password are not owner-only"
{ grep -q '^username=demo1$' "$ini" && grep -q '^m_buddy_window_pos=5,6$' "$ini"; } || fail "the settings lost a value"
grep -q '^ftp_user=demofiles$' "$ini" || fail "no file server account in the settings"
grep -qxF "ftp_password=$(cat "$d/passwords/demofiles")" "$ini" || fail "the settings lack the file server's password"
ftp_port=$(sed -n 's/^ftp_host=127\.0\.0\.1:\([0-9]*\)$/\1/p' "$ini")
test -n "$ftp_port" || fail "the settings name no local file server"
for port in 5222 "$ftp_port"; do
  test "$(ss -ltnH "sport = :$port" | awk '{ print $4 }')" = "127.0.0.1:$port" ||
    fail "port $port is not served on the loopback only: $(ss -ltn)"
done

# Files go up, come down byte for byte and are deleted with the settings'
# account; another password is refused.
head -c 70000 /dev/urandom >"$work/upload.bin"
/usr/bin/python3 - "$ftp_port" "$(cat "$d/passwords/demofiles")" "$work" <<'PY' || fail "the file server did not move a file"
import ftplib, sys
port, password, work = int(sys.argv[1]), sys.argv[2], sys.argv[3]
with ftplib.FTP() as ftp:
    ftp.connect("127.0.0.1", port)
    ftp.login("demofiles", password)
    with open(work + "/upload.bin", "rb") as source:
        ftp.storbinary("STOR offer.bin", source)
    with open(work + "/download.bin", "wb") as target:
        ftp.retrbinary("RETR offer.bin", target.write)
    ftp.delete("offer.bin")
    assert ftp.nlst() == []
try:
    with ftplib.FTP() as ftp:
        ftp.connect("127.0.0.1", port)
        ftp.login("demofiles", "wrong" + password)
    sys.exit("a wrong password was taken")
except ftplib.error_perm:
    pass
PY
cmp -s "$work/upload.bin" "$work/download.bin" || fail "the file came back changed"

# demo1 sees the buddy online, writes to it and gets an answer.
{
  wait_until "the buddy online for demo1" grep -q '^scene: NotifyBuddyStatusChanged demobuddy@localhost 1$' "$work/chat.out" || true
  echo "msg demobuddy@localhost are you there?"
  wait_until "the buddy's answer" grep -q '^incoming: demobuddy@localhost: \[local demo\]' "$work/chat.out" || true
  echo quit
} | "$work/program/korvanth-chat" --user demo1 --server localhost --password-file "$d/passwords/demo1" >"$work/chat.out" 2>&1
grep -q '^gui: 560 demobuddy@localhost,Demo Buddy (local demo)$' "$work/chat.out" || fail "the buddy is not in demo1's roster"
grep -q '^scene: NotifyBuddyStatusChanged demobuddy@localhost 1$' "$work/chat.out" || fail "the buddy is not online"
grep -q '^incoming: demobuddy@localhost: \[local demo\]' "$work/chat.out" || fail "the buddy did not answer"
# The demo's first start: the buddy came in the roster once and online once
# (the accounts were one another's buddies before the first log-in).
test "$(grep -c '^gui: 560 demobuddy@localhost,' "$work/chat.out")" = 1 || fail "the buddy came in the roster more than once"
test "$(grep -c '^world: User .*Demo Buddy (local demo).* now online$' "$work/chat.out")" = 1 ||
  fail "the buddy was announced online more than once"

# demo2 writes at once, before the buddy has seen it come online (the buddy
# asked demo2 for its presence while demo2 was away): the answer comes all
# the same.
{
  wait_until "demo2 online" grep -q '^presence: 1$' "$work/chat2.out" || true
  echo "msg demobuddy@localhost hello early"
  wait_until "the buddy's answer to demo2" grep -q 'You wrote: hello early' "$work/chat2.out" || true
  echo quit
} | "$work/program/korvanth-chat" --user demo2 --server localhost --password-file "$d/passwords/demo2" >"$work/chat2.out" 2>&1
grep -q 'You wrote: hello early' "$work/chat2.out" || fail "the buddy did not answer demo2's first message"

# No password in any log.
for user in demo1 demo2 demobuddy demofiles; do
  if grep -rqF -- "$(cat "$d/passwords/$user")" "$d"/*.log "$work"/*.out; then fail "a password reached a log"; fi
done

bash "$demo" stop "$work/build"
for pid in "${started[@]}"; do
  if kill -0 "$pid" 2>/dev/null; then fail "process $pid is still running"; fi
done
for port in 5222 "$ftp_port"; do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then fail "something still listens on $port"; fi
done

# A second start reuses the accounts and the file server's port, and leaves
# a [Transfer] section that names another file server alone.
printf '[Chat]\njabber_server=localhost\nusername=demo2\n[Transfer]\nftp_host=files.example.org\n' >"$ini"
cp "$ini" "$work/own-transfer.ini"
bash "$demo" start "$work/build" "$work/program"
test "$(cat "$d/passwords/"* | md5sum)" = "$sum" || fail "the accounts were created again"
test "$(cat "$d/files.port")" = "$ftp_port" || fail "the file server changed its port"
cmp -s "$ini" "$work/own-transfer.ini" || fail "the demo overwrote another file server's settings"
bash "$demo" stop "$work/build"
if (exec 3<>/dev/tcp/127.0.0.1/5222) 2>/dev/null; then fail "something still listens on 5222"; fi
echo "demo-test: passed"
