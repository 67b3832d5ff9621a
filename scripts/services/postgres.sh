# A throw-away PostgreSQL for the tests: a new cluster in a temporary folder, listening on
# loopback and on a socket in that folder, trusting every connection from this machine. Sourced by
# scripts/test; exports PLEMO_TEST_PG (a libpq connection string) while it runs. With
# PG_TLS_CERT and PG_TLS_KEY set (PEM files) it also speaks TLS 1.2+ with that certificate.

PG_BIN="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"

postgres_start() {
    local port
    PG_DIR="$(mktemp -d /tmp/plemo-pg.XXXXXX)"
    chmod 755 "$PG_DIR"
    # The server refuses to run as root; it runs as the packaged postgres user then.
    PG_AS=()
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres "$PG_DIR"
        PG_AS=(runuser -u postgres --)
    fi
    port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
    local tls=()
    if [ -n "${PG_TLS_CERT:-}" ] && [ -n "${PG_TLS_KEY:-}" ]; then
        # The server reads its key only when it is private to the server's user.
        install -m 644 "$PG_TLS_CERT" "$PG_DIR/server.crt"
        install -m 600 "$PG_TLS_KEY" "$PG_DIR/server.key"
        [ "$(id -u)" -eq 0 ] && chown postgres "$PG_DIR/server.crt" "$PG_DIR/server.key"
        tls=(-c ssl=on -c "ssl_cert_file=$PG_DIR/server.crt" -c "ssl_key_file=$PG_DIR/server.key"
            -c ssl_min_protocol_version=TLSv1.2)
    fi
    "${PG_AS[@]}" "$PG_BIN/initdb" -D "$PG_DIR/data" -U postgres --auth=trust -E UTF8 \
        --locale=C.UTF-8 >"$PG_DIR/initdb.log" 2>&1 \
        || { cat "$PG_DIR/initdb.log"; return 1; }
    "${PG_AS[@]}" "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w -t 60 \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $PG_DIR -c fsync=off ${tls[*]}" start >/dev/null \
        || { cat "$PG_DIR/server.log"; return 1; }
    export PLEMO_TEST_PG="host=127.0.0.1 port=$port user=postgres dbname=postgres"
    echo "PostgreSQL for the tests on 127.0.0.1:$port"
}

postgres_stop() {
    [ -n "${PG_DIR:-}" ] || return 0
    "${PG_AS[@]}" "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$PG_DIR"
    PG_DIR=
}
