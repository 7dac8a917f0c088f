#!/usr/bin/env bash
# Private Firebird 3 server on the loopback interface, for tests that need a
# real network server (passwords, "localhost/PORT:/path" connections).
#
#   firebird-test-server.sh start DIR PORT PASSWORD [OWNER_PID]
#   firebird-test-server.sh stop DIR
#
# start turns DIR into a private Firebird root (its own firebird.conf,
# security database, lock and temp folders), makes sure SYSDBA has PASSWORD,
# starts /usr/sbin/firebird on 127.0.0.1:PORT and waits until it accepts
# connections. Starting again on a DIR that was stopped reuses its security
# database, so a server can be stopped and restarted in the middle of a test.
# A watchdog stops the server once OWNER_PID (if given) is gone, so a crashed
# test run leaves no server behind, and in any case after
# FB_TEST_SERVER_MAX_SECONDS (default 3600).
#
# stop ends the server (TERM, then KILL) and its watchdog. It removes only the
# pid files; stopping a stopped DIR is harmless.
#
# Nothing here touches the system-wide server or the configuration in
# /etc/firebird: processes that open databases in-process with plain file
# paths keep using the default lock folder, the server uses DIR/lock. The two
# engines never share a database file at the same time: Firebird holds an
# exclusive file lock on an open database, so the second opener gets
# "Database already opened with engine instance, incompatible with current"
# instead of corrupting anything. A test must detach before it connects to
# the same file through the server (and the other way round).
#
# Exit codes: 0 ok, 1 failure, 2 usage, 3 port already in use.

set -u

readonly SERVER_BIN=${FB_TEST_SERVER_BIN:-/usr/sbin/firebird}
readonly START_TIMEOUT=${FB_TEST_SERVER_START_TIMEOUT:-20}
readonly STOP_TIMEOUT=10
readonly KILL_TIMEOUT=5
readonly MAX_SECONDS=${FB_TEST_SERVER_MAX_SECONDS:-3600}
# Debian's build writes firebird.log to a fixed place, not below FIREBIRD.
readonly SYSTEM_LOG=${FB_TEST_SERVER_LOG:-/var/log/firebird/firebird3.0.log}

# Debian's client misreads plugins.conf under a Turkish locale; everything
# started from here runs in the C locale.
export LC_ALL=C
unset ISC_USER ISC_PASSWORD

die() {
    echo "firebird-test-server: $*" >&2
    exit 1
}

usage() {
    echo "usage: $0 start DIR PORT PASSWORD [OWNER_PID]" >&2
    echo "       $0 stop DIR" >&2
    exit 2
}

find_system_root() {
    local d
    for d in ${FB_TEST_SYSTEM_ROOT:-} /usr/lib/*/firebird/3.0 /usr/lib/firebird/3.0 /opt/firebird; do
        if [[ -n "$d" && -f "$d/intl/libfbintl.so" ]]; then
            echo "$d"
            return 0
        fi
    done
    return 1
}

find_isql() {
    local c
    for c in isql-fb /usr/bin/isql-fb "${FB_TEST_SYSTEM_ROOT:-/opt/firebird}/bin/isql"; do
        if command -v "$c" >/dev/null 2>&1; then
            command -v "$c"
            return 0
        fi
    done
    return 1
}

# True while PID exists and is not a zombie. A server whose parent is gone is
# reaped by init, which may take a while; a zombie has already released its
# files and sockets.
is_alive() {
    local pid=$1 stat state
    [[ "$pid" =~ ^[0-9]+$ ]] || return 1
    read -r stat <"/proc/$pid/stat" 2>/dev/null || return 1
    state=${stat##*) }
    state=${state%% *}
    [[ -n "$state" && "$state" != Z && "$state" != X ]]
}

now_ms() {
    local t=${EPOCHREALTIME/[.,]/}
    echo $((t / 1000))
}

# True if PID is a Firebird server running with root DIR (guards against a pid
# file that outlived its process and a recycled pid).
is_our_server() {
    local pid=$1 dir=$2
    is_alive "$pid" || return 1
    [[ "$(readlink "/proc/$pid/exe" 2>/dev/null)" == "$(readlink -f "$SERVER_BIN")" ]] || return 1
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "FIREBIRD=$dir"
}

is_our_watchdog() {
    local pid=$1 dir=$2
    is_alive "$pid" || return 1
    tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qxF -- "__watch" || return 1
    tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qxF -- "$dir"
}

# Socket inodes listening on PORT (any local address, IPv4 and IPv6).
listening_inodes() {
    local port=$1 hex
    hex=$(printf '%04X' "$port")
    awk -v p=":$hex" 'FNR > 1 && $4 == "0A" && substr($2, length($2) - 4) == p { print $10 }' \
        /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

pid_owns_inode() {
    [[ -n "$(find "/proc/$1/fd" -lname "socket:\[$2\]" -print -quit 2>/dev/null)" ]]
}

server_is_listening() {
    local pid=$1 port=$2 inode
    for inode in $(listening_inodes "$port"); do
        pid_owns_inode "$pid" "$inode" && return 0
    done
    return 1
}

accepts_connection() {
    timeout 2 bash -c "exec 3<>/dev/tcp/127.0.0.1/$1" 2>/dev/null
}

# Closes every inherited descriptor above 2, so a background process never
# holds a pipe of whoever called this script (a caller reading our output
# would otherwise wait for the server to end).
close_inherited_fds() {
    local entry fd
    for entry in /proc/"$BASHPID"/fd/*; do
        fd=${entry##*/}
        if [[ "$fd" =~ ^[0-9]+$ ]] && ((fd > 2)); then
            eval "exec $fd>&-" 2>/dev/null
        fi
    done
}

