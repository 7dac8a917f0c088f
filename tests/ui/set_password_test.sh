#!/usr/bin/env bash
# The password's whole road, black box: "tesvira --set-password" stores it in
# a private credential store (its own D-Bus session with an unlocked
# gnome-keyring, HOME in a temporary folder), and the program's start-up then
# reads it and connects to a private loopback Firebird server that requires
# it. The window is started headless through window_probe, which runs the
# program's own start-up and prints what the window shows. On the way, each
# way the password can fail is told apart in the start-up's report: none
# stored, a stored one that the server refuses, no credential store at all;
# with none read, or with a stored one refused, the window asks for it in a
# dialog and keeps the answer;
# --set-password refuses a password too long for the connection, takes one
# of 255 bytes, and says when the credential store keeps it waiting; and
# --forget-password removes it, says when there was none, says when no
# store can be reached, and fails saying so when the store is locked.
#
#   set_password_test.sh TESVIRA WINDOW_PROBE SCHEMA_SQL LOOPBACK_SERVER
set -u

readonly TESVIRA=$1 PROBE=$2 SCHEMA=$3 LOOPBACK_SERVER=$4
# An existing server named by TESVIRA_TEST_SERVER has a password of its own.
readonly PASSWORD=${TESVIRA_TEST_SERVER_PASSWORD:-Gizli-Şifre_ğüşİ_42}
readonly KEYRING_PASSWORD='anahtar'
readonly STEP_TIMEOUT=60
# What window_probe prints when the window asks for the password.
readonly DIALOG_LINE="password dialog [SYSDBA Şifresi]: Sunucu Veritabanının SYSDBA Şifresini İstiyor: (masked)"
# ... and when the server refused the one read from the credential store.
readonly STORED_REFUSED_LINE="password dialog [SYSDBA Şifresi]: Sunucu Kimlik Deposundaki SYSDBA Şifresini Kabul Etmedi, Doğru Şifreyi Giriniz: (masked)"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tesvira-setpw-XXXXXX") || exit 1

# The keyring daemon detaches from the session that started it; it is ours
# when its HOME is our temporary one.
stop_our_keyring() {
    local proc
    for proc in /proc/[0-9]*; do
        [[ "$(tr '\0' ' ' <"$proc/cmdline" 2>/dev/null)" == gnome-keyring-daemon* ]] || continue
        tr '\0' '\n' <"$proc/environ" 2>/dev/null | grep -qxF "HOME=$tmp/home" && kill "${proc#/proc/}" 2>/dev/null
    done
}

our_keyring_runs() {
    local proc
    for proc in /proc/[0-9]*; do
        [[ "$(tr '\0' ' ' <"$proc/cmdline" 2>/dev/null)" == gnome-keyring-daemon* ]] || continue
        tr '\0' '\n' <"$proc/environ" 2>/dev/null | grep -qxF "HOME=$tmp/home" && return 0
    done
    return 1
}

