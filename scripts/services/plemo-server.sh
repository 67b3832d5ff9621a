# plemo-server for the tests, beside the test PostgreSQL (postgres.sh must run first): its
# own database plemo_shared and a folder in a temporary place, on loopback ports. Exports
# PLEMO_TEST_SHARED (what clients connect with), PLEMO_TEST_DISCOVERY_PORT and
# PLEMO_TEST_SHARED_FOLDER while it runs.

plemo_server_start() {
    local binary="$1" port discovery
    SERVER_DIR="$(mktemp -d /tmp/plemo-server.XXXXXX)"
    port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
    discovery="$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
    psql "$PLEMO_TEST_PG" -qc "DROP DATABASE IF EXISTS plemo_shared" >/dev/null
    psql "$PLEMO_TEST_PG" -qc "CREATE DATABASE plemo_shared" >/dev/null
    export PLEMO_TEST_SHARED="$PLEMO_TEST_PG dbname=plemo_shared"
    export PLEMO_TEST_DISCOVERY_PORT="$discovery"
    export PLEMO_TEST_SHARED_FOLDER="$SERVER_DIR/database"
    cat >"$SERVER_DIR/plemo-server.conf" <<CONF
[server]
name=plemo-test
folder=$PLEMO_TEST_SHARED_FOLDER
database=$PLEMO_TEST_SHARED
client_connection=$PLEMO_TEST_SHARED
listen_address=127.0.0.1
advertise_host=127.0.0.1
port=$port
discovery_port=$discovery
CONF
    "$binary" -c "$SERVER_DIR/plemo-server.conf" >"$SERVER_DIR/server.log" 2>&1 &
    SERVER_PID=$!
    # A new database is made the register first: that takes a few seconds.
    for _ in $(seq 1 600); do
        if grep -q "serving" "$SERVER_DIR/server.log" 2>/dev/null; then
            echo "plemo-server for the tests on 127.0.0.1:$port (discovery $discovery)"
            return 0
        fi
        kill -0 "$SERVER_PID" 2>/dev/null || break
        sleep 0.1
    done
    cat "$SERVER_DIR/server.log"
    return 1
}

plemo_server_stop() {
    [ -n "${SERVER_PID:-}" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
    SERVER_PID=
    [ -n "${SERVER_DIR:-}" ] && rm -rf "$SERVER_DIR"
    SERVER_DIR=
    return 0
}