# Ends a server: TERM, bounded wait, KILL, bounded wait.
#
# TERM alone is not reliable with Firebird 3.0: the server starts the thread
# that acts on TERM/INT before it sets up the semaphore that thread waits on.
# When the thread wins that race it ends at once, and the server ignores
# TERM and INT for good (seen in up to half of the starts on a busy machine).
# A server that does shut down closes its listening socket within a few
# hundred milliseconds, so one that still listens 1 s after TERM gets KILL.
# Databases survive that: Firebird orders its page writes so that a killed
# server leaves them consistent.
readonly LISTEN_GRACE_MS=1000

STOPPED_BY=
terminate() {
    local pid=$1 port=${2:-} start now
    STOPPED_BY=TERM
    start=$(now_ms)
    kill -TERM "$pid" 2>/dev/null
    while is_alive "$pid"; do
        now=$(now_ms)
        ((now - start < STOP_TIMEOUT * 1000)) || break
        if ((now - start >= LISTEN_GRACE_MS)) && [[ -n "$port" ]] && server_is_listening "$pid" "$port"; then
            break
        fi
        sleep 0.05
    done
    is_alive "$pid" || return 0
    STOPPED_BY=KILL
    kill -KILL "$pid" 2>/dev/null
    start=$(now_ms)
    while is_alive "$pid"; do
        (($(now_ms) - start < KILL_TIMEOUT * 1000)) || return 1
        sleep 0.05
    done
    return 0
}

configured_port() {
    awk -F= '/^[[:space:]]*RemoteServicePort[[:space:]]*=/ { gsub(/[[:space:]]/, "", $2); print $2; exit }' \
        "$1/firebird.conf" 2>/dev/null
}

log_size() {
    if [[ -f "$SYSTEM_LOG" ]]; then stat -c %s "$SYSTEM_LOG"; else echo 0; fi
}

# Prints what might explain a failed start: the server's own output and the
# part of firebird.log written since LOG_OFFSET.
show_diagnostics() {
    local dir=$1 log_offset=$2
    if [[ -s "$dir/server.out" ]]; then
        echo "--- server output ($dir/server.out):" >&2
        tail -n 40 "$dir/server.out" >&2
    fi
    if [[ -f "$SYSTEM_LOG" ]]; then
        echo "--- firebird.log since start ($SYSTEM_LOG):" >&2
        tail -c +"$((log_offset + 1))" "$SYSTEM_LOG" 2>/dev/null | tail -n 40 >&2
    fi
}

sql_quote() {
    local s=$1
    printf "'%s'" "${s//\'/\'\'}"
}