cleanup() {
    stop_our_keyring
    if [[ -n "${server_PID:-}" ]]; then
        kill "$server_PID" 2>/dev/null
        wait "$server_PID" 2>/dev/null
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# expect_line TEXT FILE: FILE has a line that is exactly TEXT.
expect_line() {
    grep -qxF -- "$1" "$2" || { fail "expected the line '$1' in:"; sed 's/^/    /' "$2" >&2; }
}

# Without a display Qt would abort; the program says why in one line instead.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout "$STEP_TIMEOUT" "$TESVIRA" \
    >"$tmp/nodisplay.out" 2>"$tmp/nodisplay.err"
rc=$?
[[ $rc -eq 1 ]] || fail "without a display: exit status $rc, expected 1"
expect_line "tesvira: ekran bulunamadı (DISPLAY ayarlı bir masaüstü oturumunda çalıştırın; pencere açmadan çalışmak için: tesvira --help)" "$tmp/nodisplay.err"
[[ $(wc -l <"$tmp/nodisplay.err") -eq 1 ]] || fail "without a display: more than one line on standard error"

# The private server; it stops when this script ends.
coproc server { exec "$LOOPBACK_SERVER" "$PASSWORD" 2>"$tmp/server.log"; }
if ! read -r -t "$STEP_TIMEOUT" -u "${server[0]}" line || [[ $line != port=* ]]; then
    cat "$tmp/server.log" >&2
    echo "FAIL: the loopback server did not start" >&2
    exit 1
fi
port=${line#port=}

# A pharmacy database with two groups, made by the embedded engine before the
# server ever opens the file. Group names are Windows-1254: İLAÇ and MAMA.
db=$tmp/eczane.fdb
{
    echo "SET SQL DIALECT 1;"
    echo "CREATE DATABASE '$db' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1254;"
    cat "$SCHEMA"
    printf "\nINSERT INTO STOKGRUP (KAYNO, ADI) VALUES (7, '\xDDLA\xC7');\n"
    echo "INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (3, 'MAMA');"
    echo "COMMIT;"
} >"$tmp/create.sql"
if ! LC_ALL=C timeout "$STEP_TIMEOUT" isql-fb -q -b -i "$tmp/create.sql" >"$tmp/create.log" 2>&1; then
    cat "$tmp/create.log" >&2
    echo "FAIL: could not create the database" >&2
    exit 1
fi

# The program as installed: executables with tesvira.ini beside them. The
# probe's name up to its first dot gives it the program's title, tesvira.
bin=$tmp/bin
mkdir -p "$bin"
cp "$TESVIRA" "$bin/tesvira"
cp "$PROBE" "$bin/tesvira.probe"
printf '[database]\npath=localhost/%s:%s\n' "$port" "$db" >"$bin/tesvira.ini"

export HOME=$tmp/home XDG_RUNTIME_DIR=$tmp/home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS

# Inside the private session: a probe before anything is stored; a password
# too long, and one just short enough (255 bytes and CR LF); a wrong password
# stored while the keyring daemon is frozen (the command says that it waits;
# the daemon goes on once it did) and a probe with it; storing the right
# password, a probe after; forgetting it twice (the second time there is
# none), a probe after that.
cat >"$tmp/session.sh" <<'EOF'
set -u
printf '%s' "$KEYRING_PASSWORD" | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 90
QT_QPA_PLATFORM=offscreen timeout "$STEP_TIMEOUT" "$BIN/tesvira.probe" >"$TMP/before.out" 2>"$TMP/before.err"
echo "$?" >"$TMP/before.rc"
QT_QPA_PLATFORM=offscreen timeout "$STEP_TIMEOUT" "$BIN/tesvira.probe" --answer-password "$TMP/answer" \
    >"$TMP/dialog.out" 2>"$TMP/dialog.err"
echo "$?" >"$TMP/dialog.rc"
QT_QPA_PLATFORM=offscreen timeout "$STEP_TIMEOUT" "$BIN/tesvira.probe" >"$TMP/kept.out" 2>"$TMP/kept.err"
echo "$?" >"$TMP/kept.rc"
head -c 256 /dev/zero | tr '\0' x | timeout "$STEP_TIMEOUT" "$BIN/tesvira" --set-password >"$TMP/long.out" 2>"$TMP/long.err"
echo "$?" >"$TMP/long.rc"
{ head -c 255 /dev/zero | tr '\0' x; printf '\r\n'; } | timeout "$STEP_TIMEOUT" "$BIN/tesvira" --set-password \
    >"$TMP/longest.out" 2>"$TMP/longest.err"
echo "$?" >"$TMP/longest.rc"
keyring=
for proc in /proc/[0-9]*; do
    [[ "$(tr '\0' ' ' <"$proc/cmdline" 2>/dev/null)" == gnome-keyring-daemon* ]] || continue
    tr '\0' '\n' <"$proc/environ" 2>/dev/null | grep -qxF "HOME=$HOME" && keyring=${proc#/proc/}
done
[[ -n $keyring ]] || exit 91
kill -STOP "$keyring"
printf '%s\n' "yanlis-$PASSWORD" | timeout "$STEP_TIMEOUT" "$BIN/tesvira" --set-password >"$TMP/wait.out" 2>"$TMP/wait.err" &
setter=$!
for _ in $(seq 100); do
    grep -q 'kimlik deposu bekleniyor' "$TMP/wait.err" && break
    sleep 0.2
done
kill -CONT "$keyring"
wait "$setter"
echo "$?" >"$TMP/wait.rc"
QT_QPA_PLATFORM=offscreen timeout "$STEP_TIMEOUT" "$BIN/tesvira.probe" >"$TMP/wrong.out" 2>"$TMP/wrong.err"
echo "$?" >"$TMP/wrong.rc"
QT_QPA_PLATFORM=offscreen timeout "$STEP_TIMEOUT" "$BIN/tesvira.probe" --answer-password "$TMP/answer" \
    >"$TMP/corrected.out" 2>"$TMP/corrected.err"
echo "$?" >"$TMP/corrected.rc"
QT_QPA_PLATFORM=offscreen timeout "$STEP_TIMEOUT" "$BIN/tesvira.probe" >"$TMP/replaced.out" 2>"$TMP/replaced.err"
echo "$?" >"$TMP/replaced.rc"
printf '%s\n' "yanlis-$PASSWORD" | timeout "$STEP_TIMEOUT" "$BIN/tesvira" --set-password >/dev/null 2>&1
printf '%s\n' "$PASSWORD" | timeout "$STEP_TIMEOUT" "$BIN/tesvira" --set-password >"$TMP/set.out" 2>"$TMP/set.err"
echo "$?" >"$TMP/set.rc"
QT_QPA_PLATFORM=offscreen timeout "$STEP_TIMEOUT" "$BIN/tesvira.probe" >"$TMP/after.out" 2>"$TMP/after.err"
echo "$?" >"$TMP/after.rc"
timeout "$STEP_TIMEOUT" "$BIN/tesvira" --forget-password >"$TMP/forgot.out" 2>"$TMP/forgot.err"
echo "$?" >"$TMP/forgot.rc"
timeout "$STEP_TIMEOUT" "$BIN/tesvira" --forget-password >"$TMP/forgot-again.out" 2>"$TMP/forgot-again.err"
echo "$?" >"$TMP/forgot-again.rc"
QT_QPA_PLATFORM=offscreen timeout "$STEP_TIMEOUT" "$BIN/tesvira.probe" >"$TMP/forgotten.out" 2>"$TMP/forgotten.err"
echo "$?" >"$TMP/forgotten.rc"
printf '%s\n' "$PASSWORD" | timeout "$STEP_TIMEOUT" "$BIN/tesvira" --set-password >"$TMP/kept-for-lock.out" 2>&1
echo "$?" >"$TMP/kept-for-lock.rc"
EOF
# What the user types into the password dialog.
printf '%s\n' "$PASSWORD" >"$tmp/answer"
export KEYRING_PASSWORD PASSWORD STEP_TIMEOUT BIN=$bin TMP=$tmp
timeout $((6 * STEP_TIMEOUT)) dbus-run-session -- bash "$tmp/session.sh" 2>"$tmp/session.err"
rc=$?
if [[ $rc -ne 0 ]]; then
    cat "$tmp/session.err" >&2
    echo "FAIL: the private D-Bus session ended with status $rc (90: gnome-keyring did not start, 91: not found)" >&2
    exit 1
fi

# The keyring locked: a session whose keyring daemon starts without the
# keyring's password, as on a desktop whose login did not unlock it. Removing
# the password cannot see it, so it says that the store is locked and fails,
# instead of "none stored" with the password left behind. Unlocked again, the
# password is still there and goes.
stop_our_keyring
for _ in $(seq 50); do
    our_keyring_runs || break
    sleep 0.1
done
cat >"$tmp/locked.sh" <<'EOF'
set -u
gnome-keyring-daemon --start --components=secrets >/dev/null 2>&1 || exit 90
timeout "$STEP_TIMEOUT" "$BIN/tesvira" --forget-password >"$TMP/locked-forget.out" 2>"$TMP/locked-forget.err"
echo "$?" >"$TMP/locked-forget.rc"
EOF
cat >"$tmp/unlocked.sh" <<'EOF'
set -u
printf '%s' "$KEYRING_PASSWORD" | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 90
timeout "$STEP_TIMEOUT" "$BIN/tesvira" --forget-password >"$TMP/unlocked-forget.out" 2>"$TMP/unlocked-forget.err"
echo "$?" >"$TMP/unlocked-forget.rc"
EOF
for session in locked unlocked; do
    timeout $((2 * STEP_TIMEOUT)) dbus-run-session -- bash "$tmp/$session.sh" 2>>"$tmp/session.err" ||
        fail "the $session D-Bus session ended with status $?"
    stop_our_keyring
    for _ in $(seq 50); do
        our_keyring_runs || break
        sleep 0.1
    done
done

# No session bus at all: the credential store cannot be reached, and the
# report says so (and how to get one) before the server's refusal.
QT_QPA_PLATFORM=offscreen timeout "$STEP_TIMEOUT" "$bin/tesvira.probe" >"$tmp/nobus.out" 2>"$tmp/nobus.err"
timeout "$STEP_TIMEOUT" "$bin/tesvira" --forget-password >"$tmp/nobus-forget.out" 2>"$tmp/nobus-forget.err"
echo "$?" >"$tmp/nobus-forget.rc"
[[ $? -eq 0 ]] || fail "probe without a session bus: exit status not 0"
grep -q '^error report \[tesvira\]: Kimlik Deposuna Ulaşılamadı (.*)|.*gnome-keyring.*|.*--password-file Ya Da --password-stdin.*|.*password are not defined' \
    "$tmp/nobus.out" || fail "probe without a session bus: no report that the credential store cannot be reached"
[[ $(cat "$tmp/nobus-forget.rc") -eq 1 ]] || fail "--forget-password without a session bus: exit status $(cat "$tmp/nobus-forget.rc"), expected 1"
grep -q '^tesvira: şifre kimlik deposundan silinemedi: .' "$tmp/nobus-forget.err" ||
    fail "--forget-password without a session bus: no line saying that it could not remove it"
expect_line "$DIALOG_LINE" "$tmp/nobus.out"

# Nothing stored yet: an empty password, which the server refuses; the
# start-up reports it and the window opens without groups.
[[ $(cat "$tmp/before.rc") -eq 0 ]] || fail "probe before storing: exit status $(cat "$tmp/before.rc")"
expect_line "connected: no" "$tmp/before.out"
grep -q '^error report \[tesvira\]: Kimlik Deposunda SYSDBA Şifresi Bulunamadı .*|.*tesvira --set-password.*|.*password are not defined' \
    "$tmp/before.out" || fail "probe before storing: no report that no password was found"

# Nothing could be read, so the window asked for the password in a masked
# dialog; cancelled, the refusal above is reported as without it.
expect_line "$DIALOG_LINE" "$tmp/before.out"
# Answered: connected, and the password is kept in the credential store, so
# the next start connects without asking.
[[ $(cat "$tmp/dialog.rc") -eq 0 ]] || fail "probe answering the dialog: exit status $(cat "$tmp/dialog.rc")"
expect_line "$DIALOG_LINE" "$tmp/dialog.out"
expect_line "connected: yes" "$tmp/dialog.out"
grep -q '^error report\|^box ' "$tmp/dialog.out" && fail "probe answering the dialog: unexpected report or box"
[[ $(cat "$tmp/kept.rc") -eq 0 ]] || fail "probe after the dialog: exit status $(cat "$tmp/kept.rc")"
expect_line "connected: yes" "$tmp/kept.out"
expect_line "groups: MAMA İLAÇ" "$tmp/kept.out"
grep -q '^password dialog' "$tmp/kept.out" && fail "probe after the dialog: asked again"

[[ $(cat "$tmp/long.rc") -eq 1 ]] || fail "--set-password with 256 bytes: exit status $(cat "$tmp/long.rc"), expected 1"
expect_line "tesvira: şifre çok uzun; bağlantı en çok 255 bayt (UTF-8) taşır, şifre kaydedilmedi" "$tmp/long.err"
[[ $(cat "$tmp/longest.rc") -eq 0 ]] || fail "--set-password with 255 bytes: exit status $(cat "$tmp/longest.rc")"
expect_line "tesvira: SYSDBA şifresi kimlik deposuna kaydedildi (hizmet Tesvira)" "$tmp/longest.out"

[[ $(cat "$tmp/wait.rc") -eq 0 ]] || fail "--set-password while the store waits: exit status $(cat "$tmp/wait.rc")"
expect_line "tesvira: kimlik deposu bekleniyor (bir kilit açma penceresi açık olabilir)..." "$tmp/wait.err"
expect_line "connected: no" "$tmp/wrong.out"
grep -q '^error report \[tesvira\]: Kimlik Deposundan Okunan SYSDBA Şifresini Sunucu Kabul Etmedi|.*password are not defined' \
    "$tmp/wrong.out" || fail "probe with a wrong password: no report that the stored password was refused"
# A password was read and refused: the window asks in the same dialog,
# saying that the stored one was refused; cancelled, the refusal is reported
# as before.
expect_line "$STORED_REFUSED_LINE" "$tmp/wrong.out"
# Answered with the right one: connected, and it replaces the stored one, so
# the next start connects without asking.
[[ $(cat "$tmp/corrected.rc") -eq 0 ]] || fail "probe correcting the stored password: exit status $(cat "$tmp/corrected.rc")"
expect_line "$STORED_REFUSED_LINE" "$tmp/corrected.out"
expect_line "connected: yes" "$tmp/corrected.out"
grep -q '^error report\|^box ' "$tmp/corrected.out" && fail "probe correcting the stored password: unexpected report or box"
expect_line "connected: yes" "$tmp/replaced.out"
grep -q '^password dialog' "$tmp/replaced.out" && fail "probe after correcting: asked again"

[[ $(cat "$tmp/set.rc") -eq 0 ]] || { fail "--set-password: exit status $(cat "$tmp/set.rc")"; cat "$tmp/set.err" >&2; }
expect_line "tesvira: SYSDBA şifresi kimlik deposuna kaydedildi (hizmet Tesvira)" "$tmp/set.out"

[[ $(cat "$tmp/after.rc") -eq 0 ]] || fail "probe after storing: exit status $(cat "$tmp/after.rc")"
expect_line "connected: yes" "$tmp/after.out"
expect_line "groups: MAMA İLAÇ" "$tmp/after.out"
expect_line "chooser: MAMA (3)" "$tmp/after.out"
grep -q '^error report' "$tmp/after.out" && fail "probe after storing: unexpected error report"

[[ $(cat "$tmp/forgot.rc") -eq 0 ]] || fail "--forget-password: exit status $(cat "$tmp/forgot.rc")"
expect_line "tesvira: SYSDBA şifresi kimlik deposundan silindi (hizmet Tesvira)" "$tmp/forgot.out"
[[ $(cat "$tmp/forgot-again.rc") -eq 0 ]] || fail "--forget-password with none stored: exit status $(cat "$tmp/forgot-again.rc")"
expect_line "tesvira: kimlik deposunda kayıtlı SYSDBA şifresi yok (hizmet Tesvira); silinecek bir şey yok" "$tmp/forgot-again.out"
expect_line "connected: no" "$tmp/forgotten.out"
grep -q '^error report \[tesvira\]: Kimlik Deposunda SYSDBA Şifresi Bulunamadı' "$tmp/forgotten.out" ||
    fail "probe after --forget-password: no report that no password was found"

[[ $(cat "$tmp/kept-for-lock.rc") -eq 0 ]] || fail "--set-password before locking: exit status $(cat "$tmp/kept-for-lock.rc")"
[[ $(cat "$tmp/locked-forget.rc" 2>/dev/null) == 1 ]] ||
    fail "--forget-password with the keyring locked: exit status $(cat "$tmp/locked-forget.rc" 2>/dev/null), expected 1"
expect_line "tesvira: kimlik deposu kilitli; SYSDBA şifresi silinemedi (hizmet Tesvira): deponun kilidini açın (masaüstü oturumunda oturum açarak ya da bir şifre/anahtar yöneticisiyle) ve tekrar deneyin" \
    "$tmp/locked-forget.err"
[[ -s "$tmp/locked-forget.out" ]] && fail "--forget-password with the keyring locked: something on standard output"
[[ $(cat "$tmp/unlocked-forget.rc" 2>/dev/null) == 0 ]] ||
    fail "--forget-password unlocked again: exit status $(cat "$tmp/unlocked-forget.rc" 2>/dev/null)"
expect_line "tesvira: SYSDBA şifresi kimlik deposundan silindi (hizmet Tesvira)" "$tmp/unlocked-forget.out"

# The password appears in no output, and in no file in plain text: not in
# tesvira.ini, not in HOME (the keyring keeps it encrypted).
if grep -rqF -- "$PASSWORD" "$tmp"/*.out "$tmp"/*.err "$bin" "$HOME" 2>/dev/null; then
    fail "the password was found in plain text:"
    grep -rlF -- "$PASSWORD" "$tmp"/*.out "$tmp"/*.err "$bin" "$HOME" >&2
fi

if [[ $failures -ne 0 ]]; then
    for f in before dialog kept long longest wait wrong set after forgot forgot-again forgotten locked-forget \
        unlocked-forget nobus nobus-forget; do
        echo "--- $f:" >&2
        cat "$tmp/$f.out" "$tmp/$f.err" >&2
    done
    exit 1
fi
echo "set-password: stored, read back, connected and showed the groups"