write_config() {
    local dir=$1 port=$2 sysroot=$3

    cat >"$dir/firebird.conf" <<EOF
# Private test server; written by firebird-test-server.sh on every start.
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
ServerMode = Super
SecurityDatabase = $dir/security3.fdb
AuthServer = Srp
AuthClient = Srp
UserManager = Srp
WireCrypt = Enabled
TempDirectories = $dir/tmp
UdfAccess = None
EOF

    cat >"$dir/databases.conf" <<EOF
security.db = $dir/security3.fdb
{
    RemoteAccess = false
}
EOF

    cp -f "$sysroot/plugins.conf" "$dir/plugins.conf" 2>/dev/null \
        || cp -f /etc/firebird/3.0/plugins.conf "$dir/plugins.conf" 2>/dev/null \
        || : >"$dir/plugins.conf"

    # The character set module is looked up as $(root)/intl/fbintl. It has to
    # be a real file: Firebird rejects symbols from a module whose real path
    # differs from the requested one, so through a symlink the module loads
    # but WIN1254 and friends stay "not defined".
    mkdir -p "$dir/intl"
    if ! cmp -s "$sysroot/intl/libfbintl.so" "$dir/intl/libfbintl.so"; then
        cp -f "$sysroot/intl/libfbintl.so" "$dir/intl/libfbintl.so" || return 1
    fi
    # Plain files and the plugin folder may be symlinks (Debian's build
    # loads plugins from its fixed folder anyway).
    ln -sfn "$sysroot/firebird.msg" "$dir/firebird.msg"
    ln -sfn "$sysroot/plugins" "$dir/plugins"
}

# Creates DIR/security3.fdb through the embedded engine, or updates SYSDBA's
# password in an existing one. Only ever runs while the private server is
# down, so the embedded engine has the file to itself.
prepare_security_db() {
    local dir=$1 password=$2 isql=$3 sql
    sql="$dir/setup.sql"
    (
        umask 077
        if [[ -f "$dir/security3.fdb" ]]; then
            echo "CONNECT '$dir/security3.fdb' USER 'SYSDBA';"
            echo "CREATE OR ALTER USER SYSDBA PASSWORD $(sql_quote "$password") USING PLUGIN Srp;"
        else
            echo "CREATE DATABASE '$dir/security3.fdb' USER 'SYSDBA';"
            echo "CREATE USER SYSDBA PASSWORD $(sql_quote "$password") USING PLUGIN Srp;"
        fi
        echo "COMMIT;"
        echo "EXIT;"
    ) >"$sql"

    if ! FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" FIREBIRD_TMP="$dir/tmp" \
        timeout 60 "$isql" -q -b -i "$sql" </dev/null >"$dir/setup.log" 2>&1; then
        echo "firebird-test-server: could not prepare the security database $dir/security3.fdb:" >&2
        cat "$dir/setup.log" >&2
        rm -f "$sql"
        return 1
    fi
    rm -f "$sql"
}

cmd_start() {
    (($# == 3 || $# == 4)) || usage
    local dir=$1 port=$2 password=$3 owner=${4:-}
    [[ -n "$dir" ]] || usage
    if ! [[ "$port" =~ ^[0-9]+$ ]] || ((port < 1 || port > 65535)); then
        die "bad port '$port'"
    fi
    [[ -n "$password" ]] || die "empty password"
    [[ -z "$owner" || "$owner" =~ ^[0-9]+$ ]] || die "bad owner pid '$owner'"

    [[ -x "$SERVER_BIN" ]] || die "$SERVER_BIN not found (package firebird3.0-server)"
    local sysroot isql
    sysroot=$(find_system_root) || die "Firebird 3 files not found (package firebird3.0-server-core)"
    isql=$(find_isql) || die "isql-fb not found (package firebird3.0-utils)"

    mkdir -p "$dir" || die "cannot create $dir"
    dir=$(cd "$dir" && pwd -P) || die "cannot enter $dir"

    local oldpid
    oldpid=$(cat "$dir/server.pid" 2>/dev/null)
    if [[ -n "$oldpid" ]] && is_our_server "$oldpid" "$dir"; then
        die "a server is already running on $dir (pid $oldpid); stop it first"
    fi
    rm -f "$dir/server.pid"

    if [[ -n "$(listening_inodes "$port")" ]]; then
        echo "firebird-test-server: port $port is already in use" >&2
        exit 3
    fi

    mkdir -p "$dir/lock" "$dir/tmp" || die "cannot create folders in $dir"
    write_config "$dir" "$port" "$sysroot" || die "cannot write the configuration in $dir"
    prepare_security_db "$dir" "$password" "$isql" || exit 1

    local log_offset
    log_offset=$(log_size)
    : >"$dir/server.out"

    (
        close_inherited_fds
        cd "$dir" || exit 1
        ulimit -c 0   # no core files from a server that crashes while exiting
        export FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" FIREBIRD_TMP="$dir/tmp"
        exec "$SERVER_BIN"
    ) </dev/null >>"$dir/server.out" 2>&1 &
    local pid=$!
    echo "$pid" >"$dir/server.pid"

    local ready=0 clash=0 started foreign_since=0 now
    started=$(now_ms)
    while is_alive "$pid"; do
        now=$(now_ms)
        ((now - started < START_TIMEOUT * 1000)) || break
        if server_is_listening "$pid" "$port"; then
            if accepts_connection "$port"; then
                ready=1
                break
            fi
            foreign_since=0
        elif [[ -n "$(listening_inodes "$port")" ]]; then
            # Someone else took the port after the check above (the server
            # would retry bind() for almost a minute), or the server is just
            # moving its listening socket to another descriptor: only a
            # listener that stays foreign for a second counts.
            ((foreign_since)) || foreign_since=$now
            if ((now - foreign_since >= 1000)); then
                clash=1
                break
            fi
        else
            foreign_since=0
        fi
        sleep 0.05
    done

    if ((ready == 0)); then
        if ((clash)); then
            terminate "$pid" "$port"
        elif ! is_alive "$pid"; then
            echo "firebird-test-server: the server (pid $pid) exited during start" >&2
            if tail -c +"$((log_offset + 1))" "$SYSTEM_LOG" 2>/dev/null | grep -q 'bind.*errno = 98' \
                || [[ -n "$(listening_inodes "$port")" ]]; then
                clash=1
            fi
        else
            echo "firebird-test-server: the server (pid $pid) did not listen on 127.0.0.1:$port within ${START_TIMEOUT}s" >&2
            terminate "$pid" "$port"
        fi
        rm -f "$dir/server.pid"
        show_diagnostics "$dir" "$log_offset"
        if ((clash)); then
            echo "firebird-test-server: port $port is already in use" >&2
            exit 3
        fi
        exit 1
    fi

    # Watchdog: a separate instance of this script, so stop can recognise it.
    (
        close_inherited_fds
        exec "${BASH:-bash}" "$0" __watch "$dir" "$pid" "${owner:-0}"
    ) </dev/null >/dev/null 2>&1 &
    echo "$!" >"$dir/watchdog.pid"

    echo "firebird test server running: pid $pid, 127.0.0.1:$port, root $dir"
}

cmd_watch() {
    local dir=$1 pid=$2 owner=$3 port
    local deadline=$((SECONDS + MAX_SECONDS))
    port=$(configured_port "$dir")
    while is_alive "$pid"; do
        if ((owner > 0)) && ! is_alive "$owner"; then
            terminate "$pid" "$port"
            return 0
        fi
        if ((SECONDS >= deadline)); then
            terminate "$pid" "$port"
            return 0
        fi
        sleep 1
    done
}

cmd_stop() {
    (($# == 1)) || usage
    local dir=$1
    [[ -d "$dir" ]] || { echo "firebird-test-server: $dir does not exist, nothing to stop"; return 0; }
    dir=$(cd "$dir" && pwd -P) || die "cannot enter $dir"

    local wpid pid rc=0
    wpid=$(cat "$dir/watchdog.pid" 2>/dev/null)
    if [[ -n "$wpid" ]] && is_our_watchdog "$wpid" "$dir"; then
        kill -TERM "$wpid" 2>/dev/null
    fi
    rm -f "$dir/watchdog.pid"

    pid=$(cat "$dir/server.pid" 2>/dev/null)
    if [[ -n "$pid" ]] && is_our_server "$pid" "$dir"; then
        if terminate "$pid" "$(configured_port "$dir")"; then
            echo "firebird test server stopped (pid $pid, $STOPPED_BY)"
        else
            echo "firebird-test-server: pid $pid survived KILL" >&2
            rc=1
        fi
    else
        echo "firebird test server on $dir is not running"
    fi
    ((rc == 0)) && rm -f "$dir/server.pid"
    return $rc
}

case "${1:-}" in
    start) shift; cmd_start "$@" ;;
    stop) shift; cmd_stop "$@" ;;
    __watch) shift; (($# == 3)) || usage; cmd_watch "$@" ;;
    *) usage ;;
esac
